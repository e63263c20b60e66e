/*
 * Tests drawing into textures through BeginRenderTarget and EndRenderTarget, once on a 32-bit
 * desktop and once on a 16-bit one. Each test builds a fresh draw state and renderer on an 800 x
 * 600 windowed display, fills rectangles inside a pass, and reads texels back to see what each
 * pass mode keeps or replaces in colour and in alpha. TearDown destroys the draw state, removes
 * the texture bridge and clears the settings, so no test sees state left over from another.
 * Expected channel values depend on the depth: on 16 bits a full channel reads as 0xf0.
 */
#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/display/rendererhost.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/display.h"
#include "core/platform/filemap.h"
#include "core/platform/settings.h"
#include "texturepixels.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using hmtest::TBgra;

// A windowed 800 x 600 display on a desktop of the given depth, with the
// texture bridge installed.
class RenderTargetTest : public testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { Open(GetParam()); }
    void TearDown() override
    {
        TDrawState::Destroy();
        UninstallRendererTextures();
        SettingsMap().clear();
    }
    void Open(uint32_t bitsPerPixel)
    {
        InstallRendererTextures();
        // The draw state is destroyed before Get so that each Open starts from a new instance.
        TDrawState::Destroy();
        mState = TDrawState::Get();
        mRenderer = GetRenderer();
        os::TDisplayConfig config = os::MakeDefaultDisplayConfig();
        config.desktop = {1024, 768, bitsPerPixel, 60};
        mRenderer->GetContext().SetDisplayConfig(config);
        mRenderer->SetDisplay(800, 600, false, false, true, false);
        ASSERT_TRUE(mRenderer->IsDisplayReady());
    }
    // A 64 x 64 texture with alpha whose pixels are all `fill`.
    static std::shared_ptr<TTexture> Filled(const TBgra& fill) { return hmtest::FilledTexture(64, 64, fill); }
    // Returns the texel as bytes in blue, green, red, alpha order: index 0 is blue, 2 is red and 3
    // is alpha.
    static TBgra At(const std::shared_ptr<TTexture>& texture, int x, int y)
    {
        return hmtest::TexturePixel(texture, x, y);
    }

    TDrawState* mState = nullptr;
    TRenderer* mRenderer = nullptr;
};

TEST_P(RenderTargetTest, ModeTable)
{
    // Inside each pass a red square covers (0, 0)-(32, 32); (48, 48) is not
    // drawn on. Colours are compared at the back buffer's precision.
    const TBgra old{16, 32, 64, 0x70};
    struct Case {
        int mode;
        bool drawn;     // (8, 8) shows the red square
        bool keepsOld;  // (48, 48) keeps the texture's colour
        int alphaDrawn; // alpha at (8, 8); -1: not checked
        int alphaOutside;
    };
    // Reading the rows: modes 0 and 1 replace the whole texture and make it opaque. Modes 2 and 3
    // draw the square and keep the old colour around it. Mode 4 writes only alpha (0 where nothing
    // is drawn). Mode 7 changes nothing, alpha included.
    const Case cases[] = {
        {0, true, false, 255, 255}, {1, true, false, 255, 255}, {2, true, true, 255, 255},
        {3, true, true, 255, 255},  {4, false, true, -1, 0},    {7, false, true, 0x70, 0x70},
    };
    // Textures with alpha on a 16-bit display hold 4 bits a channel.
    const int full = GetParam() == 16 ? 0xf0 : 0xff;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto texture = Filled(old);
        ASSERT_TRUE(mState->BeginRenderTarget(texture, c.mode));
        mState->FillRect(TRect(0, 0, 32, 32), TColor(1, 0, 0, 1), nullptr);
        mState->EndRenderTarget();
        const TBgra drawn = At(texture, 8, 8);
        const TBgra outside = At(texture, 48, 48);
        if (c.drawn) {
            EXPECT_EQ(drawn[0], 0);
            EXPECT_EQ(drawn[2], full);
        } else {
            // Only colour is compared here, because alpha is checked on its own below.
            EXPECT_EQ((TBgra{drawn[0], drawn[1], drawn[2], 0}), (TBgra{old[0], old[1], old[2], 0}));
        }
        if (c.keepsOld) {
            // A tolerance of 16 covers an old colour stored at 4 bits a channel.
            EXPECT_NEAR(outside[0], old[0], 16);
            EXPECT_NEAR(outside[1], old[1], 16);
            EXPECT_NEAR(outside[2], old[2], 16);
        }
        if (c.alphaDrawn >= 0) {
            EXPECT_EQ(drawn[3], c.alphaDrawn == 255 ? full : c.alphaDrawn);
        }
        EXPECT_EQ(outside[3], c.alphaOutside == 255 ? full : c.alphaOutside);
    }
}

