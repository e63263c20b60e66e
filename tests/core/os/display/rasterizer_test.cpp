/*
 * Exercises the software rasterizer through the device fixture. Each test sets render and
 * texture-stage state on mDevice, fills the target, and draws through DrawFan or the device's draw
 * calls. It then reads the result back with Pixel or Pixels, and some tests also compare it
 * against a stored golden image. Gradient16 and Calibration16 build textures whose texels are
 * known, so an expected pixel can be worked out by hand, as Texel does for the gradient. Within a
 * test, state set on mDevice stays set from one draw to the next, so loops set each state they
 * vary before every draw and refill the target first.
 */
#include "displaytestsupport.h"

#include "core/os/display/raster/rasterizer.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using namespace displaytest;

// Blue 0x40 never occurs in Gradient16, whose texels all have blue 0x80, so a background pixel
// cannot be mistaken for a drawn texel.
constexpr uint32_t kBackground = 0xFF203040;

uint32_t Texel(uint32_t i, uint32_t j)
{
    // Red and green sit at the centre of a 16-wide band per texel column and row, i * 16 + 8:
    // texel 0 gives 8 and texel 15 gives 248, which stays below 256 for i, j < 16. Example:
    // Texel(3, 1) = 0xFF381880.
    return 0xFF000000u | ((i * 16 + 8) << 16) | ((j * 16 + 8) << 8) | 0x80;
}

std::vector<uint32_t> Gradient16()
{
    // Row-major 16 x 16 with texel (i, j) at j * 16 + i, so every texel has its own colour and a
    // misplaced sample shows.
    std::vector<uint32_t> t(256);
    for (uint32_t j = 0; j < 16; ++j)
        for (uint32_t i = 0; i < 16; ++i)
            t[j * 16 + i] = Texel(i, j);
    return t;
}

// The engine's calibration texture: white with black corners (0, 0) and
// (15, 15).
std::vector<uint32_t> Calibration16()
{
    std::vector<uint32_t> t(256, 0xFFFFFFFF);
    // Index 0 is texel (0, 0) and index 255 is texel (15, 15) in row-major order.
    t[0] = 0xFF000000;
    t[255] = 0xFF000000;
    return t;
}

using RasterTest = DeviceFixture;

TEST_F(RasterTest, PointFilteredTextureMapsTexelsOntoPixels)
{
    Fill(kBackground);
    mDevice->SetTexture(0, MakeTexture(16, 16, Gradient16()));
    // The engine's 2D projection shifts by half a pixel: a texture drawn at
    // (x, y) covers the pixel edges x - 0.5 .. x + 15.5.
    const int x = 9, y = 20;
    // The quad spans exactly 16 pixels, one per texel, so with point filtering each pixel must
    // show exactly one texel.
    DrawFan(Quad(x - 0.5f, y - 0.5f, x + 15.5f, y + 15.5f));
    // The loop runs one pixel past each side, so spill outside the quad, which must still read
    // kBackground, is caught as well.
    for (int j = -1; j <= 16; ++j)
        for (int i = -1; i <= 16; ++i) {
            const bool inside = i >= 0 && i < 16 && j >= 0 && j < 16;
            ASSERT_EQ(Pixel(x + i, y + j), inside ? Texel(uint32_t(i), uint32_t(j)) : kBackground)
                << "texel " << i << ", " << j;
        }
    ExpectMatchesGolden(*mTarget, "texel_mapping");
}

TEST_F(RasterTest, HalfPixelOffsetsLandAsPixelCentresPredict)
{
    // Ten 16-pixel quads need 160 columns; the extra width and the 24 rows leave room for offsets
    // of up to half a pixel.
    MakeTarget(176, 24);
    Fill(0xFF0000FF);
    mDevice->SetTexture(0, MakeTexture(16, 16, Calibration16()));
    // Offsets as the texel calibration walks them: the quad covers
    // [16 i + o, 16 i + 16 + o); pixel centres inside it are drawn, and the
    // texel under centre p is floor(p - 16 i - o).
    for (int i = 0; i < 10; ++i) {
        // Offsets step up from -0.5 by 0.1; i = 5 gives 0, the last offset for which first is 0.
        const float o = float(i) * 0.1f - 0.5f;
        const float x = float(16 * i) + o;
        // The same offset shifts the quad vertically, so row placement follows the same rule as
        // column placement.
        DrawFan(Quad(x, 4 + o, x + 16, 20 + o));
    }
    for (int i = 0; i < 10; ++i) {
        const float o = float(i) * 0.1f - 0.5f;
        SCOPED_TRACE(o);
        // The first covered pixel is 16 i when o <= 0 (a left edge on a
        // centre owns it), else 16 i + 1; texel 0 lands on it either way:
        // floor(first - o) = 0. Only offsets up to 0 thus put the black
        // corners on (16 i, 4) and (16 i + 15, 19), where the engine's
        // calibration looks.
        const int first = o <= 0.0f ? 0 : 1;
        EXPECT_EQ(std::floor(float(first) - o), 0.0f);
        EXPECT_EQ(Pixel(16 * i + first, 4 + first), 0xFF000000u);
        EXPECT_EQ(Pixel(16 * i + first + 15, 4 + first + 15), 0xFF000000u);
        // The pixel right of the first black corner must be white, which shows that texel 1
        // follows texel 0 rather than the corner texel spreading over two pixels.
        EXPECT_EQ(Pixel(16 * i + first + 1, 4 + first), 0xFFFFFFFFu);
        // This reads the fixed positions the calibration looks at, whatever the offset. Example: i
        // = 6 gives o = 0.1 and first = 1, so the black corner sits at (97, 5), while (96, 4) lies
        // outside the quad and keeps the blue fill.
        const bool calibrated = Pixel(16 * i, 4) == 0xFF000000 && Pixel(16 * i + 15, 19) == 0xFF000000;
        EXPECT_EQ(calibrated, i <= 5);
    }
    ExpectMatchesGolden(*mTarget, "half_pixel_offsets");
}

struct TBlendCase {
    uint32_t src, dst;
};

