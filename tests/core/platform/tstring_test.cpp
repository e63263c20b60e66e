/*
 * Checks TString, a string handle whose copies share one record until a change detaches it, along
 * with the UTF-8 and UTF-16 helpers beside it. The tests cover capacity and growth, searching,
 * replacing and erasing, number parsing, formatting, comparison and conversion, mostly with tables
 * of inputs and expected bytes. Bytes reads exactly Length() bytes, so a wrong length fails even
 * when the text looks right. TCollateScope installs CollateFar for one test and removes it on
 * exit. gCollateCalls counts CollateFar's calls and is reset by the test itself, after the scope
 * is in place.
 */
#include "core/platform/dllcollatehandler.h"
#include "core/platform/tstring.h"

#include "tests/support/costratio.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies Length() bytes from CStr() rather than reading up to a NUL, so the length the string
// reports is part of every comparison; a null string gives "" because its CStr() is "" and its
// Length() is 0.
std::string Bytes(const TString& s)
{
    return std::string(s.CStr(), static_cast<size_t>(s.Length()));
}

// Replaces the collation for one test and counts its calls.
class TCollateScope {
public:
    // Passes f to SetCollateSource; the destructor passes nullptr, so the next test compares
    // without the plug-in even when an expectation here fails.
    explicit TCollateScope(TDllCollateHandler::TCollateFunction f) { SetCollateSource(f); }
    ~TCollateScope() { SetCollateSource(nullptr); }
};

// Incremented only by CollateFar, never reset by TCollateScope.
int gCollateCalls = 0;

int CollateFar(const char* a, const char* b)
{
    ++gCollateCalls;
    // A plug-in may answer with any magnitude; 256 has a zero low byte.
    const int r = std::string(a).compare(b);
    // Keeps only the sign of std::string::compare and scales it, e.g. "b" against "a" returns 256,
    // so any caller that narrows the result would wrongly see equality.
    return r == 0 ? 0 : (r < 0 ? -256 : 256);
}

} // namespace

// A default string has no record (capacity 0), a C text gets exactly length plus one, a nullptr C
// text or a run gets at least 16, and a concatenation gets at least 16 or its total plus one.
TEST(TString, ConstructionAndCapacityRules)
{
    const TString null;
    EXPECT_EQ(null.Capacity(), 0);
    EXPECT_STREQ(null.CStr(), "");
    EXPECT_EQ(null.Length(), 0);

    EXPECT_EQ(TString("abc").Capacity(), 4);
    EXPECT_EQ(TString("").Capacity(), 1);
    // Unlike the default constructor, a nullptr C text still allocates the 16-byte minimum.
    EXPECT_EQ(TString(static_cast<const char*>(nullptr)).Capacity(), 16);

    const char run[] = {'a', 'b', 'c', 'd'};
    const TString fromRun(run, 3);
    EXPECT_EQ(Bytes(fromRun), "abc");
    // A run of 3 needs 4 bytes but is raised to 16; the run of 40 gets exactly 41.
    EXPECT_EQ(fromRun.Capacity(), 16);
    const std::string longRun(40, 'z');
    EXPECT_EQ(TString(longRun.data(), 40).Capacity(), 41);
    // A negative count yields an empty string instead of reading backwards.
    EXPECT_EQ(TString(run, -5).Length(), 0);

    // 2 + 2 + 1 = 5 is raised to 16, while 40 + 1 + 1 = 42 is taken exactly, for a string or a
    // char on the right.
    EXPECT_EQ((TString("ab") + TString("cd")).Capacity(), 16);
    EXPECT_EQ(Bytes(TString("ab") + TString("cd")), "abcd");
    EXPECT_EQ((TString(longRun.c_str()) + TString("x")).Capacity(), 42);
    EXPECT_EQ(Bytes(TString("ab") + 'c'), "abc");
    EXPECT_EQ((TString(longRun.c_str()) + 'c').Capacity(), 42);
}

