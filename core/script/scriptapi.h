#pragma once
// The script functions every TScript puts into its state, and the protected
// calls through which the engine runs script code with _ALERT as the error
// handler.

struct lua_State;

// Registers _ALERT, DebugOut and toparams and runs the start-up text that
// defines DumpTable, _Internal_DumpTable and _Internal_DumpEntry.
void OpenScriptApi(lua_State* L);

// Calls the function below its nargs arguments on the top with the global
// _ALERT as error handler. Answers the lua_pcall status; the results, or the
// error value (nil when _ALERT handled it), are left in the function's place.
int CallWithAlert(lua_State* L, int nargs, int nresults);

// Calls the global function `name` with `text` as its only argument,
// protected; a missing function or an error inside it is logged, never
// raised. Stack height unchanged.
void CallReporter(lua_State* L, const char* name, const char* text);
