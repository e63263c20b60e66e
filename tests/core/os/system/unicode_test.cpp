#include "core/os/system/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(Utf8Stepping, ReadCodePointByItsLeadByte)
{
    struct Case {
        std::string text;
        uint32_t codePoint;
        size_t used;
    };
    const Case cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\x80", 0x80, 1},           // a stray continuation byte reads as itself
        {"\xC3", 0xC3, 1},           // cut short at the end: nothing past it is read
        {"\xE2\x82", 0xE2, 1},
        {"\xF0\x9F\x98", 0xF0, 1},
        {"\xC3(", 0xE8, 2},          // not validated: the next byte counts whatever it is
    };
    for (const Case& c : cases) {
        size_t used = 99;
        EXPECT_EQ(os::ReadUtf8CodePoint(Bytes(c.text), c.text.size(), used), c.codePoint) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    size_t used = 99;
    EXPECT_EQ(os::ReadUtf8CodePoint(Bytes("x"), 0, used), 0u);
    EXPECT_EQ(used, 0u);
}

TEST(Utf8Stepping, PreviousCharacterLengthAndCount)
{
    struct Case {
        std::string text;
        size_t pos;
        size_t previous;
    };
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const Case cases[] = {
        {mixed, 0, 0}, {mixed, 1, 1}, {mixed, 3, 2}, {mixed, 6, 3}, {mixed, 10, 4},
        {"\x80\x80", 2, 1},         // continuation bytes without a lead stand alone
        {"a\x80\x80\x80\x80", 5, 1}, // more than a sequence can hold
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::PrevUtf8CharLength(Bytes(c.text), c.pos), c.previous) << c.pos;
    EXPECT_EQ(os::CountUtf8Chars(Bytes(mixed), mixed.size()), 4u);
    EXPECT_EQ(os::CountUtf8Chars(Bytes(mixed), 2), 2u);
    EXPECT_TRUE(os::NearlyEqual(1.0f, 1.00005f));
    EXPECT_FALSE(os::NearlyEqual(1.0f, 1.001f));
}

} // namespace