// Copy construction and copy assignment hand out the same record, so the CStr() pointers match.
TEST(TString, CopiesShareTheRecord)
{
    const TString a("shared");
    TString b(a);
    TString c;
    c = b;
    EXPECT_EQ(a.CStr(), b.CStr());
    EXPECT_EQ(a.CStr(), c.CStr());
    // Self-assignment must not release the record it is about to keep.
    c = c;
    EXPECT_EQ(Bytes(c), "shared");
    // Assignment from a C text always makes a private record, also from its own text.
    c = c.CStr() + 1;
    EXPECT_EQ(Bytes(c), "hared");
    EXPECT_EQ(Bytes(a), "shared");
}

// Every changing operation on a copy must leave the other handles alone.
TEST(TString, EveryMutatorDetachesFromSharedCopies)
{
    // name labels the failure trace, change is the mutator under test and expected is the whole
    // text it must leave in the copy.
    struct Case {
        const char* name;
        std::function<void(TString&)> change;
        const char* expected;
    };
    // Position static_cast<unsigned>(-1) makes WriteAt append; Reserve, which leaves the text
    // unchanged, must detach all the same.
    const std::vector<Case> cases = {
        {"ToLower", [](TString& s) { s.ToLower(); }, "hello world"},
        {"append string", [](TString& s) { s += TString("!"); }, "Hello World!"},
        {"append char", [](TString& s) { s += '?'; }, "Hello World?"},
        {"Append run", [](TString& s) { s.Append("xyz", 2); }, "Hello Worldxy"},
        {"WriteAt", [](TString& s) { s.WriteAt(0, "J", 1, false); }, "Jello World"},
        {"WriteAt end", [](TString& s) { s.WriteAt(static_cast<unsigned>(-1), "s", 1, true); },
         "Hello Worlds"},
        {"Reserve", [](TString& s) { s.Reserve(100); }, "Hello World"},
        {"Erase", [](TString& s) { s.Erase(5, -1); }, "Hello"},
        {"Replace", [](TString& s) { s.Replace("o", "0", TString::kAllOccurrences, 0); }, "Hell0 W0rld"},
        {"Printf", [](TString& s) { s.Printf("%d", 7); }, "7"},
        {"assign C text", [](TString& s) { s = "other"; }, "other"},
        {"self-append", [](TString& s) { s += s; }, "Hello WorldHello World"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three handles share one record, so a detach that also disturbed the untouched handles
        // would show through third.
        const TString original("Hello World");
        TString copy(original);
        TString third(original);
        c.change(copy);
        EXPECT_EQ(Bytes(copy), c.expected);
        EXPECT_EQ(Bytes(original), "Hello World");
        // The untouched pair still shares its record after the copy has left it.
        EXPECT_EQ(original.CStr(), third.CStr());
        EXPECT_NE(original.CStr(), copy.CStr());
    }
}

// Strings are handed between threads: copies and releases of one record on
// several threads at once must neither free it early nor leak it.
TEST(TString, SharedRecordSurvivesCopiesOnManyThreads)
{
    // All threads read this one handle, so every copy raises and every destruction lowers the
    // count of the same record.
    const TString shared("cross-thread text");
    std::vector<std::thread> threads;
    std::vector<int> badResults(4, 0);
    for (int t = 0; t < 4; ++t) {
        // Each thread writes only its own slot, so the counters themselves need no locking.
        threads.emplace_back([&shared, &bad = badResults[static_cast<size_t>(t)]] {
            for (int i = 0; i < 20000; ++i) {
                TString copy(shared);
                TString changed = copy;
                // Appending detaches changed; 17 bytes plus '!' gives 18.
                changed += '!';
                // copy must still point at the shared record after changed has left it.
                if (changed.Length() != 18 || copy.CStr() != shared.CStr())
                    ++bad;
            }
        });
    }
    // Threads join before the counters and the shared text are read.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(badResults, std::vector<int>(4, 0));
    EXPECT_EQ(Bytes(shared), "cross-thread text");
}

// The appended text is the string's own buffer, which the append also writes to.
TEST(TString, SelfAppendOfAnUnsharedString)
{
    TString s("ab");
    s += s;
    s += s;
    EXPECT_EQ(Bytes(s), "abababab");
    TString t("0123456789abcdef"); // at capacity: the append must grow
    t += t;
    EXPECT_EQ(Bytes(t), "0123456789abcdef0123456789abcdef");
    // 32 bytes plus the terminator: the self-append grows to the exact need, not doubled.
    EXPECT_EQ(t.Capacity(), 33);
}

// += and Append grow to the exact need with a floor of 16; WriteAt past capacity doubles instead.
TEST(TString, AppendGrowsExactlyAndWriteAtDoubles)
{
    TString s;
    s += TString("abc");
    // Null plus "abc" needs 4, raised to 16; adding 16 more bytes needs 3 + 16 + 1 = 20.
    EXPECT_EQ(s.Capacity(), 16);
    s += TString("0123456789012345");
    EXPECT_EQ(s.Capacity(), 20);
    s.Append("x\0y", 3); // the appended part ends at its first NUL
    EXPECT_EQ(Bytes(s), "abc0123456789012345x");
    // Appending the char '\0' leaves the length at 20.
    s += '\0';
    EXPECT_EQ(s.Length(), 20);

    TString w;
    // WriteAt with the end position returns the new length, e.g. 3 after writing 'c'.
    for (char ch = 'a'; ch <= 'z'; ++ch)
        EXPECT_EQ(w.WriteAt(static_cast<unsigned>(-1), &ch, 1, true), static_cast<unsigned>(ch - 'a' + 1));
    EXPECT_EQ(Bytes(w), "abcdefghijklmnopqrstuvwxyz");
    // 16, then doubled once to reach 27.
    EXPECT_EQ(w.Capacity(), 32);

    // An unterminated write keeps the bytes after it.
    w.WriteAt(1, "XY", 2, false);
    EXPECT_EQ(Bytes(w).substr(0, 5), "aXYde");
    // An unterminated write inside the text leaves the length at 26.
    EXPECT_EQ(w.Length(), 26);
    // Writing from the string's own text while it must grow.
    TString g("0123456789abcdef");
    // The source points into g's own 17-byte buffer, which must grow to 33 before the copy, so the
    // source has to be read correctly across that growth.
    g.WriteAt(16, g.CStr(), 16, true);
    EXPECT_EQ(Bytes(g), "0123456789abcdef0123456789abcdef");
}

// Reserve never cuts the text, and Erase clamps its range instead of failing.
TEST(TString, ReserveAndEraseClampOutOfRangeArguments)
{
    TString s("abcdefghijklmnopqrstuvwxyz");
    s.Reserve(4); // below the length: the text stays whole
    EXPECT_EQ(Bytes(s), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_GE(s.Capacity(), 27);
    TString n;
    n.Reserve(0);
    // Even a zero request gives a null string the 16-byte minimum.
    EXPECT_EQ(n.Capacity(), 16);

    struct Case {
        unsigned start;
        int count;
        const char* expected;
    };
    // A start at or past the end (6, 9) changes nothing, a count of -1 or one running past the end
    // erases to the end, and a count of 0 erases nothing; e.g. {2, 2} turns "abcdef" into "abef".
    const Case cases[] = {
        {0, 2, "cdef"},   {2, 2, "abef"},   {4, 2, "abcd"},  {2, -1, "ab"},
        {6, 1, "abcdef"}, {9, 1, "abcdef"}, {3, 100, "abc"}, {0, 0, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "," << c.count);
        TString e("abcdef");
        e.Erase(c.start, c.count);
        EXPECT_EQ(Bytes(e), c.expected);
    }
}

// Numbers come from files and servers: one out of range is held at the
// nearest end of the int range, never wrapped.
TEST(TString, ToIntReadsTheLeadingNumberAndSaturates)
{
    // Leading blanks and a sign are accepted, and text that starts with no digit gives 0.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"-42xyz", -42},
        {"  17 apples", 17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"4294967296", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TString(c.text).ToInt(), c.value) << c.text;
}

// CharAt answers '\0' outside the text, even at unsigned(-1) and on a null string. FindFirstOf
// answers Length() when nothing is found or start is past the end, not -1 as FindChar and Find do.
TEST(TString, Queries)
{
    const TString s("a1b");
    EXPECT_EQ(s.CharAt(0), 'a');
    EXPECT_EQ(s.CharAt(2), 'b');
    EXPECT_EQ(s.CharAt(3), '\0');
    EXPECT_EQ(s.CharAt(static_cast<unsigned>(-1)), '\0');
    EXPECT_EQ(TString().CharAt(0), '\0');

    EXPECT_EQ(TString().ToInt(), 0);
    EXPECT_FLOAT_EQ(TString("2.5").ToFloat(), 2.5f);
    EXPECT_EQ(TString().ToFloat(), 0.0f);

    EXPECT_EQ(TString("path/to.file").FindFirstOf("./", 0), 4);
    EXPECT_EQ(TString("path/to.file").FindFirstOf("./", 5), 7);
    EXPECT_EQ(TString("abc").FindFirstOf("xyz", 0), 3);
    EXPECT_EQ(TString("abc").FindFirstOf("a", 5), 3);
    EXPECT_EQ(TString().FindFirstOf("a", 0), 0);
}

// Backwards, start counts from the end: on "a/b/c" start 2 begins at index 2 and finds '/' at 1,
// while start 4 begins at index 0 and finds nothing; -1 means no match.
TEST(TString, FindChar)
{
    struct Case {
        const char* text;
        char ch;
        unsigned flags;
        unsigned start;
        int expected;
    };
    const unsigned back = TString::kBackwards;
    const unsigned fold = TString::kIgnoreCase;
    // kIgnoreCase makes 'B' match the 'b' at 1; with kBackwards too, 'b' matches the 'B' at 4.
    const Case cases[] = {
        {"a/b/c", '/', 0, 0, 1},     {"a/b/c", '/', 0, 2, 3},     {"a/b/c", '/', 0, 4, -1},
        {"a/b/c", '/', back, 0, 3},  {"a/b/c", '/', back, 1, 3},  {"a/b/c", '/', back, 2, 1},
        {"a/b/c", '/', back, 4, -1}, {"a/b/c", '/', back, 5, -1}, {"a/b/c", '/', 0, 5, -1},
        {"abcABC", 'B', 0, 0, 4},    {"abcABC", 'B', fold, 0, 1}, {"abcABC", 'b', fold | back, 0, 4},
        {"", 'a', 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.ch << " " << c.flags << " " << c.start);
        EXPECT_EQ(TString(c.text).FindChar(c.ch, c.flags, c.start), c.expected);
    }
    EXPECT_EQ(TString().FindChar('a', 0, 0), -1);
}

// Backwards on "abcabc", start 0 finds "bc" at 4, start 1 passes over that match and finds 1, and
// start 4 finds none. An empty needle matches at start only while start lies inside the text, so
// an empty text never matches.
TEST(TString, Find)
{
    struct Case {
        const char* text;
        const char* needle;
        unsigned flags;
        unsigned start;
        int expected;
    };
    const unsigned back = TString::kBackwards;
    const unsigned fold = TString::kIgnoreCase;
    const Case cases[] = {
        {"abcabc", "bc", 0, 0, 1},     {"abcabc", "bc", 0, 2, 4},    {"abcabc", "bc", 0, 5, -1},
        {"abcabc", "abc", 0, 3, 3},    {"abcabc", "BC", 0, 0, -1},   {"abcabc", "BC", fold, 0, 1},
        {"abcabc", "bc", back, 0, 4},  {"abcabc", "bc", back, 1, 1}, {"abcabc", "bc", back, 4, -1},
        {"abcabc", "abc", back, 0, 3}, {"abcabc", "", 0, 2, 2},      {"abcabc", "", 0, 6, -1},
        {"abcabc", "", 0, 7, -1},      {"abcabc", "bc", 0, 6, -1},   {"ab", "abc", 0, 0, -1},
        {"ab", "abc", back, 0, -1},    {"", "", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.needle << " " << c.flags << " " << c.start);
        EXPECT_EQ(TString(c.text).Find(c.needle, c.flags, c.start), c.expected);
    }
    EXPECT_EQ(TString().Find("", 0, 0), -1);
}

// Out-of-range starts and counts are clamped, so the result is always a substring, possibly empty.
TEST(TString, Mid)
{
    struct Case {
        const char* text;
        unsigned start;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 2, -1, "cdef"}, {"abcdef", 0, 3, "abc"},
        {"abcdef", 4, 10, "ef"},   {"abc", 10, 3, ""},
        {"abc", 3, -1, ""},        {"abc", 1, 0, ""},
        {"", 0, -1, ""},           {"abc", 0, 1000000000, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.start << " " << c.count);
        const TString m = TString(c.text).Mid(c.start, c.count);
        EXPECT_EQ(Bytes(m), c.expected);
        EXPECT_GE(m.Capacity(), 16); // always a record of its own
        // A count of 1000000000 must not set the capacity; it follows the text actually taken.
        EXPECT_LT(m.Capacity(), 1000);
    }
}

// Without kAllOccurrences only one match is replaced: the first forwards, the last backwards.
// Start skips matches the way Find does; e.g. "a_b_c_d" backwards from start 2 leaves the '_' at 5
// alone.
TEST(TString, Replace)
{
    struct Case {
        const char* text;
        const char* what;
        const char* with;
        unsigned flags;
        unsigned start;
        const char* expected;
    };
    const unsigned all = TString::kAllOccurrences;
    const unsigned fold = TString::kIgnoreCase;
    const unsigned back = TString::kBackwards;
    // "aaa" to "aaaaaa" shows that forward replacement does not search the inserted text again
    // either.
    const Case cases[] = {
        {"aaa", "a", "aa", all, 0, "aaaaaa"},
        {"a_b_c", "_", " ", 0, 0, "a b_c"},
        {"a_b_c", "_", " ", all, 0, "a b c"},
        {"a_b_c", "_", " ", all, 2, "a_b c"},
        {"a_b_c", "_", "", all, 0, "abc"},
        {"one two one", "one", "three", all, 0, "three two three"},
        {"Abc aBC", "abc", "x", fold | all, 0, "x x"},
        {"abc", "x", "y", all, 0, "abc"},
        // An empty search text with every occurrence changes nothing.
        {"abc", "", "x", all, 0, "abc"},
        {"abc", "", "x", 0, 1, "axbc"},
        {"a_b_c", "_", "-", back, 0, "a_b-c"},
        {"a_b_c", "_", "--", back | all, 0, "a--b--c"},
        // Backwards, every occurrence: the inserted text is not searched again.
        {"abzzz", "ab", "abab", back | all, 0, "ababzzz"},
        {"abzab", "ab", "ab", back | all, 0, "abzab"},
        // A search text longer than the text, or a start at or past its end.
        {"ab", "abc", "x", all, 0, "ab"},
        {"ab", "abc", "x", back | all, 0, "ab"},
        {"", "a", "b", all, 0, ""},
        {"", "", "x", 0, 0, ""},
        {"a_b_c", "_", " ", all, 5, "a_b_c"},
        {"a_b_c", "_", " ", back | all, 99, "a_b_c"},
        // Overlapping occurrences: each match starts after the last one,
        // forwards from the start and backwards from the end.
        {"aaa", "aa", "b", all, 0, "ba"},
        {"aaaaa", "aa", "b", all, 0, "bba"},
        {"aaa", "aa", "b", back | all, 0, "ab"},
        {"aaaaa", "aa", "b", back | all, 0, "abb"},
        // The replacement holds the search text.
        {"abab", "ab", "ab", all, 0, "abab"},
        {"xax", "a", "aaa", all, 0, "xaaax"},
        {"aXa", "x", "yxy", fold | all, 0, "ayxya"},
        {"a_b_c_d", "_", "", back | all, 2, "abc_d"},
        {"AbAB", "ab", "-", fold | back | all, 0, "--"},
        // Bytes, not characters: a match may straddle two characters, and
        // only A to Z fold.
        {"caf\xC3\xA9 caf\xC3\xA9", "\xC3\xA9", "e", all, 0, "cafe cafe"},
        {"\xC3\xA9\xC3\xA9", "\xA9\xC3", "-", all, 0, "\xC3-\xA9"},
        {"\xC3\x84x", "\xC3\xA4", "a", fold | all, 0, "\xC3\x84x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.what << "->" << c.with << " " << c.flags);
        TString s(c.text);
        EXPECT_EQ(Bytes(s.Replace(c.what, c.with, c.flags, c.start)), c.expected);
    }

    // The string itself comes back, its capacity as replacing one
    // occurrence after the other leaves it: kept while the text fits, else
    // grown to the exact need (at least 16).
    struct Growth {
        // reserved 0 means no Reserve call; capacity is the value expected once Replace returns.
        std::string text;
        int reserved;
        const char* what;
        const char* with;
        unsigned flags;
        int capacity;
    };
    // "ab" to "xyzb" needs 5 bytes, raised to 16. Forty '-' become 80 bytes, exactly 81. Shrinking
    // or finding no match keeps 6. Eighteen bytes becoming 19 fit the reserved 20, but 19 becoming
    // 20 need 21.
    const Growth growths[] = {
        {"ab", 0, "a", "xyz", all, 16},
        {"ab", 0, "a", "xyz", 0, 16},
        {std::string(40, '-'), 0, "-", "--", all, 81},
        {std::string(40, '-'), 0, "-", "--", back | all, 81},
        {"a-b-c", 0, "-", "", all, 6},
        {"a-b-c", 0, "x", "yyyy", all, 6},
        {"a-b", 100, "-", "==", all, 100},
        {std::string(17, 'a') + "-", 20, "-", "==", all, 20},
        {std::string(18, 'a') + "-", 20, "-", "==", all, 21},
        {std::string(18, 'a') + "-", 20, "-", "==", back | all, 21},
    };
    for (const Growth& g : growths) {
        SCOPED_TRACE(testing::Message() << g.text << " " << g.what << "->" << g.with << " " << g.flags);
        TString s(g.text.c_str());
        if (g.reserved)
            s.Reserve(g.reserved);
        // Replace returns the same object, so calls can chain.
        EXPECT_EQ(&s.Replace(g.what, g.with, g.flags), &s);
        EXPECT_EQ(s.Capacity(), g.capacity);
    }

    // With no match a null string stays without a record, but an empty search text gives it a
    // 16-byte record while the text stays empty.
    TString null;
    null.Replace("a", "b", all, 0);
    EXPECT_EQ(null.Capacity(), 0);
    null.Replace("", "b", all, 0);
    EXPECT_EQ(Bytes(null), "");
    EXPECT_EQ(null.Capacity(), 16);

    // Replacing with the string itself (by value) sees the text before the change.
    TString self("xy");
    self.Replace("x", self, 0, 0);
    EXPECT_EQ(Bytes(self), "xyy");
}

// Replacing every occurrence costs in proportion to the text: 256 KiB in
// which every other byte goes, or is widened to three, within a bounded
// multiple of one search through the same text. Replacing the matches one
// by one (measuring the text for every search, moving the rest of it for
// every match) made both quadratic.
TEST(TString, ReplacingEveryOccurrenceTakesLinearTime)
{
    std::string text;
    // 256 << 10 is 262144 bytes of "a-", so 131072 dashes.
    while (text.size() < (256 << 10))
        text += "a-";
    const TString source(text.c_str());
    struct Case {
        const char* with;
        size_t length;
    };
    // Removing every dash halves the text; widening each to " - " turns every 2-byte pair into 4,
    // doubling it.
    for (const Case& c : {Case{"", text.size() / 2}, Case{" - ", text.size() * 2}}) {
        size_t replaced = 0;
        // The baseline is a Find for '#', which scans the whole text without a match; the measured
        // work copies the source and replaces every dash in the copy.
        const hmtest::TCostRatio cost = hmtest::MeasureCostRatio(
            5, [&] { EXPECT_EQ(source.Find("#", 0, 0), -1); },
            [&] {
                // A fresh copy each run, so every run replaces the full text and the source stays
                // unchanged.
                TString copy(source);
                replaced = size_t(copy.Replace("-", c.with, TString::kAllOccurrences).Length());
            });
        EXPECT_EQ(replaced, c.length);
        EXPECT_LT(cost.Ratio(), 40.0) << "one search in " << cost.mFirstSeconds << " s, replacing with \""
                                      << c.with << "\" in " << cost.mSecondSeconds << " s";
    }
}

// Only A to Z change; the two-byte UTF-8 letters and the digits keep their bytes, and a null
// string still gets no record.
TEST(TString, ToLowerChangesOnlyAsciiLetters)
{
    TString s("MiXeD 123 \xC3\x84\xC3\xA4 ZZ");
    s.ToLower();
    EXPECT_EQ(Bytes(s), "mixed 123 \xC3\x84\xC3\xA4 zz");
    TString null;
    null.ToLower();
    EXPECT_EQ(null.Capacity(), 0);
}

TEST(TString, FormattingAroundTheLocalBuffer)
{
    // Lengths on both sides of 4096 reach the result by both formatting paths.
    for (const size_t length : {0u, 1u, 4094u, 4095u, 4096u, 4097u, 10000u}) {
        SCOPED_TRACE(length);
        const std::string body(length, 'x');
        const TString s = TString::Format("%s", body.c_str());
        EXPECT_EQ(Bytes(s), body);
        // The formatted result has exactly its length plus one as capacity.
        EXPECT_EQ(s.Capacity(), static_cast<int>(length) + 1);
        // Arguments after the long part survive the second pass.
        const TString t = TString::Format("%s|%d|%s", body.c_str(), 42, "end");
        EXPECT_EQ(Bytes(t), body + "|42|end");
    }
    TString p("old");
    const TString keep(p);
    // "%05.1f" pads 3.1 to five characters, "003.1"; Printf on a shared handle must leave keep
    // untouched.
    p.Printf("%05.1f-%c", 3.14159, 'z');
    EXPECT_EQ(Bytes(p), "003.1-z");
    EXPECT_EQ(Bytes(keep), "old");
    // A null format gives an empty string.
    EXPECT_EQ(Bytes(TString::Format(nullptr)), "");
}

// Without a plug-in bytes compare as unsigned values: 'B' sorts before 'a', and 'z' (0x7A) before
// the lead byte 0xC3.
TEST(TString, ComparisonWithoutThePlugIn)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"B", "a", -1},        {"abc", "abd", -1}, {"ab", "abc", -1}, {"abc", "abc", 0},
        {"z", "\xC3\xA4", -1}, {"", "", 0},        {"a", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        const int r = TString(c.a).Compare(TString(c.b));
        // Only the sign is checked, since Compare may return any magnitude.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        EXPECT_EQ(TString(c.a) < TString(c.b), c.sign < 0);
        EXPECT_EQ(TString(c.a) == TString(c.b), c.sign == 0);
    }
    // Null and empty compare equal, and neither sorts before the other.
    const TString null;
    const TString empty("");
    EXPECT_TRUE(null == empty);
    EXPECT_FALSE(null < empty);
    EXPECT_FALSE(empty < null);
    EXPECT_TRUE(null < TString("a"));
    EXPECT_FALSE(TString("a") < null);
}

