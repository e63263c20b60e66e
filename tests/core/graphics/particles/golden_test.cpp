// Particles drawn through the draw state onto the software display and
// compared with a small reference picture (data/particles.png; each
// channel may differ by kTolerance). HM_WRITE_GOLDEN=1 in the environment
// rewrites it.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/particles/particlerenderer.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/displayconfig.h"
#include "core/os/display/pngfile.h"
#include "tests/support/goldenimage.h"

#include "particletestsupport.h"

namespace hmtest {
namespace {

// Largest difference allowed in any channel between a rendered pixel and the reference pixel.
constexpr int kTolerance = 2;
// Size of the software display, which must also be the size of the reference picture.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

class ParticleGolden : public ParticleTest {
protected:
    ParticleGolden()
    {
        // Clears the particle draw target so that particles go to the renderer through the draw
        // state.
        SetParticleDrawTarget(nullptr);
        InstallRendererTextures();
        // Creates the draw state before the display is set up; the destructor destroys it before
        // uninstalling the renderer textures, the reverse of this order.
        TDrawState::Get();
        GetRenderer()->GetContext().SetDisplayConfig(os::MakeDefaultDisplayConfig());
        GetRenderer()->SetDisplay(kWidth, kHeight, false, false, true, false);
    }
    ~ParticleGolden() override
    {
        TDrawState::Destroy();
        UninstallRendererTextures();
    }

    // 8 x 8, white where opaque: the top row, the left column and the
    // diagonal, so a turn or a mirror shows.
    static std::shared_ptr<TTexture> MakeMark()
    {
        auto texture = TTexture::Create(8, 8, true);
        uint8_t* pixels = nullptr;
        int pitch = 0;
        // Gives null when the texture cannot be made or locked, which the test asserts against.
        if (!texture || !texture->Lock(pixels, pitch))
            return nullptr;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Four bytes a pixel with the pitch counted in pixels: for y = 1, pitch 8, x = 2
                // the pixel starts at byte (8 + 2) * 4 = 40.
                uint8_t* pixel = pixels + (size_t(y) * size_t(pitch) + size_t(x)) * 4;
                // Opaque on the top row, the left column and the diagonal x == y, so the mark has
                // no symmetry that would hide a turn or a mirror.
                const uint8_t alpha = (x == 0 || y == 0 || x == y) ? 255 : 0;
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = alpha;
            }
        texture->Unlock();
        return texture;
    }
};

TEST_F(ParticleGolden, QuadsTurnScaleTintAndBlend)
{
    ASSERT_TRUE(GetRenderer()->IsDisplayReady());
    auto texture = MakeMark();
    ASSERT_NE(texture, nullptr);
    // Three particles: one with defaults at (12, 12), one at (40, 16) turned to point right, three
    // times the size and green, and one at (20, 34) pointing up, twice the size, blue and half
    // transparent, all added together by additive-alpha blending.
    auto system = MakeSystem(R"(
        SetNumParticles(4)
        SetBlendMode(kBlendAdditiveAlpha)
        pPosition:Init(Vec2(12, 12))
        CreateParticles(1)
        pPosition:Init(Vec2(40, 16))
        pUp:Init(Vec2(1, 0))
        pScale:Init(3)
        pColor:Init(Color(0.2, 1, 0.2, 1))
        CreateParticles(1)
        pPosition:Init(Vec2(20, 34))
        pUp:Init(Vec2(0, -1))
        pScale:Init(2)
        pColor:Init(Color(0.3, 0.5, 1, 0.5))
        CreateParticles(1)
    )");
    // The texture is given to the system's renderer after the script has run; the count check then
    // confirms all three CreateParticles calls made one particle each.
    system->GetRenderer()->SetTexture(texture);
    ASSERT_EQ(system->GetParticleCount(), 3);
    TDrawState* state = TDrawState::Get();
    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    state->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0.1f, 0.1f, 0.1f, 1), nullptr);
    // Shifts every particle two pixels to the right at draw time.
    const TVec3 offset(2, 0, 0);
    system->Draw(&offset);
    state->End2d();
    ASSERT_TRUE(state->EndDraw(true));
    // The front buffer is read back only after EndDraw has succeeded.
    ExpectMatchesGolden(std::string(HM_TEST_DATA_DIR) + "/particles.png", kWidth, kHeight,
                        os::ReadSurfacePixels(*GetRenderer()->GetContext().GetFrontBuffer()), kTolerance);
}

} // namespace
} // namespace hmtest
