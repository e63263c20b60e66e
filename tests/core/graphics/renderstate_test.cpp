// Device states written by the renderer: blend modes with their texture
// stages, the 2D projection, viewports, clipping, filled rectangles and the
// indexed-draw work-arounds.

#include "renderertestsupport.h"

#include "core/graphics/display/drawspec.h"
#include "core/os/display/device.h"
#include "core/os/display/pngfile.h"

#include <cmath>
#include <cstring>

namespace hmtest {
namespace {

using S = os::TRenderState;
using T = os::TStageState;

constexpr uint32_t kUnset = 0xEEEE;

// Fixture for every test below: SetUp runs the base set-up first and then opens the display, so
// each test starts inside an open display and can reach the device through Device().
class RenderState : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        OpenDisplay();
    }

    // Dereferences Data().mDevice without a check, so it is only usable while a device is set.
    os::TDevice& Device() { return *Data().mDevice; }

    // Sentinels that no blend mode writes, so "unchanged" shows.
    void MarkStates()
    {
        // The factors stay One/Zero with blending on, ColorArg2 stays TFactor and ColorOp stays
        // Disable; the tables below read these values as "unchanged". TextureFactor is zeroed so
        // that a later all-ones value can only have come from SetBlendMode.
        Device().SetRenderState(S::SrcBlend, os::kBlendOne);
        Device().SetRenderState(S::DestBlend, os::kBlendZero);
        Device().SetRenderState(S::AlphaBlendEnable, 1);
        Device().SetRenderState(S::TextureFactor, 0);
        Device().SetTextureStageState(0, T::ColorArg1, os::kTaCurrent);
        Device().SetTextureStageState(0, T::ColorArg2, os::kTaTFactor);
        Device().SetTextureStageState(0, T::ColorOp, os::kTopDisable);
        Device().SetTextureStageState(0, T::AlphaArg1, os::kTaCurrent);
        Device().SetTextureStageState(0, T::AlphaOp, os::kTopDisable);
    }

    // Reads the whole back buffer on each call. BackPixel indexes it with a fixed row of 800
    // pixels, so (10, 20) is element 20 * 800 + 10 = 16010; this holds only while the back buffer
    // is 800 wide.
    std::vector<uint32_t> BackPixels() { return os::ReadSurfacePixels(*Context().GetBackBuffer()); }
    uint32_t BackPixel(int x, int y) { return BackPixels()[size_t(y) * 800 + size_t(x)]; }
};

// One row of expectations: the mode and the three switches that select the path, then the blend
// factors, the blend enable and the five stage-0 states SetBlendMode should leave.
struct TBlendCase {
    int mode;
    bool alphaTarget;
    bool newSubtractive;
    bool newRenderBlend;
    bool texture;
    uint32_t src, dst, enable;
    uint32_t colorArg1, colorArg2, colorOp, alphaArg1, alphaOp;
};

// OR'd onto a stage argument so that the argument's alpha is read into the colour channels; this
// is how an alpha target shows alpha as grey in the rows below.
constexpr uint32_t kAR = os::kTaAlphaReplicate;
// Short names keep each table row on one line.
constexpr uint32_t One = os::kBlendOne, Zero = os::kBlendZero, SA = os::kBlendSrcAlpha,
                   ISA = os::kBlendInvSrcAlpha, SC = os::kBlendSrcColor, ISC = os::kBlendInvSrcColor;
constexpr uint32_t Tex = os::kTaTexture, Cur = os::kTaCurrent, Dif = os::kTaDiffuse, TF = os::kTaTFactor;
constexpr uint32_t Mod = os::kTopModulate, Sel = os::kTopSelectArg1, Dis = os::kTopDisable;