TEST_F(RasterTest, EveryBlendFactorPairOnAKnownPixel)
{
    const uint32_t factors[] = {kBlendZero,        kBlendOne,      kBlendSrcColor,
                                kBlendInvSrcColor, kBlendSrcAlpha, kBlendInvSrcAlpha};
    const uint32_t dest = 0xFFC86432; // 200, 100, 50
    const uint32_t src = 0x8028B4F0;  // alpha 128; 40, 180, 240
    // Channel at bit shift sh: 0 is blue, 8 green, 16 red and 24 alpha, matching the comments
    // above.
    auto channel = [](uint32_t c, int sh) { return (c >> sh) & 0xFF; };
    // Factors are kept on the 0..255 scale, so the sum of both products is divided by 255 only
    // once below. The default case stands for kBlendInvSrcAlpha, the last factor of the table.
    auto factor = [&](uint32_t f, int sh) -> double {
        switch (f) {
        case kBlendZero:
            return 0;
        case kBlendOne:
            return 255;
        case kBlendSrcColor:
            return channel(src, sh);
        case kBlendInvSrcColor:
            return 255 - channel(src, sh);
        case kBlendSrcAlpha:
            // Source alpha is used for every channel, the alpha channel included.
            return channel(src, 24);
        default:
            return 255 - channel(src, 24);
        }
    };
    // An alpha-bearing target, so the blended alpha is stored and checked along with the colour.
    MakeTarget(8, 8, kFormatA8R8G8B8);
    mDevice->SetRenderState(TRenderState::AlphaBlendEnable, 1);
    for (uint32_t fs : factors)
        for (uint32_t fd : factors) {
            SCOPED_TRACE(testing::Message() << "factors " << fs << ", " << fd);
            Fill(dest);
            mDevice->SetRenderState(TRenderState::SrcBlend, fs);
            mDevice->SetRenderState(TRenderState::DestBlend, fd);
            DrawFan(Quad(0, 0, 8, 8, src));
            uint32_t expected = 0;
            // Example, SrcAlpha and InvSrcAlpha on red: (40 * 128 + 200 * 127) / 255 = 119.69,
            // stored as 120.
            for (int sh = 0; sh < 32; sh += 8) {
                // One rounding of the whole sum, then the clamp.
                const long v = std::lround(
                    (channel(src, sh) * factor(fs, sh) + channel(dest, sh) * factor(fd, sh)) / 255.0);
                // The clamp matters once both factors are large: One and One on green gives 180 +
                // 100 = 280, stored as 255.
                expected |= uint32_t(std::min(v, 255L)) << sh;
            }
            // Pixel (3, 3) lies well inside the 8 x 8 quad, away from its edges.
            EXPECT_EQ(Pixel(3, 3), expected);
        }
}

// One stage-0 recipe: the colour and alpha operations with their two arguments each, whether the
// texture is bound, and the pixel expected over a cleared target.
struct TStageCase {
    const char* name;
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    bool textured;
    uint32_t expected;
};

TEST_F(RasterTest, StageRecipesOnAKnownPixel)
{
    // Texel alpha 0x80, colour 40 C0 FF; diffuse alpha FF, colour 80 80 40;
    // texture factor opaque white unless noted.
    const uint32_t texel = 0x8040C0FF;
    const uint32_t diffuse = 0xFF808040;
    // Modulate multiplies per channel and rounds to nearest: 0x40 * 0x80 / 255 = 32.1 gives 0x20,
    // 0xC0 * 0x80 gives 96 = 0x60, 0xFF * 0x40 gives 0x40, and alpha 0x80 * 0xFF gives 0x80, hence
    // 0x80206040. The first two cases expect the same pixel, so at stage 0 current reads as the
    // diffuse colour. With kTaAlphaReplicate an argument's alpha fills its colour channels, as
    // texel alpha 0x80 becomes 0x808080.
    const TStageCase cases[] = {
        {"modulate texture and current", kTopModulate, kTaTexture, kTaCurrent, kTopModulate, kTaTexture,
         kTaCurrent, true, 0x80206040},
        {"modulate texture and diffuse", kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture,
         kTaDiffuse, true, 0x80206040},
        {"opaque: alpha from the factor", kTopModulate, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTFactor,
         kTaCurrent, true, 0xFF206040},
        {"select texture", kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent,
         true, texel},
        {"alpha target, textured: alpha as grey", kTopSelectArg1, kTaTexture | kTaAlphaReplicate, kTaCurrent,
         kTopSelectArg1, kTaTFactor, kTaCurrent, true, 0xFF808080},
        {"alpha target, new blend: texture alpha times diffuse alpha", kTopModulate,
         kTaTexture | kTaAlphaReplicate, kTaDiffuse | kTaAlphaReplicate, kTopSelectArg1, kTaTFactor,
         kTaCurrent, true, 0xFF808080},
        {"alpha target, untextured: diffuse alpha as grey", kTopSelectArg1, kTaDiffuse | kTaAlphaReplicate,
         kTaCurrent, kTopSelectArg1, kTaTFactor, kTaCurrent, false, 0xFFFFFFFF},
        {"subtractive alpha target: factor colour", kTopSelectArg1, kTaTFactor, kTaCurrent, kTopSelectArg1,
         kTaTFactor, kTaCurrent, true, 0xFFFFFFFF},
        {"no texture reads as white", kTopModulate, kTaTexture, kTaCurrent, kTopModulate, kTaTexture,
         kTaCurrent, false, diffuse},
        {"select diffuse", kTopSelectArg2, kTaTexture, kTaDiffuse, kTopSelectArg2, kTaTexture, kTaDiffuse,
         true, diffuse},
    };
    MakeTarget(8, 8, kFormatA8R8G8B8);
    // Every texel has the same value, so neither filtering nor the exact texture coordinates
    // change the sampled colour.
    std::shared_ptr<TSurface> texture = MakeTexture(2, 2, std::vector<uint32_t>(4, texel));
    for (const TStageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing to zero, alpha included, means the stored alpha of each case comes only from
        // the draw.
        Fill(0);
        // The untextured cases unbind the texture so the no-texture paths are taken; the next
        // textured case binds it again.
        mDevice->SetTexture(0, c.textured ? texture : nullptr);
        mDevice->SetTextureStageState(0, TStageState::ColorOp, c.colorOp);
        mDevice->SetTextureStageState(0, TStageState::ColorArg1, c.colorArg1);
        mDevice->SetTextureStageState(0, TStageState::ColorArg2, c.colorArg2);
        mDevice->SetTextureStageState(0, TStageState::AlphaOp, c.alphaOp);
        mDevice->SetTextureStageState(0, TStageState::AlphaArg1, c.alphaArg1);
        mDevice->SetTextureStageState(0, TStageState::AlphaArg2, c.alphaArg2);
        DrawFan(Quad(0, 0, 8, 8, diffuse));
        EXPECT_EQ(Pixel(4, 4), c.expected) << std::hex << Pixel(4, 4);
    }
}

