// Precompiled chunks: the header the writer stores, chunks of the other byte
// order, and damaged chunks, each refused with its message and never run.
#include "auxlib.h"
#include "lua.h"
#include "lualib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Instruction fields: opcode bits 0-5, C 6-14, B 15-23, A 24-31.
constexpr uint32_t ABC(uint32_t op, uint32_t a, uint32_t b, uint32_t c)
{
    // For example, ABC(OpReturn, 0, 1, 0) is 31 | 1 << 15 = 32799.
    return op | c << 6 | b << 15 | a << 24;
}
constexpr uint32_t ABx(uint32_t op, uint32_t a, uint32_t bx)
{
    return op | bx << 6 | a << 24;
}
constexpr uint32_t OpLoadK = 1;
constexpr uint32_t OpLoadBool = 2;
constexpr uint32_t OpGetUpval = 4;
constexpr uint32_t OpSelf = 11;
constexpr uint32_t OpJmp = 24;
constexpr uint32_t OpCall = 29;
constexpr uint32_t OpReturn = 31;
constexpr uint32_t OpMove = 0;
constexpr uint32_t OpForLoop = 32;
constexpr uint32_t OpTForPrep = 34;
constexpr uint32_t OpClosure = 38;

constexpr uint32_t AsBx(uint32_t op, uint32_t a, int sbx)
{
    // sBx is stored biased in the 18-bit Bx field (bits 6 to 23). An offset of 1 is written as Bx
    // 131072, and a raw Bx of 131071 + 5 means +5.
    return ABx(op, a, uint32_t(sbx + 131071));
}

// The type decides which of the other fields the builder writes.
struct SConstant {
    int type;
    double number = 0;
    std::string text;    // narrow
    std::u16string wide; // wide
};

// The defaults describe a main function with no constants and frame size 2. Its only instruction
// is RETURN 0 1 0, which returns no values.
struct SFunction {
    std::string source = "=built";
    int32_t line = 0;
    int nups = 0;
    int params = 0;
    int vararg = 0;
    int maxStack = 2;
    std::vector<int32_t> lines;
    std::vector<std::string> upvalueNames;
    std::vector<SConstant> constants;
    std::vector<SFunction> protos;
    std::vector<uint32_t> code = {ABC(OpReturn, 0, 1, 0)};
};

// Writes chunks field by field in either byte order.
class TChunkBuilder {
public:
    bool bigEndian = false;
    std::string header = "\x1bLua\x50";
    int orderByte = 1;
    std::string sizes = std::string("\x04\x04\x04\x06\x08\x09\x09\x08", 8);
    double testNumber = 31415926.535897933;

    std::string Build(const SFunction& f)
    {
        // The header, order byte, size bytes and test number come first, then the whole function
        // tree. Damage cases change these fields before Build.
        mOut = header + char(orderByte) + sizes;
        Number(testNumber);
        Function(f);
        return mOut;
    }

private:
    void Raw(uint64_t v, int bytes)
    {
        // In little-endian order the low byte comes first and big-endian reverses it: Int(1) gives
        // 01 00 00 00 or 00 00 00 01.
        for (int i = 0; i < bytes; i++)
            mOut += char(v >> (8 * (bigEndian ? bytes - 1 - i : i)));
    }
    void Int(int32_t v) { Raw(uint32_t(v), 4); }
    void Number(double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        Raw(bits, 8);
    }
    void String(const std::string& s, bool absent = false)
    {
        if (absent) {
            Int(0);
            return;
        }
        // The length counts the trailing zero, so "ab" is written as 3 followed by 'a', 'b', 0. An
        // absent string is a length of 0 with no bytes after it.
        Int(int32_t(s.size() + 1));
        mOut += s;
        mOut += '\0';
    }
    void Function(const SFunction& f)
    {
        String(f.source, f.source.empty());
        Int(f.line);
        mOut += char(f.nups);
        mOut += char(f.params);
        mOut += char(f.vararg);
        mOut += char(f.maxStack);
        Int(int32_t(f.lines.size()));
        for (int32_t l : f.lines)
            Int(l);
        // No local variable names are written, only a count of 0.
        Int(0); // locals
        Int(int32_t(f.upvalueNames.size()));
        for (const std::string& n : f.upvalueNames)
            String(n);
        Int(int32_t(f.constants.size()));
        for (const SConstant& k : f.constants) {
            mOut += char(k.type);
            if (k.type == LUA_TNUMBER)
                Number(k.number);
            else if (k.type == LUA_TSTRING)
                String(k.text);
            else if (k.type == LUA_TWSTRING) {
                // The unit count includes the terminator, and each unit is written as two bytes in
                // the chosen order.
                Int(int32_t(k.wide.size() + 1));
                for (char16_t u : k.wide)
                    Raw(u, 2);
                Raw(0, 2);
            }
        }
        Int(int32_t(f.protos.size()));
        // Nested functions are written recursively, before this function's code.
        for (const SFunction& p : f.protos)
            Function(p);
        Int(int32_t(f.code.size()));
        for (uint32_t i : f.code)
            Raw(i, 4);
    }