// Handles sharing one record, and null against empty, are judged equal without calling the
// plug-in; the four calls come from the two Compare calls and the two == tests on separate
// records, including "a" against "a".
TEST(TString, ComparisonUsesTheCollationSign)
{
    TCollateScope scope(CollateFar);
    gCollateCalls = 0;
    const TString a("apple");
    const TString shared(a);
    EXPECT_TRUE(a == shared);
    EXPECT_TRUE(TString() == TString(""));
    EXPECT_EQ(gCollateCalls, 0);

    // 256 must not read as equal.
    EXPECT_GT(TString("b").Compare(TString("a")), 0);
    EXPECT_LT(TString("a").Compare(TString("b")), 0);
    EXPECT_FALSE(TString("a") == TString("b"));
    EXPECT_TRUE(TString("a") == TString("a"));
    EXPECT_EQ(gCollateCalls, 4);
}

// EncodeUtf8 returns the byte count it wrote; for U+FEFF, U+FFFE, U+FFFF and anything above
// U+10FFFF it writes none and FromCodePoint gives an empty string, while the surrogate U+D800 is
// still encoded.
TEST(TStringUtf8, EncodeAndDecodeAtTheBoundaries)
{
    struct Case {
        uint32_t cp;
        std::string bytes;
    };
    const Case cases[] = {
        {0x01, "\x01"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFEFF, ""},
        {0xFFFE, ""},
        {0xFFFF, ""},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.cp);
        char out[4] = {};
        const int n = EncodeUtf8(c.cp, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.bytes);
        EXPECT_EQ(Bytes(TString::FromCodePoint(c.cp)), c.bytes);
        // Decoding is checked only for code points that encode to some bytes.
        if (!c.bytes.empty()) {
            EXPECT_EQ(Utf8CharLength(c.bytes.c_str()), n);
            EXPECT_EQ(DecodeUtf8(c.bytes.c_str()), c.cp);
        }
    }
}