TEST_F(RasterTest, TextureFactorAndAlphaTest)
{
    MakeTarget(8, 8, kFormatA8R8G8B8);
    Fill(0xFF000000);
    // Left half transparent texels, right half opaque.
    mDevice->SetTexture(0, MakeTexture(2, 1, {0x00FFFFFF, 0xFFFFFFFF}));
    // With reference 1 and greater-or-equal, alpha 0 fails and alpha 0xFF passes.
    mDevice->SetRenderState(TRenderState::AlphaTestEnable, 1);
    mDevice->SetRenderState(TRenderState::AlphaRef, 1);
    mDevice->SetRenderState(TRenderState::AlphaFunc, kCmpGreaterEqual);
    mDevice->SetRenderState(TRenderState::TextureFactor, 0xFF336699);
    // Colour comes from the texture factor, yet the alpha test still follows the texel alpha. The
    // left half is rejected and keeps the black fill, while the right half takes 0xFF336699.
    mDevice->SetTextureStageState(0, TStageState::ColorOp, kTopSelectArg1);
    mDevice->SetTextureStageState(0, TStageState::ColorArg1, kTaTFactor);
    DrawFan(Quad(0, 0, 8, 8));
    // With two texels stretched over eight pixels, pixel 1 falls under texel 0 and pixel 6 under
    // texel 1.
    EXPECT_EQ(Pixel(1, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(6, 4), 0xFF336699u);
}

// One textured, shaded quad drawn four ways must give the same pixels.
TEST_F(RasterTest, ListsFansAndIndexedDrawsAgree)
{
    // Fractional corners leave it to the edge rules to decide which border pixels are covered.
    std::vector<TTlVertex> fan = Quad(3.3f, 5.7f, 41.2f, 40.1f, 0xFFFFFFFF);
    fan[0].diffuse = 0xFFFF0000;
    fan[1].diffuse = 0xFF00FF00;
    // One partly transparent vertex, combined with SrcAlpha blending, makes the result depend on
    // the interpolated alpha as well as the colour.
    fan[2].diffuse = 0x800000FF;
    fan[3].diffuse = 0xFFFFFFFF;
    // The list repeats the fan's two triangles, (0, 1, 2) and (0, 2, 3), in the same vertex order.
    const std::vector<TTlVertex> list = {fan[0], fan[1], fan[2], fan[0], fan[2], fan[3]};
    const uint16_t listIndices[] = {0, 1, 2, 0, 2, 3};
    const uint16_t fanIndices[] = {0, 1, 2, 3};
    mDevice->SetTexture(0, MakeTexture(16, 16, Gradient16()));
    mDevice->SetTextureStageState(0, TStageState::MagFilter, kFilterLinear);
    mDevice->SetTextureStageState(0, TStageState::MinFilter, kFilterLinear);
    mDevice->SetRenderState(TRenderState::AlphaBlendEnable, 1);
    mDevice->SetRenderState(TRenderState::SrcBlend, kBlendSrcAlpha);
    mDevice->SetRenderState(TRenderState::DestBlend, kBlendInvSrcAlpha);

    // Way 0 is a fan, 1 a list, 2 an indexed list and 3 an indexed fan; each refills the target
    // and returns its pixels.
    auto draw = [&](int way) {
        Fill(kBackground);
        EXPECT_EQ(mDevice->BeginScene(), kResultOk);
        const TVertexKind k = TVertexKind::TransformedLitVertex;
        TResult r = kResultFail;
        switch (way) {
        case 0:
            r = mDevice->DrawPrimitive(kPrimTriangleFan, k, fan.data(), 4, 0);
            break;
        case 1:
            r = mDevice->DrawPrimitive(kPrimTriangleList, k, list.data(), 6, 0);
            break;
        case 2:
            r = mDevice->DrawIndexedPrimitive(kPrimTriangleList, k, fan.data(), 4, listIndices, 6, 0);
            break;
        default:
            r = mDevice->DrawIndexedPrimitive(kPrimTriangleFan, k, fan.data(), 4, fanIndices, 4, 0);
            break;
        }
        EXPECT_EQ(r, kResultOk);
        mDevice->EndScene();
        return Pixels();
    };
    const std::vector<uint32_t> reference = draw(0);
    for (int way = 1; way < 4; ++way)
        EXPECT_EQ(draw(way), reference) << "way " << way;
    // The fan is redrawn so the golden image holds the reference drawing rather than whatever the
    // last way produced.
    draw(0);
    ExpectMatchesGolden(*mTarget, "lists_fans_indexed");
}

// A fan forming a screen-aligned rectangle is drawn as one; it must cover
// exactly the pixels its two triangles cover, and a sprite at texel
// centres must come out exactly as from the triangles.
TEST_F(RasterTest, RectanglesCoverWhatTheirTrianglesCover)
{
    // The cases cover a sprite at texel centres, a whole-pixel rectangle, fractional corners, one
    // reaching off the target's top-left, a sliver 0.03 pixels wide, and one with its corners
    // given in reverse order.
    struct TCase {
        float x0, y0, x1, y1;
        bool textured;
    } const cases[] = {
        {3.5f, 4.5f, 19.5f, 20.5f, true},     {4.0f, 5.0f, 20.0f, 21.0f, false},
        {3.25f, 2.75f, 40.1f, 7.2f, false},   {-10.3f, -4.03125f, 12.97f, 60.0f, false},
        {10.0f, 10.0f, 10.03f, 30.0f, false}, {30.0f, 40.0f, 2.5f, 11.5f, false},
    };
    mDevice->SetTexture(0, MakeTexture(16, 16, Gradient16()));
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << ", " << c.y0 << " - " << c.x1 << ", " << c.y1);
        // Set on each case because stage state carries over from the previous one.
        mDevice->SetTextureStageState(0, TStageState::ColorOp, c.textured ? kTopModulate : kTopSelectArg2);
        mDevice->SetTextureStageState(0, TStageState::AlphaOp, c.textured ? kTopModulate : kTopSelectArg2);
        const std::vector<TTlVertex> fan = Quad(c.x0, c.y0, c.x1, c.y1, 0xFF80C040);
        const std::vector<TTlVertex> list = {fan[0], fan[1], fan[2], fan[0], fan[2], fan[3]};
        Fill(kBackground);
        // The fan is drawn as a rectangle, and its pixels are saved before the list draw reuses
        // the target.
        DrawFan(fan);
        const std::vector<uint32_t> asRectangle = Pixels();
        Fill(kBackground);
        ASSERT_EQ(mDevice->BeginScene(), kResultOk);
        EXPECT_EQ(
            mDevice->DrawPrimitive(kPrimTriangleList, TVertexKind::TransformedLitVertex, list.data(), 6, 0),
            kResultOk);
        ASSERT_EQ(mDevice->EndScene(), kResultOk);
        EXPECT_EQ(asRectangle, Pixels());
    }
}

