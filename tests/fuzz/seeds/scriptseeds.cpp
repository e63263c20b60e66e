// Seeds of the script runtime's readers: the project's own script suites as
// source, their compiled chunks as the runtime dumps them, instruction
// sequences the compiler emits, and string.pack output.
#include "tests/fuzz/script/luastate.h"
#include "tests/fuzz/seeds/seedwriter.h"

#include "core/script/lua/src/opcodes.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace hmfuzz {
namespace {

// The script suites of the runtime's tests, name and text.
std::vector<std::pair<std::string, std::string>> Scripts(const TSeeds& seeds)
{
    std::vector<std::pair<std::string, std::string>> scripts;
    // Only the top level of the folder is read, and only .lua files. Sorting fixes the order of
    // the seeds from run to run, since directory order is not defined.
    const std::filesystem::path folder = seeds.GetRepository() / "tests/core/script/lua/scripts";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".lua")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        // Read through Repository with a path relative to the repository root, so a file that
        // cannot be read gives an empty script. The seed name is the file's stem.
        const TBytes text = seeds.Repository(std::filesystem::relative(path, seeds.GetRepository()).string());
        scripts.emplace_back(path.stem().string(), std::string(text.begin(), text.end()));
    }
    return scripts;
}

std::string Utf16Source(const std::string& ascii)
{
    // Builds UTF-16LE text with its FF FE byte-order mark, widening each byte with a zero high
    // byte; this is only correct for ASCII input.
    std::string out("\xff\xfe", 2);
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Four bytes, low byte first.
void PutInstruction(TBytes& out, lua::Instruction i)
{
    for (int b = 0; b < 4; ++b)
        out.push_back(uint8_t(i >> (8 * b)));
}

} // namespace

void WriteScriptSeeds(TSeeds& seeds)
{
    for (const auto& [name, text] : Scripts(seeds))
        seeds.Add(name + ".lua", text);
    seeds.Add("wide.utf16",
              Utf16Source("local s = L\"wide\" for i = 1, 3 do if i == 2 then continue end end"));
}

void WriteChunkSeeds(TSeeds& seeds)
{
    for (const auto& [name, text] : Scripts(seeds)) {
        // A chunk that comes back empty is skipped, so only scripts the runtime dumped become
        // .luac seeds.
        const std::string chunk = DumpChunk(text);
        if (!chunk.empty())
            seeds.Add(name + ".luac", chunk);
    }
    seeds.Add("closures.luac",
              DumpChunk("local a, b = 1, L\"w\" local function f(x) return a + x, b end return f(2)"));
}

void WriteChunkCodeSeeds(TSeeds& seeds)
{
    using namespace lua;
    // Stack size, parameters, vararg flag and the nested function's upvalues,
    // then instructions over the constants nil, 0, 1.5, "x", "print", L"w".
    const std::vector<std::pair<std::string, std::vector<Instruction>>> programs = {
        {"call", {CreateABx(OP_GETGLOBAL, 0, 4), CreateABx(OP_LOADK, 1, 3), CreateABC(OP_CALL, 0, 2, 1)}},
        {"arith",
         {CreateABx(OP_LOADK, 0, 1), CreateABx(OP_LOADK, 1, 2), CreateABC(OP_ADD, 2, 0, 1),
          CreateABC(OP_RETURN, 2, 2, 0)}},
        {"loop",
         {CreateABx(OP_LOADK, 0, 1), CreateABx(OP_LOADK, 1, 2), CreateABx(OP_LOADK, 2, 2),
          CreateAsBx(OP_JMP, 0, 0), CreateAsBx(OP_FORLOOP, 0, -1)}},
        {"closure", {CreateABx(OP_CLOSURE, 0, 0), CreateABC(OP_MOVE, 0, 1, 0), CreateABC(OP_CALL, 0, 1, 1)}},
        {"table",
         {CreateABC(OP_NEWTABLE, 0, 0, 0), CreateABx(OP_LOADK, 1, 5), CreateABC(OP_SETTABLE, 0, 256 + 3, 1),
          CreateABC(OP_GETTABLE, 2, 0, 256 + 3)}},
    };
    for (const auto& [name, code] : programs) {
        // The header is stack size 8, 0 parameters, vararg flag 0, and 1 upvalue for the nested
        // function only in "closure". Constant indices are 0 nil, 1 0, 2 1.5, 3 "x", 4 "print" and
        // 5 L"w". So "call" loads global constant 4 ("print") into register 0 and constant 3 ("x")
        // into register 1 before the call. Operands 256 + 3 set the constant bit of an RK operand
        // and so name constant 3, "x".
        TBytes input{8, 0, 0, uint8_t(name == "closure" ? 1 : 0)};
        for (Instruction i : code)
            PutInstruction(input, i);
        seeds.Add(name, input);
    }
}

void WriteStringPackSeeds(TSeeds& seeds)
{
    // Formats with values, packed by the runtime itself; each seed is the
    // format's length, the format and the packed bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<hB", "1, true"},    {">i", "-2"},      {"bc", "-1, 65"},      {"f>d", "1, -2"},
        {"zp", "'hi', 'abc'"}, {">P", "'ab'"},    {"a", "'x'"},          {"wAwz", "L'A', L'\\x0416'"},
        {"@4:32A@", "'ab'"},   {"b3", "1, 2, 3"}, {"=h>h<h", "1, 1, 1"}, {"wp", "L'ab'"},
    };
    int index = 0;
    for (const auto& [format, values] : cases) {
        // Each case gets a fresh state with only the base and string libraries. A script that
        // fails to load or run is skipped without using up an index, so case numbers stay dense.
        TLuaState state;
        lua_State* L = state.Get();
        luaopen_base(L);
        luaopen_string(L);
        const std::string script = "packed = string.pack('" + format + "', " + values + ")";
        if (luaL_loadbuffer(L, script.data(), script.size(), "=seed") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            continue;
        lua_pushstring(L, "packed");
        lua_gettable(L, LUA_GLOBALSINDEX);
        const char* packed = lua_tostring(L, -1);
        // The length is taken from the string object, not from strlen, because packed bytes can
        // hold NULs.
        const size_t length = lua_strlen(L, -1);
        if (!packed)
            continue;
        // Seed layout: one byte with the format's length, the format, then the packed bytes. "<hB"
        // gives 0x03, "<hB" and the packed data.
        std::string seed(1, char(format.size()));
        seed += format;
        seed.append(packed, length);
        seeds.Add("case-" + std::to_string(index++), seed);
    }
}

} // namespace hmfuzz
