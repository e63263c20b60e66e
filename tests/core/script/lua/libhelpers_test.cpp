// Library code that needs no state: the pattern
// matcher, the UTF-8/UTF-16 conversions and math.random's generator.
#include "patternmatcher.h"
#include "scriptrandom.h"
#include "utf16text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// Match at the start of the subject: the matched text and the captures
// ("()" positions as numbers), or "no match" / the error.
std::string MatchAt(const std::string& subject, const char* pattern)
{
    // Error() is checked before the end pointer, so a malformed pattern is reported as its message
    // whatever Match returned, and only an error-free null result reads as "no match".
    TPatternMatcher m(subject.data(), subject.size());
    const char* e = m.Match(subject.data(), pattern);
    if (m.Error())
        return std::string("error: ") + m.Error();
    if (!e)
        return "no match";
    std::string out(subject.data(), e);
    // Each capture prints as its text, or, when its length is CapPosition, as a 1-based offset
    // into the subject. For "abc" ~ "a()b()" the two position captures point at indexes 1 and 2,
    // giving "ab|2|3".
    for (int i = 0; i < m.Level(); i++) {
        const TPatternMatcher::SCapture& c = m.Capture(i);
        out += "|";
        out += c.len == TPatternMatcher::CapPosition ? std::to_string(c.init - subject.data() + 1)
                                                     : std::string(c.init, size_t(c.len));
    }
    return out;
}

TEST(PatternMatcher, MatchesAtTheStart)
{
    const struct {
        const char* subject;
        const char* pattern;
        // The text MatchAt gives: the matched prefix with any captures joined by "|", "no match",
        // or "error: " and the matcher's message.
        const char* result;
    } cases[] = {
        {"hello", "h.l", "hel"},
        {"hello", "x", "no match"},
        {"aaab", "a*", "aaa"},
        {"aaab", "a-b", "aaab"},
        {"aaab", "a+ab", "aaab"},
        {"b", "a?b", "b"},
        {"ab", "a?b", "ab"},
        {"", "a*", ""},
        {"abc", "abc$", "abc"},
        {"abcd", "abc$", "no match"},
        {"x$", "x$$", "x$"},
        {"key=val", "(%w+)=(%w+)", "key=val|key|val"},
        {"abc", "a()b()", "ab|2|3"},
        {"((a)b)c", "%b()", "((a)b)"},
        {"(a", "%b()", "no match"},
        {"xyzzyx", "(x)(y)(z)%3%2%1", "xyzzyx|x|y|z"},
        {"a1B2", "%a%d%u%d", "a1B2"},
        {"A", "%L", "A"},
        {"-", "[%w-]", "-"},
        {"]", "[]]", "]"},
        {"^", "[%^]", "^"},
        {"b", "[^a]", "b"},
        {"e", "[a-fz]", "e"},
        {"%", "%%", "%"},
        {"x", "%", "error: malformed pattern (ends with `%')"},
        {"x", "[x", "error: malformed pattern (missing `]')"},
        {"x", "[%", "error: malformed pattern (missing `]')"},
        {"x", "%b(", "error: unbalanced pattern"},
        {"x", "%1", "error: invalid capture index"},
        {"x", "(x%1)", "error: invalid capture index"},
        {"x", "x)", "error: invalid pattern capture"},
    };
    // The subject and pattern are streamed so a failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(MatchAt(c.subject, c.pattern), c.result) << c.subject << " ~ " << c.pattern;
}

TEST(PatternMatcher, SubjectZerosAndCaptureLimit)
{
    // The explicit size keeps the two zero bytes in the string. MatchAt hands the matcher that
    // size, so the match has to run past the zeros rather than stop at the first one.
    std::string zeros("a\0\0b", 4);
    EXPECT_EQ(MatchAt(zeros, "a%z+b"), zeros);
    EXPECT_EQ(MatchAt(zeros, "a.-b"), zeros);
    // Forty 'a's give every "(a)" a byte to match. The 32-capture pattern still matches, and
    // adding a 33rd turns the same match into the "too many captures" error.
    std::string many(40, 'a');
    std::string pattern;
    for (int i = 0; i < 32; i++)
        pattern += "(a)";
    EXPECT_NE(MatchAt(many, pattern.c_str()).find("|a"), std::string::npos);
    EXPECT_EQ(MatchAt(many, (pattern + "(a)").c_str()), "error: too many captures");
}