TEST_F(RasterTest, SharedEdgesAreDrawnExactlyOnce)
{
    // Eight triangles around an off-grid centre, added on top of each other:
    // any pixel written twice would read 0x80.
    Fill(0xFF000000);
    mDevice->SetRenderState(TRenderState::AlphaBlendEnable, 1);
    mDevice->SetRenderState(TRenderState::SrcBlend, kBlendOne);
    mDevice->SetRenderState(TRenderState::DestBlend, kBlendOne);
    // The first vertex is the shared centre, off the pixel grid.
    std::vector<TTlVertex> fan{{23.37f, 22.61f, 0, 1, 0xFF404040, 0, 0, 0}};
    // k runs to 8 inclusive, giving nine rim vertices; the last repeats the first at angle 2π,
    // which closes the fan into eight triangles.
    for (int k = 0; k <= 8; ++k) {
        // Steps of π/4, one per triangle.
        const float a = float(k) * 3.14159265f / 4.0f;
        fan.push_back({23.37f + 20 * std::cos(a), 22.61f + 20 * std::sin(a), 0, 1, 0xFF404040, 0, 0, 0});
    }
    DrawFan(fan);
    int lit = 0;
    for (uint32_t p : Pixels()) {
        // Only the fill or a single 0x40 contribution may appear; a pixel hit twice would add up
        // to 0x80.
        ASSERT_TRUE(p == 0xFF000000 || p == 0xFF404040) << std::hex << p;
        lit += p == 0xFF404040;
    }
    // The octagon of radius 20 has an area of 2√2 · 400 ≈ 1131 pixels, so more than 1000 lit
    // pixels shows that the fan really drew.
    EXPECT_GT(lit, 1000);
}