TEST_F(RenderState, BlendModesWriteTheirFactorsAndTextureStages)
{
    // Untouched sentinels: factors One/Zero, blending on, stage args Current,
    // TFactor, ops Disable.
    const TBlendCase cases[] = {
        // On the screen.
        {0, false, false, false, false, SA, ISA, 1, Tex, TF, Mod, Tex, Mod},
        {0, false, false, true, false, SA, ISA, 1, Tex, Cur, Mod, Tex, Mod},
        {1, false, false, false, false, One, Zero, 0, Tex, TF, Mod, TF, Sel},
        {2, false, false, false, true, SA, One, 1, Tex, TF, Mod, Tex, Mod},
        {3, false, false, false, false, Zero, ISC, 1, Tex, TF, Mod, Tex, Mod},
        {3, false, true, false, false, Zero, ISC, 1, Tex, TF, Mod, TF, Sel},
        {4, false, true, false, false, Zero, SC, 1, Tex, TF, Mod, Tex, Mod},
        {7, false, false, false, false, One, Zero, 1, Tex, TF, Mod, Tex, Mod},
        // Into an alpha target: the alpha value is drawn as grey.
        {0, true, false, false, false, SA, One, 1, Dif | kAR, TF, Sel, TF, Sel},
        {0, true, false, true, false, SA, One, 1, Dif | kAR, TF, Sel, TF, Sel},
        {0, true, false, false, true, SA, One, 1, Tex | kAR, TF, Sel, TF, Sel},
        {0, true, false, true, true, SA, One, 1, Tex | kAR, Dif | kAR, Mod, TF, Sel},
        {1, true, false, false, true, One, Zero, 0, Tex | kAR, TF, Sel, TF, Sel},
        {2, true, false, false, false, SA, One, 1, Dif | kAR, TF, Sel, TF, Sel},
        {3, true, false, false, false, SA, ISA, 1, Dif | kAR, TF, Sel, TF, Sel},
        {3, true, true, false, true, One, One, 1, TF, TF, Sel, TF, Sel},
        {3, true, true, true, true, One, One, 1, TF, TF, Dis, TF, Sel},
        {4, true, false, false, false, Zero, SC, 1, Dif | kAR, TF, Sel, TF, Sel},
    };
    // Blend modes are set inside an open 2D block.
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    const std::shared_ptr<TTexture> texture = MakeTexture(4, 4);
    for (const TBlendCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << c.mode << (c.alphaTarget ? " alpha target" : " screen")
                     << (c.newSubtractive ? " new_subtractive" : "")
                     << (c.newRenderBlend ? " new_render_blend" : "") << (c.texture ? " textured" : ""));
        // The texture is bound while the target mode is 0, and only then switched to 4 for an
        // alpha target, so SetTexture runs in screen mode in every row and only SetBlendMode sees
        // the alpha target.
        Data().mTargetMode = 0;
        state->SetTexture(c.texture ? texture : nullptr);
        Data().mTargetMode = c.alphaTarget ? 4 : 0;
        // Both options are written in every row, so a value from the previous row never carries
        // over.
        renderer->SetRenderOption("new_subtractive", c.newSubtractive ? "1" : "0");
        renderer->SetRenderOption("new_render_blend", c.newRenderBlend ? "1" : "0");
        // Sentinels go in last, right before SetBlendMode, so any state that differs from them
        // afterwards was written by SetBlendMode itself.
        MarkStates();
        state->SetBlendMode(c.mode);
        EXPECT_EQ(Data().mBlendMode, c.mode);
        EXPECT_EQ(Device().GetRenderState(S::SrcBlend), c.src);
        EXPECT_EQ(Device().GetRenderState(S::DestBlend), c.dst);
        EXPECT_EQ(Device().GetRenderState(S::AlphaBlendEnable), c.enable);
        EXPECT_EQ(Device().GetRenderState(S::TextureFactor), 0xFFFFFFFFu);
        EXPECT_EQ(Device().GetTextureStageState(0, T::ColorArg1), c.colorArg1);
        EXPECT_EQ(Device().GetTextureStageState(0, T::ColorArg2), c.colorArg2);
        EXPECT_EQ(Device().GetTextureStageState(0, T::ColorOp), c.colorOp);
        EXPECT_EQ(Device().GetTextureStageState(0, T::AlphaArg1), c.alphaArg1);
        EXPECT_EQ(Device().GetTextureStageState(0, T::AlphaOp), c.alphaOp);
        // The alpha test stays on in every mode: transparent texels are dropped.
        EXPECT_EQ(Device().GetRenderState(S::AlphaTestEnable), 1u);
    }
    // The target mode is put back to the screen before the 2D block and the frame close.
    Data().mTargetMode = 0;
    state->End2d();
    state->EndDraw(false);
}

