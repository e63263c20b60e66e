#include "core/windows/text/textlayout.h"
#include "core/windows/text/textmarkup.h"
#include "tests/core/windows/windowtestsupport.h"
#include "tests/support/costratio.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

using namespace hmtest;

namespace {

struct TLayoutDeleter {
    void operator()(TTextLayout* layout) const { DeleteTextLayout(layout); }
};
using TLayoutPtr = std::unique_ptr<TTextLayout, TLayoutDeleter>;

const TColor kWhite{1, 1, 1, 1};

TLayoutPtr Make(const std::string& text, int width = 400, int height = 200, int flags = 0, int size = 20)
{
    return TLayoutPtr(CreateTextLayout(text.c_str(), width, height, flags, "", size, &kWhite));
}

// Pixels from the box's left edge to where the line's drawing starts and
// ends.
float LineLeft(const TTextLine& line)
{
    return float(line.x) + line.xOffset + float(line.runs.empty() ? 0 : line.runs.front().xStart);
}
float LineRight(const TTextLine& line)
{
    return float(line.x) + line.xOffset + float(line.runs.empty() ? 0 : line.runs.back().xEnd);
}

// The runs that draw something, line by line.
std::vector<TTextRun> Drawn(const TTextLayout& layout)
{
    std::vector<TTextRun> runs;
    for (const TTextLine& line : layout.GetLines())
        for (const TTextRun& run : line.runs)
            if (run.size > 0)
                runs.push_back(run);
    return runs;
}

// The lines as "[text*style]" runs joined by " / ": each run's bytes of the
// source, then what styles it (b, i, u bold, italic, underline; @ a link;
// s a size other than 20; t a tab; c the cursor). Runs without bytes show
// only when they carry a tab or the cursor.
std::string Describe(const TTextLayout& layout)
{
    const std::string text = layout.GetText().CStr();
    std::string out;
    for (const TTextLine& line : layout.GetLines()) {
        if (&line != &layout.GetLines().front())
            out += " / ";
        for (const TTextRun& run : line.runs) {
            if (run.end < run.start && !run.cursor && run.tab == 0)
                continue;
            out += "[";
            if (run.end >= run.start)
                out += text.substr(size_t(run.start), size_t(run.end - run.start + 1));
            out += run.bold ? "*b" : "";
            out += run.italic ? "*i" : "";
            out += run.underline ? "*u" : "";
            out += run.linkId.Length() ? std::string("*@") + run.linkId.CStr() : "";
            out += run.size != 0 && run.size != 20 ? "*s" + std::to_string(run.size) : "";
            out += run.tab ? "*t" + std::to_string(run.tab) : "";
            out += run.cursor ? "*c" : "";
            out += "]";
        }
    }
    return out;
}

using TextLayout = WindowTest;

TEST_F(TextLayout, LineBreaking)
{
    struct Case {
        const char* text;
        int width;
        int lines;
    };
    const Case cases[] = {
        {"one two three", 400, 1},
        {"one two three", 60, 3},    // breaks at the blanks
        {"one\ntwo", 400, 2},        // newline
        {"one<br>two<br>three", 400, 3},
        {"one</p>two", 400, 2},
        {"", 400, 0},
        {"one<center>two</center>", 400, 2}, // alignment tags end the line
    };
    for (const Case& c : cases) {
        TLayoutPtr layout = Make(c.text, c.width);
        EXPECT_EQ(layout->GetLineCount(), c.lines) << c.text << " in " << c.width;
    }
    // Blank lines break at the blank, which is drawn on neither line.
    TLayoutPtr words = Make("one two", 60);
    const std::vector<TTextRun> runs = Drawn(*words);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].end, 2);
    EXPECT_EQ(runs[1].start, 4);
}

TEST_F(TextLayout, AWordWiderThanTheBoxIsCutWithoutLosingACharacter)
{
    TLayoutPtr layout = Make("abcdefghijklmnop", 40);
    EXPECT_GT(layout->GetLineCount(), 2);
    int next = 0;
    for (const TTextLine& line : layout->GetLines()) {
        ASSERT_FALSE(line.runs.empty());
        EXPECT_EQ(line.runs.front().start, next);
        next = line.runs.back().end + 1;
    }
    EXPECT_EQ(next, 16);
    // A single character wider than its box keeps its line.
    TLayoutPtr narrow = Make("W", 2);
    EXPECT_EQ(narrow->GetLineCount(), 1);
}

