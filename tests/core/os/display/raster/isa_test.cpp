// Whole scenes through the device with the instruction set capped at each
// level in turn: AVX2 (where present), SSE2 (AVX2 switched off) and none
// (the reference pipeline throughout) must give the same bytes.

#include "tests/core/os/display/displaytestsupport.h"

#include "core/os/display/raster/spantable.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace {

using namespace displaytest;

// Builds w by h ARGB texels that depend only on the seed. Alpha is 0 where (x + y + seed) % 5 is
// 0, 255 where (x * 7 + y) % 3 is 0, and otherwise a varying byte, so every scene meets all three
// alpha regimes. With seed 5, texel (0, 0) has alpha 0.
std::vector<uint32_t> Pattern(uint32_t w, uint32_t h, uint32_t seed)
{
    std::vector<uint32_t> p(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t i = y * w + x;
            const uint32_t a =
                (x + y + seed) % 5 == 0 ? 0 : ((x * 7 + y) % 3 == 0 ? 255 : (i * 37 + seed) & 0xFF);
            // Red follows x, green follows y and blue follows the index; each takes only its low
            // byte, so the channels wrap.
            p[i] = (a << 24) | ((x * 16 + seed) & 0xFF) << 16 | ((y * 16) & 0xFF) << 8 | ((i * 13) & 0xFF);
        }
    return p;
}

// Scene tests built on DeviceFixture's mDevice, mTarget, MakeTarget, Fill, MakeTexture, Quad and
// DrawFan.
class IsaScenes : public DeviceFixture {
protected:
    // Lifts the cap back to Avx2, the widest level used here, so a test that stops early cannot
    // leave later tests capped.
    void TearDown() override { LimitSpanIsa(TSpanIsa::Avx2); }

    // Draws the scene on a fresh target of `format` (48 x 48 unless given)
    // under each instruction set; all must match the reference's bytes.
    void ExpectSameEverywhere(const TPixelFormat& format, const std::function<void()>& scene,
                              uint32_t width = 48, uint32_t height = 48)
    {
        std::vector<uint8_t> reference;
        // Scalar comes first in the list, so reference is set before the Sse2 and Avx2 passes
        // compare against it.
        for (TSpanIsa isa : {TSpanIsa::Scalar, TSpanIsa::Sse2, TSpanIsa::Avx2}) {
            LimitSpanIsa(isa);
            // Each pass draws on a freshly made target filled with the same ground, so no pass
            // starts from another pass's output.
            MakeTarget(width, height, format);
            Fill(0xFF203040);
            scene();
            // Pitch times height covers every byte of the target, row padding included.
            const std::vector<uint8_t> bytes(mTarget->Bits(),
                                             mTarget->Bits() + size_t(mTarget->Pitch()) * height);
            if (isa == TSpanIsa::Scalar)
                reference = bytes;
            else
                EXPECT_TRUE(bytes == reference) << "instruction set " << uint32_t(isa);
        }
    }

    void SetBlend(uint32_t src, uint32_t dest)
    {
        // SetBlend also switches blending on; scenes that need it off set AlphaBlendEnable
        // themselves.
        mDevice->SetRenderState(TRenderState::AlphaBlendEnable, 1);
        mDevice->SetRenderState(TRenderState::SrcBlend, src);
        mDevice->SetRenderState(TRenderState::DestBlend, dest);
    }
};

