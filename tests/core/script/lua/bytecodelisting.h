#pragma once
// Test support: compiles source text to the parser's plain-data output and
// lists instructions in a stable text form ("ADD 2 0 251"), so code tests
// compare readable lines.

#include "core/script/lua/src/parser.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace luatest {

// Parses `source` (bytes as given, so UTF-16 sources work too). Returns null
// and fills `error` on a syntax error.
std::unique_ptr<lua::TFuncDraft> Compile(std::string_view source, std::string* error = nullptr,
                                         const std::string& chunkName = "=test");

// The error text of compiling `source`, or "" when it compiles.
std::string CompileError(std::string_view source, const std::string& chunkName = "=test");

// One line per instruction: name and operands in the instruction's format
// (A B C, A Bx or A sBx).
std::vector<std::string> ListCode(const lua::TFuncDraft& f);
std::string ListInstruction(lua::Instruction i);

// The code of `source`'s main function, one string with lines joined by '\n'.
std::string Listing(std::string_view source);

// Index of the instruction a jump at `pc` lands on.
int JumpTarget(const lua::TFuncDraft& f, int pc);

} // namespace luatest
