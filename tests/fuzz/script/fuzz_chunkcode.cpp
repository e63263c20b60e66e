// Random instructions behind a valid chunk header, so that inputs get past
// the header and the counts and reach the code checker. The input is:
//   byte 0: the main function's maximum stack size, byte 1: its parameter
//   count, byte 2: its vararg flag, byte 3: the nested function's upvalue
//   count, then the main function's instructions, four bytes each (little-
//   endian), to which a final RETURN is added.
// The main function has the constants nil, 0, 1.5, "x", "print" and L"w",
// and one nested function (a bare RETURN) for CLOSURE to make.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/script/luastate.h"

#include "core/script/lua/src/opcodes.h"

#include <cstring>
#include <string>

namespace {

// The writer's header, taken from a dump of an empty function.
const std::string& Header()
{
    static const std::string header = hmfuzz::DumpChunk("return").substr(0, 22);
    return header;
}

void Put32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(value >> (8 * i)));
}

void PutString(std::string& out, const char* text)
{
    const size_t length = std::strlen(text) + 1;
    Put32(out, uint32_t(length));
    out.append(text, length);
}

void PutNumber(std::string& out, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    Put32(out, uint32_t(bits));
    Put32(out, uint32_t(bits >> 32));
}

// Source, line, upvalues, parameters, vararg, stack, then no line, local or
// upvalue-name records.
void PutFunctionHead(std::string& out, int nups, int params, int vararg, int stack)
{
    Put32(out, 0);
    Put32(out, 0);
    out.push_back(char(nups));
    out.push_back(char(params));
    out.push_back(char(vararg));
    out.push_back(char(stack));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1 << 16 || Header().size() != 22)
        return 0;
    std::string chunk = Header();
    PutFunctionHead(chunk, 0, data[1], data[2], data[0]);
    Put32(chunk, 6);
    chunk.push_back(char(LUA_TNIL));
    chunk.push_back(char(LUA_TNUMBER));
    PutNumber(chunk, 0);
    chunk.push_back(char(LUA_TNUMBER));
    PutNumber(chunk, 1.5);
    chunk.push_back(char(LUA_TSTRING));
    PutString(chunk, "x");
    chunk.push_back(char(LUA_TSTRING));
    PutString(chunk, "print");
    chunk.push_back(char(LUA_TWSTRING));
    Put32(chunk, 2);
    chunk.append("w\0\0\0", 4);
    Put32(chunk, 1);
    PutFunctionHead(chunk, data[3] % 4, 0, 0, 2);
    Put32(chunk, 0);
    Put32(chunk, 0);
    Put32(chunk, 1);
    Put32(chunk, lua::CreateABC(lua::OP_RETURN, 0, 1, 0));
    const size_t count = (size - 4) / 4;
    Put32(chunk, uint32_t(count + 1));
    chunk.append(reinterpret_cast<const char*>(data + 4), count * 4);
    Put32(chunk, lua::CreateABC(lua::OP_RETURN, 0, 1, 0));

    hmfuzz::TLuaState state;
    luaL_loadbuffer(state.Get(), chunk.data(), chunk.size(), "=fuzz");
    return 0;
}
