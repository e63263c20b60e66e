#pragma once
// Parser of the script language: recursive descent over the lexer's tokens,
// generating code through TFuncState as it goes (one pass, no tree).
//
// ParseToDraft yields plain data and reports errors as TSyntaxError; it
// needs no runtime state. luaY_parser is the loader's entry point: it parses
// a stream and turns the result into runtime prototypes.

#include "core/script/lua/src/codegen.h"
#include "core/script/lua/src/zio.h"

#include <memory>
#include <string>

namespace lua {

struct Proto;

// Parses a whole chunk. A stream starting with the mark 255 254 is read as
// UTF-16 little-endian. Throws TSyntaxError on the first error.
std::unique_ptr<TFuncDraft> ParseToDraft(TZio& z, const std::string& chunkName);

// Parses the chunk in z into a new prototype (not yet anchored anywhere; no
// collection runs before the caller wraps it in a closure). Errors are raised
// through the runtime: syntax errors with status LUA_ERRSYNTAX.
Proto* luaY_parser(lua_State* L, TZio* z, const char* chunkName);

// Interns the reserved words and fixes them against collection.
void luaX_init(lua_State* L);

} // namespace lua
