// Pixel-exact hit tests on the software display, on 32-bit and 16-bit
// desktops: a 16 x 16 picture at (100, 100) whose middle is a transparent
// hole and whose two left columns are half transparent.

#include "core/graphics/sprites/sprite.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/display.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>

namespace {

// Alpha of the two left picture columns; the threshold cases at kHalf and kHalf + 1 sit on either
// side of it.
constexpr int kHalf = 0x80;

// Each test runs once per desktop depth taken from the parameter (32 or 16). SetUp builds the
// display and the picture, and Picture() wraps that picture in a positioned sprite.
class HitTest : public testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override
    {
        InstallRendererTextures();
        // The draw state is destroyed here and again in TearDown, so each test works on its own
        // instance.
        TDrawState::Destroy();
        mState = TDrawState::Get();
        TRenderer* renderer = GetRenderer();
        os::TDisplayConfig config = os::MakeDefaultDisplayConfig();
        // Only the bit depth varies between runs. The desktop is 1024 x 768, while the display set
        // below is 800 x 600.
        config.desktop = {1024, 768, GetParam(), 60};
        renderer->GetContext().SetDisplayConfig(config);
        renderer->SetDisplay(800, 600, false, false, true, false);
        // A fatal failure in SetUp skips the test body, so the tests can assume a ready display
        // and a picture.
        ASSERT_TRUE(renderer->IsDisplayReady());
        mPicture = TTexture::Create(16, 16, true);
        ASSERT_TRUE(mPicture);
        uint8_t* pixels = nullptr;
        int pitch = 0;
        ASSERT_TRUE(mPicture->Lock(pixels, pitch));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Both pitch and x are multiplied by 4, so pitch counts pixels, not bytes. For
                // example, y = 1, x = 2 with a pitch of 16 gives (16 + 2) * 4 = byte 72.
                uint8_t* p = pixels + (size_t(y) * size_t(pitch) + size_t(x)) * 4;
                // The hole is the 8 x 8 square with x and y in [4, 12).
                const bool hole = x >= 4 && x < 12 && y >= 4 && y < 12;
                p[0] = 0;
                p[1] = 0;
                p[2] = 255;
                // Byte 3 is alpha: 0 in the hole, kHalf in columns 0 and 1, and 255 everywhere
                // else. Only alpha decides the hit tests.
                p[3] = uint8_t(hole ? 0 : x < 2 ? kHalf : 255);
            }
        // Unlock must come before any hit test reads the picture.
        mPicture->Unlock();
    }
    void TearDown() override
    {
        // The order reverses SetUp: the picture goes first, while the renderer textures are still
        // installed.
        mPicture.reset();
        TDrawState::Destroy();
        UninstallRendererTextures();
        // Clearing the settings keeps "hittestchildren" from one test out of the next.
        SettingsMap().clear();
    }
    std::shared_ptr<TSprite> Picture()
    {
        // The 16 x 16 quad is centred on (100, 100), so it covers 92 to 108 on both axes, and
        // screen x maps to picture column x - 92. For example, (95, 95) is column 3, row 3
        // (opaque), (100, 100) is column 8 (the hole), and (92, 100) is column 0 (half).
        auto sprite = TSprite::Create(0, mPicture);
        const TVec2 at(100, 100);
        sprite->GetSpec() = TDrawSpec(&at);
        return sprite;
    }

    TDrawState* mState = nullptr;
    std::shared_ptr<TTexture> mPicture;
};

TEST_P(HitTest, ThresholdsOverOpaqueHalfAndTransparentPixels)
{
    auto sprite = Picture();
    struct Case {
        int x, y, threshold;
        bool hit;
    };
    // A threshold of -1 tests the bounds only; otherwise a hit needs the pixel's alpha to reach
    // the threshold. At (92, 100) the alpha is 0x80, so 0x80 hits and 0x81 misses.
    const Case cases[] = {
        {100, 100, -1, true},  // bounds only: the hole counts
        {100, 100, 1, false},  // the hole
        {95, 95, 1, true},     // opaque
        {108, 100, -1, false}, // just outside (half-open bounds)
        {92, 100, kHalf, true},
        {92, 100, kHalf + 1, false},
        // 255 on opaque: a 16-bit surface keeps four bits of alpha (240),
        // so the threshold drops to 240 there.
        {95, 95, 255, true},
        {95, 95, 240, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sprite->HitTest(c.x, c.y, TDrawSpec(), c.threshold, -1), c.hit)
            << c.x << ", " << c.y << " at " << c.threshold;
    // A hidden sprite misses even a bounds-only test.
    sprite->SetVisible(false);
    EXPECT_FALSE(sprite->HitTest(95, 95, TDrawSpec(), -1, -1));
}

TEST_P(HitTest, ContainersAreTestedThroughTheirChildrenOnlyWithHitTestChildren)
{
    auto container = TSprite::Create(0, nullptr);
    container->AddChild(Picture());
    // A container without a texture misses at an opaque child pixel until the setting is on.
    EXPECT_FALSE(container->HitTest(95, 95, TDrawSpec(), 1, -1));
    SetSetting("hittestchildren", "1");
    EXPECT_TRUE(container->HitTest(95, 95, TDrawSpec(), 1, -1));
    // The point falls in the child's hole.
    EXPECT_FALSE(container->HitTest(100, 100, TDrawSpec(), 1, -1));
    EXPECT_FALSE(container->HitTest(95, 95, TDrawSpec(), 1, 0)) << "depth 0: no children";

    // Mirrored by the parent, the half-transparent columns are on the right.
    container->GetSpec().mFlags = TDrawSpec::kFlipHorizontal;
    // Under the parent's flip, screen x 107 (column 15) reads picture column 0, whose alpha is
    // 0x80: 0x81 misses and 0x80 hits.
    EXPECT_FALSE(container->HitTest(107, 100, TDrawSpec(), kHalf + 1, -1));
    EXPECT_TRUE(container->HitTest(107, 100, TDrawSpec(), kHalf, -1));
}

TEST_P(HitTest, TheSharedTargetComesBackAfterTheLastSpriteWent)
{
    // The temporary sprite dies at the end of this statement, so the live count reads 0 before the
    // next sprite hit-tests again.
    ASSERT_TRUE(Picture()->HitTest(95, 95, TDrawSpec(), 1, -1));
    EXPECT_EQ(GetConfig("current_sprite_count", ""), TString("0"));
    EXPECT_TRUE(Picture()->HitTest(95, 95, TDrawSpec(), 1, -1));
}

TEST_P(HitTest, RefusedInsideAFrame)
{
    auto sprite = Picture();
    ASSERT_TRUE(mState->BeginDraw(false));
    // While the frame is open, pixel tests are refused, but the bounds-only test below is still
    // answered.
    EXPECT_FALSE(sprite->HitTest(95, 95, TDrawSpec(), 1, -1));
    EXPECT_TRUE(sprite->HitTest(95, 95, TDrawSpec(), -1, -1));
    // The frame is closed before TearDown destroys the draw state.
    mState->EndDraw(false);
}

INSTANTIATE_TEST_SUITE_P(Desktops, HitTest, testing::Values(32u, 16u),
                         [](const testing::TestParamInfo<uint32_t>& param) {
                             // Names the instances "32bit" and "16bit".
                             return std::to_string(param.param) + "bit";
                         });

} // namespace
