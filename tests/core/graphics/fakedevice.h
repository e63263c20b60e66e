/*
 * Sets up a texture device on a software display built from the default configuration, with the
 * desktop at the requested depth, and registers itself with SetTextureDevice for as long as it
 * lives. Lose and Regain lose or restore the display's surfaces and flip mLost. While mLost is
 * set, HasDevice, CheckDevice and GetDisplay all report no device. The renderer callbacks only
 * count calls, and DrawQuad records each draw for later checks. Public fields let a test choose
 * the answers for square-only textures, 2D mode, drawing and clipping. SurfacePixel reads a single
 * pixel back from any surface.
 */
#pragma once
// A texture device over a real software display, with the renderer's
// reactions counted and the draws recorded, for the texture tests.

#include "core/graphics/textures/texture.h"
#include "core/graphics/textures/texturedevice.h"
#include "core/os/display/display.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace hmtest {

class TFakeTextureDevice : public TTextureDevice {
public:
    struct TDraw {
        std::shared_ptr<TTexture> texture;
        std::array<TTexturedVertex, 4> vertices;
        int blendMode;
    };

    // The back buffer is a separate 800 x 600 offscreen surface in video memory, made on a display
    // at normal cooperation. The device is registered before the alpha format is forgotten.
    explicit TFakeTextureDevice(uint32_t bitsPerPixel = 32)
    {
        os::TDisplayConfig config = os::MakeDefaultDisplayConfig();
        config.desktop = {800, 600, bitsPerPixel, 60};
        mCaps = config.devices.at(0);
        EXPECT_EQ(os::TDisplay::Create(config, nullptr, mDisplay), os::kResultOk);
        mDisplay->SetCooperativeLevel(1, os::kCoopNormal);
        os::TSurfaceDesc desc;
        desc.width = 800;
        desc.height = 600;
        desc.caps = os::kCapsOffscreenPlain | os::kCapsVideoMemory;
        EXPECT_EQ(mDisplay->CreateSurface(desc, mBackBuffer), os::kResultOk);
        SetTextureDevice(this);
        TTextureData::ForgetAlphaFormat();
    }
    // Clears the registration, so the texture code is not left pointing at a destroyed device.
    ~TFakeTextureDevice() override { SetTextureDevice(nullptr); }

    // Another program takes the screen; the renderer notices at once.
    void Lose()
    {
        mDisplay->LoseSurfaces();
        mLost = true;
    }
    void Regain()
    {
        mDisplay->RestoreAllSurfaces();
        mLost = false;
    }

    bool HasDevice() override { return !mLost; }
    os::TDisplay* GetDisplay() override { return mLost ? nullptr : mDisplay.get(); }
    os::TDeviceCaps GetDeviceCaps() override { return mCaps; }
    os::TPixelFormat GetDisplayFormat() override { return mDisplay->GetDisplayFormat(); }
    bool RequiresSquareTextures() override { return mSquareOnly; }
    bool IsHardwareRenderer() override { return true; }
    std::shared_ptr<os::TSurface> GetBackBuffer() override { return mBackBuffer; }
    bool GetDisplayScale(float& scale) override
    {
        scale = 1.0f;
        return false;
    }
    bool CheckDevice() override { return !mLost; }
    void MarkBrokenThrottled() override { ++mBrokenMarks; }
    void OnOutOfVideoMemory() override { ++mOutOfMemory; }
    bool IsIn2d() override { return mIn2d; }
    bool IsDrawing() override { return mDrawing; }
    TRect GetClipRect() override { return mClip; }
    TRect GetViewport() override { return TRect(0, 0, 800, 600); }
    void DrawQuad(const std::shared_ptr<TTexture>& texture, TTexturedVertex* vertices, int blendMode) override
    {
        TDraw draw{texture, {}, blendMode};
        // Exactly four vertices are copied, so every caller must pass at least four.
        std::copy(vertices, vertices + 4, draw.vertices.begin());
        mDraws.push_back(draw);
    }

    std::shared_ptr<os::TDisplay> mDisplay;
    std::shared_ptr<os::TSurface> mBackBuffer;
    os::TDeviceCaps mCaps;
    bool mLost = false;
    bool mSquareOnly = false;
    bool mIn2d = true;
    bool mDrawing = false;
    TRect mClip;
    int mBrokenMarks = 0;
    int mOutOfMemory = 0;
    std::vector<TDraw> mDraws;
};

// The surface pixel at (x, y) as A8R8G8B8.
inline uint32_t SurfacePixel(const os::TSurface& surface, int x, int y)
{
    // The pixel is found at the row's start plus x times the codec's bytes per pixel. There is no
    // bounds check, so x and y must lie inside the surface.
    return surface.Codec().Read(surface.Row(uint32_t(y)) + size_t(x) * surface.Codec().BytesPerPixel());
}

} // namespace hmtest