TEST_F(TextLayout, SoftHyphenTakesNoRoomUnlessTheLineBreaksThere)
{
    const std::string shy = "\xC2\xAD";
    TLayoutPtr plain = Make("wordword");
    TLayoutPtr hyphened = Make("word" + shy + "word");
    ASSERT_EQ(hyphened->GetLineCount(), 1);
    EXPECT_EQ(LineRight(hyphened->GetLines()[0]), LineRight(plain->GetLines()[0]));

    const int width = LineRight(plain->GetLines()[0]) * 3 / 4;
    TLayoutPtr broken = Make("word" + shy + "word", width);
    ASSERT_EQ(broken->GetLineCount(), 2);
    // The first line ends with the hyphen.
    EXPECT_EQ(broken->GetLines()[0].runs.back().end, 5);
}

TEST_F(TextLayout, AlignmentPlacesLinesInTheBox)
{
    TLayoutPtr left = Make("middle", 300, 100, 0);
    TLayoutPtr centre = Make("middle", 300, 100, kTextCenter);
    TLayoutPtr right = Make("middle", 300, 100, kTextRight);
    TLayoutPtr tagged = Make("<right>middle</right>", 300, 100, 0);
    const float width = LineRight(left->GetLines()[0]) - LineLeft(left->GetLines()[0]);
    EXPECT_NEAR(LineLeft(left->GetLines()[0]), 0.5f, 1.0f);
    EXPECT_NEAR(LineLeft(centre->GetLines()[0]), (300 - width) / 2, 1.5f);
    EXPECT_NEAR(LineRight(right->GetLines()[0]), 300, 1.5f);
    ASSERT_EQ(tagged->GetLineCount(), 2) << "the tag ends the empty line before it";
    EXPECT_FLOAT_EQ(LineRight(tagged->GetLines()[1]), LineRight(right->GetLines()[0]));

    TLayoutPtr middle = Make("a", 300, 100, kTextVCenter);
    TLayoutPtr bottom = Make("a", 300, 100, kTextBottom);
    EXPECT_EQ(middle->GetTop(), 50);
    EXPECT_FLOAT_EQ(middle->GetVerticalOffset(), -10.0f);
    EXPECT_EQ(bottom->GetTop(), 100);
    EXPECT_FLOAT_EQ(bottom->GetVerticalOffset(), -20.0f);
}

TEST_F(TextLayout, FontTagsSetSizeColourAndFace)
{
    TLayoutPtr layout =
        Make("<font size=\"32\" color=\"#FF8000\" face=\"__DEFAULT\">big</font>small<font color=\"#00FF0080\">x</font>");
    ASSERT_EQ(layout->GetLineCount(), 1);
    EXPECT_EQ(layout->GetLines()[0].height, 32);
    struct {
        std::vector<TTextRun> runs;
    } line{Drawn(*layout)};
    ASSERT_EQ(line.runs.size(), 3u);
    EXPECT_EQ(line.runs[0].size, 32);
    EXPECT_FLOAT_EQ(line.runs[0].colour.red, 1.0f);
    EXPECT_NEAR(line.runs[0].colour.green, 128 / 255.0f, 1e-4);
    EXPECT_FLOAT_EQ(line.runs[0].colour.blue, 0.0f);
    EXPECT_EQ(line.runs[1].size, 20);
    EXPECT_FLOAT_EQ(line.runs[1].colour.green, 1.0f);
    EXPECT_NEAR(line.runs[2].colour.alpha, 128 / 255.0f, 1e-4);
    EXPECT_FLOAT_EQ(line.runs[2].colour.red, 0.0f);
}