// Every mode, target kind, option pair and texture presence, against the
// two tables the renderer follows: blend factors by mode and target kind,
// texture stages by target kind.
TEST_F(RenderState, EveryBlendCombination)
{
    struct TFactors {
        uint32_t src, dst, enable;
    };
    // Must differ from every real state value so orSentinel can tell "not written" apart; the
    // check then expects whatever MarkStates left there.
    constexpr uint32_t U = 0xFFFF; // unchanged: the sentinel stays
    // Blend factors by mode. For example, mode 3 gives Zero/InvSrcColor on the screen whatever the
    // option, One/One into an alpha target with new_subtractive, and SrcAlpha/InvSrcAlpha without
    // it. Mode 1 only turns blending off and leaves both factors. Any other mode (5, -1) leaves
    // all three states.
    auto factors = [](int mode, bool target, bool newSub) -> TFactors {
        switch (mode) {
        case 0:
            return target ? TFactors{SA, One, 1} : TFactors{SA, ISA, 1};
        case 1:
            return {U, U, 0};
        case 2:
            return {SA, One, 1};
        case 3:
            return !target ? TFactors{Zero, ISC, 1} : newSub ? TFactors{One, One, 1} : TFactors{SA, ISA, 1};
        case 4:
            return {Zero, SC, 1};
        default:
            return {U, U, U};
        }
    };
    struct TStages {
        uint32_t colorArg1, colorArg2, colorOp, alphaArg1, alphaOp;
    };
    // Stage-0 states. On the screen the texture never matters and new_render_blend only turns
    // ColorArg2 into Current. Example: alpha target, mode 3, both options, textured gives {TF, U,
    // U, TF, Sel}; after orSentinel that is TF, TF, Disable, which matches the last subtractive
    // row of the table above. ColorArg1, AlphaArg1 and AlphaOp are never U, so every combination
    // must write them.
    auto stages = [](int mode, bool target, bool newSub, bool newBlend, bool texture) -> TStages {
        const bool subtractive = mode == 3 && newSub;
        if (!target) {
            const bool solidAlpha = mode == 1 || subtractive;
            return {Tex, newBlend ? Cur : U, Mod, solidAlpha ? TF : Tex, solidAlpha ? Sel : Mod};
        }
        if (subtractive)
            return {TF, U, newBlend ? U : Sel, TF, Sel};
        if (texture)
            return {Tex | kAR, newBlend ? Dif | kAR : U, newBlend ? Mod : Sel, TF, Sel};
        return {Dif | kAR, U, Sel, TF, Sel};
    };
    // Turns "unchanged" into the value MarkStates wrote, so it can be compared with the device.
    auto orSentinel = [](uint32_t v, uint32_t sentinel) { return v == U ? sentinel : v; };

    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    const std::shared_ptr<TTexture> texture = MakeTexture(4, 4);
    // 7 modes x 2 x 2 x 2 x 2 = 112 combinations. Modes 5 and -1 take the default branch of both
    // tables.
    for (int mode : {0, 1, 2, 3, 4, 5, -1})
        for (bool target : {false, true})
            for (bool newSub : {false, true})
                for (bool newBlend : {false, true})
                    for (bool textured : {false, true}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "mode " << mode << " target " << target << " sub " << newSub
                                     << " blend " << newBlend << " tex " << textured);
                        Data().mTargetMode = 0;
                        state->SetTexture(textured ? texture : nullptr);
                        Data().mTargetMode = target ? 4 : 0;
                        renderer->SetRenderOption("new_subtractive", newSub ? "1" : "0");
                        renderer->SetRenderOption("new_render_blend", newBlend ? "1" : "0");
                        MarkStates();
                        state->SetBlendMode(mode);
                        const TFactors f = factors(mode, target, newSub);
                        EXPECT_EQ(Device().GetRenderState(S::SrcBlend), orSentinel(f.src, One));
                        EXPECT_EQ(Device().GetRenderState(S::DestBlend), orSentinel(f.dst, Zero));
                        EXPECT_EQ(Device().GetRenderState(S::AlphaBlendEnable), orSentinel(f.enable, 1));
                        const TStages t = stages(mode, target, newSub, newBlend, textured);
                        EXPECT_EQ(Device().GetTextureStageState(0, T::ColorArg1), t.colorArg1);
                        EXPECT_EQ(Device().GetTextureStageState(0, T::ColorArg2),
                                  orSentinel(t.colorArg2, TF));
                        EXPECT_EQ(Device().GetTextureStageState(0, T::ColorOp), orSentinel(t.colorOp, Dis));
                        EXPECT_EQ(Device().GetTextureStageState(0, T::AlphaArg1), t.alphaArg1);
                        EXPECT_EQ(Device().GetTextureStageState(0, T::AlphaOp), t.alphaOp);
                        EXPECT_EQ(Device().GetRenderState(S::TextureFactor), 0xFFFFFFFFu);
                    }
    Data().mTargetMode = 0;
    state->End2d();
    state->EndDraw(false);
}

