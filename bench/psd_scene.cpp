// A generated 800 × 600 PSD scene of 40 layers (the background and 39
// objects of 64 × 64): loaded into the scene's textures, against the image
// library's own decode of the same bytes in the same run (goal: at most
// 1.3 times as long; BM_LoadSceneToDecode takes the two in turns and
// reports the ratio as its counter ratio_to_reference); and one frame of
// the loaded scene drawn on the software display with one effect over it
// (goal: at most 2 ms).

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/particles/2dparticlerenderer.h"
#include "core/graphics/particles/luaparticlesystem.h"
#include "core/graphics/psd/magicklibrary.h"
#include "core/graphics/psd/psdreader.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/displayconfig.h"
#include "game/scenes/pickablescene.h"
#include "game/scenes/sceneservices.h"
#include "tests/core/graphics/psd/psdfixture.h"

#include <benchmark/benchmark.h>

// After the benchmark header: the image library's headers declare the C
// assertion function inside their namespace.
#include <Magick++.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <list>
#include <unistd.h>
#include <vector>

namespace {

class TQuietServices : public CSceneServices {
public:
    TString GetText(const TString&) override { return "#####"; }
    void PlaySound(const TString&) override {}
    void SetKeyItem(const TString&, const TString&) override {}
    void SetInventoryItem(const TString&, const TString&) override {}
    bool HasInventoryItem(const TString&) override { return false; }
    void RemoveInventoryItem(const TString&) override {}
    void ClearInventory() override {}
    int GetHints() override { return 0; }
    void SetHints(int) override {}
    void ShowPrint(const TString&) override {}
    void ShowKeyItemPopup(const CKeyObject&) override {}
    void ShowRequirement(const TString&, const TString&) override {}
};

// The scratch folder goes with the program, so runs leave nothing behind.
struct TScratchFolder {
    std::filesystem::path path;
    ~TScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

// The scene file in a scratch assets folder, made once.
const std::filesystem::path& SceneFolder()
{
    static const TScratchFolder folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("hm_bench_psd_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        TPsdFixture psd;
        psd.width = 800;
        psd.height = 600;
        psd.composite = PatternPixels(800, 600, 1);
        psd.layers.push_back({"Background", 0, 0, 800, 600, PatternPixels(800, 600, 2)});
        for (int i = 0; i < 39; ++i)
            psd.layers.push_back({"scn1-pick-thing" + std::to_string(i), (i % 10) * 76 + 20,
                                  (i / 10) * 130 + 40, 64, 64, PatternPixels(64, 64, unsigned(10 + i))});
        WriteFileBytes((path / "scene.psd").string(), psd.Bytes());
        return TScratchFolder{path};
    }();
    return folder.path;
}

struct TDisplay {
    TDisplay()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        InstallRendererTextures();
        draw = TDrawState::Get();
        GetRenderer()->GetContext().SetDisplayConfig(os::MakeDefaultDisplayConfig());
        GetRenderer()->SetDisplay(800, 600, false, false, true, false);
    }
    ~TDisplay()
    {
        TDrawState::Destroy();
        UninstallRendererTextures();
    }
    TDrawState* draw;
};

class TBenchScene : public CPickableScene {
public:
    using CPickableScene::CPickableScene;
    std::shared_ptr<TTexture> background;

protected:
    void OnBackgroundLoaded(const std::shared_ptr<TTexture>& texture) override { background = texture; }
};

// The scene file's bytes, read once.
const std::vector<uint8_t>& SceneBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> read(std::filesystem::file_size(SceneFolder() / "scene.psd"));
        FILE* file = std::fopen((SceneFolder() / "scene.psd").c_str(), "rb");
        if (!file || std::fread(read.data(), 1, read.size(), file) != read.size())
            read.clear();
        if (file)
            std::fclose(file);
        return read;
    }();
    return bytes;
}