TEST_F(RasterTest, ClipsToTheViewportAndTarget)
{
    Fill(kBackground);
    // Fields read as x, y, width, height, then the depth range: the viewport covers columns 8..31
    // and rows 6..35, the region the loop below treats as inside.
    ASSERT_EQ(mDevice->SetViewport(TViewport{8, 6, 24, 30, 0, 1}), kResultOk);
    // Corners a million pixels out check that clipping holds far beyond the target.
    std::vector<TTlVertex> big = Quad(-1.0e6f, -50, 1.0e6f, 20, 0xFFFF8000);
    DrawFan(big);
    // The triangle runs past the viewport's right and bottom edges.
    std::vector<TTlVertex> tri = {{20, 10, 0, 1, 0xFF00FF00, 0, 0, 0},
                                  {60, 40, 0, 1, 0xFF0000FF, 0, 0, 0},
                                  {10, 90, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    ASSERT_EQ(mDevice->BeginScene(), kResultOk);
    EXPECT_EQ(mDevice->DrawPrimitive(kPrimTriangleList, TVertexKind::TransformedLitVertex, tri.data(), 3, 0),
              kResultOk);
    mDevice->EndScene();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if (x < 8 || x >= 32 || y < 6 || y >= 36) {
                ASSERT_EQ(Pixel(x, y), kBackground) << x << ", " << y;
            }
    // The big quad reaches above the viewport, so both top corners of the viewport must be filled.
    EXPECT_EQ(Pixel(8, 6), 0xFFFF8000u);
    EXPECT_EQ(Pixel(31, 6), 0xFFFF8000u);
    // 40 + 16 = 56 runs past the 48 columns checked above, so the viewport is refused.
    EXPECT_EQ(mDevice->SetViewport(TViewport{40, 0, 16, 16, 0, 1}), kResultInvalidParams);
    ExpectMatchesGolden(*mTarget, "viewport_clip");
}

TEST_F(RasterTest, LinesLightPixelCentresFromStartToEnd)
{
    Fill(0xFF000000);
    // Runs drawn the way the vector drawer draws them: pixels u..v on row r
    // as a line from u - 0.75 to v + 0.25 at r + 0.25.
    struct TRun {
        int u, v, row;
    } const runs[] = {{2, 2, 1}, {5, 12, 3}, {0, 47, 5}, {30, 31, 7}};
    // Two vertices per run, because a line list takes its vertices in pairs.
    std::vector<TTlVertex> lines;
    for (const TRun& r : runs) {
        // Pixel centres sit on whole coordinates here, so a line from u - 0.75 to v + 0.25 takes
        // centres u..v. Example: run {5, 12, 3} goes from 4.25 to 12.25 at y 3.25 and lights
        // pixels 5 through 12 of row 3.
        lines.push_back({float(r.u) - 0.75f, float(r.row) + 0.25f, 0, 1, 0xFFFFFFFF, 0, 0, 0});
        lines.push_back({float(r.v) + 0.25f, float(r.row) + 0.25f, 0, 1, 0xFFFFFFFF, 0, 0, 0});
    }
    // A steep line: rows 10..19 at column 40 (start row included, end not).
    lines.push_back({40.1f, 10.0f, 0, 1, 0xFFFFFFFF, 0, 0, 0});
    lines.push_back({40.1f, 20.0f, 0, 1, 0xFFFFFFFF, 0, 0, 0});
    ASSERT_EQ(mDevice->BeginScene(), kResultOk);
    EXPECT_EQ(mDevice->DrawPrimitive(kPrimLineList, TVertexKind::TransformedLitVertex, lines.data(),
                                     uint32_t(lines.size()), 0),
              kResultOk);
    mDevice->EndScene();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            // Expected: column 40 on rows 10..19, or any pixel inside a run.
            bool lit = x == 40 && y >= 10 && y < 20;
            for (const TRun& r : runs)
                lit = lit || (y == r.row && x >= r.u && x <= r.v);
            ASSERT_EQ(Pixel(x, y), lit ? 0xFFFFFFFF : 0xFF000000u) << x << ", " << y;
        }
}

TEST_F(RasterTest, TransformedQuadsUseTheViewportMapping)
{
    // An orthographic projection with the texel shift the engine uses maps
    // untransformed vertex (x, y) to pixel edge (x - 0.5, y - 0.5).
    Fill(kBackground);
    // Here l = t = 0.5 and r = b = 48.5, so x maps to (2x - 49) / 48. Vertex x = 10 gives -29/48,
    // which the viewport turns into (1 - 29/48) * 24 = 9.5, the edge x - 0.5.
    TMatrix4 ortho;
    const float w = 48, h = 48, o = -0.5f;
    const float l = -o, r = w - o, t = -o, b = h - o;
    ortho.m[0][0] = 2 / (r - l);
    // Because t < b, y is flipped, so smaller y maps to the top of the target.
    ortho.m[1][1] = 2 / (t - b);
    ortho.m[3][0] = -(r + l) / (r - l);
    ortho.m[3][1] = -(t + b) / (t - b);
    mDevice->SetTransform(TTransform::Projection, ortho);
    mDevice->SetTexture(0, MakeTexture(16, 16, Gradient16()));
    // Position, a reserved float, diffuse and specular colours and one coordinate pair, passed
    // below as the lit vertex kind.
    struct TLVertex {
        float x, y, z, reserved;
        uint32_t diffuse, specular;
        float u, v;
    };
    const TLVertex quad[] = {{10, 12, 0.1f, 0.5f, 0xFFFFFFFF, 0xFF000000, 0, 0},
                             {26, 12, 0.1f, 0.5f, 0xFFFFFFFF, 0xFF000000, 1, 0},
                             {26, 28, 0.1f, 0.5f, 0xFFFFFFFF, 0xFF000000, 1, 1},
                             {10, 28, 0.1f, 0.5f, 0xFFFFFFFF, 0xFF000000, 0, 1}};
    ASSERT_EQ(mDevice->BeginScene(), kResultOk);
    EXPECT_EQ(mDevice->DrawPrimitive(kPrimTriangleFan, TVertexKind::LitVertex, quad, 4, 0), kResultOk);
    mDevice->EndScene();
    // The quad spans pixels 10..25 and 12..27, one per texel, so its corners show texels (0, 0)
    // and (15, 15) and the pixels just past it stay background.
    EXPECT_EQ(Pixel(10, 12), Texel(0, 0));
    EXPECT_EQ(Pixel(25, 27), Texel(15, 15));
    EXPECT_EQ(Pixel(26, 12), kBackground);
    EXPECT_EQ(Pixel(9, 12), kBackground);
}

TEST_F(RasterTest, CullingFollowsScreenWinding)
{
    const std::vector<TTlVertex> clockwise = Quad(4, 4, 20, 20, 0xFFFFFFFF);
    // The same corners in reverse order, which reverses the screen winding.
    const std::vector<TTlVertex> counter = {clockwise[0], clockwise[3], clockwise[2], clockwise[1]};
    struct TCase {
        uint32_t cull;
        bool drawsClockwise, drawsCounter;
    } const cases[] = {{kCullNone, true, true}, {kCullCw, false, true}, {kCullCcw, true, false}};
    for (const TCase& c : cases) {
        // Cull mode carries over, so each case sets it before both draws.
        mDevice->SetRenderState(TRenderState::CullMode, c.cull);
        Fill(0xFF000000);
        DrawFan(clockwise);
        // Pixel (10, 10) is inside either quad.
        EXPECT_EQ(Pixel(10, 10) == 0xFFFFFFFF, c.drawsClockwise) << c.cull;
        Fill(0xFF000000);
        DrawFan(counter);
        EXPECT_EQ(Pixel(10, 10) == 0xFFFFFFFF, c.drawsCounter) << c.cull;
    }
}

TEST_F(RasterTest, AddressingModesAndMipLevels)
{
    MakeTarget(16, 4);
    // Texels 0..3 of a 4 x 1 texture; u from -1 to 3 spans 16 pixels, four
    // pixels a texture width.
    const std::vector<uint32_t> row = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040};
    std::shared_ptr<TSurface> texture = MakeTexture(4, 1, row);
    // Blue carries the texel value; row 1 is inside the quad.
    auto blueAt = [&](int x) { return Pixel(x, 1) & 0xFF; };
    struct TCase {
        uint32_t mode;
        uint32_t first, last; // texel blue of pixel 0 and pixel 15
    } const cases[] = {{kAddressWrap, 0x10, 0x40}, {kAddressMirror, 0x40, 0x40}, {kAddressClamp, 0x10, 0x40}};
    mDevice->SetTexture(0, texture);
    for (const TCase& c : cases) {
        mDevice->SetTextureStageState(0, TStageState::AddressU, c.mode);
        Fill(0);
        // Pixel p reads u = -1 + p / 4. Pixel 0 sits at u = -1 and pixel 15 at 2.75, both outside
        // 0..1 where the modes differ, while pixel 5 at 0.25 is texel 1 in every mode.
        DrawFan(Quad(0, 0, 16, 4, 0xFFFFFFFF, -1, 0, 3, 1));
        EXPECT_EQ(blueAt(0), c.first) << c.mode;
        EXPECT_EQ(blueAt(15), c.last) << c.mode;
        EXPECT_EQ(blueAt(5), 0x20u) << c.mode;
    }

    // A 16 x 16 texture with a full chain drawn at 4 x 4 pixels takes level
    // 2, whose texels are 4 x 4 averages.
    MakeTarget(8, 8);
    // Neighbouring texels alternate black and white, so any 4 x 4 block holds eight of each.
    std::vector<uint32_t> checker(256);
    for (uint32_t i = 0; i < 256; ++i)
        checker[i] = ((i % 16 + i / 16) % 2) ? 0xFFFFFFFF : 0xFF000000;
    mDevice->SetTexture(0, MakeTexture(16, 16, checker, 0));
    mDevice->SetTextureStageState(0, TStageState::MipFilter, kMipPoint);
    Fill(0xFFFF0000);
    DrawFan(Quad(0, 0, 4, 4));
    // Level 2 averages black and white evenly into 0x80 grey.
    EXPECT_EQ(Pixel(1, 1), 0xFF808080u);
    // No Fill comes first: the quad covers pixel (1, 1) again and overwrites the grey. Without
    // mipmapping the top level is sampled, so the pixel is a single checker texel.
    mDevice->SetTextureStageState(0, TStageState::MipFilter, kMipNone);
    DrawFan(Quad(0, 0, 4, 4));
    EXPECT_TRUE(Pixel(1, 1) == 0xFFFFFFFF || Pixel(1, 1) == 0xFF000000);
}

