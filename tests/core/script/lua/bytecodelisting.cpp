/*
 * Builds the parser's draft of a source text by handing it one byte per read and catching syntax
 * errors into a string. It then prints each instruction of the draft as a text line. Listing
 * chains Compile and ListCode, CompileError keeps only the message, and JumpTarget resolves a
 * relative jump.
 */
#include "tests/core/script/lua/bytecodelisting.h"

namespace luatest {

namespace {

struct TSource {
    std::string_view text;
    bool done = false;
};

// Hands the text out one byte per block, so stream refills are exercised
// everywhere the lexer looks ahead.
const char* ReadBytewise(lua_State*, void* data, size_t* size)
{
    auto* src = static_cast<TSource*>(data);
    // An empty remainder ends the stream with size 0 and a null block.
    if (src->text.empty()) {
        *size = 0;
        return nullptr;
    }
    // The block points into the caller's text, so that text must outlive the parse. Compile keeps
    // it alive for the whole call.
    const char* block = src->text.data();
    src->text.remove_prefix(1);
    *size = 1;
    return block;
}

} // namespace

std::unique_ptr<lua::TFuncDraft> Compile(std::string_view source, std::string* error,
                                         const std::string& chunkName)
{
    TSource src{source};
    lua::TZio z(nullptr, ReadBytewise, &src, chunkName.c_str());
    try {
        return lua::ParseToDraft(z, chunkName);
    } catch (const lua::TSyntaxError& e) {
        // The error pointer may be null, in which case only the null draft reports the failure.
        if (error)
            *error = e.message;
        return nullptr;
    }
}

std::string CompileError(std::string_view source, const std::string& chunkName)
{
    std::string error;
    if (Compile(source, &error, chunkName))
        return "";
    return error;
}

std::string ListInstruction(lua::Instruction i)
{
    lua::OpCode op = lua::GetOpcode(i);
    // An opcode past NumOpcodes prints "?" instead of indexing past OpNames, and its operands are
    // still printed.
    std::string line = op < lua::NumOpcodes ? lua::OpNames[op] : "?";
    line += ' ';
    line += std::to_string(lua::GetArgA(i));
    switch (lua::GetOpMode(op)) {
    case lua::iABC:
        line += ' ' + std::to_string(lua::GetArgB(i)) + ' ' + std::to_string(lua::GetArgC(i));
        break;
    case lua::iABx:
        line += ' ' + std::to_string(lua::GetArgBx(i));
        break;
    case lua::iAsBx:
        line += ' ' + std::to_string(lua::GetArgSBx(i));
        break;
    }
    return line;
}

std::vector<std::string> ListCode(const lua::TFuncDraft& f)
{
    std::vector<std::string> lines;
    for (lua::Instruction i : f.code)
        lines.push_back(ListInstruction(i));
    return lines;
}

std::string Listing(std::string_view source)
{
    std::string error;
    auto f = Compile(source, &error);
    if (!f)
        return "error: " + error;
    std::string out;
    for (const std::string& line : ListCode(*f)) {
        out += line;
        out += '\n';
    }
    return out;
}

int JumpTarget(const lua::TFuncDraft& f, int pc)
{
    // The offset counts from the next instruction: a jump at pc 3 with sBx -2 lands on 3 + 1 - 2 =
    // 2.
    return pc + 1 + lua::GetArgSBx(f.code[pc]);
}

} // namespace luatest