TEST_F(IsaScenes, SpritesAsTheEngineDrawsThem)
{
    for (const TPixelFormat& format : {kFormatX8R8G8B8, kFormatR5G6B5}) {
        SCOPED_TRACE(FormatName(format));
        ExpectSameEverywhere(format, [&] {
            mDevice->SetRenderState(TRenderState::AlphaTestEnable, 1);
            // An alpha reference of 1 with greater-or-equal discards only texels of alpha 0.
            mDevice->SetRenderState(TRenderState::AlphaRef, 1);
            mDevice->SetRenderState(TRenderState::AlphaFunc, kCmpGreaterEqual);
            SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
            mDevice->SetTextureStageState(0, TStageState::MagFilter, kFilterLinear);
            mDevice->SetTextureStageState(0, TStageState::MinFilter, kFilterLinear);
            mDevice->SetTexture(0, MakeTexture(32, 32, Pattern(32, 32, 3)));
            // The positions -3, 40 and 41 push the 24x18 quads past the 48x48 target's edges, so
            // clipping is covered.
            const float at[][2] = {{-3, 2}, {5, 7}, {20, 30}, {40, 41}};
            for (const auto& p : at)
                DrawFan(Quad(p[0] - 0.5f, p[1] - 0.5f, p[0] + 23.5f, p[1] + 17.5f, 0xFFFFFFFF, 0, 0, 0.75f,
                             0.5625f));
            // Opaque drawing (alpha from the factor) and a tinted, faded one.
            mDevice->SetTextureStageState(0, TStageState::AlphaOp, kTopSelectArg1);
            // Takes alpha from the texture factor instead of the texture.
            mDevice->SetTextureStageState(0, TStageState::AlphaArg1, kTaTFactor);
            DrawFan(Quad(9.5f, 0.5f, 19.5f, 47.5f));
            mDevice->SetTextureStageState(0, TStageState::AlphaOp, kTopModulate);
            mDevice->SetTextureStageState(0, TStageState::AlphaArg1, kTaTexture);
            // Modulates the texture by a diffuse colour with alpha 0x80, giving the tinted, faded
            // quad.
            DrawFan(Quad(1.5f, 25.5f, 45.5f, 33.5f, 0x80FF8040));
        });
    }
}

// Pictures and sprites drawn 1:1, as the renderer's 2D mode draws them,
// alpha tested and blended: random textures in runs of alpha 0, 255 and
// between, rectangles of odd widths up to wider than two chunks, cut by
// the target's edges, at texel centres and between them, white and tinted,
// over target bytes that are random too (the X8R8G8B8 byte included).
TEST_F(IsaScenes, UnscaledBlendedRectanglesMatchTheReference)
{
    // A target 613 pixels wide and a 700x40 texture, so rectangles can be wider than the target.
    constexpr uint32_t kWidth = 613, kHeight = 37, kTexW = 700, kTexH = 40;
    struct TSetting {
        const TPixelFormat* target;
        uint32_t filter;
        bool test;
        uint32_t func, ref;
    } const settings[] = {
        {&kFormatX8R8G8B8, kFilterLinear, true, kCmpGreaterEqual, 1},
        {&kFormatX8R8G8B8, kFilterPoint, false, kCmpAlways, 0},
        {&kFormatA8R8G8B8, kFilterPoint, true, kCmpGreaterEqual, 1},
        {&kFormatA8R8G8B8, kFilterLinear, false, kCmpAlways, 0},
        {&kFormatX8R8G8B8, kFilterLinear, true, kCmpNotEqual, 255},
        {&kFormatA8R8G8B8, kFilterPoint, true, kCmpLess, 200},
        {&kFormatR5G6B5, kFilterLinear, true, kCmpGreaterEqual, 1},
    };
    for (const TSetting& setting : settings) {
        SCOPED_TRACE(testing::Message()
                     << FormatName(*setting.target) << " filter " << setting.filter << " test "
                     << setting.test << " " << setting.func << " " << setting.ref);
        ExpectSameEverywhere(
            *setting.target,
            [&] {
                // Seeded again each time the scene runs, so every instruction-set pass gets the
                // same target bytes, texture and rectangles.
                std::mt19937 random(41);
                auto upTo = [&](uint32_t n) { return uint32_t(random() % n); };
                for (uint32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < mTarget->Pitch(); ++x)
                        mTarget->Row(y)[x] = uint8_t(random());
                std::vector<uint32_t> pixels(size_t(kTexW) * kTexH);
                for (size_t i = 0; i < pixels.size();) {
                    // Runs of 1 to 40 texels: kind 0 has alpha 0, kind 1 has alpha 255, and kind 2
                    // draws a fresh alpha for each texel.
                    const uint32_t kind = upTo(3);
                    const uint32_t alpha = kind == 0 ? 0 : (kind == 1 ? 255 : upTo(256));
                    for (uint32_t n = 1 + upTo(40); n > 0 && i < pixels.size(); --n, ++i)
                        pixels[i] = (kind == 2 ? upTo(256) : alpha) << 24 | (random() & 0xFFFFFF);
                }
                const std::shared_ptr<TSurface> texture = MakeTexture(kTexW, kTexH, pixels);
                ASSERT_TRUE(texture);
                const float texW = float(texture->GetWidth()), texH = float(texture->GetHeight());
                mDevice->SetTexture(0, texture);
                mDevice->SetRenderState(TRenderState::AlphaTestEnable, setting.test ? 1 : 0);
                mDevice->SetRenderState(TRenderState::AlphaFunc, setting.func);
                mDevice->SetRenderState(TRenderState::AlphaRef, setting.ref);
                SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
                mDevice->SetTextureStageState(0, TStageState::MagFilter, setting.filter);
                mDevice->SetTextureStageState(0, TStageState::MinFilter, setting.filter);
                // Three of the six offsets are zero, so about half the placements land on texel
                // centres and the rest fall between them.
                const float between[] = {0, 0, 0, 0.25f, 0.5f, 0.8125f};
                for (int n = 0; n < 24; ++n) {
                    const int w = 1 + int(upTo(kTexW)), h = 1 + int(upTo(kTexH));
                    // sx and sy are chosen so that sx + w and sy + h never pass the texture's
                    // size.
                    const int sx = int(upTo(kTexW - uint32_t(w) + 1)),
                              sy = int(upTo(kTexH - uint32_t(h) + 1));
                    // x runs from -40 to kWidth + 39, minus half a pixel, so many rectangles are
                    // cut by the left or right edge.
                    const float x = float(int(upTo(kWidth + 80)) - 40) - 0.5f + between[upTo(6)];
                    const float y = float(int(upTo(kHeight + 20)) - 10) - 0.5f + between[upTo(6)];
                    const uint32_t color = upTo(3) == 0 ? 0xC080FF40u : 0xFFFFFFFFu;
                    // Texture coordinates of texel count over size keep the rectangle at one texel
                    // to a pixel.
                    DrawFan(Quad(x, y, x + float(w), y + float(h), color, float(sx) / texW, float(sy) / texH,
                                 float(sx + w) / texW, float(sy + h) / texH));
                }
            },
            kWidth, kHeight);
    }
}

