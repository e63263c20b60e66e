/*
 * Checks GUID creation against a random source pinned by TFixedBytes. With bytes first, first+1, …
 * each 32-bit word of TGuid takes four consecutive bytes little-endian, and MakeGuidString prints
 * the words in order as 32 lower-case hex digits. The second test runs on the real source and
 * checks only the shape of the text and that two calls differ.
 */
#include "core/os/system/identity.h"
#include "core/platform/guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Installs fixed random bytes for one test.
class TFixedBytes {
public:
    explicit TFixedBytes(uint8_t first)
    {
        // Fills every requested byte with first + i, wrapping modulo 256, so first 0xFC gives fc
        // fd fe ff 00 01 …; returning true reports a successful draw.
        os::SetRandomSource([first](void* out, size_t size) {
            auto* p = static_cast<uint8_t*>(out);
            for (size_t i = 0; i < size; ++i)
                p[i] = static_cast<uint8_t>(first + i);
            return true;
        });
    }
    // Installs an empty source when the scope ends, so the fixed bytes do not reach later cases or
    // tests.
    ~TFixedBytes() { os::SetRandomSource({}); }
};

bool IsLowerHex(const std::string& s)
{
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

TEST(Guid, WordsAreLittleEndianInMemoryOrder)
{
    struct Case {
        uint8_t first;
        TGuid words;
        const char* text;
    };
    // The last case wraps: bytes fc fd fe ff read as 0xfffefdfc, then 00 01 02 03 as 0x03020100.
    const Case cases[] = {
        {0x00, {0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c}, "03020100070605040b0a09080f0e0d0c"},
        {0xF0, {0xf3f2f1f0, 0xf7f6f5f4, 0xfbfaf9f8, 0xfffefdfc}, "f3f2f1f0f7f6f5f4fbfaf9f8fffefdfc"},
        {0xFC, {0xfffefdfc, 0x03020100, 0x07060504, 0x0b0a0908}, "fffefdfc03020100070605040b0a0908"},
    };
    for (const Case& c : cases) {
        // Each iteration scopes its own TFixedBytes, so its destructor runs before the next case
        // installs another.
        TFixedBytes fixed(c.first);
        TGuid guid{};
        CreateGuid(guid);
        EXPECT_EQ(guid, c.words);
        // MakeGuidString draws fresh bytes from the same fixed source, so its text spells the
        // words CreateGuid just produced.
        EXPECT_STREQ(MakeGuidString().CStr(), c.text);
    }
}

TEST(Guid, TextIs32LowerCaseHexDigits)
{
    const std::string a = MakeGuidString().CStr();
    const std::string b = MakeGuidString().CStr();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_TRUE(IsLowerHex(a)) << a;
    EXPECT_TRUE(IsLowerHex(b)) << b;
    EXPECT_NE(a, b);
}
