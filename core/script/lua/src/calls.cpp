// Calls, stack growth, errors and coroutines.
//
// A call of a script function only pushes a CallInfo; luaV_execute runs it
// in the same loop as its caller. A C function runs at once on the C stack.
// Yielding is a C function returning lua_yield's answer: its CallInfo stays
// marked CI_YIELD, luaV_execute returns to lua_resume, and the next resume
// completes the interrupted OP_CALL with the values passed in.
#include "core/script/lua/src/calls.h"

#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/dump.h"
#include "core/script/lua/src/func.h"
#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/parser.h"
#include "core/script/lua/src/stringtable.h"
#include "core/script/lua/src/table.h"
#include "core/script/lua/src/vm.h"
#include "core/script/lua/src/zio.h"

#include <cstdlib>
#include <new>

namespace lua {

// The exception that carries an error to the nearest protected boundary.
struct TLuaError {
    int status;
};

struct ErrorJump {
    ErrorJump* previous;
    int status;
};

void luaD_seterrorobj(lua_State* L, int errcode, StkId oldtop)
{
    switch (errcode) {
    case LUA_ERRMEM:
        setsvalue(oldtop, luaS_new(L, "not enough memory"));
        break;
    case LUA_ERRERR:
        setsvalue(oldtop, luaS_new(L, "error in error handling"));
        break;
    case LUA_ERRSYNTAX:
    case LUA_ERRRUN:
        setobj(oldtop, L->top - 1);
        break;
    default:
        break;
    }
    L->top = oldtop + 1;
}

void luaD_throw(lua_State* L, int errcode)
{
    if (L->errorJmp)
        throw TLuaError{errcode};
    G(L)->panic(L);
    std::exit(EXIT_FAILURE);
}

int luaD_rawrunprotected(lua_State* L, Pfunc f, void* ud)
{
    ErrorJump lj{L->errorJmp, 0};
    L->errorJmp = &lj;
    try {
        f(L, ud);
    } catch (const TLuaError& e) {
        lj.status = e.status;
    } catch (const std::bad_alloc&) {
        lj.status = LUA_ERRMEM;
    } catch (...) {
        // A foreign exception from a C function must not unwind past the
        // runtime's bookkeeping: it becomes a run-time error here.
        lj.status = LUA_ERRRUN;
        try {
            luaD_checkstack(L, 1);
            setsvalue(L->top, luaS_new(L, "C++ exception"));
            L->top++;
        } catch (const TLuaError& e) {
            lj.status = e.status;
        }
    }
    L->errorJmp = lj.previous;
    return lj.status;
}

void luaD_syntaxerror(lua_State* L, const char* fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    luaD_throw(L, LUA_ERRSYNTAX);
}

static void correctstack(lua_State* L, Value* oldstack)
{
    L->top = (L->top - oldstack) + L->stack;
    for (GCObject* up = L->openupval; up; up = up->next) {
        UpVal* uv = static_cast<UpVal*>(up);
        uv->v = (uv->v - oldstack) + L->stack;
    }
    for (CallInfo* ci = L->base_ci; ci <= L->ci; ci++) {
        ci->top = (ci->top - oldstack) + L->stack;
        ci->base = (ci->base - oldstack) + L->stack;
        ci->func = (ci->func - oldstack) + L->stack;
    }
    L->base = L->ci->base;
}

// Resizes the stack of th; L (the running thread) pays for the block and
// takes a failure, which leaves th untouched.
static void reallocstack(lua_State* L, lua_State* th, int newsize)
{
    Value* oldstack = th->stack;
    int realsize = newsize + 1 + ExtraStack;
    luaM_reallocvector(L, th->stack, th->stacksize, realsize);
    for (int i = th->stacksize; i < realsize; i++)
        setnilvalue(&th->stack[i]);
    th->stacksize = realsize;
    th->stack_last = th->stack + newsize;
    correctstack(th, oldstack);
}

static void reallocCI(lua_State* L, lua_State* th, int newsize)
{
    CallInfo* oldci = th->base_ci;
    luaM_reallocvector(L, th->base_ci, th->size_ci, newsize);
    th->size_ci = newsize;
    th->ci = (th->ci - oldci) + th->base_ci;
    th->end_ci = th->base_ci + th->size_ci;
}

void luaD_reallocstack(lua_State* L, int newsize)
{
    reallocstack(L, L, newsize);
}

void luaD_reallocCI(lua_State* L, int newsize)
{
    reallocCI(L, L, newsize);
}

void luaD_shrinkstack(lua_State* L, lua_State* th)
{
    if (th->stack == nullptr)
        return;
    int ciused = int(th->ci - th->base_ci);
    if (4 * ciused < th->size_ci && 2 * BasicCiSize < th->size_ci)
        reallocCI(L, th, th->size_ci / 2);
    StkId lim = th->top;
    for (CallInfo* ci = th->base_ci; ci <= th->ci; ci++) {
        if (lim < ci->top)
            lim = ci->top;
    }
    int used = int(lim - th->stack);
    if (4 * used < th->stacksize && 2 * (BasicStackSize + ExtraStack) < th->stacksize)
        reallocstack(L, th, th->stacksize / 2);
}

void luaD_growstack(lua_State* L, int n)
{
    int newsize = n <= L->stacksize ? 2 * L->stacksize : L->stacksize + n + ExtraStack;
    if (L->top - L->stack + n > MaxStackSize) {
        // A margin above the limit lets the overflow be reported; running
        // out of the margin too is an error in error handling.
        if (L->top - L->stack > MaxStackSize)
            luaD_throw(L, LUA_ERRERR);
        if (L->stack_last - L->stack < MaxStackSize + 2 * LUA_MINSTACK)
            luaD_reallocstack(L, MaxStackSize + 2 * LUA_MINSTACK);
        luaG_runerror(L, "stack overflow");
    }
    if (newsize > MaxStackSize)
        newsize = MaxStackSize;
    luaD_reallocstack(L, newsize);
}

void luaD_growCI(lua_State* L)
{
    if (L->size_ci > MaxCalls)
        luaD_throw(L, LUA_ERRERR);
    luaD_reallocCI(L, 2 * L->size_ci);
    if (L->size_ci > MaxCalls)
        luaG_runerror(L, "stack overflow");
}

static void restore_stack_limit(lua_State* L)
{
    // Give back the margin lent for reporting an overflow.
    if (L->stack_last - L->stack > MaxStackSize && L->top - L->stack < MaxStackSize)
        luaD_reallocstack(L, MaxStackSize);
    if (L->size_ci > MaxCalls) {
        int inuse = int(L->ci - L->base_ci);
        if (inuse + 1 < MaxCalls)
            luaD_reallocCI(L, MaxCalls);
    }
}

// The "arg" table of a vararg function: the extra arguments and their count n.
void luaD_adjustvarargs(lua_State* L, int nfixargs, StkId base)
{
    int actual = int(L->top - base);
    if (actual < nfixargs) {
        luaD_checkstack(L, nfixargs - actual);
        for (; actual < nfixargs; ++actual)
            setnilvalue(L->top++);
    }
    actual -= nfixargs;
    Table* htab = luaH_new(L, actual, 1);
    for (int i = 0; i < actual; i++)
        setobj(luaH_setnum(L, htab, i + 1), L->top - actual + i);
    Value nname;
    setsvalue(&nname, luaS_new(L, "n"));
    setnvalue(luaH_set(L, htab, &nname), actual);
    L->top -= actual;
    sethvalue(L->top, htab);
    incr_top(L);
}

static StkId tryfuncTM(lua_State* L, StkId func)
{
    const Value* tm = luaT_gettmbyobj(L, func, TM_CALL);
    ptrdiff_t funcr = savestack(L, func);
    if (!ttisfunction(tm))
        luaG_typeerror(L, func, "call");
    Value tmv = *tm;
    luaD_checkstack(L, 1);
    func = restorestack(L, funcr);
    for (StkId p = L->top; p > func; p--)
        setobj(p, p - 1);
    incr_top(L);
    setobj(func, &tmv);
    return func;
}

int luaD_precall(lua_State* L, StkId func, int nresults)
{
    if (!ttisfunction(func))
        func = tryfuncTM(L, func);
    if (!clvalue(func)->isC) {
        luaD_precallscript(L, func, nresults);
        return PCRLUA;
    }
    ptrdiff_t funcr = savestack(L, func);
    luaD_checkstack(L, LUA_MINSTACK);
    CallInfo* ci = luaD_nextci(L);
    ci->func = restorestack(L, funcr);
    L->base = ci->base = ci->func + 1;
    ci->top = L->top + LUA_MINSTACK;
    ci->state = CI_C;
    ci->savedpc = nullptr;
    ci->nresults = nresults;
    ci->tailcalls = 0;
    if (luaC_stress())
        luaC_collectgarbage(L); // may move the stack and the CallInfo array
    int n = (*clvalue(L->ci->func)->f)(L);
    if (n < 0)
        return PCRYIELD;
    luaD_poscall(L, nresults, L->top - n);
    return PCRC;
}

namespace {

// A counted call, once the count has room for it.
void callcounted(lua_State* L, StkId func, int nResults)
{
    int r = luaD_precall(L, func, nResults);
    if (r == PCRLUA)
        luaV_execute(L, saveci(L, L->ci));
    else if (r == PCRYIELD)
        luaG_runerror(L, "attempt to yield across metamethod/C-call boundary");
    luaE_nCcalls--;
}

} // namespace

void luaD_call(lua_State* L, StkId func, int nResults)
{
    if (++luaE_nCcalls >= MaxCCalls) {
        if (luaE_nCcalls == MaxCCalls)
            luaG_runerror(L, "C stack overflow");
        else if (luaE_nCcalls >= MaxCCalls + (MaxCCalls >> 3))
            luaD_throw(L, LUA_ERRERR);
    }
    callcounted(L, func, nResults);
}

void luaD_callclosing(lua_State* L, StkId func, int nResults)
{
    if (++luaE_nCcalls >= MaxCloseCCalls)
        luaG_runerror(L, "C stack overflow");
    callcounted(L, func, nResults);
}

int luaD_pcall(lua_State* L, Pfunc func, void* u, ptrdiff_t old_top, ptrdiff_t ef)
{
    int oldnCcalls = luaE_nCcalls;
    ptrdiff_t old_ci = saveci(L, L->ci);
    ptrdiff_t old_errfunc = L->errfunc;
    L->errfunc = ef;
    int status = luaD_rawrunprotected(L, func, u);
    if (status != 0) {
        StkId oldtop = restorestack(L, old_top);
        luaF_close(L, oldtop);
        luaD_seterrorobj(L, status, oldtop);
        luaE_nCcalls = oldnCcalls;
        L->ci = restoreci(L, old_ci);
        L->base = L->ci->base;
        restore_stack_limit(L);
    }
    L->errfunc = old_errfunc;
    return status;
}

namespace {

struct SParser {
    TZio* z;
    const char* name;
};

void f_parser(lua_State* L, void* ud)
{
    SParser* p = static_cast<SParser*>(ud);
    luaC_checkGC(L);
    // A precompiled chunk starts with the escape character; anything else is
    // source text (the parser recognises a UTF-16 mark itself).
    Proto* tf = p->z->Lookahead() == ChunkSignature[0] ? luaU_undump(L, p->z, p->name)
                                                       : luaY_parser(L, p->z, p->name);
    Closure* cl = luaF_newLclosure(L, 0, gt(L));
    cl->p = tf;
    setclvalue(L->top, cl);
    incr_top(L);
}

} // namespace

int luaD_protectedparser(lua_State* L, TZio* z, const char* name)
{
    SParser p{z, name};
    int status = luaD_pcall(L, f_parser, &p, savestack(L, L->top), L->errfunc);
    return status;
}

// ---- coroutines

namespace {

void resume(lua_State* L, void* ud)
{
    int nargs = *static_cast<int*>(ud);
    CallInfo* ci = L->ci;
    if (ci == L->base_ci) {
        StkId func = L->top - (nargs + 1);
        int r = luaD_precall(L, func, LUA_MULTRET);
        if (r != PCRLUA)
            return; // a C function ran (or yielded) at once
    } else {
        // Complete the OP_CALL (or OP_TAILCALL) that the yield interrupted.
        CallInfo* caller = ci - 1;
        int nresults = ci->nresults;
        ci->state &= ~CI_YIELD;
        luaD_poscall(L, nresults, L->top - nargs);
        if (nresults >= 0)
            L->top = L->ci->top;
        if (!(caller->state & CI_SAVEDPC))
            return;
    }
    luaV_execute(L, 1);
}

int resume_error(lua_State* L, const char* msg)
{
    L->top = L->ci->base;
    setsvalue(L->top, luaS_new(L, msg));
    incr_top(L);
    return LUA_ERRRUN;
}

} // namespace

} // namespace lua

