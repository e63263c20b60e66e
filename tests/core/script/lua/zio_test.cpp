/*
 * Checks a buffered input stream fed by a reader callback: single bytes, a two-byte lookahead,
 * block reads and, after a little-endian mark, two-byte characters. Each test runs once per reader
 * block size, so every lookahead and read also crosses block edges.
 */
#include "core/script/lua/src/zio.h"

#include <gtest/gtest.h>

#include <string>

using namespace lua;

namespace {

struct TBlocks {
    std::string_view text;
    size_t blockSize;
    int calls = 0;
};

// Hands out at most blockSize bytes per call and drops them from text; at the end it answers size
// 0 and null.
const char* ReadBlocks(lua_State*, void* data, size_t* size)
{
    auto* r = static_cast<TBlocks*>(data);
    ++r->calls;
    *size = std::min(r->blockSize, r->text.size());
    const char* block = r->text.data();
    r->text.remove_prefix(*size);
    return *size ? block : nullptr;
}

// Every reader block size must give the same results.
class LuaZio : public ::testing::TestWithParam<size_t> {};

TEST_P(LuaZio, BytesLookaheadAndRead)
{
    TBlocks r{"\x01\x02\x03\x04\x05\x06\x07", GetParam()};
    TZio z(nullptr, ReadBlocks, &r, "=t");
    EXPECT_EQ(z.Lookahead(), 1);
    // Low byte first: bytes 0x01, 0x02 give 0x0201.
    EXPECT_EQ(z.luaZ_lookahead16(), 0x0201);
    EXPECT_EQ(z.GetByte(), 1);
    EXPECT_EQ(z.luaZ_lookahead16(), 0x0302);
    char buf[4] = {};
    // Read answers how many bytes it could not supply.
    EXPECT_EQ(z.Read(buf, 3), 0u);
    EXPECT_EQ(std::string(buf, 3), "\x02\x03\x04");
    EXPECT_EQ(z.Read(buf, 4), 1u); // one byte short
    EXPECT_EQ(z.GetByte(), EOZ);
    EXPECT_EQ(z.luaZ_lookahead16(), EOZ);
}

TEST_P(LuaZio, WideCharacters)
{
    // After the FF FE mark: 'a', 0 gives 'a'; 0x2D, 0x4E gives 0x4E2D; 'b' is left alone.
    TBlocks r{std::string_view("\xFF\xFE"
                               "a\0\x2D\x4E"
                               "b",
                               7),
              GetParam()};
    TZio z(nullptr, ReadBlocks, &r, "=t");
    ASSERT_TRUE(z.MarkWideSource());
    EXPECT_TRUE(z.IsWide());
    EXPECT_EQ(z.GetChar(), 'a');
    EXPECT_EQ(z.GetChar(), 0x4E2D);
    EXPECT_EQ(z.GetChar(), EOZ); // a lone trailing byte is the end
}

TEST_P(LuaZio, OnlyTheLittleEndianMarkSwitches)
{
    // A big-endian mark, a UTF-8 mark, a binary chunk signature, a lone FF and empty input.
    for (std::string_view text :
         {std::string_view("\xFE\xFFxy"), std::string_view("\xEF\xBB\xBFx"), std::string_view("\x1BLua"),
          std::string_view("\xFF"), std::string_view("")}) {
        TBlocks r{text, GetParam()};
        TZio z(nullptr, ReadBlocks, &r, "=t");
        EXPECT_FALSE(z.MarkWideSource());
        // Nothing consumed.
        for (char c : text)
            EXPECT_EQ(z.GetChar(), static_cast<unsigned char>(c));
        EXPECT_EQ(z.GetChar(), EOZ);
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, LuaZio, ::testing::Values(1, 2, 3, 64));

} // namespace