// Binding another texture hands its levels over and keeps what the rest of
// the state worked out when their formats allow. Each texture of the table,
// bound after the one before it, must draw what it draws when the whole
// state is worked out afresh (a render state changed and changed back).
TEST_F(RasterTest, EachTextureBoundInTurnDrawsAsIfBoundFirst)
{
    struct TTexture {
        uint32_t width, height;
        TPixelFormat format;
        uint32_t mipLevels;
        bool releaseFirst; // the one before is unbound and released first
    } const textures[] = {
        {16, 16, kFormatA8R8G8B8, 1, false}, {16, 16, kFormatA8R8G8B8, 1, false},
        {32, 8, kFormatA8R8G8B8, 1, false},  {8, 64, kFormatA8R8G8B8, 1, true},
        {16, 16, kFormatR5G6B5, 1, false},   {16, 16, kFormatA4R4G4B4, 1, true},
        {16, 16, kFormatA8R8G8B8, 0, false}, {16, 16, kFormatA8R8G8B8, 1, false},
        {8, 8, kFormatX8R8G8B8, 1, false},   {16, 16, kFormatA8R8G8B8, 1, true},
    };
    mDevice->SetRenderState(TRenderState::AlphaBlendEnable, 1);
    mDevice->SetRenderState(TRenderState::SrcBlend, kBlendSrcAlpha);
    mDevice->SetRenderState(TRenderState::DestBlend, kBlendInvSrcAlpha);
    mDevice->SetTextureStageState(0, TStageState::MagFilter, kFilterLinear);
    mDevice->SetTextureStageState(0, TStageState::MinFilter, kFilterLinear);
    mDevice->SetTextureStageState(0, TStageState::MipFilter, kMipPoint);
    std::shared_ptr<TSurface> bound;
    // The seed runs on across textures, so each one gets its own pixels.
    uint32_t seed = 1;
    for (const TTexture& t : textures) {
        SCOPED_TRACE(testing::Message() << t.width << " x " << t.height << " " << FormatName(t.format)
                                        << " mip levels " << t.mipLevels);
        if (t.releaseFirst) {
            mDevice->SetTexture(0, nullptr);
            bound.reset();
        }
        std::vector<uint32_t> pixels(size_t(t.width) * t.height);
        for (uint32_t& p : pixels)
            p = (seed = seed * 1103515245u + 12345u) >> 1 | 0x40000000u;
        TTextureRequest request;
        request.width = t.width;
        request.height = t.height;
        request.format = t.format;
        request.mipLevels = t.mipLevels;
        // bound is passed in still holding the previous texture, unless releaseFirst reset it, and
        // it receives the new one.
        ASSERT_EQ(CreateFittedTexture(*mDisplay, mDevice->GetCaps(), request, bound), kResultOk);
        ASSERT_EQ(LoadTexturePixels(*bound, t.mipLevels == 1 ? 0 : -1, pixels.data(), t.width, t.width,
                                    t.height, TPixelRect{0, 0, int32_t(t.width), int32_t(t.height)},
                                    kLoadFilterLinear),
                  kResultOk);
        // Binding right after the previous texture is the hand-over under test.
        mDevice->SetTexture(0, bound);
        // Drawn 1:1 at texel centres, stretched, and shrunk onto a mip level.
        auto draw = [&] {
            Fill(kBackground);
            const float w = float(t.width), h = float(t.height);
            // At 1:1 with edges on .5, each whole-coordinate pixel centre hits a texel centre.
            DrawFan(Quad(1.5f, 2.5f, 1.5f + w, 2.5f + h));
            // Stretched over a sub-range of coordinates with a tinted, partly transparent colour.
            DrawFan(Quad(20.25f, 3.5f, 46.75f, 30.0f, 0xC0FFC080u, 0.1f, 0.2f, 0.9f, 0.7f));
            // A 4 x 4 quad shrinks the texture, so the mip filter picks a smaller level where the
            // texture has one.
            DrawFan(Quad(30.5f, 34.5f, 34.5f, 38.5f));
            return Pixels();
        };
        const std::vector<uint32_t> inTurn = draw();
        // Changing a render state and changing it back makes the device work the state out afresh
        // for the next draw.
        mDevice->SetRenderState(TRenderState::AlphaRef, 1);
        mDevice->SetRenderState(TRenderState::AlphaRef, 0);
        EXPECT_EQ(inTurn, draw());
    }
}

TEST_F(RasterTest, DepthTestKeepsTheNearerSurface)
{
    ASSERT_NE(AttachDepth(kFormatZ16), nullptr);
    mDevice->SetRenderState(TRenderState::ZEnable, 1);
    // Colour and depth are cleared before either quad, depth to 1.0.
    ASSERT_EQ(mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f), kResultOk);
    std::vector<TTlVertex> nearQuad = Quad(0, 0, 24, 24, 0xFFFF0000);
    std::vector<TTlVertex> farQuad = Quad(12, 12, 36, 36, 0xFF00FF00);
    for (TTlVertex& v : nearQuad)
        v.z = 0.2f;
    for (TTlVertex& v : farQuad)
        v.z = 0.6f;
    // The near quad goes first, so the far one must be rejected by depth rather than simply
    // overdrawn. Pixel (18, 18) lies in both quads and must stay red; (30, 30) lies only in the
    // far quad.
    DrawFan(nearQuad);
    DrawFan(farQuad);
    EXPECT_EQ(Pixel(18, 18), 0xFFFF0000u);
    EXPECT_EQ(Pixel(30, 30), 0xFF00FF00u);
}

