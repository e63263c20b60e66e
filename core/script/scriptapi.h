#pragma once
// The script functions every TScript puts into its state, and the protected
// call through which the engine runs script code, its errors reported to
// _ALERT.

#include "core/platform/log.h"
#include "core/platform/tstring.h"

#include <cstddef>

struct lua_State;

// Registers _ALERT, DebugOut and toparams and runs the start-up text that
// defines DumpTable, _Internal_DumpTable and _Internal_DumpEntry.
void OpenScriptApi(lua_State* L);

// Calls the function below its nargs arguments on the top, protected, and
// reports a failure as ReportScriptError does, with `what` naming the
// engine's action: to _ALERT, else to the log. A script's _ALERT is no
// error handler of the call, since one that is missing, fails or is no
// function would lose the error. Answers the lua_pcall status; the
// results, or nil in place of the reported error, are left in the
// function's place.
int CallWithAlert(lua_State* L, const char* what, int nargs, int nresults);

// Calls the global function `name` with `text` as its only argument,
// protected; a missing function or an error inside it is logged, never
// raised. Stack height unchanged.
void CallReporter(lua_State* L, const char* name, const char* text);

// The most of an error's text the log carries.
inline constexpr size_t kLoggedScriptErrorBytes = kLoggedTextBytes;

// Script error text as the log may carry it (LoggedText): an error raised
// while reading a damaged file quotes its bytes, and a script makes its
// errors as long as it likes. A null text is "(no message)".
TString ScriptErrorText(const char* text);
TString ScriptErrorText(const char* text, size_t length, size_t kept = kLoggedScriptErrorBytes);
// The error value at `index` as the log carries it: the text of a string
// or number (a number is converted in place), else its type named, so a
// table or nil thrown by a script still leaves a trace.
TString ScriptErrorValueText(lua_State* L, int index);
