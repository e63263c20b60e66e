// Error messages with positions, and the names of the values in type errors.
// A name is found by replaying the function's code up to the failing
// instruction and looking at what last wrote the register: a local's name
// from the debug info, or the global, field or method it was loaded from.
#include "core/script/lua/src/debug.h"

#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/func.h"
#include "core/script/lua/src/tagmethods.h"
#include "core/script/lua/src/vm.h"

#include <cstring>

namespace lua {

namespace {

// Capacity of the chunk-name buffer in addinfo; luaO_chunkid is given the same bound, so the
// shortened name fits the stack buffer.
constexpr int IdSize = 60;

bool isLua(const CallInfo* ci)
{
    // Frames without the CI_C flag run a script prototype, so ciproto is only meaningful after
    // this returns true.
    return !(ci->state & CI_C);
}

Proto* ciproto(const CallInfo* ci)
{
    return clvalue(ci->func)->p;
}

// The instruction before lastpc that last wrote reg, or -1.
int findsetreg(const Proto* p, int lastpc, int reg)
{
    // Instructions 0 to lastpc - 1 are replayed in order, so the result is the highest pc on the
    // replayed path that wrote reg; -1 when nothing did, as for a parameter never reassigned.
    int last = -1;
    for (int pc = 0; pc < lastpc; pc++) {
        Instruction i = p->code[pc];
        OpCode op = GetOpcode(i);
        // Opcodes outside the table are skipped, so neither the switch nor TestOpMode sees them.
        if (op >= NumOpcodes)
            continue;
        int a = GetArgA(i);
        switch (op) {
        case OP_LOADNIL:
            // LOADNIL clears registers A to B inclusive; with A = 2 and B = 5 a query for register
            // 4 matches.
            if (a <= reg && reg <= GetArgB(i))
                last = pc;
            break;
        case OP_CALL:
        case OP_TAILCALL:
            // A call writes its results from its base register upward, so any register at or above
            // A counts as written.
            if (reg >= a)
                last = pc;
            break;
        case OP_TFORLOOP:
            // The generic-for step also writes from A upward, so any register at or above A is
            // treated as written.
            if (reg >= a)
                last = pc;
            break;
        case OP_JMP: {
            // sBx is relative to the next instruction: a jump at pc 10 with sBx 3 lands at 14.
            int dest = pc + 1 + GetArgSBx(i);
            // A forward jump within the replayed code skips what it jumps over.
            if (pc < dest && dest <= lastpc)
                pc = dest - 1;
            break;
        }
        case OP_SELF:
            // SELF puts the method in A and the object in A + 1, so both registers count.
            if (reg == a || reg == a + 1)
                last = pc;
            break;
        default:
            // Any other opcode counts only when its mode says it sets register A.
            if (TestOpMode(op, ModeSetA) && a == reg)
                last = pc;
            break;
        }
    }
    return last;
}

const char* getobjname(lua_State* L, CallInfo* ci, int stackpos, const char** name)
{
    // A C frame has no code to replay, so none of its values can be named.
    if (!isLua(ci))
        return nullptr;
    Proto* p = ciproto(ci);
    int pc = currentpc(L, ci);
    *name = luaF_getlocalname(p, stackpos + 1, pc);
    if (*name)
        return "local";
    // Not an active local: find the instruction that last put a value in this register.
    int setpc = findsetreg(p, pc, stackpos);
    if (setpc < 0)
        return nullptr;
    Instruction i = p->code[setpc];
    switch (GetOpcode(i)) {
    case OP_GETGLOBAL: {
        int g = GetArgBx(i);
        // The Bx index is checked against the constant table size and the constant's type before
        // it is read as a name.
        if (g < p->sizek && ttisstring(&p->k[g])) {
            *name = svalue(&p->k[g]);
            return "global";
        }
        break;
    }
    case OP_MOVE: {
        int a = GetArgA(i);
        int b = GetArgB(i);
        // Only a copy from a lower register is followed; each recursion names a smaller register,
        // so it ends.
        if (b < a)
            return getobjname(L, ci, b, name);
        break;
    }
    case OP_GETTABLE:
    case OP_SELF: {
        // A key that is not a string constant still names a field: "?".
        int c = GetArgC(i);
        // A constant RK operand selects constant c - MaxStack, and its text is used only when that
        // index is in range and holds a string.
        bool named = IsConstantRK(c) && c - MaxStack < p->sizek && ttisstring(&p->k[c - MaxStack]);
        *name = named ? svalue(&p->k[c - MaxStack]) : "?";
        return GetOpcode(i) == OP_GETTABLE ? "field" : "method";
    }
    default:
        break;
    }
    return nullptr;
}

bool isinstack(CallInfo* ci, const Value* o)
{
    // True only for values in the frame's registers, base up to top - 1; constants and table
    // fields fall outside and get no name.
    return o >= ci->base && o < ci->top;
}

void addinfo(lua_State* L, const char* msg)
{
    CallInfo* ci = L->ci;
    // A C frame adds no position, and the bare message stays on top.
    if (isLua(ci)) {
        char buff[IdSize];
        int line = currentline(L, ci);
        luaO_chunkid(buff, getstr(ciproto(ci)->source), IdSize);
        // The prefixed copy is pushed above the bare message, and luaG_errormsg takes the top
        // value.
        luaO_pushfstring(L, "%s:%d: %s", buff, line, msg);
    }
}

} // namespace

int currentpc(lua_State* L, CallInfo* ci)
{
    // -1 for a C frame, or for a script frame with no saved pc yet.
    if (!isLua(ci) || ci->savedpc == nullptr)
        return -1;
    // savedpc is read as one past the current instruction, hence the - 1.
    return int(ci->savedpc - ciproto(ci)->code) - 1;
}

int currentline(lua_State* L, CallInfo* ci)
{
    int pc = currentpc(L, ci);
    if (pc < 0)
        return -1;
    const Proto* p = ciproto(ci);
    // 0 when the line table has no entry for this pc, as when it is empty.
    return pc < p->sizelineinfo ? p->lineinfo[pc] : 0;
}

void luaG_errormsg(lua_State* L)
{
    // errfunc is a saved stack offset, with 0 meaning no handler; it is turned back into a pointer
    // here.
    if (L->errfunc != 0) {
        StkId errfunc = restorestack(L, L->errfunc);
        // A handler slot that holds no function raises LUA_ERRERR instead of a run-time error.
        if (!ttisfunction(errfunc))
            luaD_throw(L, LUA_ERRERR);
        // The message is moved up one slot and the handler put beneath it, so the handler is
        // called with the message as its only argument and its one result takes their place.
        setobj(L->top, L->top - 1);
        setobj(L->top - 1, errfunc);
        incr_top(L);
        luaD_call(L, L->top - 2, 1);
    }
    // Whatever is now on top, the original message or the handler's result, is the thrown error
    // value.
    luaD_throw(L, LUA_ERRRUN);
}

void luaG_runerror(lua_State* L, const char* fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    // The formatted message is left on the stack, and addinfo may push a positioned copy above it.
    const char* msg = luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    addinfo(L, msg);
    luaG_errormsg(L);
}

void luaG_typeerror(lua_State* L, const Value* o, const char* op)
{
    const char* name = nullptr;
    const char* t = luaT_typename(ttype(o));
    // Only a value in the current frame's registers can be named; its register is its offset from
    // L->base.
    const char* kind = isinstack(L->ci, o) ? getobjname(L, L->ci, int(o - L->base), &name) : nullptr;
    if (kind)
        luaG_runerror(L, "attempt to %s %s `%s' (a %s value)", op, kind, name, t);
    luaG_runerror(L, "attempt to %s a %s value", op, t);
}

void luaG_aritherror(lua_State* L, const Value* p1, const Value* p2)
{
    Value temp;
    // The first operand is blamed when it cannot convert to a number, otherwise the second; for 1
    // + {} the table is named, for "10" + nil the nil.
    if (luaV_tonumber(p1, &temp) == nullptr)
        p2 = p1;
    luaG_typeerror(L, p2, "perform arithmetic on");
}

void luaG_ordererror(lua_State* L, const Value* p1, const Value* p2)
{
    const char* t1 = luaT_typename(ttype(p1));
    const char* t2 = luaT_typename(ttype(p2));
    // Same type names give "compare two table values"; different ones give "compare number with
    // nil".
    if (std::strcmp(t1, t2) == 0)
        luaG_runerror(L, "attempt to compare two %s values", t1);
    luaG_runerror(L, "attempt to compare %s with %s", t1, t2);
}

} // namespace lua

