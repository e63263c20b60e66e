// Frames of the window tree on the software display: the drawing recursion
// (order, clip and viewport of each window, hidden and off-screen windows,
// the cache passes), the modal pass from the highest opaque full-screen
// modal window, and a whole frame compared with a reference picture.

#include "core/graphics/display/renderer.h"
#include "core/os/display/pngfile.h"
#include "tests/support/goldenimage.h"
#include "windowtestsupport.h"

namespace {

using hmtest::ExpectMatchesGolden;
using hmtest::TLines;
using hmtest::WindowTest;

// Formats a rectangle as left,top,right,bottom for the log lines.
std::string Text(const TRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Records the clip rectangle and viewport it is drawn with, and fills its
// rectangle when given a colour.
class TDrawProbe : public TWindow {
public:
    // `rect` is in the parent's coordinates. Width and height come from right minus left and
    // bottom minus top.
    TDrawProbe(const char* name, TRect rect, TLines* log, TColor fill = TColor()) : mLog(log), mFill(fill)
    {
        SetName(name);
        MoveTo(rect.left, rect.top);
        SetSize(rect.right - rect.left, rect.bottom - rect.top);
    }
    // Marks the probe's class as cacheable for the cache passes.
    void Cacheable() { AddClassFlags(kWindowCacheable); }
    void Draw() override
    {
        // Peek gives the draw state of the draw in progress.
        TDrawState* state = TDrawState::Peek();
        int32_t vp[4];
        state->GetViewport(vp);
        // Logs the name, clip and viewport, reading the four viewport values as left, top, right,
        // bottom.
        mLog->push_back(std::string(GetName().CStr()) + " clip " + Text(state->GetClipRect()) + " vp " +
                        Text(TRect(vp[0], vp[1], vp[2], vp[3])));
        // Fills only when the colour's alpha is above 0.
        if (mFill.alpha > 0)
            state->FillRect(GetLocalRect(), mFill, nullptr);
    }
    // Logged after the children's entries, so each post line closes its subtree.
    void PostDraw() override { mLog->push_back(std::string(GetName().CStr()) + " post"); }

private:
    TLines* mLog;
    TColor mFill;
};

class Drawing : public WindowTest {
protected:
    bool WithDisplay() const override { return true; }
    void SetUp() override
    {
        WindowTest::SetUp();
        mRenderer = GetRenderer();
        ASSERT_NE(mRenderer, nullptr);
        // Skips on machines whose display cannot be used.
        if (!mRenderer->IsDisplayReady())
            GTEST_SKIP() << "no video driver";
    }
    TDrawProbe* Probe(TWindow* parent, const char* name, TRect rect, TColor fill = TColor())
    {
        // Every probe logs into the fixture's `log`.
        auto* probe = new TDrawProbe(name, rect, &log, fill);
        parent->AddChild(probe, false);
        return probe;
    }
    // One frame, due whatever the throttle says.
    void Frame()
    {
        mManager->Invalidate();
        mClock.Advance(TWindowManager::kBackgroundFrameMs);
        mManager->DrawFrame();
    }

    TRenderer* mRenderer = nullptr;
};

TEST_F(Drawing, WindowsDrawInTheirOwnRectangleCutToTheirParents)
{
    TModalWindow* dialog = Push("dialog");
    TDrawProbe* a = Probe(dialog, "a", TRect(10, 10, 110, 110));
    Probe(a, "a1", TRect(50, 50, 150, 150));
    // Flags 0 clear visibility, so this probe draws nothing.
    Probe(dialog, "hidden", TRect(0, 0, 50, 50))->SetFlags(0);
    // It starts at x 900, past the 800-pixel screen, so it is skipped.
    Probe(dialog, "offscreen", TRect(900, 0, 950, 50));
    // It crosses the screen edge, so the clip is cut to 800,600 while the viewport keeps 900,700.
    Probe(dialog, "top", TRect(700, 500, 900, 700));
    Take();
    Frame();
    // a1 sits at 50,50 inside a at 10,10, so its viewport is 60,60,160,160 and its clip is cut to
    // a's 110,110. Children log before their parent's post line, and siblings log in the order
    // they were added.
    EXPECT_EQ(Take(),
              (TLines{"a clip 10,10,110,110 vp 10,10,110,110", "a1 clip 60,60,110,110 vp 60,60,160,160",
                      "a1 post", "a post", "top clip 700,500,800,600 vp 700,500,900,700", "top post"}));
    // Clean: no frame.
    mClock.Advance(TWindowManager::kBackgroundFrameMs);
    // Nothing was invalidated, so no window draws.
    mManager->DrawFrame();
    EXPECT_TRUE(Take().empty());
}

TEST_F(Drawing, DrawingStartsAtTheHighestOpaqueFullScreenModalWindow)
{
    Probe(Push("first"), "p1", TRect(0, 0, 10, 10));
    TModalWindow* second = Push("second");
    // The opaque full-screen probe in the second modal window makes the frame start there, so p1
    // below it is not drawn.
    Probe(second, "p2", TRect(0, 0, 800, 600))->SetFlags(kWindowVisible | kWindowOpaque);
    auto* third = new TModalWindow();
    third->MoveTo(100, 100);
    third->SetSize(50, 50);
    mManager->PushModal(third);
    // p3 at 0,0 in a window at 100,100 lands at 100,100,110,110.
    Probe(third, "p3", TRect(0, 0, 10, 10));
    Take();
    Frame();
    EXPECT_EQ(Take(), (TLines{"p2 clip 0,0,800,600 vp 0,0,800,600", "p2 post",
                              "p3 clip 100,100,110,110 vp "
                              "100,100,110,110",
                              "p3 post"}));
    // Only the top modal window draws.
    mManager->SetTopModalOnly(true);
    Frame();
    EXPECT_EQ(Take(), (TLines{"p3 clip 100,100,110,110 vp 100,100,110,110", "p3 post"}));
    mManager->SetTopModalOnly(false);
    // Popping the covering window uncovers the first again.
    mManager->PopModal();
    // The two pops leave the first window on top with nothing covering it.
    mManager->PopModal();
    Frame();
    EXPECT_EQ(Take(), (TLines{"p1 clip 0,0,10,10 vp 0,0,10,10", "p1 post"}));
}

TEST_F(Drawing, CachePassesDrawCacheableWindowsUnderACachedParentOnce)
{
    TModalWindow* dialog = Push("dialog");
    TDrawProbe* cached = Probe(dialog, "cached", TRect(0, 0, 100, 100));
    TDrawProbe* inside = Probe(cached, "inside", TRect(0, 0, 10, 10));
    TDrawProbe* plain = Probe(cached, "plain", TRect(0, 0, 10, 10));
    inside->Cacheable();
    // The parent is marked cached; `inside` is cacheable and `plain` is not.
    cached->SetFlags(kWindowVisible | kWindowCached);
    Take();
    // Outside a frame, DrawTree needs an open draw.
    ASSERT_TRUE(TDrawState::Peek()->BeginDraw(false));
    // Pass 1 draws only cacheable windows and marks them cached.
    EXPECT_TRUE(inside->DrawTree(1));
    EXPECT_FALSE(plain->DrawTree(1));
    EXPECT_TRUE(inside->GetFlags() & kWindowCached);
    // Pass 2 skips what pass 1 cached and draws the rest, so each probe logs exactly once.
    EXPECT_FALSE(inside->DrawTree(2));
    EXPECT_TRUE(plain->DrawTree(2));
    TDrawState::Peek()->EndDraw(false);
    EXPECT_EQ(Take(), (TLines{"inside clip 0,0,10,10 vp 0,0,10,10", "inside post",
                              "plain clip 0,0,10,10 vp 0,0,10,10", "plain post"}));
    // Every frame starts with the mark cleared everywhere.
    Frame();
    // A frame clears the cached mark on every window.
    EXPECT_FALSE(inside->GetFlags() & kWindowCached);
    EXPECT_FALSE(cached->GetFlags() & kWindowCached);
}

// The allowed difference for the comparison with the reference picture, which covers the top-left
// 64 x 48 pixels.
constexpr int kTolerance = 2;
constexpr int kGoldenWidth = 64;
constexpr int kGoldenHeight = 48;

TEST_F(Drawing, AFrameShowsTheRootBackgroundItsWindowsAndTheModalWindows)
{
    // Not the top modal window: the root fills only when told to always.
    mRoot->SetBackgroundColor(TColor(0.2f, 0.4f, 0.6f, 1));
    // The root fills even though it is not the top modal window.
    mRoot->SetAlwaysFill(true);
    Probe(mRoot, "square", TRect(8, 8, 24, 24), TColor(1, 0, 0, 1));
    auto* dialog = new TModalWindow();
    dialog->MoveTo(32, 16);
    dialog->SetSize(24, 24);
    mManager->PushModal(dialog);
    TDrawProbe* panel = Probe(dialog, "panel", TRect(0, 0, 24, 24), TColor(1, 1, 0, 1));
    // corner at 12,12 in a panel at 32,16 spans 44,28 to 72,56, but it is cut to the panel's
    // 56,40.
    Probe(panel, "corner", TRect(12, 12, 40, 40), TColor(0, 0.5f, 0, 1));
    Frame();

    const std::vector<uint32_t> front = os::ReadSurfacePixels(*mRenderer->GetContext().GetFrontBuffer());
    // Rows are indexed with the buffer's width as their stride.
    const int width = int(mRenderer->GetContext().GetFrontBuffer()->GetDesc().width);
    ASSERT_GE(width, kGoldenWidth);
    std::vector<uint32_t> got;
    for (int y = 0; y < kGoldenHeight; ++y)
        for (int x = 0; x < kGoldenWidth; ++x)
            got.push_back(front[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u);
    // HM_TEST_DATA_DIR is the folder holding the reference pictures.
    ExpectMatchesGolden(std::string(HM_TEST_DATA_DIR) + "/modalpass.png", kGoldenWidth, kGoldenHeight, got,
                        kTolerance);
}

} // namespace