TEST_P(RenderTargetTest, AlphaPassReadsTheRedChannel)
{
    auto texture = Filled({16, 32, 48, 0x70});
    ASSERT_TRUE(mState->BeginRenderTarget(texture, 4));
    mState->FillRect(TRect(0, 0, 16, 16), TColor(1, 1, 1, 1), nullptr);
    mState->EndRenderTarget();
    const TBgra drawn = At(texture, 4, 4);
    EXPECT_EQ((TBgra{drawn[0], drawn[1], drawn[2]}), (TBgra{16, 32, 48})) << "colour bytes stay";
    // 16 bits: the five red bits of white read back as 248, kept as 4 bits.
    EXPECT_EQ(drawn[3], GetParam() == 16 ? 0xf0 : 255);
    EXPECT_EQ(At(texture, 40, 40)[3], 0);
}

TEST_P(RenderTargetTest, FramesAfterAnAlphaPassDrawColourAgain)
{
    auto texture = Filled({0, 0, 0, 0});
    ASSERT_TRUE(mState->BeginRenderTarget(texture, 4));
    mState->FillRect(TRect(0, 0, 16, 16), TColor(1, 1, 1, 1), nullptr);
    mState->EndRenderTarget();
    // A later frame fills in colour again, opaque: neither its alpha as
    // grey nor the fill's own alpha.
    ASSERT_TRUE(mState->BeginDraw(false));
    ASSERT_TRUE(mState->Begin2d());
    mState->SetBlendMode(0);
    mState->FillRect(TRect(0, 0, 16, 16), TColor(0, 0, 1, 0.5f), nullptr);
    mState->End2d();
    const std::shared_ptr<os::TSurface> back = mRenderer->GetContext().GetBackBuffer();
    // Pixel (4, 4) is read through the surface codec, so the same check works at either depth. It
    // is read before EndDraw.
    const uint32_t pixel = back->Codec().Read(back->Row(4) + 4 * back->Codec().BytesPerPixel());
    mState->EndDraw(false);
    // The alpha byte is masked off; pure blue rules out both grey from the alpha pass and a half
    // blend from the fill's alpha of 0.5.
    EXPECT_EQ(pixel & 0xFFFFFFu, 0x0000FFu);
}

// Inside an alpha pass a fill writes its colour's own alpha.
TEST_P(RenderTargetTest, AnAlphaPassTakesTheFillsAlpha)
{
    auto texture = Filled({0, 0, 0, 0});
    ASSERT_TRUE(mState->BeginRenderTarget(texture, 4));
    mState->FillRect(TRect(0, 0, 16, 16), TColor(1, 1, 1, 0.5f), nullptr);
    mState->EndRenderTarget();
    // Alpha 0.5 gives about 128; the tolerance of 16 allows for 4-bit storage on the 16-bit
    // desktop.
    EXPECT_NEAR(At(texture, 4, 4)[3], 128, 16);
    EXPECT_EQ(At(texture, 40, 40)[3], 0);
}