TEST_F(RasterTest, DepthClearsWaitUntilTheBufferIsUsed)
{
    // Each way of using the Z buffer must find it cleared by the last
    // clear; until then its memory is left alone.
    struct TReader {
        const char* name;
        // Each reader uses the Z buffer one way; the checks after it show the buffer then holds
        // the last clear.
        std::function<void(TDevice&, TSurface&)> use;
    } const readers[] = {
        {"lock",
         [](TDevice&, TSurface& z) {
             TLockedRect locked;
             ASSERT_EQ(z.Lock(nullptr, locked, 0), kResultOk);
             z.Unlock();
         }},
        {"blit from it",
         [](TDevice&, TSurface& z) {
             std::shared_ptr<TSurface> copy = TSurface::MakeFreeStanding(48, 48, kFormatZ16);
             ASSERT_EQ(copy->BltFast(0, 0, &z, nullptr, 0), kResultOk);
         }},
        {"draw with depth",
         [](TDevice& device, TSurface&) {
             device.SetRenderState(TRenderState::ZEnable, 1);
             // The quad sits at depth 1.0, which stores the same 0xFFFF as the last clear, so the
             // check at (3, 3) holds whether or not the quad passes the depth test.
             std::vector<TTlVertex> far = Quad(0, 0, 4, 4, 0xFF00FF00);
             for (TTlVertex& v : far)
                 v.z = 1.0f;
             ASSERT_EQ(device.BeginScene(), kResultOk);
             device.DrawPrimitive(kPrimTriangleFan, TVertexKind::TransformedLitVertex, far.data(), 4, 0);
             device.EndScene();
         }},
    };
    for (const TReader& reader : readers) {
        SCOPED_TRACE(reader.name);
        // A new target and depth buffer per reader, so each starts with no clear yet applied.
        MakeTarget(48, 48);
        std::shared_ptr<TSurface> z = AttachDepth(kFormatZ16);
        ASSERT_NE(z, nullptr);
        auto rawAt = [&](int x, int y) {
            uint16_t v;
            // Two bytes per pixel, so column x starts at byte 2x of its row; memcpy avoids an
            // unaligned read.
            std::memcpy(&v, z->Row(uint32_t(y)) + 2 * x, 2);
            return v;
        };
        for (uint32_t y = 0; y < 48; ++y)
            std::fill_n(reinterpret_cast<uint16_t*>(z->Row(y)), 48, uint16_t(0x1234));
        ASSERT_EQ(mDevice->Clear(0, nullptr, kClearZBuffer, 0, 0.25f), kResultOk);
        const TPixelRect corner{40, 40, 48, 48};
        // A partial clear of the corner sits between two full ones; the final full clear must win
        // there too, as checked at (44, 44).
        ASSERT_EQ(mDevice->Clear(1, &corner, kClearZBuffer, 0, 0.5f), kResultOk);
        ASSERT_EQ(mDevice->Clear(0, nullptr, kClearZBuffer, 0, 1.0f), kResultOk);
        // After three clears the memory is still untouched: none has been applied yet.
        EXPECT_EQ(rawAt(3, 3), 0x1234);
        reader.use(*mDevice, *z);
        // In Z16, depth 1.0 is stored as 0xFFFF.
        EXPECT_EQ(rawAt(3, 3), 0xFFFF);
        EXPECT_EQ(rawAt(44, 44), 0xFFFF);
    }
}

TEST_F(RasterTest, SixteenBitTargetsBlendThroughTheirMasks)
{
    MakeTarget(8, 8, kFormatR5G6B5);
    Fill(0xFFFFFFFF);
    mDevice->SetRenderState(TRenderState::AlphaBlendEnable, 1);
    // Zero times the source plus the target times the source colour leaves white scaled by 0x80
    // per channel.
    mDevice->SetRenderState(TRenderState::SrcBlend, kBlendZero);
    mDevice->SetRenderState(TRenderState::DestBlend, kBlendSrcColor);
    DrawFan(Quad(0, 0, 8, 8, 0xFF808080));
    uint16_t raw;
    // Byte offset 4 is pixel 2 of row 2, at two bytes per pixel.
    std::memcpy(&raw, mTarget->Row(2) + 4, 2);
    // 255 * 128 / 255 = 128 -> 16 of 31, 32 of 63.
    EXPECT_EQ(raw, (16 << 11) | (32 << 5) | 16);
}

TEST(RasterArithmetic, ProductsRoundToNearest)
{
    // All 65536 pairs are checked. No product lands exactly halfway, because that would need 2ab
    // to equal 255 times an odd number, which is odd; so the tie rule of lround never matters.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b)
            ASSERT_EQ(TRasterizer::Mul8(a, b), uint32_t(std::lround(a * b / 255.0))) << a << " " << b;
}

} // namespace

namespace {

TEST_F(RasterTest, ShadeModesAndSpecular)
{
    // Red at the first vertex and blue at the other two, each with specular blue 0x40 and alpha
    // zero.
    const std::vector<TTlVertex> tri = {{0, 0, 0, 1, 0xFFFF0000, 0x00000040, 0, 0},
                                        {48, 0, 0, 1, 0xFF0000FF, 0x00000040, 0, 0},
                                        {0, 48, 0, 1, 0xFF0000FF, 0x00000040, 0, 0}};
    mDevice->SetRenderState(TRenderState::ShadeMode, kShadeFlat);
    Fill(0);
    ASSERT_EQ(mDevice->BeginScene(), kResultOk);
    mDevice->DrawPrimitive(kPrimTriangleList, TVertexKind::TransformedLitVertex, tri.data(), 3, 0);
    mDevice->EndScene();
    // Fill happens only here; the second draw covers (20, 20) again, since 20 + 20 < 48 puts it
    // inside the triangle.
    EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u) << "flat takes the first vertex";

    mDevice->SetRenderState(TRenderState::ShadeMode, kShadeGouraud);
    mDevice->SetRenderState(TRenderState::SpecularEnable, 1);
    ASSERT_EQ(mDevice->BeginScene(), kResultOk);
    mDevice->DrawPrimitive(kPrimTriangleList, TVertexKind::TransformedLitVertex, tri.data(), 3, 0);
    mDevice->EndScene();
    // Gouraud mixes red and blue with no green, and specular adds to the interpolated blue, so
    // blue exceeds 0x40.
    const uint32_t p = Pixel(20, 20);
    EXPECT_GT((p >> 16) & 0xFF, 0u);
    EXPECT_GT(p & 0xFF, 0x40u) << "specular adds to blue";
    EXPECT_EQ((p >> 8) & 0xFF, 0u);
}