using namespace lua;

int lua_resume(lua_State* L, int nargs)
{
    if (L->ci == L->base_ci) {
        if (nargs >= L->top - L->base)
            return resume_error(L, "cannot resume dead coroutine");
    } else if (!(L->ci->state & CI_YIELD)) {
        return resume_error(L, "cannot resume non-suspended coroutine");
    }
    // The coroutine runs on its resumer's C stack, one C call deeper: the
    // count goes on from there, so no nesting of resumes and calls can
    // multiply the bound on either. The resume is refused where a call
    // would be.
    if (luaE_nCcalls + 1 >= MaxCCalls)
        return resume_error(L, "C stack overflow");
    int oldnCcalls = luaE_nCcalls;
    int oldbase = L->baseCcalls;
    L->baseCcalls = ++luaE_nCcalls;
    int status = luaD_rawrunprotected(L, resume, &nargs);
    // Outside its resumes the thread may still be called into; no such
    // call may yield.
    L->baseCcalls = oldbase;
    luaE_nCcalls = oldnCcalls;
    if (status != 0) {
        // The coroutine is dead: drop its frames; only the message remains,
        // so it reads as dead once the message is taken.
        L->ci = L->base_ci;
        L->base = L->ci->base;
        luaF_close(L, L->base);
        luaD_seterrorobj(L, status, L->base);
        restore_stack_limit(L);
    }
    return status;
}

int lua_yield(lua_State* L, int nresults)
{
    CallInfo* ci = L->ci;
    // Only the calls of this resume's own loop may be unwound by a yield.
    if (luaE_nCcalls > L->baseCcalls)
        luaG_runerror(L, "attempt to yield across metamethod/C-call boundary");
    if (ci->state & CI_C) {
        // Only the yielded values remain in the frame.
        StkId from = L->top - nresults;
        StkId to = ci->base;
        if (from != to) {
            for (int i = 0; i < nresults; i++)
                setobj(to + i, from + i);
            L->top = to + nresults;
        }
        ci->state |= CI_YIELD;
    }
    return -1;
}