// Sizes, tab positions and pads far beyond int are held to ranges the
// layout can add and scale: a font size to 4096 pixels (an outline to 4096
// either way), a tab to 65536 pixels either way, a pad to 4096 pixels
// either way.
TEST_F(TextLayout, HugeMarkupNumbersAreClamped)
{
    struct Case {
        const char* text;
        int size;      // of the first drawn run
        int tab;       // of the first run, quarter pixels
        int height[2]; // of the first two lines
        float outline = 0; // of the first drawn run
    } cases[] = {
        {"<font size=\"2147483647\">x", 4096, 0, {4096, 0}},
        {"<font size=\"99999999999\">x", 4096, 0, {4096, 0}},
        {"<font size=\"-2147483648\">x</font>y", 20, 0, {20, 0}},
        {"<tab pos=\"1073741824\">x", 20, 65536 * 4, {20, 0}},
        {"<tab pos=\"-99999999999\">x", 20, -65536 * 4, {20, 0}},
        {"a<br pad=\"2147483647\">b<br pad=\"-2147483648\">c", 20, 0, {20 + 4096, 20 - 4096}},
        {"<outline size=\"5555555555555\">x", 20, 0, {20, 0}, 4096},
        {"<outline size=\"-2147483648\">x", 20, 0, {20, 0}, -4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TLayoutPtr layout = Make(c.text);
        const std::vector<TTextRun> runs = Drawn(*layout);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0].size, c.size);
        EXPECT_EQ(runs[0].outlineSize, c.outline);
        EXPECT_EQ(layout->GetLines()[0].runs[0].tab, c.tab);
        for (int i = 0; i < 2 && i < layout->GetLineCount(); ++i)
            EXPECT_EQ(layout->GetLines()[size_t(i)].height, c.height[i]) << i;
    }
}

// Boxes as wide as the int range, many tall lines and any line spacing:
// the layout's sums saturate instead of overflowing.
TEST_F(TextLayout, SumsAtTheEndsOfTheRangeSaturate)
{
    TRect bounds;
    std::string tall;
    for (int i = 0; i < 262145; ++i) // 262145 lines of 4096 + 4096 pixels pass the int range
        tall += "<br pad='4096'>";
    for (int flags : {0, int(kTextVCenter)}) {
        TLayoutPtr layout = Make(tall, 400, 200, flags, 4096);
        EXPECT_EQ(layout->GetTotalHeight(), INT_MAX);
        layout->GetBounds(bounds, 1.0f);
        EXPECT_LE(bounds.top, bounds.bottom);
        layout->GetBounds(bounds, 1e30f);
        EXPECT_GT(layout->GetMaxFirstLine(1.0f, INT_MAX), 0);
    }

    // A right-aligned link in the widest box, found with any spacing.
    // (Long: near the end of the range a float steps by 256 pixels.)
    TLayoutPtr wide = Make("<a id='far'>" + std::string(100, 'm') + "</a><br>two", INT_MAX, 200, kTextRight);
    const TTextLine& first = wide->GetLines()[0];
    const TTextRun& link = first.runs.front();
    const TPoint onLink{int(double(first.x) + first.xOffset + (link.xStart + link.xEnd) / 2), 10};
    EXPECT_STREQ(wide->GetLinkAt(onLink, 0).CStr(), "far");
    EXPECT_STREQ(wide->GetLinkAt({onLink.x, 30}, INT_MAX).CStr(), "");
    EXPECT_EQ(wide->GetMaxFirstLine(1.0f, INT_MAX), 2);

    // Bounds at a huge scale, and a box of the most negative width.
    TLayoutPtr centred = Make("centred", 400, 200, kTextCenter);
    centred->GetBounds(bounds, 1e30f);
    EXPECT_LE(bounds.left, 0);
    TLayoutPtr negative = Make("x", INT_MIN, 200, kTextRight);
    EXPECT_EQ(negative->GetLines()[0].x, INT_MIN);

    // A line longer than the int range of quarter pixels keeps its runs in
    // order rather than wrapping to negative places.
    TLayoutPtr longLine = Make(std::string(300000, 'm'), INT_MAX, 200, 0, 4096);
    const TTextLine& line = longLine->GetLines()[0];
    EXPECT_GE(line.runs.back().xEnd, line.runs.front().xStart);
}

