#pragma once
// Shared pieces of the display tests: a display with a drawing device on an
// off-screen target, vertex builders and golden-picture comparison.

#include "core/os/display/display.h"
#include "core/os/display/pngfile.h"
#include "core/os/display/texturemaker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace displaytest {

using namespace os;

// Pre-transformed vertex as the device reads it.
struct TTlVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(TTlVertex) == kVertexStride);

inline TDisplayConfig FixedConfig()
{
    TDisplayConfig config = MakeDefaultDisplayConfig();
    config.adapters[0].modes = {
        {640, 480, 16, 60}, {640, 480, 32, 60}, {800, 600, 16, 60}, {800, 600, 32, 60}};
    config.desktop = TDisplayMode{1280, 1024, 32, 60};
    return config;
}

// Four corners of an axis-aligned quad, clockwise from the top-left, ready
// for a triangle fan.
inline std::vector<TTlVertex> Quad(float x0, float y0, float x1, float y1, uint32_t color = 0xFFFFFFFF,
                                   float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
{
    return {{x0, y0, 0.1f, 1, color, 0, u0, v0},
            {x1, y0, 0.1f, 1, color, 0, u1, v0},
            {x1, y1, 0.1f, 1, color, 0, u1, v1},
            {x0, y1, 0.1f, 1, color, 0, u0, v1}};
}

// A display in windowed mode with a `width` x `height` X8R8G8B8 target in
// video memory and a device on it, in the state the engine's 2D mode uses
// (no lighting, culling, Z or blending; point filtering; clamp).
class DeviceFixture : public ::testing::Test {
protected:
    void MakeTarget(uint32_t width, uint32_t height, const TPixelFormat& format = kFormatX8R8G8B8)
    {
        ASSERT_EQ(TDisplay::Create(FixedConfig(), nullptr, mDisplay), kResultOk);
        ASSERT_EQ(mDisplay->SetCooperativeLevel(1, kCoopNormal), kResultOk);
        TSurfaceDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.caps = kCapsOffscreenPlain | kCaps3dDevice;
        ASSERT_EQ(mDisplay->CreateSurface(desc, mTarget), kResultOk);
        ASSERT_EQ(mDisplay->CreateDevice(mDisplay->EnumerateDevices()[0].guid, mTarget, mDevice), kResultOk);
        mDevice->SetRenderState(TRenderState::Lighting, 0);
        mDevice->SetRenderState(TRenderState::CullMode, kCullNone);
        mDevice->SetRenderState(TRenderState::ZEnable, 0);
        mDevice->SetTextureStageState(0, TStageState::AddressU, kAddressClamp);
        mDevice->SetTextureStageState(0, TStageState::AddressV, kAddressClamp);
        mDevice->SetTextureStageState(0, TStageState::ColorOp, kTopModulate);
        mDevice->SetTextureStageState(0, TStageState::AlphaOp, kTopModulate);
    }

    void SetUp() override { MakeTarget(48, 48); }

    // A texture of the given A8R8G8B8 pixels, `w` x `h` (powers of two).
    std::shared_ptr<TSurface> MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels,
                                          uint32_t mipLevels = 1)
    {
        TTextureRequest request;
        request.width = w;
        request.height = h;
        request.mipLevels = mipLevels;
        std::shared_ptr<TSurface> texture;
        EXPECT_EQ(CreateFittedTexture(*mDisplay, mDevice->GetCaps(), request, texture), kResultOk);
        if (texture) {
            EXPECT_EQ(LoadTexturePixels(*texture, mipLevels == 1 ? 0 : -1, pixels.data(), w, w, h,
                                        TPixelRect{0, 0, int32_t(w), int32_t(h)}, kLoadFilterLinear),
                      kResultOk);
        }
        return texture;
    }

    // A Z buffer of `format` the size of the target, attached to it.
    std::shared_ptr<TSurface> AttachDepth(const TPixelFormat& format)
    {
        TSurfaceDesc desc;
        desc.width = mTarget->GetWidth();
        desc.height = mTarget->GetHeight();
        desc.format = format;
        desc.caps = kCapsZBuffer;
        std::shared_ptr<TSurface> z;
        EXPECT_EQ(mDisplay->CreateSurface(desc, z), kResultOk);
        if (z) {
            EXPECT_EQ(mTarget->AddAttachedSurface(z), kResultOk);
        }
        return z;
    }

    void Fill(uint32_t argb) { ASSERT_EQ(mDevice->Clear(0, nullptr, kClearTarget, argb, 1.0f), kResultOk); }

    void DrawFan(const std::vector<TTlVertex>& v)
    {
        ASSERT_EQ(mDevice->BeginScene(), kResultOk);
        EXPECT_EQ(mDevice->DrawPrimitive(kPrimTriangleFan, TVertexKind::TransformedLitVertex, v.data(),
                                         uint32_t(v.size()), 0),
                  kResultOk);
        ASSERT_EQ(mDevice->EndScene(), kResultOk);
    }

    uint32_t Pixel(int x, int y) const { return mTarget->Codec().Read(mTarget->Row(uint32_t(y)) + 4 * x); }
    std::vector<uint32_t> Pixels() const { return ReadSurfacePixels(*mTarget); }

    std::shared_ptr<TDisplay> mDisplay;
    std::shared_ptr<TSurface> mTarget;
    std::shared_ptr<TDevice> mDevice;
};

// Compares a surface with data/<name>.png. Tolerance: every channel of every
// pixel within 1 of the golden picture (the arithmetic is integer; the one
// step allows a different float contraction in the setup code). With
// HM_UPDATE_GOLDENS=1 in the environment the picture is written instead.
inline void ExpectMatchesGolden(const TSurface& surface, const std::string& name)
{
    const std::string path = std::string(HM_TEST_DATA_DIR) + "/" + name + ".png";
    const std::vector<uint32_t> actual = ReadSurfacePixels(surface);
    if (const char* update = std::getenv("HM_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        ASSERT_TRUE(WritePngFile(path, surface.GetWidth(), surface.GetHeight(), actual));
        return;
    }
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> golden;
    ASSERT_TRUE(ReadPngFile(path, w, h, golden)) << path;
    ASSERT_EQ(w, surface.GetWidth());
    ASSERT_EQ(h, surface.GetHeight());
    int bad = 0;
    for (size_t i = 0; i < golden.size() && bad < 5; ++i)
        for (int sh = 0; sh < 32; sh += 8) {
            const int a = int((actual[i] >> sh) & 0xFF), g = int((golden[i] >> sh) & 0xFF);
            if (std::abs(a - g) > 1) {
                ADD_FAILURE() << name << ": pixel (" << i % w << ", " << i / w << ") is " << std::hex
                              << actual[i] << ", golden " << golden[i];
                ++bad;
                break;
            }
        }
}

} // namespace displaytest