// ---- the debug interface

using namespace lua;

namespace {

const char* getfuncname(lua_State* L, CallInfo* ci, const char** name)
{
    // A script frame reached through tail calls no longer has its real caller beneath it, and the
    // base frame has no caller; neither can be named.
    if ((!(ci->state & CI_C) && ci->tailcalls > 0) || ci == L->base_ci)
        return nullptr;
    CallInfo* caller = ci - 1;
    // The name comes from the caller's call instruction, so a C caller gives none.
    if (caller->state & CI_C)
        return nullptr;
    int pc = currentpc(L, caller);
    if (pc < 0)
        return nullptr;
    Instruction i = ciproto(caller)->code[pc];
    // The callee sits in register A of the call, so naming that register names the function.
    if (GetOpcode(i) == OP_CALL || GetOpcode(i) == OP_TAILCALL)
        return getobjname(L, caller, GetArgA(i), name);
    return nullptr;
}

void funcinfo(lua_Debug* ar, StkId func)
{
    Closure* cl = clvalue(func);
    if (cl->isC) {
        ar->source = "=[C]";
        ar->linedefined = -1;
        ar->what = "C";
    } else {
        ar->source = getstr(cl->p->source);
        ar->linedefined = cl->p->lineDefined;
        // lineDefined 0 marks the main chunk.
        ar->what = ar->linedefined == 0 ? "main" : "Lua";
    }
    luaO_chunkid(ar->short_src, ar->source, LUA_IDSIZE);
}

// A function known by no call instruction may still be a global: the name
// of a string key of the globals table holding it, or null.
const char* travglobals(lua_State* L, const Value* f)
{
    if (!ttistable(gt(L)))
        return nullptr;
    Table* g = hvalue(gt(L));
    // Scans the hash nodes from last to first and returns the first string key whose value is
    // raw-equal to f; if two globals hold f, the one in the higher node wins.
    for (int i = sizenode(g) - 1; i >= 0; i--) {
        const Node* n = &g->node[i];
        if (ttisstring(&n->i_key) && luaO_rawequalObj(&n->i_val, f))
            return svalue(&n->i_key);
    }
    return nullptr;
}

void info_tailcall(lua_Debug* ar)
{
    ar->name = nullptr;
    ar->namewhat = "";
    ar->what = "tail";
    ar->linedefined = -1;
    ar->currentline = -1;
    ar->source = "=(tail call)";
    luaO_chunkid(ar->short_src, ar->source, LUA_IDSIZE);
    ar->nups = 0;
}

} // namespace

