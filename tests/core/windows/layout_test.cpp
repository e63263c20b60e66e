// Window descriptions' encoded coordinates: every worked example, the
// reference points' edges, alignment, negative positions and sizes, and the
// second placement after the parent got its size.

#include "core/windows/windowlayout.h"
#include "core/windows/windowstyle.h"
#include "tests/core/script/scripttestsupport.h"
#include "windowtestsupport.h"

namespace {

using hmtest::Describe;

// Aliases for the encoded centre and far-edge bases, so the cases below are written as offsets
// from them.
constexpr int kCenter = kLayoutCenter;
constexpr int kMax = kLayoutMax;

// One horizontal case: the encoded x and w, with an optional alignment, go in; the expected left
// edge and width come out against a parent 800 wide.
struct TAxisCase {
    const char* what;
    int x;
    int w;
    int align; // -1: absent
    int left;
    int width;
};

TEST(Layout, ResolvesTheHorizontalAxisAgainstAParent800Wide)
{
    // Traced for width 800: kMax - 10 ends at 790, and right-aligned takes the width off it,
    // giving 690. kCenter + 50 with width 200 gives 400 + 50 - 100 = 350. An unaligned -20 counts
    // back from 800 to 780. A width of kMax - 50 from 10 stretches to 750. A size of -100 at 500
    // makes 500 the far edge, giving left 400. The last plain value is 40000 and the last centred
    // one is 106666.
    const TAxisCase cases[] = {
        {"far edge less a margin", kMax - 10, 100, -1, 790, 100},
        {"far edge, right-aligned", kMax - 10, 100, kAlignHFar, 690, 100},
        {"centred", kCenter, 200, -1, 300, 200},
        {"centred plus an offset", kCenter + 50, 200, -1, 350, 200},
        {"centred, centre-aligned", kCenter, 200, kAlignHCenter, 300, 200},
        {"negative: back from the far edge", -20, 100, -1, 780, 100},
        {"negative with align: as written", -20, 100, 0, -20, 100},
        {"plain, centre-aligned", 400, 200, kAlignHCenter, 300, 200},
        {"plain, right-aligned", 400, 200, kAlignHFar, 200, 200},
        {"align against no size leaves the axis", 400, 0, kAlignHCenter, 400, 0},
        {"40000 is a plain coordinate", 40000, 100, -1, 40000, 100},
        {"40001 is centred", 40001, 100, -1, 40001 - kCenter + 350, 100},
        {"106666 is centred", 106666, 100, -1, 106666 - kCenter + 350, 100},
        {"106667 is far-anchored", 106667, 100, -1, 106667 - kMax + 800, 100},
        {"stretch to the far edge", 10, kMax, -1, 10, 790},
        {"stretch less a margin", 10, kMax - 50, -1, 10, 740},
        {"stretch from a centred start", kCenter + 20, kMax - 100, -1, 40, 660},
        {"stretch from left of centre", kCenter - 20, kMax, -1, 0, 760},
        {"negative size: the position is the far edge", 500, -100, -1, 400, 100},
        {"negative size from a centred far edge", kCenter, -100, -1, 250, 100},
        {"negative stretch past centre", kCenter + 20, -(kMax - 100), -1, 40, 660},
        // Written with a minus, a stretch from a plain start reads as the
        // stretch: never size and position swapped.
        {"negative stretch from a plain start", 10, -kMax, -1, 10, 790},
        {"negative stretch beyond the parent", 10, -(kMax + 2000), -1, 10, 2790},
    };
    for (const TAxisCase& c : cases) {
        SCOPED_TRACE(c.what);
        // y and h are plain, so they must come through untouched: the horizontal rules leave the
        // other axis alone.
        TLayoutValues values{c.x, 5, c.w, 10};
        // Each case here has a parent extent and its own size, so each must resolve.
        ASSERT_TRUE(ResolveLayout(values, c.align, true, 800, 600));
        EXPECT_EQ(values.x, c.left);
        EXPECT_EQ(values.w, c.width);
        EXPECT_EQ(values.y, 5);
        EXPECT_EQ(values.h, 10);
    }
}

TEST(Layout, VerticalAlignBitsUseTheirOwnAxis)
{
    // Bits 1 and 2 move x only; 4 and 8 move y only.
    TLayoutValues values{400, kMax, 200, 50};
    // The vertical far bit ends y = kMax at 600 and aligns it back by the height to 550, while the
    // horizontal centre bit moves 400 to 300.
    ASSERT_TRUE(ResolveLayout(values, kAlignHCenter | kAlignVFar, true, 800, 600));
    EXPECT_EQ(values.x, 300);
    EXPECT_EQ(values.y, 550);
    values = TLayoutValues{400, 300, 200, 50};
    // Only the vertical centre bit: 300 less half of 50 is 275, and x stays 400.
    ASSERT_TRUE(ResolveLayout(values, kAlignVCenter, true, 800, 600));
    EXPECT_EQ(values.x, 400);
    EXPECT_EQ(values.y, 275);
}

TEST(Layout, WaitsWhenItsValuesNeedWhatIsMissing)
{
    struct {
        const char* what;
        TLayoutValues values;
        int parentWidth;
        int parentHeight;
        bool hasParent;
        bool resolves;
    } cases[] = {
        {"centred in a parent of width 0", {kCenter, 0, 100, 10}, 0, 600, true, false},
        {"stretched in a parent of width 0", {0, 0, kMax, 10}, 0, 600, true, false},
        {"negative size in a parent of width 0", {0, 0, -10, 10}, 0, 600, true, false},
        {"negative position in a parent of width 0", {-5, 0, 10, 10}, 0, 600, true, false},
        {"plain in a parent of width 0", {40000, 0, 80000, 10}, 0, 600, true, true},
        {"far-anchored in a parent of height 0", {0, kMax - 5, 10, 10}, 800, 0, true, false},
        {"centred without a size", {kCenter, 0, 0, 10}, 800, 600, true, false},
        {"negative without a size", {0, -1, 10, 0}, 800, 600, true, false},
        {"plain without a size", {40000, 0, 0, 0}, 800, 600, true, true},
        {"no parent: extent does not matter", {kCenter, 0, 100, 10}, 0, 0, false, true},
    };
    // Each case returns false when it needs a parent extent of 0 or its own size of 0; plain
    // values need neither and resolve.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResolveLayout(c.values, -1, c.hasParent, c.parentWidth, c.parentHeight), c.resolves);
    }
    // Without a parent only the alignment applies.
    TLayoutValues alone{kCenter, 100, 200, 10};
    // With no parent, an encoded centre is kept as written, the far alignment included.
    ASSERT_TRUE(ResolveLayout(alone, kAlignHFar, false, 0, 0));
    EXPECT_EQ(alone.x, kCenter);
    EXPECT_EQ(alone.y, 100);
    TLayoutValues aligned{300, 100, 200, 10};
    // A plain 300 right-aligned with width 200 becomes 100.
    ASSERT_TRUE(ResolveLayout(aligned, kAlignHFar, false, 0, 0));
    EXPECT_EQ(aligned.x, 100);
}