// DecodeUtf8 returns 0 for a stray continuation byte, a bad or missing continuation and an empty
// text.
TEST(TStringUtf8, DecodeRejectsBrokenSequencesAndLeadLengths)
{
    struct Case {
        const char* bytes;
        uint32_t cp;
    };
    const Case cases[] = {
        {"\xE2\x82\xAC", 0x20AC},
        {"\x80", 0},
        {"\xBF", 0},
        {"\xE2\x41", 0},
        {"\xE2\x82", 0},
        {"", 0},
        {"A", 'A'},
        {"\xC1\x81", 0x41}, // overlong forms are not rejected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DecodeUtf8(c.bytes), c.cp);
    }
    const struct {
        const char* lead;
        int length;
    } leads[] = {{"", 0},     {"a", 1},    {"\x80", 1}, {"\xBF", 1}, {"\xC0", 2},
                 {"\xDF", 2}, {"\xE0", 3}, {"\xEF", 3}, {"\xF0", 4}, {"\xFF", 4}};
    for (const auto& l : leads)
        EXPECT_EQ(Utf8CharLength(l.lead), l.length)
            << static_cast<int>(static_cast<unsigned char>(l.lead[0]));
}

// Astral code points travel as surrogate pairs, and U+FEFF and U+FFFF round-trip here even though
// EncodeUtf8 refuses them.
TEST(TStringUtf8, WideRoundTrips)
{
    struct Case {
        std::u16string wide;
        std::string utf8;
    };
    const Case cases[] = {
        {u"A", "A"},
        {u"\u007F\u0080", "\x7F\xC2\x80"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\uD7FF\uE000", "\xED\x9F\xBF\xEE\x80\x80"},
        {u"\uFEFF\uFFFF", "\xEF\xBB\xBF\xEF\xBF\xBF"},
        {u"\U00010000", "\xF0\x90\x80\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {u"x\u20ACy\U0001F600z", "x\xE2\x82\xACy\xF0\x9F\x98\x80z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const TString narrow = WideToUtf8(c.wide.c_str());
        EXPECT_EQ(Bytes(narrow), c.utf8);
        EXPECT_EQ(std::u16string(Utf8ToWide(narrow)), c.wide);
    }
    EXPECT_EQ(WideToUtf8(u"").Length(), 0);
    EXPECT_EQ(WideToUtf8(nullptr).Length(), 0);
    // A null or empty string converts to a wide text that starts with its terminator.
    EXPECT_EQ(Utf8ToWide(TString())[0], u'\0');
    EXPECT_EQ(Utf8ToWide(TString(""))[0], u'\0');
}

TEST(TStringUtf8, InvalidInputBecomesTheReplacementCharacter)
{
    // An unpaired surrogate, high or low, becomes U+FFFD while its neighbours convert normally.
    const char16_t loneHigh[] = {u'a', 0xD800, u'b', 0};
    const char16_t loneLow[] = {0xDC00, 0};
    EXPECT_EQ(Bytes(WideToUtf8(loneHigh)), "a\xEF\xBF\xBD"
                                           "b");
    EXPECT_EQ(Bytes(WideToUtf8(loneLow)), "\xEF\xBF\xBD");

    struct Case {
        const char* utf8;
        std::u16string wide;
    };
    // Each rejected byte becomes one U+FFFD: an encoded surrogate gives three, a four-byte form
    // above U+10FFFF gives four, and the overlong C0 80 gives two, although DecodeUtf8 accepts the
    // overlong C1 81.
    const Case cases[] = {
        {"\x80x", u"\uFFFDx"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},
        {"a\xFF", u"a\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(std::u16string(Utf8ToWide(TString(c.utf8))), c.wide);
    }
}