TEST_P(RenderTargetTest, OnlyThePartOverTheDisplayTakesPart)
{
    auto texture = TTexture::Create(1024, 1024, true);
    ASSERT_TRUE(texture);
    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch));
    for (size_t i = 0; i < size_t(pitch) * 1024; ++i) {
        pixels[i * 4 + 0] = 0x30;
        pixels[i * 4 + 1] = 0x30;
        pixels[i * 4 + 2] = 0x30;
        pixels[i * 4 + 3] = 0x50;
    }
    texture->Unlock();
    // The 1024 x 1024 texture is larger than the 800 x 600 display, so (700, 500) is under the
    // display and (900, 700) is not.
    ASSERT_TRUE(mState->BeginRenderTarget(texture, 0));
    mState->FillRect(TRect(0, 0, 1024, 1024), TColor(0, 0, 1, 1), nullptr);
    mState->EndRenderTarget();
    const int full = GetParam() == 16 ? 0xf0 : 0xff;
    const TBgra inside = At(texture, 700, 500);
    EXPECT_EQ(inside[0], full) << "drawn where the display is";
    const TBgra outside = At(texture, 900, 700);
    EXPECT_EQ((TBgra{outside[0], outside[1], outside[2], outside[3]}), (TBgra{0x30, 0x30, 0x30, full}))
        << "beyond the display: the old colour, made opaque";
}

// A hosted display scaled by its host: the pass draws at the texture's own
// size, and the screen's scaled viewport returns after it.
TEST_P(RenderTargetTest, PassesIgnoreTheHostedDisplayScale)
{
    struct TScaledHost : TRendererHost {
        bool IsHosted() override { return true; }
        float GetDisplayScale() override { return 2.0f; }
    } host;
    SetRendererHost(&host);
    mRenderer->SetViewport(0, 0, 300, 200);
    const os::TViewport screen = mRenderer->GetContext().GetDevice()->GetViewport();
    // The host scale of 2 doubles the 300-pixel viewport to 600 on the device.
    EXPECT_EQ(screen.width, 600u);

    auto texture = Filled({0, 0, 0, 0});
    ASSERT_TRUE(mState->BeginRenderTarget(texture, 0));
    const os::TViewport pass = mRenderer->GetContext().GetDevice()->GetViewport();
    EXPECT_EQ(pass.width, 64u);
    EXPECT_EQ(pass.height, 64u);
    mState->FillRect(TRect(0, 0, 32, 32), TColor(1, 0, 0, 1), nullptr);
    mState->EndRenderTarget();
    const os::TViewport after = mRenderer->GetContext().GetDevice()->GetViewport();
    // The host is a local object, so it is unregistered before the checks and before it goes out
    // of scope.
    SetRendererHost(nullptr);

    EXPECT_EQ((std::array{after.x, after.y, after.width, after.height}),
              (std::array{screen.x, screen.y, screen.width, screen.height}));
    EXPECT_GT(At(texture, 8, 8)[2], 0) << "the square is drawn";
    // If the pass had been scaled, the 32-pixel square would have reached 64 and covered (48, 48).
    EXPECT_EQ(At(texture, 48, 48)[2], 0) << "at its own size, not doubled";
}

TEST_P(RenderTargetTest, PassesAreRefusedWithoutASurfaceOrDevice)
{
    EXPECT_FALSE(mState->BeginRenderTarget(nullptr, 0));
    // With the renderer marked broken, a valid texture is refused as well.
    mRenderer->MarkBroken();
    auto texture = Filled({0, 0, 0, 0});
    EXPECT_FALSE(mState->BeginRenderTarget(texture, 0));
    mRenderer->EndRenderTarget(); // without a pass: nothing happens
}

TEST_P(RenderTargetTest, CalibrationFindsTheSoftwareDevicesOffset)
{
    // The flag is cleared and the offset seeded with 0.25, so the -0.5 that follows can only come
    // from the measurement.
    mRenderer->GetData().mCalibrated = false;
    mRenderer->GetData().mTexelOffset = 0.25f;
    EXPECT_TRUE(CalibrateTexelOffset()) << "a tested offset matched";
    EXPECT_TRUE(mRenderer->GetData().mCalibrated);
    EXPECT_FLOAT_EQ(mRenderer->GetData().mTexelOffset, -0.5f);
    EXPECT_FALSE(CalibrateTexelOffset()) << "measured once per process";
}

// Names each run after its depth, as "32bit" or "16bit".
INSTANTIATE_TEST_SUITE_P(BackBufferDepths, RenderTargetTest, testing::Values(32u, 16u),
                         [](const testing::TestParamInfo<uint32_t>& param) {
                             return std::to_string(param.param) + "bit";
                         });

} // namespace
