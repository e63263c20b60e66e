/*
 * Drives the lexer alone: Lex feeds a source to TLexer through a TZio whose reader hands out at
 * most blockSize bytes per call, one by default, so tokens and the UTF-16 mark are split across
 * reads. It collects tokens until TK_EOS, or keeps the message of a thrown TSyntaxError. Codes
 * reduces a lex to token codes, and Utf16 builds little-endian sources with or without the mark.
 * The cases pin token codes and texts, numeral and escape limits, error texts with line numbers,
 * wide literals and chunk ids.
 */
#include "core/script/lua/src/lexer.h"
#include "core/script/lua/src/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lua;

namespace {

struct TReaderState {
    std::string_view text;
    size_t blockSize;
};

// Returns the next min(blockSize, remaining) bytes and drops them from the view. Once nothing is
// left it returns nullptr with size 0, which ends the stream. With "abc" and blockSize 2, it
// returns "ab", then "c", then nullptr.
const char* ReadBlocks(lua_State*, void* data, size_t* size)
{
    auto* r = static_cast<TReaderState*>(data);
    *size = std::min(r->blockSize, r->text.size());
    const char* block = r->text.data();
    r->text.remove_prefix(*size);
    return *size ? block : nullptr;
}

struct TLexResult {
    std::vector<TTokenValue> tokens; // without the final TK_EOS
    std::string error;
};

TLexResult Lex(std::string_view source, size_t blockSize = 1)
{
    TReaderState r{source, blockSize};
    TZio z(nullptr, ReadBlocks, &r, "=src");
    z.MarkWideSource();
    TLexResult result;
    try {
        TLexer lexer(z, "=src");
        // Next runs before the first Token check, and the TK_EOS token itself is never stored.
        for (lexer.Next(); lexer.Token() != TK_EOS; lexer.Next())
            result.tokens.push_back(lexer.Current());
    } catch (const TSyntaxError& e) {
        result.error = e.message;
    }
    return result;
}

std::vector<int> Codes(std::string_view source)
{
    std::vector<int> codes;
    for (const auto& t : Lex(source).tokens)
        codes.push_back(t.token);
    return codes;
}

// UTF-16LE bytes of `units`, with or without the mark 255 254.
std::string Utf16(std::u16string_view units, bool mark)
{
    std::string out = mark ? std::string("\xFF\xFE") : std::string();
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

TEST(LuaLexer, TokenCodesAndTextsAreFixed)
{
    // TokenTexts is indexed by code - FIRST_RESERVED. ReservedIndex gives the 1-based position of
    // a reserved word, so continue, third after and and break, gives 3. A word that is not
    // reserved, such as L, gives 0.
    const std::pair<int, const char*> expected[] = {
        {257, "and"},   {258, "break"}, {259, "continue"}, {260, "do"},      {278, "while"},
        {279, "*name"}, {280, ".."},    {286, "*number"},  {287, "*string"}, {288, "*wstring"},
        {289, "<<"},    {290, ">>"},    {291, "<eof>"},
    };
    for (const auto& [code, text] : expected)
        EXPECT_STREQ(TokenTexts[code - FIRST_RESERVED], text) << code;
    EXPECT_EQ(TK_CONTINUE, 259);
    EXPECT_EQ(TK_WSTRING, 288);
    EXPECT_EQ(TK_EOS, 291);
    EXPECT_EQ(NumReserved, 22);
    EXPECT_EQ(ReservedIndex("continue"), 3);
    EXPECT_EQ(ReservedIndex("L"), 0);
}

TEST(LuaLexer, OperatorAndWordTokens)
{
    // "a< <b" stays two '<' tokens. L before a single-quoted string lexes as a name and then a
    // string. A first line starting with #! is skipped.
    struct Case {
        const char* source;
        std::vector<int> codes;
    } cases[] = {
        {"a<<b", {TK_NAME, TK_SHL, TK_NAME}},
        {"a< <b", {TK_NAME, '<', '<', TK_NAME}},
        {"a>>b >= c <= d", {TK_NAME, TK_SHR, TK_NAME, TK_GE, TK_NAME, TK_LE, TK_NAME}},
        {"a & b | c ^ d", {TK_NAME, '&', TK_NAME, '|', TK_NAME, '^', TK_NAME}},
        {"continue break", {TK_CONTINUE, TK_BREAK}},
        {"x ~= y == z", {TK_NAME, TK_NE, TK_NAME, TK_EQ, TK_NAME}},
        {"a .. b ...", {TK_NAME, TK_CONCAT, TK_NAME, TK_DOTS}},
        {"L L1 La L'x'", {TK_NAME, TK_NAME, TK_NAME, TK_NAME, TK_STRING}},
        {"#!/bin/lua\nx", {TK_NAME}},
        {"--[[ long\ncomment ]] x -- line\n y", {TK_NAME, TK_NAME}},
        {"\t\v\f\r x", {TK_NAME}},
        {"\x80 \xFE", {0x80, 0xFE}}, // bytes 128..254 are single-character tokens
    };
    for (const auto& c : cases)
        EXPECT_EQ(Codes(c.source), c.codes) << c.source;
}

TEST(LuaLexer, Numerals)
{
    // Hex numerals stop after eight digits, so 0x123456789 lexes as 0x12345678 followed by 9. A
    // lone 0x is 0. Only a lower-case x starts hex, so 0X10 is 0 followed by the name X10.
    struct Case {
        const char* source;
        std::vector<double> numbers; // every token must be a number
        std::vector<int> codes;      // when not all numbers: expected codes
    } cases[] = {
        {"3 3.25 .5 1e3 1E+2 25e-1 0 007", {3, 3.25, .5, 1000, 100, 2.5, 0, 7}, {}},
        {"0x1F 0xff 0xFFFFFFFF 0xaBc", {31, 255, 4294967295.0, 0xABC}, {}},
        {"0x123456789", {0x12345678, 9}, {}}, // at most eight digits
        {"0x", {0}, {}},
        {"0X10", {}, {TK_NUMBER, TK_NAME}},
        {"3x", {}, {TK_NUMBER, TK_NAME}},
    };
    for (const auto& c : cases) {
        TLexResult r = Lex(c.source);
        ASSERT_EQ(r.error, "") << c.source;
        if (!c.numbers.empty()) {
            ASSERT_EQ(r.tokens.size(), c.numbers.size()) << c.source;
            for (size_t i = 0; i < c.numbers.size(); ++i) {
                EXPECT_EQ(r.tokens[i].token, TK_NUMBER) << c.source;
                EXPECT_EQ(r.tokens[i].info.number, c.numbers[i]) << c.source << " #" << i;
            }
        } else {
            EXPECT_EQ(Codes(c.source), c.codes) << c.source;
        }
    }
}

TEST(LuaLexer, LexicalErrors)
{
    struct Case {
        std::string source;
        const char* error;
    } cases[] = {
        {"x = 3e", "src:1: malformed number near `3e'"},
        {"x = .5.", "src:1: malformed number near `.5.'"},
        {"x = 1..2", "src:1: ambiguous syntax (decimal point x string concatenation) near `1..'"},
        {"x = \"abc", "src:1: unfinished string near `<eof>'"},
        {"x = \"abc\ny\"", "src:1: unfinished string near `\"abc'"},
        {"x = '\\300'", "src:1: escape sequence too large near `''"},
        {"x = L\"ab\\300\"", "src:1: escape sequence too large near `L\"ab'"},
        {"x = L\"ab", "src:1: unfinished string near `<eof>'"},
        {"x = [[ab", "src:1: unfinished long string near `<eof>'"},
        {"--[[ab\n", "src:2: unfinished long comment near `<eof>'"},
        {"\n\nx \x01", "src:3: invalid control char near `char(1)'"},
        {"x = \x7F", "src:1: invalid control char near `char(127)'"},
        {"x = \xFF", "src:1: invalid wide char near `char(255)'"},
        {std::string("x\0", 2), "src:1: invalid control char near `char(0)'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lex(c.source).error, c.error) << c.source;
}

TEST(LuaLexer, NarrowStringEscapes)
{
    // \x reads at most two hex digits, and with none it keeps the x. Decimal escapes read at most
    // three digits, so \0066 is byte 6 followed by '6'. An unknown escape such as \q yields the
    // letter itself. A backslash before a newline gives a newline. A long string drops its first
    // newline and may contain nested [[ ]].
    struct Case {
        const char* source;
        std::string value;
    } cases[] = {
        {"'\\x41'", "A"},
        {"'\\x414'", "A4"},
        {"'\\x4g'", "\x04g"},
        {"'\\xg'", "xg"},
        {"'\\65\\0066'", "A\x06"
                         "6"}, // three digits at most
        {"'a\\0b'", std::string("a\0b", 3)},
        {"\"\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\\q\"", "\a\b\f\n\r\t\v\\\"q"},
        {"'a\\\nb'", "a\nb"},
        {"[[\nfirst [[nested]] ]]", "first [[nested]] "},
    };
    for (const auto& c : cases) {
        TLexResult r = Lex(c.source);
        ASSERT_EQ(r.error, "") << c.source;
        ASSERT_EQ(r.tokens.size(), 1u) << c.source;
        EXPECT_EQ(r.tokens[0].token, TK_STRING);
        EXPECT_EQ(r.tokens[0].info.text, c.value) << c.source;
    }
}

TEST(LuaLexer, WideLiterals)
{
    // In wide literals, \x reads up to four hex digits, so \x123456 is unit 0x1234 followed by
    // "56". Decimal \255 is a valid unit.
    struct Case {
        const char* source;
        std::u16string value;
    } cases[] = {
        {"L\"ab\"", u"ab"},
        {"L\"\"", u""},
        {"L\"\\x4e2D\"", u"\x4E2D"},
        {"L\"\\x123456\"", u"\x1234"
                           u"56"}, // four digits at most
        {"L\"\\xz\"", u"xz"},
        {"L\"\\255\\0x\"", std::u16string(u"\x00FF\0x", 3)},
        {"L\"\\n\\t\\\"\\'\"", u"\n\t\"'"},
        {"L\"\xC3\xA9\"", u"\x00C3\x00A9"}, // a byte source stores byte values
    };
    for (const auto& c : cases) {
        TLexResult r = Lex(c.source);
        ASSERT_EQ(r.error, "") << c.source;
        ASSERT_EQ(r.tokens.size(), 1u) << c.source;
        EXPECT_EQ(r.tokens[0].token, TK_WSTRING) << c.source;
        EXPECT_EQ(r.tokens[0].info.wide, c.value) << c.source;
    }
    // Only the double quote makes a wide literal.
    EXPECT_EQ(Codes("L'ab'"), (std::vector<int>{TK_NAME, TK_STRING}));
}

TEST(LuaLexer, Utf16SourceWithMarkLexesLikeBytes)
{
    // \xFFFF inside a comment is accepted. The unit 0x0142 in the narrow string keeps only its low
    // byte, 0x42.
    const std::u16string text = u"local x = L\"\x4E2D\" .. 'a\x0142' -- \xFFFF comment\nreturn x<<2";
    TLexResult wide = Lex(Utf16(text, true));
    ASSERT_EQ(wide.error, "");
    std::vector<int> codes;
    for (const auto& t : wide.tokens)
        codes.push_back(t.token);
    EXPECT_EQ(codes, (std::vector<int>{TK_LOCAL, TK_NAME, '=', TK_WSTRING, TK_CONCAT, TK_STRING, TK_RETURN,
                                       TK_NAME, TK_SHL, TK_NUMBER}));
    EXPECT_EQ(wide.tokens[3].info.wide, u"\x4E2D"); // kept whole in a wide literal
    EXPECT_EQ(wide.tokens[5].info.text, "a\x42");   // low byte only in a narrow one
}

TEST(LuaLexer, Utf16SourceErrors)
{
    // Without the mark every second byte is a character 0.
    EXPECT_EQ(Lex(Utf16(u"x = 1", false)).error, "src:1: invalid control char near `char(0)'");
    // A big-endian mark is not recognised: 254 is a token, 255 an error.
    EXPECT_EQ(Lex("\xFE\xFFx").error, "src:1: invalid wide char near `char(255)'");
    // Outside a literal, a unit above one byte is refused and shown as its decimal value: 0x4E2D
    // is 20013.
    EXPECT_EQ(Lex(Utf16(u"x = \x4E2D", true)).error, "src:1: invalid wide char near `char(20013)'");
    EXPECT_EQ(Lex(Utf16(u"x = \x00FF", true)).error, "src:1: invalid wide char near `char(255)'");
    // The mark split over two reader blocks is still found.
    EXPECT_EQ(Lex(Utf16(u"x", true), 1).tokens.size(), 1u);
    // A lone trailing byte ends a wide stream.
    EXPECT_EQ(Lex(Utf16(u"x", true) + "y").tokens.size(), 1u);
}

TEST(LuaLexer, ChunkIdsInMessages)
{
    // '=' gives the rest verbatim, '@' gives a file name, and other sources are quoted as [string
    // "..."] cut at the first newline. A long file name keeps its last 72 characters after "...",
    // 75 in all. A long string keeps its first 63 characters before "...", 77 with the brackets
    // and quotes.
    auto id = [](const std::string& source) {
        char out[MaxSourceId];
        luaO_chunkid(out, source.c_str(), static_cast<int>(MaxSourceId));
        return std::string(out);
    };
    EXPECT_EQ(id("=stdin"), "stdin");
    EXPECT_EQ(id("@script.lua"), "script.lua");
    EXPECT_EQ(id("x = 1"), "[string \"x = 1\"]");
    EXPECT_EQ(id("x = 1\ny = 2"), "[string \"x = 1...\"]");
    std::string longFile = id("@" + std::string(100, 'f') + ".lua");
    EXPECT_EQ(longFile, "..." + std::string(68, 'f') + ".lua");
    EXPECT_EQ(id(std::string(100, 's')), "[string \"" + std::string(63, 's') + "...\"]");
}

} // namespace
