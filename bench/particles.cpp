// 2,000 live particles of one system whose anim stream is six nodes
// (pPosition:Anim(pPosition + pVelocity)): the update (script Update and
// the anim stream over every particle), the render (16 x 16 quads of a
// blank texture through the draw state onto the software display), and
// the render's own part without the display (the quads built and handed
// to a draw target that drops them), each reported as particles per
// millisecond. A screen of effects should cost well under 2 ms a frame.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/particles/2dparticlerenderer.h"
#include "core/graphics/particles/luaparticlesystem.h"
#include "core/graphics/particles/particledrawtarget.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/displayconfig.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kParticles = 2000;

constexpr const char* kScript = R"(
    pVelocity = Allocate(2)
    SetNumParticles(2000)
    pPosition:Init(fVec(fRange(0, 800), fRange(0, 600)))
    pVelocity:Init(f2dRadius(0.01))
    pColor:Init(Color(1, 0.8, 0.4, 0.7))
    pPosition:Anim(pPosition + pVelocity)
    CreateParticles(2000)
)";

std::unique_ptr<TLuaParticleSystem> MakeSystem(const std::shared_ptr<TTexture>& texture)
{
    auto system = std::make_unique<TLuaParticleSystem>();
    system->LoadText(kScript);
    system->GetRenderer()->SetTexture(texture);
    const float additive[1] = {2};
    system->GetRenderer()->SetOption("blendmode", additive);
    return system;
}

void Report(benchmark::State& state)
{
    state.counters["particles_per_ms"] =
        benchmark::Counter(double(state.iterations()) * kParticles / 1000.0, benchmark::Counter::kIsRate);
}

void BM_Update(benchmark::State& state)
{
    auto system = MakeSystem(nullptr);
    if (system->GetParticleCount() != kParticles || system->GetAnimStream().size() != 6) {
        state.SkipWithError("the system is not as described");
        return;
    }
    for (auto _ : state)
        system->Update(12);
    Report(state);
}
BENCHMARK(BM_Update)->Unit(benchmark::kMicrosecond);

void BM_Render(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    InstallRendererTextures();
    TDrawState* draw = TDrawState::Get();
    GetRenderer()->GetContext().SetDisplayConfig(os::MakeDefaultDisplayConfig());
    GetRenderer()->SetDisplay(800, 600, false, false, true, false);
    {
        auto system = MakeSystem(TTexture::Create(16, 16, true));
        if (!GetRenderer()->IsDisplayReady() || !draw->BeginDraw(false) || !draw->Begin2d()) {
            state.SkipWithError("no display");
        } else {
            const TVec3 offset(0, 0, 0);
            for (auto _ : state)
                system->Draw(&offset);
            draw->End2d();
            draw->EndDraw(false);
            Report(state);
        }
    }
    TDrawState::Destroy();
    UninstallRendererTextures();
}
BENCHMARK(BM_Render)->Unit(benchmark::kMicrosecond);

class TDroppingTarget : public TParticleDrawTarget {
public:
    void SetTexture(const std::shared_ptr<TTexture>&) override {}
    void SetBlendMode(int32_t) override {}
    void DrawVertices(int32_t, const TVertexSource&) override {}
    void DrawIndexedVertices(int32_t, const TVertexSource&, const uint16_t*, uint32_t) override {}
};

void BM_BuildQuads(benchmark::State& state)
{
    TDroppingTarget target;
    SetParticleDrawTarget(&target);
    auto system = MakeSystem(nullptr);
    const TVec3 offset(0, 0, 0);
    for (auto _ : state)
        system->Draw(&offset);
    Report(state);
    SetParticleDrawTarget(nullptr);
}
BENCHMARK(BM_BuildQuads)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
