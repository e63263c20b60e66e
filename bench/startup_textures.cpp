// The texture share of start-up: the software display made at 800 × 600 and
// the main menu's pictures loaded onto it (an opaque 800 × 600 background
// and three 200 × 50 button states with alpha, as PNG files), then all of
// it let go, as a restart would. Counter page_faults: the minor page faults
// of one pass, which were about half of start-up's work.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/displayconfig.h"
#include "core/os/display/pngfile.h"
#include "core/platform/filemap.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The scratch folder goes with the program, so runs leave nothing behind.
struct TScratchFolder {
    std::filesystem::path path;
    ~TScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

std::vector<uint32_t> Picture(uint32_t width, uint32_t height, uint32_t alpha, uint32_t seed)
{
    std::vector<uint32_t> argb(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            argb[size_t(y) * width + x] = (alpha ? ((x + y * 3 + seed) & 0xFF) << 24 : 0xFF000000u) |
                                          ((x * seed) & 0xFF) << 16 | ((y * 7) & 0xFF) << 8 |
                                          ((x ^ y) & 0xFF);
    return argb;
}

// The menu's pictures, written once and entered in the engine's files as
// "startup/<name>".
const std::vector<std::string>& MenuPictures()
{
    static const TScratchFolder folder{std::filesystem::temp_directory_path() /
                                       ("hm_bench_startup_" + std::to_string(::getpid()))};
    static const std::vector<std::string> names = [] {
        std::filesystem::create_directories(folder.path);
        const struct {
            const char* name;
            uint32_t width, height;
            bool alpha;
        } pictures[] = {{"mainmenu.png", 800, 600, false},
                        {"button_up.png", 200, 50, true},
                        {"button_down.png", 200, 50, true},
                        {"button_roll.png", 200, 50, true}};
        std::vector<std::string> written;
        uint32_t seed = 1;
        for (const auto& picture : pictures) {
            const std::string path = (folder.path / picture.name).string();
            if (!os::WritePngFile(path, picture.width, picture.height,
                                  Picture(picture.width, picture.height, picture.alpha, seed++)))
                continue;
            const std::string name = std::string("startup/") + picture.name;
            FileMap()[TString(name.c_str())] = TString(path.c_str());
            written.push_back(name);
        }
        return written;
    }();
    return names;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_DisplayAndMenuTextures(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (MenuPictures().size() != 4) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    long faults = 0;
    // The benchmark library calls this more than once: the first pass of
    // all is kept.
    static long firstFaults = -1;
    static double firstSeconds = 0;
    for (auto _ : state) {
        const long before = MinorFaults();
        const double start = double(std::clock()) / CLOCKS_PER_SEC;
        InstallRendererTextures();
        TDrawState::Get();
        GetRenderer()->GetContext().SetDisplayConfig(os::MakeDefaultDisplayConfig());
        GetRenderer()->SetDisplay(800, 600, false, false, true, false);
        {
            std::vector<std::shared_ptr<TTexture>> textures;
            for (const std::string& name : MenuPictures())
                textures.push_back(TTexture::Get(TString(name.c_str())));
            for (const auto& texture : textures)
                if (!texture) {
                    state.SkipWithError("a picture did not load");
                    break;
                }
        }
        TDrawState::Destroy();
        UninstallRendererTextures();
        faults += MinorFaults() - before;
        if (firstFaults < 0) {
            firstFaults = MinorFaults() - before;
            firstSeconds = double(std::clock()) / CLOCKS_PER_SEC - start;
        }
    }
    state.counters["page_faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
    state.counters["first_pass_faults"] = double(firstFaults);
    state.counters["first_pass_ms"] = firstSeconds * 1e3;
}
BENCHMARK(BM_DisplayAndMenuTextures)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
