// The credits roll: line formatting, reading the file into aligned
// columns, the scroll position over time, and the window a script makes.

#include "core/graphics/display/renderer.h"
#include "core/graphics/fonts/vecdrawowner.h"
#include "core/os/display/pngfile.h"
#include "core/windows/text/textlayout.h"
#include "core/windows/windowmanager.h"
#include "game/frontend/credits.h"

#include "tests/game/windows/gamewindowtestsupport.h"
#include "tests/support/goldenimage.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using hmtest::GameWindowTest;

// The header colour as ColourText writes it for { 1, 0.5, 0, 1 }; kOpen is the font tag FormatLine
// puts where a bracketed header begins, and every expected column text below is built from it.
constexpr const char* kHeader = "ff7f00ff";
const std::string kOpen = std::string("<font color='") + kHeader + "'>";

// Spaces and tabs are trimmed only at the ends, and runs inside the line are kept. Each bracketed
// part loses its brackets and is wrapped in the header font tag. Every result ends in exactly one
// newline, so a blank or all-blank part still takes up one line.
TEST(CreditsFormat, TrimsBlanksAndMarksHeaders)
{
    const struct {
        const char* part;
        std::string formatted;
    } cases[] = {
        {"Name", "Name\n"},
        {" \t Name \t ", "Name\n"},
        {"[Art]", kOpen + "Art</font>\n"},
        {"  [Music] by [us] ", kOpen + "Music</font> by " + kOpen + "us</font>\n"},
        {"", "\n"},
        {" \t ", "\n"},
        {"a  b", "a  b\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCredits::FormatLine(c.part, kHeader), c.formatted) << '"' << c.part << '"';
}

// Each channel becomes two hex digits of the channel times 255, cut down: 0.5 gives 127, "7f", and
// 0.2, 0.4, 0.6 and 0.8 give 51, 102, 153 and 204. The last case shows 2 clamped to "ff" and -1 to
// "00".
TEST(CreditsFormat, HeaderColourIsEightHexDigits)
{
    const struct {
        TColor colour;
        const char* text;
    } cases[] = {
        {{1, 0.5f, 0, 1}, "ff7f00ff"},
        {{0, 0, 0, 0}, "00000000"},
        {{0.2f, 0.4f, 0.6f, 0.8f}, "336699cc"},
        // Out of range would write more or fewer digits into the markup.
        {{2, -1, 1, 1}, "ff00ffff"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TCredits::ColourText(c.colour).CStr(), c.text);
}

// The offset is zero until elapsed passes the pause; after that it is (elapsed - pause) %
// cycleTime scaled by cycleHeight / cycleTime. For example, 2250 with pause 2000 is 250 ms into a
// 1000 ms cycle, giving 25 px of 100. 4294967295 % 1000 = 295, giving 29.5. 3999999999 % 60000 =
// 39999, and 39999 * 200000 is past 32 bits.
TEST(CreditsScroll, OffsetOverTime)
{
    const struct {
        uint32_t elapsed;
        int pause;
        int cycleTime;
        int cycleHeight;
        double offset;
    } cases[] = {
        {0, 0, 1000, 100, 0},
        {500, 0, 1000, 100, 50},
        {1500, 0, 1000, 100, 50},
        {1999, 2000, 1000, 100, 0},
        {2250, 2000, 1000, 100, 25},
        // The clock's wrap: a huge unsigned difference still scrolls.
        {4294967295u, 0, 1000, 100, 29.5},
        // Tall credits over a long cycle: the product needs 64 bits.
        {3999999999u, 0, 60000, 200000, 39999.0 * 200000.0 / 60000.0},
        {123456789u, 1000, 7000, 3000000, double(uint64_t((123456789u - 1000u) % 7000u) * 3000000u) / 7000.0},
        // Refused values stand still.
        {500, 0, 0, 100, 0},
        {500, 0, -5, 100, 0},
        {500, 0, 1000, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TCredits::ScrollOffset(c.elapsed, c.pause, c.cycleTime, c.cycleHeight), c.offset)
            << c.elapsed << " " << c.pause << " " << c.cycleTime << " " << c.cycleHeight;
}

class CreditsTest : public GameWindowTest {
protected:
    // Writes the file into the user folder; its name there.
    std::string WriteFile(const std::string& name, const std::string& content)
    {
        // Binary mode so CR and CR LF breaks reach ReadFile as written.
        std::ofstream out(mFolder / name, std::ios::binary);
        out << content;
        return "user:" + name;
    }
    // ReadFile must succeed for every case; the columns it filled are returned for comparison.
    TCredits::TColumns Read(const std::string& content)
    {
        TCredits::TColumns columns;
        EXPECT_TRUE(TCredits::ReadFile(WriteFile("read.txt", content).c_str(), kHeader, columns));
        return columns;
    }
    // A credits window from a script description with these extra keys.
    TCredits* Make(const std::string& keys, const std::string& size = "w = 400, h = 200")
    {
        // The window is named 'roll'; Find returns null if the description was refused.
        Run("MakeDialog({ CreditsWindow({ name = 'roll', x = 0, y = 0, " + size + ", " + keys + " }) })");
        return Find<TCredits>("roll");
    }
};

// A line with a bar puts its two halves in left and right and an empty line in centre. A line
// without one goes to centre with empty lines beside it. Each column therefore gains one line per
// file line and the three stay aligned. The cases cover leftovers of a longer line, every kind of
// line break, a line past kLineBuffer, and a CR LF that falls across a buffer's end.
TEST_F(CreditsTest, FileLinesFillAlignedColumns)
{
    const std::string longPart(1500, 'x');
    // kLineBuffer - 2 characters bring the CR and LF to the buffer's edge, the split the case
    // names.
    const std::string nearBuffer(TCredits::kLineBuffer - 2, 'y');
    const struct {
        const char* what;
        std::string content;
        std::string left, right, centre;
    } cases[] = {
        {"two columns and a full line", "[Art] | Ann\nThe End\n", kOpen + "Art</font>\n\n", "Ann\n\n",
         "\nThe End\n"},
        {"a short line after a long one keeps only its own text", "  A long first line\n  Bo\n", "\n\n",
         "\n\n", "A long first line\nBo\n"},
        {"last line without a line break", "One\nTwo", "\n\n", "\n\n", "One\nTwo\n"},
        {"CR LF line breaks", "One\r\nTwo\r\n", "\n\n", "\n\n", "One\nTwo\n"},
        {"CR line breaks", "One\rTwo\r", "\n\n", "\n\n", "One\nTwo\n"},
        {"only the first bar splits", "a|b|c\n", "a\n", "b|c\n", "\n"},
        {"a line longer than the buffer stays whole", longPart + "|z\nEnd\n", longPart + "\n\n", "z\n\n",
         "\nEnd\n"},
        {"a CR LF split by the buffer is one break", nearBuffer + "\r\nNext\n", "\n\n", "\n\n",
         nearBuffer + "\nNext\n"},
        {"empty file", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const TCredits::TColumns columns = Read(c.content);
        EXPECT_EQ(columns.left, c.left) << c.what;
        EXPECT_EQ(columns.right, c.right) << c.what;
        EXPECT_EQ(columns.centre, c.centre) << c.what;
    }
}

// Each column text is a leading "\n", one line per file line, and h / fontsize = 200 / 20 = 10
// empty lines, written twice. A scroll of one cycle therefore ends on a frame that looks like its
// start.
TEST_F(CreditsTest, WindowLaysEachColumnOutTwiceWithAWindowOfEmptyLines)
{
    const std::string file = WriteFile("credits.txt", "[Code] | Ann\nHollowmere\n");
    TCredits* credits = Make("file = '" + file +
                             "', fontsize = 20, time = 10000, columnwidth = 150, columngap = 20,"
                             " headercolor = { 1, 0.5, 0, 1 }");
    ASSERT_NE(credits, nullptr);
    // headercolor { 1, 0.5, 0, 1 } comes back as kHeader, "ff7f00ff".
    EXPECT_STREQ(credits->GetHeaderColour().CStr(), kHeader);
    // "\n" to start, two credit lines, 200 / 20 empty lines; all twice.
    const std::string tail(10, '\n');
    const std::string left = "\n" + kOpen + "Code</font>\n\n" + tail;
    const std::string centre = "\n\nHollowmere\n" + tail;
    ASSERT_NE(credits->GetLeftLayout(), nullptr);
    EXPECT_EQ(std::string(credits->GetLeftLayout()->GetText().CStr()), left + left);
    EXPECT_EQ(std::string(credits->GetRightLayout()->GetText().CStr()),
              "\nAnn\n\n" + tail + "\nAnn\n\n" + tail);
    EXPECT_EQ(std::string(credits->GetCentreLayout()->GetText().CStr()), centre + centre);
    TRect bounds;
    credits->GetLeftLayout()->GetBounds(bounds, 1.0f);
    // The text is there twice, so one cycle is half the laid-out height: at least 1 + 2 + 10 = 13
    // lines of 20 px.
    EXPECT_EQ(credits->GetCycleHeight(), bounds.bottom / 2);
    EXPECT_GE(credits->GetCycleHeight(), 13 * 20);
}

// With no file, only the empty lines remain: "\n" plus 200 / 50 = 4, written twice, makes ten
// newlines. The log names the missing file.
TEST_F(CreditsTest, MissingFileGivesOnlyEmptyLines)
{
    TCredits* credits = Make("file = 'user:nothing.txt', fontsize = 50, time = 1000");
    ASSERT_NE(credits, nullptr);
    EXPECT_STREQ(credits->GetCentreLayout()->GetText().CStr(), "\n\n\n\n\n\n\n\n\n\n");
    EXPECT_NE(LogText().find("nothing.txt"), std::string::npos);
}

TEST_F(CreditsTest, StandsStillThroughTheIntroPauseThenScrolls)
{
    const std::string file = WriteFile("credits.txt", "A\nB\nC\nD\n");
    TCredits* credits = Make("file = '" + file + "', fontsize = 20, time = 4000, intropause = 2000");
    ASSERT_NE(credits, nullptr);
    // The offset is in pixels and the first visible line is in lines of fontsize 20, so the
    // cycle's height in lines scales each expected fraction.
    const float cycleLines = float(credits->GetCycleHeight()) / 20.0f;
    const struct {
        uint32_t after;
        float firstLine;
    } steps[] = {
        {0, 0},
        {1999, 0},
        {1, 0},
        {1000, cycleLines / 4},
        {1000, cycleLines / 2},
        {2000, 0},
        // Long after: the position still follows the cycle.
        {4000u * 1000000u + 1000u, cycleLines / 4},
    };
    for (const auto& step : steps) {
        mClock.Advance(step.after);
        credits->Draw();
        EXPECT_NEAR(credits->GetLeftLayout()->GetFirstVisibleLine(), step.firstLine, 1e-3) << step.after;
        EXPECT_EQ(credits->GetRightLayout()->GetFirstVisibleLine(),
                  credits->GetLeftLayout()->GetFirstVisibleLine());
        EXPECT_EQ(credits->GetCentreLayout()->GetFirstVisibleLine(),
                  credits->GetLeftLayout()->GetFirstVisibleLine());
    }
}

TEST_F(CreditsTest, ZeroCycleTimeOrFontSizeIsRefused)
{
    const std::string file = WriteFile("credits.txt", "A\n");
    TCredits* credits = Make("file = '" + file + "', fontsize = 0, time = 0");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->GetFontSize(), TCredits::kDefaultFontSize);
    EXPECT_EQ(credits->GetCycleTime(), 0);
    mClock.Advance(5000);
    credits->Draw();
    mClock.Advance(5000);
    credits->Draw();
    EXPECT_EQ(credits->GetLeftLayout()->GetFirstVisibleLine(), 0.0f);
    EXPECT_NE(LogText().find("font size 0 refused"), std::string::npos);
    EXPECT_NE(LogText().find("cycle time 0 refused"), std::string::npos);
}

} // namespace

namespace {

// The roll on the software display, compared with a reference picture:
// two columns and a full-width line in the built-in font, first as it
// starts and then scrolled by half a cycle.
class CreditsDrawing : public CreditsTest {
protected:
    // The crop compared with the reference is the window's own size, 96 by 64.
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;
    static constexpr int kTolerance = 8;

    bool WithDisplay() const override { return true; }
    void SetUp() override
    {
        CreditsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        mRenderer = GetRenderer();
        ASSERT_NE(mRenderer, nullptr);
        // Without a video driver there is no front buffer to read, so the test is skipped rather
        // than failed.
        if (!mRenderer->IsDisplayReady())
            GTEST_SKIP() << "no video driver";
        // The drawer the game's start-up makes for every text.
        CreateVecDraw();
        ASSERT_NE(GetVecDraw(), nullptr);
        // Each frame starts from a clean background.
        mRoot->SetBackgroundColor(TColor(0.1f, 0.1f, 0.2f, 1));
        mRoot->SetAlwaysFill(true);
    }
    void TearDown() override
    {
        DestroyVecDraw();
        CreditsTest::TearDown();
    }
    void ExpectFrame(const char* golden)
    {
        // One background frame's worth of clock passes before each drawing. The two frames in
        // ColumnsScrollUpward are 500 ms apart, half of the 1000 ms cycle.
        mManager->Invalidate();
        mClock.Advance(TWindowManager::kBackgroundFrameMs);
        mManager->DrawFrame();
        const std::vector<uint32_t> front = os::ReadSurfacePixels(*mRenderer->GetContext().GetFrontBuffer());
        // The front buffer may be wider than the window; width is its row stride.
        const int width = int(mRenderer->GetContext().GetFrontBuffer()->GetDesc().width);
        ASSERT_GE(width, kWidth);
        std::vector<uint32_t> got;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                got.push_back(front[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u);
        hmtest::ExpectMatchesGolden(std::string(HM_TEST_DATA_DIR) + "/" + golden, kWidth, kHeight, got,
                                    kTolerance);
    }

    TRenderer* mRenderer = nullptr;
};

TEST_F(CreditsDrawing, ColumnsScrollUpward)
{
    const std::string file = WriteFile("credits.txt", "[AB] | CD\nEFGH\n");
    TCredits* credits = Make("file = '" + file +
                                 "', fontsize = 16, columnwidth = 44, columngap = 4, time = 1000,"
                                 " headercolor = { 1, 0.5, 0, 1 }, fontcolor = { 1, 1, 1, 1 }",
                             "w = 96, h = 64");
    ASSERT_NE(credits, nullptr);
    ExpectFrame("credits_start.png");
    mClock.Advance(500 - TWindowManager::kBackgroundFrameMs);
    ExpectFrame("credits_half.png");
}

// Each value goes into the Lua description unevaluated, so 0/0, 1/0 and -1/0 become NaN and
// infinities when the script runs. Whatever they give, the font size must land within 1 and
// kTextMaxFontSize. Three frames must draw with nothing left dirty, and the window must be
// destroyed before the next value.
TEST_F(CreditsDrawing, HostileNumbersInTheDescriptionLeaveItRolling)
{
    const std::string file = WriteFile("credits.txt", "[AB] | CD\nEFGH\n");
    // The gap also at -1, the widest it reads unsigned.
    for (const char* value : {"0/0", "1/0", "-1/0", "1e300", "-1e300", "2147483647", "-2147483648", "-1"}) {
        SCOPED_TRACE(value);
        const std::string v = std::string("(") + value + ")";
        TCredits* credits = Make("file = '" + file + "', fontsize = " + v + ", columnwidth = " + v +
                                     ", columngap = " + v + ", time = " + v + ", intropause = " + v +
                                     ", headercolor = { " + v + ", " + v + ", " + v + ", " + v + " }",
                                 "w = 96, h = 64");
        ASSERT_NE(credits, nullptr);
        EXPECT_GE(credits->GetFontSize(), 1);
        EXPECT_LE(credits->GetFontSize(), kTextMaxFontSize);
        for (int frame = 0; frame < 3; ++frame) {
            mManager->Invalidate();
            mClock.Advance(TWindowManager::kBackgroundFrameMs);
            mManager->DrawFrame();
        }
        EXPECT_FALSE(mManager->IsDirty());
        Run("DestroyWindow('roll')");
        Idle();
        ASSERT_EQ(Find<TCredits>("roll"), nullptr);
    }
}

} // namespace

namespace {

TEST_F(CreditsTest, TheGamesCreditsScreenRollsItsCreditsFile)
{
    // The game's own script builds the screen on a pushed modal, so the window names checked come
    // from scripts/credits.lua.
    Run("PushModal('credits') ReadFile('scripts/credits.lua')");
    auto* credits = Find<TCredits>("creditsRoll");
    ASSERT_NE(credits, nullptr);
    EXPECT_GT(credits->GetCycleTime(), 0);
    const std::string left = credits->GetLeftLayout()->GetText().CStr();
    const std::string right = credits->GetRightLayout()->GetText().CStr();
    const std::string centre = credits->GetCentreLayout()->GetText().CStr();
    EXPECT_NE(right.find("The Hollowmere team"), std::string::npos);
    EXPECT_NE(centre.find("DejaVu"), std::string::npos);
    EXPECT_NE(left.find("<font color='"), std::string::npos);
    // Line for line aligned.
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(lines(left), lines(right));
    EXPECT_EQ(lines(left), lines(centre));
    EXPECT_NE(mRoot->FindChild("creditsBack", -1), nullptr);
}

} // namespace
