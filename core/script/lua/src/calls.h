#pragma once
// Calls, the stack and errors. An error unwinds as a C++ exception of a type
// private to the runtime, caught at every protected boundary
// (luaD_rawrunprotected); the error value is left on the stack. Script
// functions call each other inside one luaV_execute loop, so a coroutine can
// yield from any depth of script calls; C calls nest on the C stack.

#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/state.h"

namespace lua {

class TZio;

using Pfunc = void (*)(lua_State* L, void* ud);

[[noreturn]] void luaD_throw(lua_State* L, int errcode);
int luaD_rawrunprotected(lua_State* L, Pfunc f, void* ud);
// Runs f; on error restores the call depth, stack top (old_top) and closes
// upvalues, leaving the error value at old_top.
int luaD_pcall(lua_State* L, Pfunc func, void* u, ptrdiff_t oldtop, ptrdiff_t ef);
// Loads a chunk from z (precompiled when it starts with the escape
// character, else source text); on success pushes the closure.
int luaD_protectedparser(lua_State* L, TZio* z, const char* name);

// Calls the function at func with the arguments above it.
void luaD_call(lua_State* L, StkId func, int nresults);
// luaD_call for a closing state's finalizers and the reports of their
// errors: refused only from MaxCloseCCalls on.
void luaD_callclosing(lua_State* L, StkId func, int nresults);
// Prepares a call of the value at func (through "__call" if needed): sets up
// a script frame (PCRLUA; luaV_execute runs it), or runs a C function at
// once (PCRC, results moved into place) which may have yielded (PCRYIELD).
inline constexpr int PCRLUA = 0;
inline constexpr int PCRC = 1;
inline constexpr int PCRYIELD = 2;
int luaD_precall(lua_State* L, StkId func, int nresults);

void luaD_reallocstack(lua_State* L, int newsize);
void luaD_reallocCI(lua_State* L, int newsize);
void luaD_growstack(lua_State* L, int n);
// Doubles the CallInfo array ("stack overflow" past MaxCalls).
void luaD_growCI(lua_State* L);
// Collects the arguments past the fixed ones into the "arg" table, pushed
// last; the stack may move.
void luaD_adjustvarargs(lua_State* L, int nfixargs, StkId base);
// Halves the CallInfo array and the stack of thread th where each uses less
// than a quarter of its size, so a deep recursion that has unwound gives its
// memory back. The collector calls it for every live thread; L, the running
// thread, pays for the blocks. Raw stack and CallInfo pointers of th are
// invalid afterwards.
void luaD_shrinkstack(lua_State* L, lua_State* th);
inline void luaD_checkstack(lua_State* L, int n)
{
    if (reinterpret_cast<char*>(L->stack_last) - reinterpret_cast<char*>(L->top) <=
        ptrdiff_t(n) * ptrdiff_t(sizeof(Value)))
        luaD_growstack(L, n);
}
inline void incr_top(lua_State* L)
{
    luaD_checkstack(L, 1);
    L->top++;
}

// Pushes a CallInfo for a new frame.
inline CallInfo* luaD_nextci(lua_State* L)
{
    if (L->ci + 1 == L->end_ci)
        luaD_growCI(L);
    return ++L->ci;
}

// The script half of luaD_precall, which the VM also runs inline: pushes
// the frame of the script function at func, its arguments running up to
// L->top, with the new registers nil. The stack and the CallInfo array may
// move (growth, or a stress-mode collection).
inline void luaD_precallscript(lua_State* L, StkId func, int nresults)
{
    Proto* p = clvalue(func)->p;
    ptrdiff_t funcr = savestack(L, func);
    luaD_checkstack(L, p->maxstacksize);
    func = restorestack(L, funcr);
    StkId base = func + 1;
    if (p->is_vararg) {
        luaD_adjustvarargs(L, p->numparams, base);
        func = restorestack(L, funcr);
        base = func + 1;
    } else if (L->top > base + p->numparams) {
        L->top = base + p->numparams;
    }
    CallInfo* ci = luaD_nextci(L);
    ci->func = func;
    L->base = ci->base = base;
    ci->top = base + p->maxstacksize;
    ci->savedpc = p->code;
    ci->state = CI_SAVEDPC;
    ci->nresults = nresults;
    ci->tailcalls = 0;
    while (L->top < ci->top)
        setnilvalue(L->top++);
    L->top = ci->top;
    if (luaC_stress())
        luaC_collectgarbage(L); // every value of the new frame is on the stack
}

// Pops the running frame and moves its results, from firstResult up to
// L->top, to the caller's slots (`wanted` of them, nil-padded; all for
// LUA_MULTRET); L->top ends after the last.
inline void luaD_poscall(lua_State* L, int wanted, StkId firstResult)
{
    StkId res = L->ci->func;
    L->ci--;
    L->base = L->ci->base;
    while (wanted != 0 && firstResult < L->top) {
        setobj(res++, firstResult++);
        wanted--;
    }
    while (wanted-- > 0)
        setnilvalue(res++);
    L->top = res;
}

// Raises a syntax error (status LUA_ERRSYNTAX) with a formatted message.
[[noreturn]] void luaD_syntaxerror(lua_State* L, const char* fmt, ...);
void luaD_seterrorobj(lua_State* L, int errcode, StkId oldtop);

} // namespace lua
