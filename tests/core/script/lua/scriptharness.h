#pragma once
// Test support for running scripts: a state with a few test-only globals
// (no standard library exists yet) and helpers that run a chunk and render
// its results or its error as one line of text.
//
// Globals: type, tostring, error, pcall, next, pairs, setmetatable,
// getmetatable, rawget, rawset, collect (full collection), newud
// (userdata), cocreate, coresume, coyield, costatus, wlen, wunit.

#include "lua.h"

#include <string>
#include <string_view>

namespace luatest {

// Opens a state with the test globals; closes it on destruction.
class TScriptState {
public:
    TScriptState();
    ~TScriptState();
    TScriptState(const TScriptState&) = delete;
    TScriptState& operator=(const TScriptState&) = delete;

    lua_State* L() const { return mL; }

    // Runs `source` as chunk `name`; answers the results joined by ","
    // (see Render), or "error: <message>" when loading or running fails.
    std::string Run(std::string_view source, const char* name = "=test");

private:
    lua_State* mL;
};

// Text of a value: numbers "%.14g", strings as they are, wide strings as
// w"..." (units above 126 as \u{hex}), and the type name for the rest.
std::string Render(lua_State* L, int idx);

// Loads a buffer as a chunk (leaves the function or the message on top).
int LoadBuffer(lua_State* L, std::string_view source, const char* name);

} // namespace luatest