    std::string mOut;
};

class ChunkTest : public testing::Test {
protected:
    ChunkTest() : mL(lua_open()) { luaopen_base(mL); }
    ~ChunkTest() override { lua_close(mL); }

    // Loads a chunk named "=chunk"; answers the status, leaving the
    // function or the message on the top.
    int Load(const std::string& chunk) { return luaL_loadbuffer(mL, chunk.data(), chunk.size(), "=chunk"); }
    std::string Top() { return lua_tostring(mL, -1) ? lua_tostring(mL, -1) : "(not a string)"; }

    static int Append(lua_State*, const void* p, size_t size, void* ud)
    {
        // Every block lua_dump produces is appended to the std::string passed as ud.
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
        return 1;
    }
    std::string DumpSource(const char* source)
    {
        // The EXPECTs record a failure but let the test go on. The function is popped afterwards,
        // so the stack is left as it was found.
        EXPECT_EQ(luaL_loadbuffer(mL, source, std::strlen(source), "=src"), 0);
        std::string out;
        EXPECT_EQ(lua_dump(mL, Append, &out), 1);
        lua_pop(mL, 1);
        return out;
    }

    lua_State* mL;
};

TEST_F(ChunkTest, WriterStoresTheHeaderLittleEndian)
{
    std::string chunk = DumpSource("return 1");
    const unsigned char golden[] = {0x1B, 0x4C, 0x75, 0x61, 0x50, 0x01, 0x04, 0x04, 0x04, 0x06, 0x08,
                                    0x09, 0x09, 0x08, 0xB6, 0x09, 0x93, 0x68, 0xE7, 0xF5, 0x7D, 0x41};
    ASSERT_GE(chunk.size(), sizeof golden);
    // Only the leading header bytes are compared; the function data after them is not checked.
    EXPECT_EQ(0, std::memcmp(chunk.data(), golden, sizeof golden));
}

TEST_F(ChunkTest, DumpRoundTripKeepsWideConstantsAndNestedFunctions)
{
    // Each \x escape in the wide literal takes four hex digits, which gives 'a', 0, 'b', 0x0416. f
    // then appends '!', for 5 units.
    std::string chunk = DumpSource("local w = L\"a\\x0000b\\x0416\" "
                                   "local function f(x) return x .. L\"!\" end "
                                   "return f(w), 2.5, \"n\"");
    ASSERT_EQ(Load(chunk), 0) << Top();
    ASSERT_EQ(lua_pcall(mL, 0, 3, 0), 0) << Top();
    const unsigned short expected[] = {'a', 0, 'b', 0x0416, '!'};
    ASSERT_EQ(lua_type(mL, 1), LUA_TWSTRING);
    ASSERT_EQ(lua_strlen(mL, 1), 5u);
    EXPECT_EQ(0, std::memcmp(lua_towstring(mL, 1), expected, sizeof expected));
    EXPECT_EQ(lua_tonumber(mL, 2), 2.5);
    EXPECT_STREQ(lua_tostring(mL, 3), "n");
}

