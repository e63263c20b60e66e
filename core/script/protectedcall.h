#pragma once
// How engine code enters a script state.
//
// Scripts are outside input, and they reach further than the code they run:
// a handler a script gives its globals ("__index"/"__newindex": read-only
// or strict globals), or the metatable every table shares, runs wherever
// engine code reads or writes a field with metamethods honoured, and it may
// raise or yield there. Outside a protected call that error reaches the
// runtime's panic, which ends the program. So engine code either accesses
// raw (its own entries: bookkeeping in the globals or the registry, the
// functions it lends; see SetLuaGlobal) or goes through here when it
// wants the script's behaviour (a function looked up by name, script text
// run, a call). Code running inside a C function a script called is inside
// that script's protected call already.
//
// A failure is reported as the engine reports script errors: the error
// value goes to the global _ALERT (called protected), and when that is no
// function or fails too, to the log.

#include "core/script/luabinding.h"

#include "lua.h"

#include <cstddef>
#include <memory>
#include <type_traits>

namespace protectedcall {

template <class F> int RunBody(lua_State* L)
{
    F* body = static_cast<F*>(lua_touserdata(L, lua_upvalueindex(1)));
    return luabinding::Guarded(L, [&] {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, lua_State*>>) {
            (*body)(L);
            return 0;
        } else {
            return int((*body)(L));
        }
    });
}

} // namespace protectedcall

// Pops the error value on the top and reports it: to _ALERT, else logged as
// "ERROR: <what>: <message>".
void ReportScriptError(lua_State* L, const char* what);

// Runs body(L) as a C function under a protected call. The nargs values on
// the top are its arguments (indices 1 to nargs); it answers how many values
// it leaves on the top as results (a body answering void leaves none), and
// they replace the arguments adjusted to nresults (LUA_MULTRET: all), as
// lua_pcall does. Answers 0, or the status of the failure, reported with
// `what` naming the engine's action, with the arguments gone and nothing
// pushed. A script error unwinds the body as a C++ exception internal to
// the runtime, so the destructors of its locals run; an exception of the
// standard library thrown in it becomes a script error. `body` must
// outlive the call only.
template <class F> int RunProtected(lua_State* L, const char* what, int nargs, int nresults, F&& body)
{
    using Body = std::remove_reference_t<F>;
    lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(std::addressof(body))));
    lua_pushcclosure(L, &protectedcall::RunBody<Body>, 1);
    lua_insert(L, -(nargs + 1));
    const int status = lua_pcall(L, nargs, nresults, 0);
    if (status != 0)
        ReportScriptError(L, what);
    return status;
}

// Pushes the global `name` as scripts read it (through the globals'
// "__index") and answers true; false, with the failure reported and
// nothing pushed, when reading it raised or yielded.
bool PushScriptGlobal(lua_State* L, const char* name, const char* what);

// Compiles and runs `size` bytes of script text (a chunk named `chunkName`)
// with no results: lua_dobuffer, except that a failure is reported without
// any of it escaping (lua_dobuffer calls _ALERT unprotected). Answers the
// status; stack height unchanged.
int RunScriptText(lua_State* L, const char* text, size_t size, const char* chunkName);

// A new state (null when there is no memory for one) whose panic, the last
// resort for an error outside every protected call, logs the error and ends
// the program at once, running no exit handlers. A finalizer's error, which
// no protected call of the engine's sees, is reported as ReportScriptError
// does, with `what` "finalizer".
lua_State* OpenScriptState();