// The reference: the image library decodes every image of the file.
void MagickDecode(const std::vector<uint8_t>& bytes)
{
    std::list<Magick::Image> images;
    Magick::Blob blob(bytes.data(), bytes.size());
    Magick::ReadOptions options;
    options.quiet(true);
    Magick::readImages(&images, blob, options);
    benchmark::DoNotOptimize(images.size());
}

void BM_MagickDecode(benchmark::State& state)
{
    TMagickLibrary::Initialize();
    if (SceneBytes().empty()) {
        state.SkipWithError("no scene file");
        return;
    }
    for (auto _ : state)
        MagickDecode(SceneBytes());
}
BENCHMARK(BM_MagickDecode)->Unit(benchmark::kMillisecond);

// The reader's share of the load: decode and export of the labelled layers.
void BM_ReadLayers(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<TPsdLayer> layers;
        if (!ReadPsdLayersFrom(SceneFolder().c_str(), "scene.psd", layers, true)) {
            state.SkipWithError("the scene did not read");
            break;
        }
    }
}
BENCHMARK(BM_ReadLayers)->Unit(benchmark::kMillisecond);

bool LoadScene(CSceneServices& services)
{
    TBenchScene scene(services);
    scene.SetAssetsFolder(SceneFolder().c_str());
    scene.SetSceneName("scn1");
    scene.SetPSDFile("scene.psd");
    return scene.LoadPSDScene() && scene.GetObjects().size() == 39;
}

void BM_LoadScene(benchmark::State& state)
{
    TDisplay display;
    TQuietServices services;
    for (auto _ : state) {
        if (!LoadScene(services)) {
            state.SkipWithError("the scene did not load");
            break;
        }
    }
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

// The load and the library's decode in turns, so that both see the same
// machine; the time is the load's. ratio_to_reference is the median load
// over the median decode, in processor time: the medians shrug off the
// shared machine's spikes, processor time its waits for a core.
void BM_LoadSceneToDecode(benchmark::State& state)
{
    TDisplay display;
    TQuietServices services;
    TMagickLibrary::Initialize();
    std::vector<double> loads;
    std::vector<double> decodes;
    auto now = [] { return double(std::clock()) / CLOCKS_PER_SEC; };
    for (auto _ : state) {
        const double start = now();
        if (!LoadScene(services)) {
            state.SkipWithError("the scene did not load");
            return;
        }
        loads.push_back(now() - start);
        state.PauseTiming();
        const double decodeStart = now();
        MagickDecode(SceneBytes());
        decodes.push_back(now() - decodeStart);
        state.ResumeTiming();
    }
    auto median = [](std::vector<double>& times) {
        std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
        return times[times.size() / 2];
    };
    if (!loads.empty())
        state.counters["ratio_to_reference"] = median(loads) / median(decodes);
}
BENCHMARK(BM_LoadSceneToDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DrawFrame(benchmark::State& state)
{
    TDisplay display;
    TQuietServices services;
    {
        TBenchScene scene(services);
        scene.SetAssetsFolder(SceneFolder().c_str());
        scene.SetSceneName("scn1");
        scene.SetPSDFile("scene.psd");
        TLuaParticleSystem effect;
        effect.LoadText(R"(
            SetNumParticles(60)
            pPosition:Init(fVec(fRange(380, 420), fRange(280, 320)))
            pColor:Init(Color(1, 0.9, 0.5, 0.8))
            CreateParticles(60)
        )");
        effect.GetRenderer()->SetTexture(TTexture::Create(16, 16, true));
        if (!GetRenderer()->IsDisplayReady() || !scene.LoadPSDScene() || !scene.background) {
            state.SkipWithError("no display or no scene");
            return;
        }
        const TVec2 centre(400, 300);
        const TDrawSpec backgroundSpec(&centre);
        const TVec3 offset(0, 0, 0);
        for (auto _ : state) {
            display.draw->BeginDraw(false);
            display.draw->Begin2d();
            scene.background->Draw(backgroundSpec);
            scene.GetSceneRoot()->Draw(TDrawSpec(), -1);
            effect.Draw(&offset);
            display.draw->End2d();
            display.draw->EndDraw(false);
        }
    }
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