// Rectangles work out v for a batch of rows at once; the reference draws
// them row by row from the same plane. Rows past a batch, v stepped by
// texel heights and by thirds of one, flipped, at fractional tops, rows
// whose v lies half a fixed-point step before a texel's edge (its rounding
// decides the texel), and so far into a wrapped texture (or across so much
// of it) that the fixed-point values leave the 32-bit range.
TEST_F(IsaScenes, RectanglesStepVDownTheirRowsAsTheReference)
{
    struct TRectangle {
        // Each entry is one column: its rows run from top to bottom and v goes from v0 to v1 down
        // them.
        float top, bottom, v0, v1;
    } const rectangles[] = {
        {0.5f, 150.5f, 0.0f, 150.0f / 64.0f},
        {3.5f, 153.5f, 0.0f, 50.0f / 64.0f},
        {1.5f, 99.5f, 1.0f, 0.0f},
        {10.3f, 47.9f, 0.2f, 0.9f},
        {2.5f, 130.5f, 40000.0f, 40001.0f},
        {0.5f, 160.5f, 0.0f, 600.0f},
        {5.5f, 140.5f, -3.75f, -1.125f},
        {0.0f, 64.0f, 0.5f - 0x1p-23f, 1.5f - 0x1p-23f},
    };
    for (const uint32_t filter : {kFilterPoint, kFilterLinear}) {
        SCOPED_TRACE(testing::Message() << "filter " << filter);
        ExpectSameEverywhere(
            kFormatX8R8G8B8,
            [&] {
                SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
                mDevice->SetTextureStageState(0, TStageState::MagFilter, filter);
                mDevice->SetTextureStageState(0, TStageState::MinFilter, filter);
                // Wrapping on v makes the far and negative values above repeat the texture.
                mDevice->SetTextureStageState(0, TStageState::AddressV, kAddressWrap);
                mDevice->SetTexture(0, MakeTexture(16, 64, Pattern(16, 64, 5)));
                float x = 0.5f;
                for (const TRectangle& r : rectangles) {
                    DrawFan(Quad(x, r.top, x + 16.0f, r.bottom, 0xFFFFFFFF, 0, r.v0, 1, r.v1));
                    // Steps of 17 leave a one-pixel gap between the 16-wide columns, so the target
                    // is 8 * 17 = 136 wide.
                    x += 17.0f;
                }
            },
            8 * 17, 170);
    }
}

