// _ALERT, DebugOut, toparams and the table listing of every script state.
#include "core/script/scriptapi.h"

#include "core/platform/log.h"
#include "core/platform/tstring.h"
#include "core/script/luabinding.h"
#include "core/script/protectedcall.h"

#include "auxlib.h"
#include "lua.h"

#include <cstring>

namespace {

// Logs its last argument.
int Alert(lua_State* L)
{
    LogMessage("Lua error: %s", ScriptErrorValueText(L, lua_gettop(L)).CStr());
    return 0;
}

// Scripts report progress through it; the engine discards the text.
void DebugOut(TString)
{
}

// Pushes grow the stack as they go, so a long table is no error; one too
// long for any stack fails with the runtime's "stack overflow". A negative
// "n" gives no results (a negative count would read as a yield).
int ToParams(lua_State* L)
{
    int t = lua_gettop(L);
    int n = t > 0 ? lua_tablelength(L, t) : 0;
    if (n < 0)
        n = 0;
    for (int i = 1; i <= n; ++i)
        lua_rawgeti(L, t, i);
    return n;
}

const TLuaFunctionEntry kScriptFunctions[] = {
    {"_ALERT", PushCFunction<Alert>},
    {"DebugOut", PushBound<DebugOut>},
    {"toparams", PushCFunction<ToParams>},
};

// table.foreach stops at the first non-nil answer of its function, so the
// entries collect in a local list and the function answers nothing.
constexpr char kDumpTableText[] = R"(
function _Internal_DumpEntry(key, value, indent)
  local text = string.rep(" ", indent) .. tostring(key) .. " -> "
  if type(value) == "table" then
    return text .. "{\n" .. _Internal_DumpTable(value, indent + 2) .. string.rep(" ", indent) .. "}\n"
  end
  return text .. tostring(value) .. "\n"
end

function _Internal_DumpTable(t, indent)
  if indent > 10 then
    return string.rep(" ", indent) .. "...\n"
  end
  local parts = {}
  table.foreach(t, function(k, v) table.insert(parts, _Internal_DumpEntry(k, v, indent)) end)
  return table.concat(parts)
end

function DumpTable(t)
  DebugOut("Dump Table: \n" .. _Internal_DumpTable(t, 2))
  _accumulated_table_data = ""
end
)";

} // namespace

void OpenScriptApi(lua_State* L)
{
    RegisterLuaFunctions(L, kScriptFunctions);
    if (RunScriptText(L, kDumpTableText, sizeof kDumpTableText - 1, "DumpTable") != 0)
        LogMessage("ERROR: OpenScriptApi: the table listing did not load");
}

int CallWithAlert(lua_State* L, const char* what, int nargs, int nresults)
{
    const int status = lua_pcall(L, nargs, nresults, 0);
    if (status != 0) {
        ReportScriptError(L, what);
        lua_pushnil(L);
    }
    return status;
}

void CallReporter(lua_State* L, const char* name, const char* text)
{
    int top = lua_gettop(L);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, text);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        LogMessage("ERROR: %s failed: %s", name, ScriptErrorText(message).CStr());
    }
    lua_settop(L, top);
}

TString ScriptErrorValueText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    const char* text = nullptr;
    if (type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TWSTRING)
        text = lua_tostring(L, index);
    if (!text)
        return TString::Format("(error value of type %s)", lua_typename(L, type));
    return ScriptErrorText(text, lua_strlen(L, index));
}

TString ScriptErrorText(const char* text)
{
    return ScriptErrorText(text, text ? std::strlen(text) : 0);
}

TString ScriptErrorText(const char* text, size_t length, size_t kept)
{
    return text ? LoggedText(text, length, kept) : TString("(no message)");
}