int lua_getstack(lua_State* L, int level, lua_Debug* ar)
{
    CallInfo* ci = L->ci;
    // Frames are walked down from the current one, and each script frame also uses up its
    // tailcalls count, since those callers left no frames.
    for (; level > 0 && ci > L->base_ci; ci--) {
        level--;
        if (!(ci->state & CI_C))
            level -= ci->tailcalls; // tail calls left no record
    }
    // Landing exactly on a frame above base_ci records that frame's index.
    if (level == 0 && ci > L->base_ci) {
        ar->i_ci = int(ci - L->base_ci);
        return 1;
    }
    // A negative level falls among the tail calls of the last frame passed; i_ci 0 records such a
    // lost frame.
    if (level < 0) {
        ar->i_ci = 0; // a lost tail call
        return 1;
    }
    return 0;
}

int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar)
{
    StkId f;
    CallInfo* ci = nullptr;
    // With '>', the function is taken from the stack top and popped; there is no frame, so 'l'
    // gives -1 and 'n' can only search the globals.
    if (*what == '>') {
        f = L->top - 1;
        if (!ttisfunction(f))
            luaG_runerror(L, "value for `lua_getinfo' is not a function");
        what++;
        L->top--;
    } else if (ar->i_ci != 0) {
        ci = L->base_ci + ar->i_ci;
        f = ci->func;
    } else {
        // A frame lost to a tail call: no function, and "f" pushes nil.
        info_tailcall(ar);
        if (std::strchr(what, 'f')) {
            setnilvalue(L->top);
            incr_top(L);
        }
        return 1;
    }
    int status = 1;
    for (; *what; what++) {
        switch (*what) {
        case 'S':
            funcinfo(ar, f);
            break;
        case 'l':
            ar->currentline = ci ? currentline(L, ci) : -1;
            break;
        case 'u':
            ar->nups = clvalue(f)->nupvalues;
            break;
        case 'n':
            // The name comes from the calling instruction first, then from a search of the globals
            // table.
            ar->namewhat = ci ? getfuncname(L, ci, &ar->name) : nullptr;
            if (ar->namewhat == nullptr) {
                ar->name = travglobals(L, f);
                ar->namewhat = ar->name ? "global" : "";
            }
            break;
        case 'f':
            setobj(L->top, f);
            incr_top(L);
            break;
        default:
            // An unknown option letter makes the result 0, but the other letters are still filled
            // in.
            status = 0;
        }
    }
    return status;
}

static const char* localname(lua_State* L, const lua_Debug* ar, int n, CallInfo** pci)
{
    // Rejects indices outside the frames now on the call stack, including 0, the lost tail-call
    // frame.
    if (ar->i_ci <= 0 || ar->i_ci > L->ci - L->base_ci)
        return nullptr;
    CallInfo* ci = L->base_ci + ar->i_ci;
    *pci = ci;
    if (ci->state & CI_C)
        return nullptr;
    // n counts the locals active at the frame's current pc, from 1.
    return luaF_getlocalname(ciproto(ci), n, currentpc(L, ci));
}

const char* lua_getlocal(lua_State* L, const lua_Debug* ar, int n)
{
    CallInfo* ci = nullptr;
    const char* name = localname(L, ar, n, &ci);
    if (name) {
        // Local n lives in register n - 1 of the frame.
        setobj(L->top, ci->base + (n - 1));
        incr_top(L);
    }
    return name;
}

const char* lua_setlocal(lua_State* L, const lua_Debug* ar, int n)
{
    CallInfo* ci = nullptr;
    const char* name = localname(L, ar, n, &ci);
    // The new value is popped whether or not local n exists.
    L->top--;
    if (name)
        setobj(ci->base + (n - 1), L->top);
    return name;
}
