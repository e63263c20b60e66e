// The start screen's animated decoration in the started program: the first
// frame shows its first frame at its place, clicks hit it only where it is
// drawn, and once its frame time has passed the screen is drawn again with
// its next frame.

#include "game/shell/demostartscreen.h"

#include "core/graphics/display/renderer.h"
#include "core/graphics/sprites/animatedsprite.h"
#include "core/os/display/pngfile.h"
#include "core/platform/task.h"
#include "core/windows/windowmanager.h"
#include "tests/core/platform/enginesandbox.h"
#include "tests/game/shell/gamerun.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kSide = 64; // of a frame
// Longer than a frame of the decoration and than the shortest time between
// two frames of a window in the background.
constexpr int kWaitMs = 250;

struct TSeen {
    bool ready = false;
    bool playing = false;
    int frame = -1;
    bool hitCore = false;
    bool hitCorner = false;
    bool hitCornerBounds = false;
    bool hitBeside = false;
    std::vector<uint32_t> first; // the decoration's square, first frame
    std::vector<uint32_t> later; // the same square in the next frame drawn
};

TSeen gSeen;
hmtest::TEngineSandbox* gSandbox = nullptr;

// The square of the screen the decoration covers, row by row.
std::vector<uint32_t> Square()
{
    std::vector<uint32_t> square;
    TRenderer* renderer = GetRenderer();
    if (!renderer || !renderer->IsDisplayReady())
        return square;
    const os::TSurface& front = *renderer->GetContext().GetFrontBuffer();
    const std::vector<uint32_t> screen = os::ReadSurfacePixels(front);
    const size_t width = front.GetDesc().width;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            square.push_back(screen[size_t(kDemoDecoration.y - kSide / 2 + y) * width +
                                    size_t(kDemoDecoration.x - kSide / 2 + x)]);
    return square;
}

// After the first frame: the screen, the decoration and clicks on it.
void LookFirst()
{
    gSeen.first = Square();
    gSeen.ready = !gSeen.first.empty();
    std::shared_ptr<TAnimatedSprite> decoration = GetDemoDecoration();
    if (!decoration)
        return;
    gSeen.playing = decoration->IsPlaying(0);
    gSeen.frame = decoration->GetFrame();
    const int x = kDemoDecoration.x, y = kDemoDecoration.y;
    // Clicks through the pixel test: the glowing core, a transparent corner
    // of the frame (inside the bounds), and beside the frame.
    gSeen.hitCore = decoration->HitTest(x, y, TDrawSpec(), 1, -1);
    gSeen.hitCorner = decoration->HitTest(x - 30, y - 30, TDrawSpec(), 1, -1);
    gSeen.hitCornerBounds = decoration->HitTest(x - 30, y - 30, TDrawSpec(), -1, -1);
    gSeen.hitBeside = decoration->HitTest(x - 40, y, TDrawSpec(), -1, -1);
    // The decoration's next frame falls due in this very pass, and the idle
    // pass after it may draw the screen again.
    gSandbox->GetClock().Advance(kWaitMs);
}

// Looks once the first frame is drawn, again once another one is (or a
// while later), then closes the window.
class TTwoLooks : public TTask {
public:
    bool IsReady(int pass) override { return pass == kTaskPassDue; }
    bool DoTask() override
    {
        TWindowManager* windows = GetWindowManager();
        ++mRuns;
        if (mRuns == 2) {
            LookFirst();
            mFrames = windows ? windows->GetFrameCount() : 0;
            return true;
        }
        if (mRuns < 2 || (windows && windows->GetFrameCount() == mFrames && mRuns < 50))
            return true;
        gSeen.later = Square();
        hmtest::CurrentGameRun().source->Window(os::TWindowChange::kClose);
        return false;
    }

private:
    int mRuns = 0;
    int mFrames = 0;
};

void CreateDrawStateAndLookTwice()
{
    hmtest::CurrentGameRun().game.createDrawState();
    TPlatform::GetInstance()->AddFrameTask(new TTwoLooks());
}

void LookTwice(TPlatformServices& services)
{
    services.createDrawState = &CreateDrawStateAndLookTwice;
}

TEST(DemoDecoration, PlaysBesideThePicturesAndIsHitWhereItIsDrawn)
{
    hmtest::TEngineSandbox sandbox("decoration", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    gSandbox = &sandbox;
    hmtest::RunGameAndLook(
        sandbox, [] {}, &LookTwice);
    gSandbox = nullptr;
    if (!gSeen.ready)
        GTEST_SKIP() << "no video driver";

    EXPECT_TRUE(gSeen.playing);
    EXPECT_GE(gSeen.frame, 0);
    EXPECT_TRUE(gSeen.hitCore);
    EXPECT_FALSE(gSeen.hitCorner);
    EXPECT_TRUE(gSeen.hitCornerBounds);
    EXPECT_FALSE(gSeen.hitBeside);

    ASSERT_EQ(gSeen.first.size(), size_t(kSide * kSide));
    ASSERT_EQ(gSeen.later.size(), gSeen.first.size());
    // The pale core in the middle, black in the corners.
    const uint32_t core = gSeen.first[32 * kSide + 32];
    EXPECT_GT((core >> 8) & 0xFF, 0xE0u);
    EXPECT_EQ(gSeen.first[kSide + 1] & 0xFFFFFFu, 0u);
    // A spark circles the core a quarter turn a frame, starting top right:
    // the frame shown is where the spark is.
    auto shown = [](const std::vector<uint32_t>& square) {
        const int places[4][2] = {{49, 15}, {49, 49}, {15, 49}, {15, 15}};
        int found = -1;
        for (int i = 0; i < 4; ++i) {
            const uint32_t p = square[size_t(places[i][1]) * kSide + size_t(places[i][0])];
            if (((p >> 16) & 0xFF) > 0xE0 && (p & 0xFF) < 0xC0)
                found = found < 0 ? i : 4; // 4: more than one
        }
        return found;
    };
    EXPECT_EQ(shown(gSeen.first), 0) << "the first frame shows the first frame";
    const int later = shown(gSeen.later);
    EXPECT_GT(later, 0) << "a later frame shows another frame";
    EXPECT_LT(later, 4);
}

} // namespace
