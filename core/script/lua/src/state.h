#pragma once
// The state: one global_State shared by a main thread and its coroutines,
// and one lua_State per thread (stack of Values, array of CallInfo).
//
// Stack discipline: ci->base is the first slot of the running function's
// frame (its function sits at ci->func = base - 1), L->top the first free
// slot. Stack and CallInfo arrays are reallocated on growth, so keep indices
// (savestack/restorestack) across anything that may grow them.

#include "core/script/lua/src/mem.h"
#include "core/script/lua/src/object.h"
#include "core/script/lua/src/stringtable.h"
#include "core/script/lua/src/tagmethods.h"

namespace lua {

inline constexpr int ExtraStack = 5;
inline constexpr int BasicCiSize = 8;
inline constexpr int BasicStackSize = 2 * LUA_MINSTACK;
inline constexpr int MaxCalls = 4096; // CallInfo entries ("stack overflow")
// Nested C calls ("C stack overflow"), counted once for the whole C stack
// (luaE_nCcalls): a resume runs on its resumer's C stack, so it starts from
// the resumer's count, and a C function of one state may run code of
// another (an embedder's child state), which goes on from there too. Every
// C-level re-entry of the runtime (a call from C, a metamethod, a resume, a
// finalizer) is one; the bound keeps the deepest nesting of the costliest
// of them, with a parse or a pattern match at its innermost call, well
// inside the smallest stack a script runs on (the main thread's).
inline constexpr int MaxCCalls = 200;
// Past MaxCCalls only error handlers run, up to MaxCCalls + MaxCCalls / 8
// ("error in error handling" beyond). A closing state's finalizers free
// what its userdata own, so they run wherever the state is closed, an
// error handler's last call included: their calls, and the reports of
// their errors, go on from the thread's count as every call does, but are
// refused ("C stack overflow") only from this ceiling (250) on. The count
// never goes down on the way in, so nothing nests past the ceiling: a
// finalizer that closes another state, whose finalizers close another,
// goes one call deeper at least each time, and the chain stops there.
inline constexpr int MaxCloseCCalls = MaxCCalls + 2 * (MaxCCalls >> 3);
inline constexpr int MaxStackSize = 1000000;

// CallInfo state bits.
inline constexpr int CI_C = 1;        // a C function
inline constexpr int CI_HASFRAME = 2; // a script function with a live frame
inline constexpr int CI_CALLING = 4;  // the script function is calling another
inline constexpr int CI_SAVEDPC = 8;  // savedpc is valid
inline constexpr int CI_YIELD = 16;   // the C function yielded

struct CallInfo {
    StkId func;
    StkId base;
    StkId top; // top of this function's frame
    const Instruction* savedpc;
    int state;
    int nresults; // results wanted by the caller (LUA_MULTRET: all)
    int tailcalls;
};

struct ErrorJump;

using ThreadHook = void (*)(lua_State* L, lua_State* thread);
struct GCState;
using GCMarkHook = void (*)(GCState* st);

struct global_State {
    stringtable strt;
    GCObject* rootgc;    // every collectable object but strings and userdata
    GCObject* rootudata; // full userdata
    GCObject* tmudata;   // userdata to be finalized
    char* buff;          // scratch buffer for concatenation
    size_t buffsize;
    lu_mem GCthreshold;
    lu_mem nblocks; // bytes allocated
    lua_CFunction panic;
    Value _registry;
    Value _defaultmeta;
    lua_State* mainthread;
    Node dummynode[1]; // shared empty hash part
    TString* tmname[TM_N];
    Value typemeta[NumTypeMeta];
    lua_Alloc allocfn;
    void* allocud;
    GCMarkHook gcmarkhook;
    int nthreads; // threads on the collector's list (all but the main one)
    bool closing; // lua_close has started
    // Told by lua_close once the last finalizer has run.
    lua_CloseNotice closenotice;
    void* closenoticeud;

    // Takes the errors of finalizers (null: they go to _ALERT).
    lua_Reporter reporter;
    void* reporterud;
};

// Process-wide settings, read when a state opens or a thread is made/freed.
extern lua_Alloc luaE_allocf;
extern void* luaE_allocud;
extern size_t luaE_initbuffsize;
extern ThreadHook luaE_newthreadhook;
extern ThreadHook luaE_freethreadhook;

// Nested C calls on this thread of the process, in every state and
// coroutine it runs.
inline thread_local int luaE_nCcalls = 0;

lua_State* luaE_newthread(lua_State* L);
void luaE_freethread(lua_State* L, lua_State* L1);
// Grows the global scratch buffer to at least n bytes (minimum 32); the
// thread's inbuffer flag is set while the allocator runs.
char* luaZ_openspace(lua_State* L, size_t n);

} // namespace lua

struct lua_State : lua::GCObject {
    lua::StkId top;  // first free slot
    lua::StkId base; // base of the current function
    lua::global_State* l_G;
    lua::CallInfo* ci;
    lua::StkId stack_last; // last usable slot (ExtraStack more follow)
    lua::StkId stack;
    int stacksize;
    lua::CallInfo* end_ci;
    lua::CallInfo* base_ci;
    int size_ci;
    int baseCcalls; // luaE_nCcalls where its running resume began, else 0
    lua::Value _gt; // table of globals
    lua::GCObject* openupval;
    lua::GCObject* gclist;
    lua::ErrorJump* errorJmp;
    ptrdiff_t errfunc; // stack index of the error handler, 0 for none
    int inbuffer;
};

namespace lua {

inline global_State* G(lua_State* L)
{
    return L->l_G;
}
inline Value* registry(lua_State* L)
{
    return &G(L)->_registry;
}
inline Value* gt(lua_State* L)
{
    return &L->_gt;
}
inline ptrdiff_t savestack(lua_State* L, const Value* p)
{
    return reinterpret_cast<const char*>(p) - reinterpret_cast<const char*>(L->stack);
}
inline StkId restorestack(lua_State* L, ptrdiff_t n)
{
    return reinterpret_cast<StkId>(reinterpret_cast<char*>(L->stack) + n);
}
inline ptrdiff_t saveci(lua_State* L, const CallInfo* p)
{
    return p - L->base_ci;
}
inline CallInfo* restoreci(lua_State* L, ptrdiff_t n)
{
    return L->base_ci + n;
}

} // namespace lua