// Checks the fixed states each block sets, then the setters that change them inside a 2D block.
TEST_F(RenderState, ModesSetTheirStates)
{
    ASSERT_TRUE(state->BeginDraw(false));
    // A 3D block turns on depth testing, counter-clockwise culling, clipping and wrapped
    // addressing.
    ASSERT_TRUE(state->Begin3d());
    EXPECT_EQ(Device().GetRenderState(S::ZEnable), 1u);
    EXPECT_EQ(Device().GetRenderState(S::CullMode), uint32_t(os::kCullCcw));
    EXPECT_EQ(Device().GetRenderState(S::Clipping), 1u);
    EXPECT_EQ(Device().GetTextureStageState(0, T::AddressU), uint32_t(os::kAddressWrap));
    state->End3d();
    // A 2D block in the same frame turns all of these off; the cached mZEnable flag follows the
    // device state.
    ASSERT_TRUE(state->Begin2d());
    EXPECT_EQ(Device().GetRenderState(S::ZEnable), 0u);
    EXPECT_EQ(Device().GetRenderState(S::ZWriteEnable), 0u);
    EXPECT_FALSE(Data().mZEnable);
    EXPECT_EQ(Device().GetRenderState(S::CullMode), uint32_t(os::kCullNone));
    EXPECT_EQ(Device().GetRenderState(S::Clipping), 0u);
    EXPECT_EQ(Device().GetRenderState(S::SpecularEnable), 0u);
    EXPECT_EQ(Device().GetTextureStageState(0, T::AddressV), uint32_t(os::kAddressClamp));
    EXPECT_EQ(Device().GetTextureStageState(0, T::MagFilter), uint32_t(os::kFilterLinear));
    state->SetFilterMode(0);
    EXPECT_EQ(Device().GetTextureStageState(0, T::MinFilter), uint32_t(os::kFilterPoint));
    EXPECT_EQ(Device().GetTextureStageState(0, T::MipFilter), uint32_t(os::kMipPoint));
    // 5 is not an accepted filter mode, so the point filter from mode 0 stays.
    state->SetFilterMode(5);
    EXPECT_EQ(Device().GetTextureStageState(0, T::MinFilter), uint32_t(os::kFilterPoint)) << "ignored";
    state->SetCullMode(2);
    EXPECT_EQ(Device().GetRenderState(S::CullMode), uint32_t(os::kCullCw));
    // Mode 2 on U gives mirror addressing, while 9 leaves V at the clamp 2D set.
    renderer->SetTextureAddress(2, 9);
    EXPECT_EQ(Device().GetTextureStageState(0, T::AddressU), uint32_t(os::kAddressMirror));
    EXPECT_EQ(Device().GetTextureStageState(0, T::AddressV), uint32_t(os::kAddressClamp));
    const std::shared_ptr<TTexture> texture = MakeTexture(4, 4);
    state->SetTexture(texture);
    EXPECT_NE(Device().GetTexture(0), nullptr);
    state->End2d();
    EXPECT_EQ(Device().GetTexture(0), nullptr) << "ending 2D unbinds the texture";
    // The draw state's own record of the texture is cleared as well as the device binding.
    EXPECT_EQ(state->GetTexture(), nullptr);
    state->EndDraw(false);
}

