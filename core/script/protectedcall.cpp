#include "core/script/protectedcall.h"

#include "core/platform/log.h"
#include "core/script/scriptapi.h"

#include "auxlib.h"

#include <cstdlib>

namespace {

// The panic runs with the error on the top and no protected call left to
// catch anything, so it reads the value without converting it: a
// conversion allocates, and a failed allocation would raise again. It ends
// the program itself, with _Exit: the exit handlers and static destructors
// that exit() would run tear down what other threads may still be using.
// The log is on disk already (each line is flushed as it is written).
[[noreturn]] int LogPanic(lua_State* L)
{
    TString text;
    switch (lua_type(L, -1)) {
    case LUA_TSTRING:
        text = ScriptErrorText(lua_tostring(L, -1), lua_strlen(L, -1));
        break;
    case LUA_TNUMBER:
        text = TString::Format("%.14g", lua_tonumber(L, -1));
        break;
    default:
        text = TString::Format("(error value of type %s)", lua_typename(L, lua_type(L, -1)));
        break;
    }
    LogMessage("FATAL: a script error outside every protected call ends the program: %s", text.CStr());
    std::_Exit(EXIT_FAILURE);
}

// A finalizer runs wherever a collection falls due, so its error reaches
// no protected call of the engine's: the runtime hands it here, and it is
// reported as every other script error is. The runtime calls this
// protected, as it calls the finalizer, so the _ALERT it runs here may do
// anything a finalizer may.
void ReportFinalizerError(lua_State* L, void*)
{
    ReportScriptError(L, "finalizer");
}

} // namespace

void ReportScriptError(lua_State* L, const char* what)
{
    const int error = lua_gettop(L);
    lua_pushstring(L, "_ALERT");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, error);
        if (lua_pcall(L, 1, 0, 0) == 0) {
            lua_settop(L, error - 1);
            return;
        }
    }
    LogMessage("ERROR: %s: %s", what, ScriptErrorValueText(L, error).CStr());
    lua_settop(L, error - 1);
}

bool PushScriptGlobal(lua_State* L, const char* name, const char* what)
{
    lua_pushstring(L, name);
    return RunProtected(L, what, 1, 1, [](lua_State* S) {
               lua_gettable(S, LUA_GLOBALSINDEX);
               return 1;
           }) == 0;
}

int RunScriptText(lua_State* L, const char* text, size_t size, const char* chunkName)
{
    const int top = lua_gettop(L);
    int status = luaL_loadbuffer(L, text, size, chunkName);
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    if (status != 0)
        ReportScriptError(L, chunkName);
    lua_settop(L, top);
    return status;
}

lua_State* OpenScriptState()
{
    lua_State* L = lua_open();
    if (L) {
        lua_atpanic(L, LogPanic);
        lua_setreporter(L, ReportFinalizerError, nullptr);
    }
    return L;
}