TEST(Layout, SurvivesNumbersAtTheEndsOfTheRange)
{
    // Only that the calls return is required; the results at these extremes are not checked.
    TLayoutValues values{INT_MAX, INT_MIN, INT_MAX, -INT_MAX};
    ResolveLayout(values, kAlignHCenter, true, INT_MAX, INT_MAX);
    values = TLayoutValues{INT_MIN + 1, 0, INT_MIN, 10};
    ResolveLayout(values, -1, true, 800, 600);
}

// Init and PostInit place windows from real descriptions.
class DescribedLayout : public TScriptTest {
protected:
    void SetUp() override
    {
        TScriptTest::SetUp();
        // Script globals of these names let descriptions write kCenter and kMax as the cases above
        // do.
        Run("kCenter = 80000; kMax = 160000");
    }
    // `step` (Init or PostInit) with a style of `description`.
    void Place(void (TWindow::*step)(TWindowStyle&), TWindow& window, const std::string& description)
    {
        // The table is held until Place returns, so it outlives the step that reads it through the
        // style.
        auto table = Describe(*mScript, "d = " + description);
        TWindowStyle style(table.get());
        (window.*step)(style);
    }
};

TEST_F(DescribedLayout, ParentWithoutSizeIsPlacedAgainInPostInit)
{
    TWindow parent;
    auto* child = new TWindow();
    parent.AddChild(child, false);
    Place(&TWindow::Init, *child, "{name = 'pane', x = kCenter, w = 100, h = 20}");
    EXPECT_EQ(child->GetName(), TString("pane"));
    // The parent's width of 0 leaves the centred x unresolved: the name is set, the rect stays
    // empty.
    EXPECT_EQ(child->GetRect(), TRect(0, 0, 0, 0));
    parent.SetSize(800, 600);
    Place(&TWindow::PostInit, *child, "{x = kCenter, w = 100, h = 20}");
    // Now 800 wide: 400 - 100 / 2 = 350, so the rect runs from 350 to 450 and is 20 high.
    EXPECT_EQ(child->GetRect(), TRect(350, 0, 450, 20));
}

TEST_F(DescribedLayout, DescriptionsFillOnlyWhatIsStillZero)
{
    TWindow parent;
    parent.SetSize(800, 600);
    auto* child = new TWindow();
    parent.AddChild(child, false);
    child->MoveTo(5, 0);
    child->SetSize(0, 30);
    // x 5 and height 30 are already set, so only y 40 and width 200 are taken: 5 + 200 = 205 and
    // 40 + 30 = 70.
    Place(&TWindow::Init, *child, "{x = 100, y = 40, w = 200, h = 90}");
    EXPECT_EQ(child->GetRect(), TRect(5, 40, 205, 70));
}

TEST_F(DescribedLayout, FitGrowsOverTheChildrenAndNeverShrinks)
{
    TWindow parent;
    parent.SetSize(50, 500);
    auto* a = new TWindow();
    a->MoveTo(10, 10);
    a->SetSize(100, 20);
    auto* b = new TWindow();
    b->MoveTo(30, 40);
    b->SetSize(20, 30);
    b->SetFlags(0); // hidden children count too
    parent.AddChild(a, false);
    parent.AddChild(b, false);
    // The children reach right to 110 (a) and down to 70 (b), so the width grows from 50 to 110
    // and the height of 500 already covers them.
    Place(&TWindow::PostInit, parent, "{fit = true}");
    EXPECT_EQ(parent.GetWidth(), 110);
    EXPECT_EQ(parent.GetHeight(), 500);
    // The width is already set, so w = 10 is not applied, and fit off shrinks nothing.
    Place(&TWindow::PostInit, parent, "{fit = false, w = 10}");
    EXPECT_EQ(parent.GetWidth(), 110);
}

} // namespace
