#pragma once
// Scripts that turn a state's globals against the engine: handlers a script
// may give its globals, or the metatable every table shares, that raise or
// yield whenever they are consulted. The engine stores and reads its own
// globals beside such scripts (functions lent by windows, bookkeeping) and
// looks up script functions by name; none of it may end the program.

#include <initializer_list>
#include <string>

namespace hmtest {

struct THostileScript {
    const char* name;
    const char* text;
    // What a consulted handler leaves in the error it raises.
    const char* error;
};

// Refuses every new global: the read-only globals idiom.
inline constexpr THostileScript kReadOnlyGlobals = {
    "read-only globals",
    "setmetatable(_G, {__newindex = function(t, k) error('read-only global ' .. tostring(k)) end})",
    "read-only global "};
// Refuses to read a global that does not exist: the strict globals idiom.
inline constexpr THostileScript kStrictGlobals = {
    "strict globals",
    "setmetatable(_G, {__index = function(t, k) error('undeclared global ' .. tostring(k)) end})",
    "undeclared global "};
// Yields from inside the lookup, whoever made it.
inline constexpr THostileScript kYieldingGlobals = {
    "yielding globals",
    "setmetatable(_G, {__index = function() coroutine.yield() end, "
    "__newindex = function() coroutine.yield() end})",
    "attempt to yield across metamethod/C-call boundary"};
// Every table (the globals among them) refuses absent fields, read or
// written, through the metatable they share.
inline constexpr THostileScript kHostileTables = {
    "shared table metatable",
    "local shared = getmetatable({}) "
    "shared.__index = function(t, k) error('tables refuse reading ' .. tostring(k)) end "
    "shared.__newindex = function(t, k) error('tables refuse writing ' .. tostring(k)) end",
    "tables refuse "};

// Script text that first takes the globals named in `cleared` away (so the
// engine's next store or read of one meets the handler), then installs
// `hostile`.
inline std::string Hostile(const THostileScript& hostile, std::initializer_list<const char*> cleared = {})
{
    std::string text;
    for (const char* name : cleared)
        text += std::string("rawset(_G, '") + name + "', nil) ";
    return text + hostile.text;
}

// Takes every handler above away again: the globals get back the metatable
// every table shares (as a new state has them), and that loses its
// handlers.
inline constexpr const char* kUndoHostile =
    "setmetatable(_G, getmetatable({})) local shared = getmetatable({}) "
    "shared.__index = nil shared.__newindex = nil";

// An error handler that itself fails: lua_dostring's report calls it
// unprotected.
inline constexpr const char* kRaisingAlert =
    "_ALERT = function(message) error('the alert failed too: ' .. tostring(message), 0) end";

// Error reporters a script may leave in _ALERT that cannot take a report:
// none, one that raises, and callable values that are no function.
struct THostileAlert {
    const char* name;
    const char* text;
};
inline constexpr THostileAlert kHostileAlerts[] = {
    {"no _ALERT", "_ALERT = nil"},
    {"a raising _ALERT", kRaisingAlert},
    {"a raising table",
     "_ALERT = setmetatable({}, {__call = function(self, m) error('refused ' .. tostring(m), 0) end})"},
    {"a raising proxy",
     "_ALERT = newproxy(true) "
     "getmetatable(_ALERT).__call = function(self, m) error('refused ' .. tostring(m), 0) end"},
};

} // namespace hmtest
