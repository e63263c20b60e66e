// Whole frames drawn on the software device compared with small reference
// pictures in data/. Each channel may differ by kTolerance: the references
// pin the geometry, blending and texel placement, not the last rounding bit.
// HM_WRITE_GOLDEN=1 in the environment rewrites the references.

#include "renderertestsupport.h"

#include "core/graphics/display/drawspec.h"
#include "core/os/display/pngfile.h"
#include "tests/support/goldenimage.h"

namespace hmtest {
namespace {

constexpr int kTolerance = 2;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

class Golden : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        OpenDisplay(false, kWidth, kHeight);
        state->PushClipRect(TRect(0, 0, kWidth, kHeight));
    }

    // A w x h quad with its top-left corner at the spec's origin.
    void Quad(const TDrawSpec& spec, float w, float h, float alpha, const TColor& tint)
    {
        TTexturedVertex v[4];
        TVec2 corners[4] = {TVec2(0, 0), TVec2(w, 0), TVec2(w, h), TVec2(0, h)};
        const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
        FillQuadVertices(TVec2(), v, corners, uv, spec, alpha, &tint);
        TVertexSource source;
        source.InitTextured(v, 4);
        state->DrawVertices(os::kPrimTriangleFan, source);
    }

    void Compare(const char* name)
    {
        ExpectMatchesGolden(std::string(HM_TEST_DATA_DIR) + "/" + name, kWidth, kHeight,
                            os::ReadSurfacePixels(*Context().GetFrontBuffer()), kTolerance);
    }
};

TEST_F(Golden, BlendModes)
{
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    state->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0.5f, 0.5f, 0.5f, 1), nullptr);
    const int modes[] = {0, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i) {
        const TVec2 at(float(2 + i * 12), 2);
        TDrawSpec spec(&at, 1, 1, 0);
        state->SetBlendMode(modes[i]);
        Quad(spec, 10, 20, 0.5f, TColor(1.0f, 0.25f, 0.0f, 1));
    }
    // Opaque drawing takes its alpha from the texture factor: every texel is
    // written, the transparent ones too.
    const uint32_t C = 0xFF2080F0, _ = 0x00FFFFFF;
    const auto checker = MakeTexture(4, 4, {C, _, C, _, _, C, _, C, C, _, C, _, _, C, _, C});
    state->SetTexture(checker);
    state->SetFilterMode(0);
    state->SetBlendMode(1);
    const TVec2 at(2, 26);
    Quad(TDrawSpec(&at, 1, 4, 0), 4, 4, 1, TColor(1, 1, 1, 1));
    // A turned, scaled quad with a linear-filtered gradient.
    const auto gradient = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    state->SetTexture(gradient);
    state->SetFilterMode(1);
    state->SetBlendMode(0);
    const TVec2 centre(44, 34);
    TDrawSpec turned(&centre, 1, 1, 0);
    turned.mMatrix.Rotate(0.5f);
    TTexturedVertex v[4];
    TVec2 corners[4] = {TVec2(-8, -8), TVec2(8, -8), TVec2(8, 8), TVec2(-8, 8)};
    const TVec2 uv[2] = {TVec2(0.25f, 0.25f), TVec2(0.75f, 0.75f)};
    FillQuadVertices(TVec2(), v, corners, uv, turned, 1, nullptr);
    TVertexSource source;
    source.InitTextured(v, 4);
    state->DrawVertices(os::kPrimTriangleFan, source);
    state->End2d();
    ASSERT_TRUE(state->EndDraw(true));
    Compare("blendmodes.png");
}

TEST_F(Golden, ClippedViewportAndFills)
{
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    state->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0.25f, 1), nullptr);
    state->PushViewport(TRect(8, 8, 56, 40));
    state->PushClipRect(TRect(16, 4, 48, 36));
    state->FillRect(TRect(0, 0, 48, 32), TColor(0.75f, 0.75f, 0, 1), nullptr);
    const TVec2 at(-4, -4);
    state->SetBlendMode(2);
    Quad(TDrawSpec(&at, 1, 1, 0), 24, 24, 1, TColor(0, 0.5f, 1, 1));
    state->PopClipRect();
    state->PopViewport();
    state->End2d();
    ASSERT_TRUE(state->EndDraw(true));
    Compare("clipped.png");
}

} // namespace
} // namespace hmtest