TEST_F(TextLayout, LinksAreFoundAndHovered)
{
    TLayoutPtr layout = Make("<a id=\"Go\" color=\"#FF0000\">go there</a> and stay");
    const TTextRun link = Drawn(*layout)[0];
    EXPECT_STREQ(link.linkId.CStr(), "Go"); // the value keeps its case
    EXPECT_FLOAT_EQ(link.linkColour.green, 0.0f);
    const TPoint onLink{int(LineLeft(layout->GetLines()[0])) + 2, 10};
    const TPoint offLink{int(LineRight(layout->GetLines()[0])) - 2, 10};
    EXPECT_STREQ(layout->GetLinkAt(onLink, 0).CStr(), "Go");
    EXPECT_STREQ(layout->GetLinkAt(offLink, 0).CStr(), "");
    EXPECT_STREQ(layout->GetLinkAt({onLink.x, 100}, 0).CStr(), "");

    EXPECT_TRUE(layout->SetHoverLink(&onLink, 0));
    EXPECT_FALSE(layout->SetHoverLink(&onLink, 0));
    EXPECT_TRUE(layout->SetHoverLink(nullptr, 0));
}

TEST_F(TextLayout, EscapedTextIsShownLiterally)
{
    struct Case {
        const char* raw;
        const char* escaped;
    };
    const Case cases[] = {
        {"<a x>\\", "\\<a x>\\\\"},
        {"plain", "plain"},
        {"<a id=\"quit\">x</a>", "\\<a id=\"quit\">x\\</a>"},
    };
    for (const Case& c : cases) {
        const TString escaped = EscapeTextMarkup(c.raw);
        EXPECT_STREQ(escaped.CStr(), c.escaped);
        TLayoutPtr layout = Make(escaped.CStr());
        ASSERT_EQ(layout->GetLineCount(), 1) << c.raw;
        for (const TTextRun& run : layout->GetLines()[0].runs)
            EXPECT_STREQ(run.linkId.CStr(), "") << c.raw;
    }
    // Every character of the name takes room: as wide as the same
    // characters laid out without markup meaning.
    TLayoutPtr name = Make(EscapeTextMarkup("<a x>\\").CStr());
    TLayoutPtr same = Make("\\<a x>\\\\");
    TLayoutPtr unescaped = Make("<a x>\\");
    EXPECT_FLOAT_EQ(LineRight(name->GetLines()[0]), LineRight(same->GetLines()[0]));
    EXPECT_GT(LineRight(name->GetLines()[0]), 20);
    EXPECT_TRUE(Drawn(*unescaped).empty()) << "the raw name is a tag and a dropped backslash";

    // The escape alone: nothing, only marked characters, marks at either end.
    const Case edges[] = {
        {"", ""},
        {"<\\<\\", "\\<\\\\\\<\\\\"},
        {"\\caf\xC3\xA9<", "\\\\caf\xC3\xA9\\<"},
        {"a > b", "a > b"},
    };
    for (const Case& c : edges)
        EXPECT_STREQ(EscapeTextMarkup(c.raw).CStr(), c.escaped) << c.raw;
}