TEST(PatternMatcher, ClassesAgreeWithTheLocaleFunctions)
{
    const struct {
        char letter;
        int (*test)(int);
    } classes[] = {
        {'a', [](int c) { return std::isalpha(c); }},  {'c', [](int c) { return std::iscntrl(c); }},
        {'d', [](int c) { return std::isdigit(c); }},  {'l', [](int c) { return std::islower(c); }},
        {'p', [](int c) { return std::ispunct(c); }},  {'s', [](int c) { return std::isspace(c); }},
        {'u', [](int c) { return std::isupper(c); }},  {'w', [](int c) { return std::isalnum(c); }},
        {'x', [](int c) { return std::isxdigit(c); }},
    };
    for (const auto& cls : classes) {
        const char lower[] = {'%', cls.letter, 0};
        // Subtracting 'a' and adding 'A' gives the complement class, e.g. 'd' becomes 'D'.
        const char upper[] = {'%', char(cls.letter - 'a' + 'A'), 0};
        for (int c = 0; c < 256; c++) {
            bool expected = cls.test(c) != 0;
            // The end pointer marks the end of the single class item: two characters for "%d",
            // four for "[%d]". Every byte value 0 to 255 is checked against the <cctype> result.
            EXPECT_EQ(TPatternMatcher::SingleMatch(c, lower, lower + 2), expected) << lower << " " << c;
            EXPECT_EQ(TPatternMatcher::SingleMatch(c, upper, upper + 2), !expected) << upper << " " << c;
            const char set[] = {'[', '%', cls.letter, ']', 0};
            EXPECT_EQ(TPatternMatcher::SingleMatch(c, set, set + 4), expected) << set << " " << c;
        }
    }
    // %z matches only the zero byte and %Z every other byte. A '%' before a letter that names no
    // class, or before punctuation, matches that character itself. A bare '.' matches all 256
    // values.
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(TPatternMatcher::SingleMatch(c, "%z", "%z" + 2), c == 0);
        EXPECT_EQ(TPatternMatcher::SingleMatch(c, "%Z", "%Z" + 2), c != 0);
        EXPECT_EQ(TPatternMatcher::SingleMatch(c, "%q", "%q" + 2), c == 'q');
        EXPECT_EQ(TPatternMatcher::SingleMatch(c, "%.", "%." + 2), c == '.');
        EXPECT_TRUE(TPatternMatcher::SingleMatch(c, ".", "." + 1));
    }
}

TEST(PatternMatcher, SpecialsStopAtAZero)
{
    // The length argument is an upper bound only. A zero byte ends the scan, so the '.' after it
    // in "a\0." is never seen. A lone ')' does not count as special.
    EXPECT_TRUE(TPatternMatcher::HasSpecials("a.b", 3));
    EXPECT_FALSE(TPatternMatcher::HasSpecials("abc)", 4));
    EXPECT_FALSE(TPatternMatcher::HasSpecials("a\0.", 3));
}

// The cases cover one-, two-, three- and four-byte UTF-8 sequences. The last of these is a
// surrogate pair in UTF-16. The final case's embedded zero is kept by giving the lengths
// explicitly, and each case is converted in both directions.
TEST(Utf16Text, ConvertsBothWays)
{
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

// Each rejected unit becomes one U+FFFD. A truncated lead byte gives one, and a continuation byte
// that no complete sequence claims gives its own, so "\xe2\x82" yields two.
TEST(Utf16Text, MalformedInputBecomesReplacementCharacters)
{
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\xff", u"\ufffd"},
        {"a\x80z", u"a\ufffdz"},
        {"\xc3", u"\ufffd"},                               // truncated sequence
        {"\xe2\x82", u"\ufffd\ufffd"},                     // truncated, continuation stays separate
        {"\xc0\xaf", u"\ufffd\ufffd"},                     // overlong
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},           // encoded surrogate
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}, // above U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    // A lone high or low surrogate is written as the three-byte UTF-8 form of U+FFFD, and a
    // character after it is still converted.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xd800))), "\xef\xbf\xbd");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xdc00)) + u"x"), "\xef\xbf\xbdx");
}

TEST(ScriptRandom, ClassicFifteenBitSequence)
{
    // Seeding with 1 fixes the first five outputs. Seeding with 1 again restarts at the same first
    // value, and a thousand values from another seed all stay within 0 to Max.
    TScriptRandom::Seed(1);
    const int expected[] = {16838, 5758, 10113, 17515, 31051};
    for (int value : expected)
        EXPECT_EQ(TScriptRandom::Next(), value);
    TScriptRandom::Seed(1);
    EXPECT_EQ(TScriptRandom::Next(), 16838);
    TScriptRandom::Seed(12345);
    for (int i = 0; i < 1000; i++) {
        int v = TScriptRandom::Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, TScriptRandom::Max);
    }
}

} // namespace