TEST_F(RenderState, TwoDimensionalProjectionMapsViewportPixels)
{
    // A viewport and clip rectangle, then a vertex position in viewport pixels and the clip-space
    // position it should map to.
    struct TCase {
        TRect viewport;
        TRect clip;
        float x, y;   // vertex position
        float nx, ny; // expected clip-space position
    };
    // Worked numbers: with an 800 x 600 viewport, x = 0.5 lands on -1, 800.5 lands on 1 and 400.5
    // on 0, so the half-pixel is absorbed and x maps as (x - 0.5) / 400 - 1. A clip of 100..300
    // narrows that span to 200 pixels. With the viewport at (200, 100) and the clip starting at
    // 250, the clip's left edge is 50 in viewport coordinates, so vertex x = 50.5 maps to -1.
    const TCase cases[] = {
        {TRect(0, 0, 800, 600), TRect(0, 0, 800, 600), 0.5f, 0.5f, -1, 1},
        {TRect(0, 0, 800, 600), TRect(0, 0, 800, 600), 800.5f, 600.5f, 1, -1},
        {TRect(0, 0, 800, 600), TRect(0, 0, 800, 600), 400.5f, 300.5f, 0, 0},
        // A clip rectangle shows the part of the viewport it covers.
        {TRect(0, 0, 800, 600), TRect(100, 50, 300, 250), 100.5f, 50.5f, -1, 1},
        {TRect(0, 0, 800, 600), TRect(100, 50, 300, 250), 300.5f, 250.5f, 1, -1},
        // Vertices are relative to the viewport's corner.
        {TRect(200, 100, 400, 300), TRect(0, 0, 800, 600), 0.5f, 0.5f, -1, 1},
        {TRect(200, 100, 400, 300), TRect(250, 0, 800, 600), 50.5f, 0.5f, -1, 1},
    };
    for (const TCase& c : cases) {
        Data().mViewport = c.viewport;
        Data().mClipRect = c.clip;
        const TMat4 m = renderer->Make2dProjection();
        // Multiplies the row vector (x, y, 0.3, 1) by m, element by element; 0.3 is an arbitrary
        // depth used to show z passes through unchanged.
        const float x = c.x * m.At(0, 0) + c.y * m.At(1, 0) + 0.3f * m.At(2, 0) + m.At(3, 0);
        const float y = c.x * m.At(0, 1) + c.y * m.At(1, 1) + 0.3f * m.At(2, 1) + m.At(3, 1);
        const float z = c.x * m.At(0, 2) + c.y * m.At(1, 2) + 0.3f * m.At(2, 2) + m.At(3, 2);
        const float w = c.x * m.At(0, 3) + c.y * m.At(1, 3) + 0.3f * m.At(2, 3) + m.At(3, 3);
        EXPECT_NEAR(x, c.nx, 1e-5) << c.x;
        EXPECT_NEAR(y, c.ny, 1e-5) << c.y;
        EXPECT_FLOAT_EQ(z, 0.3f) << "z passes through";
        EXPECT_FLOAT_EQ(w, 1.0f);
    }
}

