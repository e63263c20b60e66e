#pragma once
// Calls, the stack and errors. An error unwinds as a C++ exception of a type
// private to the runtime, caught at every protected boundary
// (luaD_rawrunprotected); the error value is left on the stack. Script
// functions call each other inside one luaV_execute loop, so a coroutine can
// yield from any depth of script calls; C calls nest on the C stack.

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
// Prepares a call of the value at func (through "__call" if needed): sets up
// a script frame (PCRLUA; luaV_execute runs it), or runs a C function at
// once (PCRC, results moved into place) which may have yielded (PCRYIELD).
inline constexpr int PCRLUA = 0;
inline constexpr int PCRC = 1;
inline constexpr int PCRYIELD = 2;
int luaD_precall(lua_State* L, StkId func, int nresults);
// Moves the results starting at firstResult to the caller's slots.
void luaD_poscall(lua_State* L, int wanted, StkId firstResult);

void luaD_reallocstack(lua_State* L, int newsize);
void luaD_reallocCI(lua_State* L, int newsize);
void luaD_growstack(lua_State* L, int n);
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

// Raises a syntax error (status LUA_ERRSYNTAX) with a formatted message.
[[noreturn]] void luaD_syntaxerror(lua_State* L, const char* fmt, ...);
void luaD_seterrorobj(lua_State* L, int errcode, StkId oldtop);

} // namespace lua