TEST_F(IsaScenes, ScaledRotatedAndShadedTriangles)
{
    const uint32_t filters[] = {kFilterPoint, kFilterLinear};
    const uint32_t addresses[] = {kAddressWrap, kAddressMirror, kAddressClamp};
    for (uint32_t filter : filters)
        for (uint32_t address : addresses) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << ", address " << address);
            ExpectSameEverywhere(kFormatA8R8G8B8, [&] {
                SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
                mDevice->SetTextureStageState(0, TStageState::MagFilter, filter);
                mDevice->SetTextureStageState(0, TStageState::MinFilter, filter);
                mDevice->SetTextureStageState(0, TStageState::AddressU, address);
                mDevice->SetTextureStageState(0, TStageState::AddressV, address);
                mDevice->SetTexture(0, MakeTexture(16, 8, Pattern(16, 8, 11)));
                // Magnified, minified, and turned by 30 degrees with
                // coordinates past the texture's edges.
                DrawFan(Quad(2, 2, 46, 20, 0xFFFFFFFF, -0.25f, 0, 1.25f, 1));
                // 8 by 24 pixels over 3 by 4 repeats of the 16x8 texture, which is 48 by 32
                // texels, so it is minified.
                DrawFan(Quad(2, 22, 10, 46, 0xC0FFFFFF, 0, 0, 3, 4));
                std::vector<TTlVertex> turned;
                for (int k = 0; k < 4; ++k) {
                    // 0.5236 and 1.5708 are about 30 and 90 degrees, so the four vertices form a
                    // square of radius 14 around (30, 32), turned by 30 degrees.
                    const float a = 0.5236f + float(k) * 1.5708f;
                    // Texture coordinates run from -0.5 to 1.5, past both edges, and the third
                    // vertex alone has a tint.
                    turned.push_back({30 + 14 * std::cos(a), 32 + 14 * std::sin(a), 0.1f, 1,
                                      k == 2 ? 0xFF40FF80u : 0xFFFFFFFFu, 0,
                                      float(k == 1 || k == 2) * 2 - 0.5f, float(k >= 2) * 2 - 0.5f});
                }
                DrawFan(turned);
            });
        }
}

TEST_F(IsaScenes, EveryBlendModeOfTheRenderer)
{
    struct TMode {
        bool blend;
        uint32_t src, dest;
    } const modes[] = {{true, kBlendSrcAlpha, kBlendInvSrcAlpha}, {false, kBlendOne, kBlendZero},
                       {true, kBlendSrcAlpha, kBlendOne},         {true, kBlendZero, kBlendInvSrcColor},
                       {true, kBlendZero, kBlendSrcColor},        {true, kBlendOne, kBlendOne},
                       {true, kBlendSrcAlpha, kBlendOne}};
    for (const TPixelFormat& format : {kFormatX8R8G8B8, kFormatA8R8G8B8, kFormatA4R4G4B4})
        for (const TMode& m : modes) {
            SCOPED_TRACE(testing::Message() << FormatName(format) << " " << m.src << "/" << m.dest);
            ExpectSameEverywhere(format, [&] {
                // When blending is off, the source and destination factors are still set but
                // should not affect the result.
                mDevice->SetRenderState(TRenderState::AlphaBlendEnable, m.blend ? 1 : 0);
                mDevice->SetRenderState(TRenderState::SrcBlend, m.src);
                mDevice->SetRenderState(TRenderState::DestBlend, m.dest);
                mDevice->SetTexture(0, MakeTexture(16, 16, Pattern(16, 16, 5)));
                std::vector<TTlVertex> quad = Quad(3.5f, 4.5f, 44.5f, 43.5f);
                // Two corners with their own diffuse colours give a colour and alpha that vary
                // across the quad.
                quad[1].diffuse = 0xFF80FF20;
                quad[2].diffuse = 0x40FFFFFF;
                DrawFan(quad);
                // The second quad is drawn with no texture bound, so it shows its diffuse colour,
                // alpha 0x90.
                mDevice->SetTexture(0, nullptr);
                DrawFan(Quad(20, 0, 28, 48, 0x90C06030));
            });
        }
}

} // namespace