TEST_F(RasterTest, PerspectiveGeometryIsClippedAtTheNearPlane)
{
    // A lit triangle reaching behind the eye: only its visible part is
    // drawn, in the ambient colour the material reflects.
    Fill(0xFF000000);
    TMatrix4 proj;
    const float n = 0.1f, f = 100.0f;
    // With row vectors, m[2][3] = 1 and m[3][3] = 0 make w equal the view z, so the third vertex
    // at z = -3 has negative w and lies behind the eye. m[2][2] and m[3][2] map z = n to depth 0
    // and z = f to 1.
    proj.m[2][2] = f / (f - n);
    proj.m[2][3] = 1;
    proj.m[3][2] = -n * f / (f - n);
    proj.m[3][3] = 0;
    mDevice->SetTransform(TTransform::Projection, proj);
    mDevice->SetRenderState(TRenderState::Lighting, 1);
    // White ambient light times the material's 0.5 ambient gives 127.5, which the check below
    // expects as 0x80.
    mDevice->SetRenderState(TRenderState::Ambient, 0xFFFFFFFF);
    TMaterial material;
    material.ambient = {0.5f, 0.5f, 0.5f, 1};
    material.diffuse = {1, 1, 1, 1};
    mDevice->SetMaterial(material);
    // Position, normal and one coordinate pair per vertex.
    struct TVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    const TVertex tri[] = {
        {-1, -1, 2, 0, 0, -1, 0, 0}, {1, -1, 2, 0, 0, -1, 0, 0}, {0, 1, -3, 0, 0, -1, 0, 0}};
    ASSERT_EQ(mDevice->BeginScene(), kResultOk);
    EXPECT_EQ(mDevice->DrawPrimitive(kPrimTriangleList, TVertexKind::Vertex, tri, 3, 0), kResultOk);
    mDevice->EndScene();
    int lit = 0;
    for (uint32_t p : Pixels()) {
        // Only black or that grey may appear, so nothing from the part behind the eye shows up as
        // another colour.
        ASSERT_TRUE(p == 0xFF000000 || p == 0xFF808080) << std::hex << p;
        lit += p == 0xFF808080;
    }
    // Some pixels must be lit, because the part in front of the near plane still draws.
    EXPECT_GT(lit, 0);
}

TEST_F(RasterTest, WildTextureInputsStillDraw)
{
    // Coordinates so far apart that stepping them across a span would
    // overflow, and a mip chain that leads back to its top: both draw and
    // return.
    MakeTarget(256, 8);
    // A 16 x 16 texture with two levels.
    std::shared_ptr<TSurface> texture = MakeTexture(16, 16, Gradient16(), 2);
    ASSERT_NE(texture, nullptr);
    std::shared_ptr<TSurface> second = texture->GetAttachedSurface(kCapsMipMap);
    ASSERT_NE(second, nullptr);
    // Attaching the top level to the second level makes the chain lead back to its top.
    ASSERT_EQ(second->AddAttachedSurface(texture), kResultOk);
    mDevice->SetTexture(0, texture);
    mDevice->SetTextureStageState(0, TStageState::MipFilter, kMipPoint);
    // U spans of ±1e30 and ±3e11 across 256 pixels, plus a 64-fold repeat in both directions that
    // sends the mip filter down the chain.
    const std::vector<std::vector<TTlVertex>> quads = {
        Quad(0, 0, 256, 8, 0xFFFFFFFF, -1.0e30f, 0, 1.0e30f, 1),
        Quad(0, 0, 256, 8, 0xFFFFFFFF, 3.0e11f, 0, -3.0e11f, 1),
        Quad(0, 0, 256, 8, 0xFFFFFFFF, 0, 0, 64, 64),
    };
    for (const std::vector<TTlVertex>& quad : quads) {
        Fill(kBackground);
        DrawFan(quad);
        // Each draw must finish and put something other than the fill at (1, 1).
        EXPECT_NE(Pixel(1, 1), kBackground);
    }
    // Removes the link added above, leaving the chain as MakeTexture built it.
    second->DeleteAttachedSurface(texture.get());
}

TEST_F(RasterTest, NonFiniteVerticesDrawNothing)
{
    Fill(kBackground);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    mDevice->SetTexture(0, MakeTexture(16, 16, Gradient16()));
    // NaN and infinite positions, then finite positions with NaN texture coordinates.
    const std::vector<std::vector<TTlVertex>> cases = {Quad(nan, 0, 10, 10), Quad(0, 0, inf, 10),
                                                       Quad(-inf, -inf, inf, inf),
                                                       Quad(0, 0, 10, 10, 0xFFFFFFFF, nan, nan, 1, 1)};
    for (const std::vector<TTlVertex>& quad : cases) {
        ASSERT_EQ(mDevice->BeginScene(), kResultOk);
        mDevice->DrawPrimitive(kPrimTriangleFan, TVertexKind::TransformedLitVertex, quad.data(), 4, 0);
        // Each quad is also drawn as a line strip, so line setup sees the same values.
        mDevice->DrawPrimitive(kPrimLineStrip, TVertexKind::TransformedLitVertex, quad.data(), 4, 0);
        mDevice->EndScene();
    }
    // Only the last case, finite positions with undefined coordinates, may
    // draw (texel 0 stands in for NaN coordinates).
    for (int y = 11; y < 48; ++y)
        for (int x = 11; x < 48; ++x)
            ASSERT_EQ(Pixel(x, y), kBackground);
    // A full quad with NaN depth, drawn against a 32-bit depth buffer that is also cleared to NaN;
    // it only has to return.
    std::vector<TTlVertex> deep = Quad(0, 0, 48, 48);
    for (TTlVertex& v : deep)
        v.z = nan;
    ASSERT_NE(AttachDepth(kFormatZ32), nullptr);
    mDevice->SetRenderState(TRenderState::ZEnable, 1);
    // A NaN clear depth is still accepted.
    EXPECT_EQ(mDevice->Clear(0, nullptr, kClearZBuffer, 0, nan), kResultOk);
    DrawFan(deep);
}

} // namespace