TEST_F(RenderState, TexelsMapOneToOneOnPixels)
{
    std::vector<uint32_t> texels(16);
    // Every texel is distinct and opaque; for example i = 1 gives 0xFF10EF07.
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = 0xFF000000u | (i * 16u) << 16 | (255u - i * 16u) << 8 | (i * 7u);
    const std::shared_ptr<TTexture> texture = MakeTexture(4, 4, texels);
    state->PushClipRect(TRect(0, 0, 800, 600));
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    state->SetTexture(texture);
    // The quad covers exactly the 4 x 4 pixels from (10, 20) to (14, 24). Each pixel must equal
    // its own texel, so a sampling offset of a pixel would show up as a neighbour's colour.
    state->SetFilterMode(1);
    TTexturedVertex quad[4];
    TVec2 corners[4] = {TVec2(10, 20), TVec2(14, 20), TVec2(14, 24), TVec2(10, 24)};
    const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
    FillQuadVertices(TVec2(), quad, corners, uv, TDrawSpec(), 1, nullptr);
    TVertexSource source;
    source.InitTextured(quad, 4);
    state->DrawVertices(os::kPrimTriangleFan, source);
    state->End2d();
    state->EndDraw(false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(BackPixel(10 + x, 20 + y), texels[size_t(y * 4 + x)]) << x << "," << y;
    // One pixel left of the quad and one pixel right of it stay the opaque black background.
    EXPECT_EQ(BackPixel(9, 20), 0xFF000000u);
    EXPECT_EQ(BackPixel(14, 23), 0xFF000000u);
}

TEST_F(RenderState, ViewportsAreCheckedAndStacked)
{
    // The arguments are left, top, right, bottom, so the width is 300 - 100 = 200.
    renderer->PushViewport(100, 100, 300, 200);
    EXPECT_EQ(Device().GetViewport().x, 100u);
    EXPECT_EQ(Device().GetViewport().width, 200u);
    // Zero width (left = right = 10) is rejected and logged, and the viewport pushed before stays.
    renderer->SetViewport(10, 10, 10, 20);
    EXPECT_TRUE(Logged("Bad viewport: 10, 10, 10, 20"));
    int l, t, r, b;
    renderer->GetViewport(l, t, r, b);
    EXPECT_EQ(TRect(l, t, r, b), TRect(100, 100, 300, 200)) << "the old viewport stays";

    // Clipping narrows what the device draws to.
    renderer->SetClipRect(TRect(150, 0, 800, 150));
    // The device viewport is the intersection of the viewport (100..300, 100..200) with the clip
    // (150..800, 0..150): x 150 and height 150 - 100 = 50.
    EXPECT_EQ(Device().GetViewport().x, 150u);
    EXPECT_EQ(Device().GetViewport().height, 50u);
    // The clip is reset to the whole screen so that the pops below see the plain viewport.
    renderer->SetClipRect(TRect(0, 0, 800, 600));

    EXPECT_EQ(renderer->PopViewport(), os::kResultOk);
    renderer->GetViewport(l, t, r, b);
    EXPECT_EQ(TRect(l, t, r, b), TRect(0, 0, 800, 600));
    EXPECT_EQ(Device().GetViewport().width, 800u);
    // Popping with an empty stack fails, is logged and leaves the viewport as it was.
    EXPECT_EQ(renderer->PopViewport(), os::kResultFail) << "empty stack refused";
    EXPECT_TRUE(Logged("PopViewport"));
    renderer->GetViewport(l, t, r, b);
    EXPECT_EQ(TRect(l, t, r, b), TRect(0, 0, 800, 600));

    // Out-of-range rectangles are pulled inside the screen.
    renderer->SetViewport(-50, -20, 2000, 900);
    // The rectangle (-50, -20, 2000, 900) is clamped to (0, 0, 800, 600).
    EXPECT_EQ(Device().GetViewport().x, 0u);
    EXPECT_EQ(Device().GetViewport().width, 800u);
    EXPECT_EQ(Device().GetViewport().height, 600u);
}

TEST_F(RenderState, FillRectOutsideAFrameFillsTheBackBufferClipped)
{
    state->PushClipRect(TRect(100, 100, 200, 200));
    struct TCase {
        TRect rect;
        TRect filled; // empty: nothing
    };
    // Rectangles checked against the clip (100, 100, 200, 200). The first one crosses the clip and
    // is cut to (100, 150, 150, 200). The second one lies wholly outside the clip, and the third
    // one has zero width, so neither draws anything.
    const TCase cases[] = {
        {TRect(50, 150, 150, 400), TRect(100, 150, 150, 200)},
        {TRect(300, 300, 400, 400), TRect()},
        {TRect(150, 150, 150, 160), TRect()},
    };
    for (const TCase& c : cases) {
        os::TBltFx fx;
        // Each case starts from a cleared back buffer, so an earlier fill cannot show.
        Context().GetBackBuffer()->Blt(nullptr, nullptr, nullptr, os::kBltColorFill, &fx);
        // Green 0.5 becomes 127.5, truncated to 0x7F, which gives the expected 0xFFFF7F00.
        EXPECT_TRUE(renderer->FillRect(TColor(1, 0.5f, 0, 1), c.rect, nullptr));
        const std::vector<uint32_t> px = BackPixels();
        // Every fifth pixel is sampled. All edges (100, 150, 200) are multiples of 5, so a pixel
        // on each side of every edge is checked.
        for (int y = 0; y < 600; y += 5)
            for (int x = 0; x < 800; x += 5) {
                const bool inside =
                    x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
                ASSERT_EQ(px[size_t(y) * 800 + size_t(x)], inside ? 0xFFFF7F00u : 0xFF000000u)
                    << x << "," << y;
            }
    }
}

TEST_F(RenderState, FillRectValueFollowsTheSurfaceFormat)
{
    os::TSurfaceDesc desc;
    desc.width = 8;
    desc.height = 8;
    desc.format = os::kFormatR5G6B5;
    desc.caps = os::kCapsOffscreenPlain;
    std::shared_ptr<os::TSurface> surface;
    ASSERT_EQ(Context().GetDirectDraw()->CreateSurface(desc, surface), os::kResultOk);
    const auto target = textures.Make(surface, 8, 8);
    // The argument order here (rect, colour, target) differs from the renderer's FillRect. The
    // rectangle is clipped to the 8 x 8 surface, giving columns 0..3 of rows 2..7.
    EXPECT_TRUE(state->FillRect(TRect(-4, 2, 4, 20), TColor(0.5f, 1, 0.25f, 1), target));
    uint16_t raw = 0;
    std::memcpy(&raw, surface->Row(2), 2);
    // Each channel: component x mask, truncated, masked.
    EXPECT_EQ(raw, uint16_t((0x7C00u & 0xF800u) | 0x07E0u | (uint32_t(0.25 * 0x1F) & 0x1F)));
    std::memcpy(&raw, surface->Row(1), 2);
    EXPECT_EQ(raw, 0u);
    // Pixels are 2 bytes, so byte 8 of the row is column 4, the first pixel past the right edge.
    std::memcpy(&raw, surface->Row(2) + 8, 2);
    EXPECT_EQ(raw, 0u) << "right edge at 4";
}

TEST_F(RenderState, FillRectInsideAFrameDrawsAQuadAndKeepsTheBlock)
{
    state->PushClipRect(TRect(0, 0, 800, 600));
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    const std::shared_ptr<TTexture> texture = MakeTexture(4, 4);
    state->SetTexture(texture);
    state->SetBlendMode(2);
    // Fill coordinates are relative to this viewport, so the rectangle (10, 10, 20, 20) lands at
    // (110, 110)-(120, 120) on the back buffer.
    state->PushViewport(TRect(100, 100, 300, 300));
    EXPECT_TRUE(state->FillRect(TRect(10, 10, 20, 20), TColor(0, 1, 0, 0.5f), nullptr));
    EXPECT_TRUE(state->IsIn2d());
    EXPECT_EQ(state->GetTexture(), texture) << "the current texture is put back";
    // The fill leaves blend mode 0 behind; the blend mode 2 set earlier does not come back.
    EXPECT_EQ(Data().mBlendMode, 0);
    state->End2d();

    // From a 3D block the quad is drawn in 2D and the 3D block reopened.
    ASSERT_TRUE(state->Begin3d());
    EXPECT_TRUE(state->FillRect(TRect(30, 30, 40, 40), TColor(0, 0, 1, 1), nullptr));
    EXPECT_TRUE(state->IsIn3d());
    EXPECT_FALSE(state->IsIn2d());
    // Depth testing is on again, which shows the 3D block's states were restored after the 2D
    // fill.
    EXPECT_EQ(Device().GetRenderState(S::ZEnable), 1u);
    state->End3d();
    state->PopViewport();
    state->EndDraw(false);
    EXPECT_EQ(BackPixel(110, 110), 0xFF00FF00u) << "opaque: the colour's alpha is not used";
    EXPECT_EQ(BackPixel(119, 119), 0xFF00FF00u);
    EXPECT_EQ(BackPixel(120, 120), 0xFF000000u);
    // The second fill (30..40 in the viewport) lands at 130..140, so (135, 135) is blue.
    EXPECT_EQ(BackPixel(135, 135), 0xFF0000FFu);
}

TEST_F(RenderState, IndexedDrawWorkArounds)
{
    TTexturedVertex quad[4];
    TVec2 corners[4] = {TVec2(0, 0), TVec2(4, 0), TVec2(4, 4), TVec2(0, 4)};
    const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
    FillQuadVertices(TVec2(), quad, corners, uv, TDrawSpec(), 1, nullptr);
    TVertexSource source;
    source.InitTextured(quad, 4);
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    os::TFaultInjector& f = Faults();
    // Reads the injector's counts of plain and indexed draw calls, so each step can be measured
    // against the counts taken before.
    auto counts = [&f] {
        return std::make_pair(f.CallCount(os::TDisplayOp::DrawPrimitive),
                              f.CallCount(os::TDisplayOp::DrawIndexedPrimitive));
    };
    const auto before = counts();
    // With this setting a plain fan is sent as an indexed draw over the identity indices 0..3.
    SetSetting("brokenindexedverts", "1");
    state->DrawVertices(os::kPrimTriangleFan, source);
    EXPECT_EQ(counts(), std::make_pair(before.first, before.second + 1)) << "plain draw became indexed";
    EXPECT_GE(Data().mIndexList.size(), 4u);
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_EQ(Data().mIndexList[i], i);

    SetSetting("brokenindexedverts", "0");
    // With the adapter flag set, an indexed list is expanded into one plain draw instead.
    renderer->SetAdapterFlag();
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    state->DrawIndexedVertices(os::kPrimTriangleList, source, indices, 6);
    EXPECT_EQ(counts(), std::make_pair(before.first + 1, before.second + 1)) << "indexed draw expanded";
    const uint16_t bad[] = {0, 1, 9};
    // Index 9 is past the 4 vertices, so the draw is refused before any device call and the error
    // is logged.
    state->DrawIndexedVertices(os::kPrimTriangleList, source, bad, 3);
    EXPECT_EQ(counts(), std::make_pair(before.first + 1, before.second + 1)) << "index past the list refused";
    EXPECT_TRUE(Logged("index 9 past 4 vertices"));
    state->End2d();
    state->EndDraw(false);
}

TEST_F(RenderState, PerspectiveFollowsTheVisibleViewport)
{
    // With the full 800 x 600 clip, the aspect is 600 / 800 = 0.75 and there is no centre offset.
    renderer->SetPerspective(1, 100, 0.7853982f, 0);
    const TMat4 full = Data().mProjection;
    const TMat4 expected = TMat4::MakeProjection(1, 100, 0.7853982f, 0.75f, TVec2(0, 0));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(full.At(r, c), expected.At(r, c));
    EXPECT_EQ(Data().mNearPlane, 1);
    // Only the top half is visible, so the aspect halves to 0.375. The vertical field narrows so
    // that the tangent of its half-angle is halved, and the centre shifts by half a unit in y.
    Data().mClipRect = TRect(0, 0, 800, 300);
    renderer->SetPerspective(1, 100, 0.7853982f, 0);
    const TMat4 half = TMat4::MakeProjection(1, 100, 2 * std::atan(std::tan(0.7853982f / 2) * 0.5f), 0.375f,
                                             TVec2(0, -0.5f));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(Data().mProjection.At(r, c), half.At(r, c));
}

TEST_F(RenderState, HostedViewportsAreScaled)
{
    host.hosted = true;
    host.scale = 0.5f;
    // With a scale of 0.5, left and top become 50 and 25. The 201-pixel width and height halve to
    // 100.5 and come out as 101.
    renderer->SetViewport(100, 50, 301, 251);
    EXPECT_EQ(Device().GetViewport().x, 50u);
    EXPECT_EQ(Device().GetViewport().y, 25u);
    EXPECT_EQ(Device().GetViewport().width, 101u);
    EXPECT_EQ(Device().GetViewport().height, 101u);
}

TEST_F(RenderState, PresentationQueries)
{
    EXPECT_TRUE(renderer->IsPresentDone());
    // One "still drawing" answer makes a single query report false; the next query succeeds.
    Faults().FailOnCall(os::TDisplayOp::GetBltStatus, 1, os::kResultWasStillDrawing);
    EXPECT_FALSE(renderer->IsPresentDone());
    EXPECT_TRUE(renderer->IsPresentDone());
    host.slept = 0;
    Faults().FailOnCall(os::TDisplayOp::GetFlipStatus, 1, os::kResultWasStillDrawing);
    // Two busy answers mean two waits before the flip is seen as done.
    Faults().FailOnCall(os::TDisplayOp::GetFlipStatus, 2, os::kResultWasStillDrawing);
    renderer->WaitForFlipDone();
    EXPECT_EQ(host.slept, 2u);
    // A status that is always busy adds 1000 more waits, after which the wait gives up.
    Faults().FailAlways(os::TDisplayOp::GetFlipStatus, os::kResultWasStillDrawing);
    renderer->WaitForFlipDone();
    EXPECT_EQ(host.slept, 1002u) << "a flip that never ends is given up";
}

} // namespace
} // namespace hmtest