// Where a '<' opens a tag and where it is an ordinary character: a tag
// needs a '>' somewhere after its '<' (not necessarily its own), ends at
// the first one, and is cut after 127 bytes.
TEST_F(TextLayout, LessThanSignsOpenTagsOnlyWithAGreaterThanSignAfterThem)
{
    const std::string longTag = "<" + std::string(200, 'a') + ">z";
    struct Case {
        std::string text;
        int width;
        std::string parsed;
    };
    const Case cases[] = {
        {"<", 400, "[<]"},
        {"a<b", 400, "[a<b]"},
        {"x<", 400, "[x<]"},
        {"a>b<c", 400, "[a>b<c]"},
        {"<<<<", 400, "[<<<<]"},
        {"<b>x<y", 400, "[x<y*b]"},
        {"<b>a</b><c", 400, "[a*b][<c]"},
        {"<i>a</i>b<c d", 400, "[a*i][b<c d]"},
        // The first '>' ends the tag, whichever '<' came before it.
        {"x<<b>y", 400, "[x][y]"},
        {"<<<<>x", 400, "[x]"},
        {"a<BR>b<c", 400, "[a] / [b<c]"},
        {"x<b>", 400, "[x]"},
        // A backslash takes the '<' after it as it is, or its own kind.
        {"\\<b>x<", 400, "[\\<b>x<]"},
        {"\\\\<b>x<", 400, "[\\\\][x<*b]"},
        // A quoted '>' still ends the tag; the value never closes.
        {"<a id=\"x>y\">z", 400, "[y\">z]"},
        {"<a id='go'>x</a><y", 400, "[x*@go][<y]"},
        {"<u><cursor>ab<tab pos=\"50\">c<", 400, "[*u*c][ab*u*t200][c<*u]"},
        {"\xC3\xA9<\xC3\xA9", 400, "[\xC3\xA9<\xC3\xA9]"},
        // Cut after 127 bytes: the rest of the tag is text.
        {longTag, 100000, "[" + std::string(74, 'a') + ">z]"},
        {longTag + "<b>", 100000, "[" + std::string(74, 'a') + ">z]"},
        // Tags after a line break are read again on the next line.
        {"one <b>two</b> three<", 60, "[one] / [two*b] / [three<]"},
        {"<i>a</i> <<<<<<<<<<<< <<", 60, "[a*i] / [<<<<] / [<<<<] / [<<<<] / [<<]"},
        {"ab <i>cd <<ef<</i>gh <<", 60, "[ab ][cd*i] / [gh <<*i]"},
        {"<<<< <<<<<<<< <b>x", 60, "[x]"},
    };
    for (const Case& c : cases) {
        TLayoutPtr layout = Make(c.text, c.width);
        EXPECT_EQ(Describe(*layout), c.parsed) << c.text << " in " << c.width;
    }
}

// Laying out costs about the same per byte whatever the bytes: 512 KiB of
// '<' that open no tag, and as many whose only '>' comes at the end, lay
// out within a few times the time of 512 KiB of plain text. Searching for
// a '>' from every '<' made the first quadratic.
TEST_F(TextLayout, LessThanSignsLayOutInLinearTime)
{
    constexpr size_t kBytes = 512 << 10;
    const std::string plain(kBytes, 'x');
    const std::string open(kBytes, '<');
    const std::string closedAtTheEnd = std::string(kBytes - 1, '<') + ">";
    const TCostRatio cost = MeasureCostRatio(
        3, [&] { Make(plain); },
        [&] {
            Make(open);
            Make(closedAtTheEnd);
        });
    EXPECT_LT(cost.Ratio(), 4.0) << "plain text in " << cost.mFirstSeconds << " s, both texts of '<' in "
                                 << cost.mSecondSeconds << " s";
}

TEST_F(TextLayout, DeepTagStacksAreClampedAndBalance)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "<font size=\"" + std::to_string(10 + i) + "\"><center>";
    text += "deep";
    for (int i = 0; i < 40; ++i)
        text += "</font></center>";
    text += "base";
    TLayoutPtr layout = Make(text, 400);
    ASSERT_GE(layout->GetLineCount(), 2);
    const TTextLine& last = layout->GetLines().back();
    ASSERT_FALSE(last.runs.empty());
    EXPECT_EQ(last.runs.back().size, 20) << "every closing tag popped";
    EXPECT_LE(LineLeft(last), 1.5f) << "alignment back to the layout's own";
    bool deepSeen = false;
    for (const TTextLine& line : layout->GetLines())
        for (const TTextRun& run : line.runs)
            if (run.end >= run.start && run.size > 0 && run.size != 20) {
                EXPECT_EQ(run.size, 10 + TTextMarkupState::kStackEntries - 2);
                deepSeen = true;
            }
    EXPECT_TRUE(deepSeen);
}

TEST_F(TextLayout, ScrollLimitsAndBounds)
{
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "line<br>";
    TLayoutPtr layout = Make(text, 200, 100, 0, 20);
    EXPECT_EQ(layout->GetLineCount(), 10);
    EXPECT_EQ(layout->GetMaxFirstLine(1.0f, 0), 5);
    TLayoutPtr fits = Make("one", 200, 100);
    EXPECT_EQ(fits->GetMaxFirstLine(1.0f, 0), 0);
    TRect bounds;
    fits->GetBounds(bounds, 1.0f);
    EXPECT_GT(bounds.right, bounds.left);
    EXPECT_EQ(bounds.bottom - bounds.top, 20);
}

} // namespace