TEST_F(ChunkTest, DumpRefusesCFunctionsAndClosuresWithUpvalues)
{
    std::string out;
    lua_pushcfunction(mL, [](lua_State*) { return 0; });
    // A C function cannot be dumped: the call answers 0 and writes nothing.
    EXPECT_EQ(lua_dump(mL, Append, &out), 0);
    const char* src = "local u = 1 return function() return u end";
    ASSERT_EQ(luaL_loadbuffer(mL, src, std::strlen(src), "=u"), 0);
    ASSERT_EQ(lua_pcall(mL, 0, 1, 0), 0);
    // A closure with an upvalue is refused the same way, and out stays empty across both calls.
    EXPECT_EQ(lua_dump(mL, Append, &out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(ChunkTest, ClosuresCapturingRegistersAndUpvaluesLoad)
{
    SFunction inner;
    inner.source.clear();
    inner.nups = 1;
    inner.code = {ABC(OpGetUpval, 0, 0, 0), ABC(OpReturn, 0, 2, 0)};
    SFunction f;
    f.constants = {{LUA_TNUMBER, 9.0, {}, {}}};
    f.protos = {inner};
    // The code runs as follows. It loads 9 into R0. It builds proto 0's closure in R1, and the
    // MOVE after it is that closure's capture of R0. It then calls R1 with no arguments for one
    // result and returns R1, which is 9.
    f.code = {ABx(OpLoadK, 0, 0), ABx(OpClosure, 1, 0), ABC(OpMove, 0, 0, 0), ABC(OpCall, 1, 1, 2),
              ABC(OpReturn, 1, 2, 0)};
    TChunkBuilder b;
    ASSERT_EQ(Load(b.Build(f)), 0) << Top();
    ASSERT_EQ(lua_pcall(mL, 0, 1, 0), 0) << Top();
    EXPECT_EQ(lua_tonumber(mL, -1), 9.0);
}

TEST_F(ChunkTest, BigEndianChunkLoadsAndRuns)
{
    SFunction f;
    f.constants = {{LUA_TNUMBER, 42.0, {}, {}}, {LUA_TWSTRING, 0, {}, u"h\u0416"}};
    // RETURN 0 3 returns R0 and R1. There are three line entries, one for each instruction.
    f.code = {ABx(OpLoadK, 0, 0), ABx(OpLoadK, 1, 1), ABC(OpReturn, 0, 3, 0)};
    f.lines = {1, 1, 1};
    TChunkBuilder b;
    b.bigEndian = true;
    // A zero order byte marks the chunk as big-endian, and every multi-byte field is written
    // reversed to match.
    b.orderByte = 0;
    ASSERT_EQ(Load(b.Build(f)), 0) << Top();
    ASSERT_EQ(lua_pcall(mL, 0, 2, 0), 0) << Top();
    EXPECT_EQ(lua_tonumber(mL, 1), 42.0);
    ASSERT_EQ(lua_strlen(mL, 2), 2u);
    EXPECT_EQ(lua_towstring(mL, 2)[0], u'h');
    EXPECT_EQ(lua_towstring(mL, 2)[1], 0x0416);
}

// `first` at pc 0 continues at pc 2, the capture of a closure made at pc 1;
// that capture names register 200, far outside the frame, so running it as
// an instruction would write past the stack.
void LandOnACapture(SFunction& f, uint32_t first)
{
    SFunction inner;
    inner.source.clear();
    inner.nups = 1;
    f.protos = {inner};
    // The frame is three registers, so register 200 in the capture is far outside it.
    f.maxStack = 3;
    f.code = {first, ABx(OpClosure, 0, 0), ABC(OpMove, 200, 0, 0), ABC(OpReturn, 0, 1, 0)};
}

struct SDamage {
    const char* what;
    // The damage mutates the builder or the function before Build. The message only has to appear
    // somewhere in the error text.
    void (*damage)(TChunkBuilder& b, SFunction& f);
    const char* message;
};

const SDamage Damages[] = {
    {"signature", [](TChunkBuilder& b, SFunction&) { b.header[1] = 'X'; }, "bad signature in chunk"},
    {"newer version", [](TChunkBuilder& b, SFunction&) { b.header[4] = 0x51; },
     "chunk too new: read version 5.1; expected at most 5.0"},
    {"older version", [](TChunkBuilder& b, SFunction&) { b.header[4] = 0x40; },
     "chunk too old: read version 4.0; expected at least 5.0"},
    {"int size", [](TChunkBuilder& b, SFunction&) { b.sizes[0] = 8; },
     "virtual machine mismatch in chunk: size of int is 4 but read 8"},
    {"size_t size", [](TChunkBuilder& b, SFunction&) { b.sizes[1] = 8; },
     "virtual machine mismatch in chunk: size of size_t is 4 but read 8"},
    {"opcode bits", [](TChunkBuilder& b, SFunction&) { b.sizes[3] = 7; },
     "virtual machine mismatch in chunk: size of OP is 6 but read 7"},
    {"number size", [](TChunkBuilder& b, SFunction&) { b.sizes[7] = 4; },
     "virtual machine mismatch in chunk: size of number is 8 but read 4"},
    {"number format", [](TChunkBuilder& b, SFunction&) { b.testNumber = 3.5; },
     "unknown number format in chunk"},
    {"negative int", [](TChunkBuilder&, SFunction& f) { f.line = -5; }, "bad integer in chunk"},
    {"constant type",
     [](TChunkBuilder&, SFunction& f) {
         // No constant type is 7.
         f.constants = {{7, 0, {}, {}}};
     },
     "bad constant type (7) in chunk"},
    {"upvalue names", [](TChunkBuilder&, SFunction& f) { f.upvalueNames = {"u"}; },
     "bad nupvalues in chunk: read 1; expected 0"},
    {"main with upvalues",
     [](TChunkBuilder&, SFunction& f) {
         // A main function may not have upvalues, even when its code reads one.
         f.nups = 1;
         f.code = {ABC(OpGetUpval, 0, 0, 0), ABC(OpReturn, 0, 2, 0)};
     },
     "bad code in chunk"},
    {"no final return", [](TChunkBuilder&, SFunction& f) { f.code = {ABx(OpLoadK, 0, 0)}; },
     "bad code in chunk"},
    {"no code", [](TChunkBuilder&, SFunction& f) { f.code.clear(); }, "bad code in chunk"},
    {"unknown opcode", [](TChunkBuilder&, SFunction& f) { f.code.insert(f.code.begin(), ABC(45, 0, 0, 0)); },
     "bad code in chunk"},
    {"register out of frame",
     [](TChunkBuilder&, SFunction& f) { f.code.insert(f.code.begin(), ABC(OpMove, 9, 0, 0)); },
     "bad code in chunk"},
    {"constant out of range",
     [](TChunkBuilder&, SFunction& f) { f.code.insert(f.code.begin(), ABx(OpLoadK, 0, 3)); },
     "bad code in chunk"},
    {"jump out of code",
     [](TChunkBuilder&, SFunction& f) { f.code.insert(f.code.begin(), ABx(OpJmp, 0, 131071 + 5)); },
     "bad code in chunk"},
    {"skip past the end",
     [](TChunkBuilder&, SFunction& f) {
         // With C = 1, LOADBOOL skips the next instruction. From pc 0 it lands on pc 2, past the
         // two-instruction code.
         f.code = {ABC(OpLoadBool, 0, 1, 1), ABC(OpReturn, 0, 1, 0)};
     },
     "bad code in chunk"},
    {"open results not taken",
     [](TChunkBuilder&, SFunction& f) {
         // CALL with C = 0 leaves open results for the next instruction to take, and LOADK does
         // not take them.
         f.code = {ABC(OpCall, 0, 1, 0), ABx(OpLoadK, 0, 0), ABC(OpReturn, 0, 1, 0)};
         f.constants = {{LUA_TNUMBER, 1, {}, {}}};
     },
     "bad code in chunk"},
    {"closure without its upvalue moves",
     [](TChunkBuilder&, SFunction& f) {
         SFunction inner;
         inner.source.clear();
         inner.nups = 1;
         f.protos = {inner};
         // The proto needs one upvalue, but no capture instruction follows the CLOSURE.
         f.code = {ABx(OpClosure, 0, 0), ABC(OpReturn, 0, 1, 0)};
     },
     "bad code in chunk"},
    {"closure capturing a missing upvalue",
     [](TChunkBuilder&, SFunction& f) {
         SFunction inner;
         inner.source.clear();
         inner.nups = 1;
         inner.upvalueNames = {"u"};
         f.protos = {inner};
         // The capture names upvalue 40 of the main function, which has none.
         f.code = {ABx(OpClosure, 0, 0), ABC(OpGetUpval, 0, 40, 0), ABC(OpReturn, 0, 1, 0)};
     },
     "bad code in chunk"},
    {"closure capturing a register outside the frame",
     [](TChunkBuilder&, SFunction& f) {
         SFunction inner;
         inner.source.clear();
         inner.nups = 1;
         f.protos = {inner};
         // Here the capture's B names register 200, while maxStack is 2.
         f.code = {ABx(OpClosure, 0, 0), ABC(OpMove, 0, 200, 0), ABC(OpReturn, 0, 1, 0)};
     },
     "bad code in chunk"},
    {"call arguments outside the frame",
     [](TChunkBuilder&, SFunction& f) { f.code.insert(f.code.begin(), ABC(OpCall, 0, 3, 1)); },
     "bad code in chunk"},
    {"method object outside the frame",
     [](TChunkBuilder&, SFunction& f) { f.code.insert(f.code.begin(), ABC(OpSelf, 1, 0, 0)); },
     "bad code in chunk"},
    {"returned registers outside the frame",
     [](TChunkBuilder&, SFunction& f) { f.code = {ABC(OpReturn, 1, 3, 0)}; }, "bad code in chunk"},
    {"closure index out of range",
     [](TChunkBuilder&, SFunction& f) { f.code.insert(f.code.begin(), ABx(OpClosure, 0, 2)); },
     "bad code in chunk"},
    {"line info size",
     [](TChunkBuilder&, SFunction& f) {
         // Three line entries are given for a single instruction.
         f.lines = {1, 2, 3};
     },
     "bad code in chunk"},
    {"vararg table outside the frame",
     [](TChunkBuilder&, SFunction& f) {
         // Two parameters fill R0 and R1, so the vararg table would need R2, one past maxStack 2.
         f.params = 2;
         f.vararg = 1;
     },
     "bad code in chunk"},
    {"maximum stack", [](TChunkBuilder&, SFunction& f) { f.maxStack = 251; }, "bad code in chunk"},
    {"skip onto a capture", [](TChunkBuilder&, SFunction& f) { LandOnACapture(f, ABC(OpLoadBool, 0, 0, 1)); },
     "bad code in chunk"},
    {"jump onto a capture", [](TChunkBuilder&, SFunction& f) { LandOnACapture(f, AsBx(OpJmp, 0, 1)); },
     "bad code in chunk"},
    {"loop onto a capture", [](TChunkBuilder&, SFunction& f) { LandOnACapture(f, AsBx(OpForLoop, 0, 1)); },
     "bad code in chunk"},
    {"generic loop onto a capture",
     [](TChunkBuilder&, SFunction& f) { LandOnACapture(f, AsBx(OpTForPrep, 0, 1)); }, "bad code in chunk"},
};

// Each entry of Damages runs as its own test with a fresh state from ChunkTest.
class DamagedChunk : public ChunkTest, public testing::WithParamInterface<SDamage> {};

TEST_P(DamagedChunk, IsRefusedWithItsMessage)
{
    TChunkBuilder b;
    SFunction f;
    GetParam().damage(b, f);
    // A refused load must push exactly one value, its message.
    int top = lua_gettop(mL);
    EXPECT_NE(Load(b.Build(f)), 0);
    EXPECT_EQ(lua_gettop(mL), top + 1);
    EXPECT_NE(Top().find(GetParam().message), std::string::npos) << Top();
}

INSTANTIATE_TEST_SUITE_P(Chunks, DamagedChunk, testing::ValuesIn(Damages),
                         [](const testing::TestParamInfo<SDamage>& p) {
                             // gtest names allow only letters, digits and '_', so "int size"
                             // becomes int_size.
                             std::string name;
                             for (const char* c = p.param.what; *c; c++)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(ChunkTest, EveryTruncationIsAnEndOfFile)
{
    std::string chunk = DumpSource("local t = {1, 'two', L\"three\"} "
                                   "local function f(a, b) return a + b end return f(1, 2), t");
    // Every proper prefix, from a single byte up, must fail with the end-of-file message, even
    // when the cut falls inside the header.
    for (size_t n = 1; n < chunk.size(); n++) {
        ASSERT_NE(Load(chunk.substr(0, n)), 0) << "prefix " << n;
        ASSERT_NE(Top().find("unexpected end of file in chunk"), std::string::npos) << n << ": " << Top();
        lua_pop(mL, 1);
    }
    ASSERT_EQ(Load(chunk), 0) << Top();
}

TEST_F(ChunkTest, HugeCountsFailBeforeAllocating)
{
    SFunction f;
    TChunkBuilder b;
    std::string chunk = b.Build(f);
    // The code count is the last int before the single instruction.
    size_t countAt = chunk.size() - 8;
    for (uint32_t huge : {0x7FFFFFFFu, 0x10000000u}) {
        std::string bad = chunk;
        // The default builder is little-endian, so the low byte of huge is written first.
        for (int i = 0; i < 4; i++)
            bad[countAt + size_t(i)] = char(huge >> (8 * i));
        // Each count asks for far more instructions than bytes remain, and it must be reported as
        // an end of file.
        EXPECT_NE(Load(bad), 0);
        EXPECT_NE(Top().find("unexpected end of file in chunk"), std::string::npos) << Top();
        lua_pop(mL, 1);
    }
}

// Loading any damaged variant either fails with a message or yields a
// function that passed the checker (running one could loop forever).
TEST_F(ChunkTest, ByteFlipsLoadOrFailCleanly)
{
    std::string chunk = DumpSource("local a = {x = 1} for i = 1, 3 do a[i] = i * 2 end "
                                   "return function(q) return a, q end");
    for (size_t i = 0; i < chunk.size(); i++) {
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string bad = chunk;
            // Every byte is XORed with 0x01, 0x80 and 0xFF in turn, and the damaged chunks are
            // loaded but never called.
            bad[i] = char(bad[i] ^ flip);
            // Clearing first means exactly one value is left: a function on success or a message
            // string on failure.
            lua_settop(mL, 0);
            int status = Load(bad);
            ASSERT_EQ(lua_gettop(mL), 1);
            ASSERT_EQ(lua_type(mL, 1), status == 0 ? LUA_TFUNCTION : LUA_TSTRING);
        }
    }
}

} // namespace
