// A 400-glyph paragraph of the built-in font laid out and drawn through the
// vector drawer on the software display, at three sizes, with the glyph
// cache emptied before every pass (cold) or kept (cached). Counters: glyphs
// per second, and the shares of the time spent drawing the drawer's lines
// (or runs and masks) on the device and everything else (outline interpretation and scan
// conversion when cold, replay from the cache when cached).
//
// Beside it, FreeType on the font file the built-in font is converted from,
// at the same pixels per em and the same paragraph: rendering every glyph
// (load and render, unhinted as the converted outlines are, no cache), and
// alpha-blending bitmaps rendered beforehand into a 32-bit picture at the
// same pen positions. After the run the ratios ours / FreeType are printed
// per size.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vecdrawdevice.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/os/display/displayconfig.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kWords[] = {"the",     "lantern", "swung",  "over",   "a",     "ledger",
                                  "of",      "brass",   "keys",   "and",    "moth",  "wings",
                                  "while",   "fog",     "rolled", "across", "the",   "mere",
                                  "Quietly", "she",     "found",  "seven",  "clues", "(3/7)"};

// 400 glyphs of words and spaces.
std::string Paragraph()
{
    std::string text;
    for (size_t i = 0; text.size() < 400; ++i) {
        text += kWords[i % std::size(kWords)];
        text += ' ';
    }
    text.resize(400);
    return text;
}

// Forwards to the display and keeps the time the lines, runs and masks
// took.
class TTimedDevice : public TForwardingVecDevice {
public:
    using TForwardingVecDevice::TForwardingVecDevice;
    void DrawLines(const TVertexSource& source) override
    {
        Timed([&] { TForwardingVecDevice::DrawLines(source); });
    }
    bool DrawRuns(const os::TColourRun* runs, size_t count) override
    {
        bool drawn = false;
        Timed([&] { drawn = TForwardingVecDevice::DrawRuns(runs, count); });
        return drawn;
    }
    bool DrawMasks(const os::TColourMask* masks, size_t count) override
    {
        bool drawn = false;
        Timed([&] { drawn = TForwardingVecDevice::DrawMasks(masks, count); });
        return drawn;
    }

    double lineSeconds = 0;

private:
    template <class TDraw> void Timed(TDraw&& draw)
    {
        const auto start = std::chrono::steady_clock::now();
        draw();
        lineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// Font units to quarter pixels for a line `size` pixels high.
float QuarterScale(const TVectorFont& font, int size)
{
    return GetGlyphBodyFraction() * float(size) * 4 / (font.GetAscent() + font.GetDescent());
}

// Lays the text out in lines of at most 760 pixels, breaking at spaces,
// and hands each glyph with its pen position (quarter pixels from (20, 0))
// to `place`.
template <class TPlace>
void LayOut(const TVectorFont& font, const std::string& text, int size, TPlace&& place)
{
    const float scale = QuarterScale(font, size);
    const float lineWidth = 760.0f * 4;
    float penX = 0, baseline = float(size);
    size_t word = 0;
    while (word < text.size()) {
        size_t end = text.find(' ', word);
        end = end == std::string::npos ? text.size() : end + 1;
        float width = 0;
        for (size_t i = word; i < end; ++i)
            width += font.GetAdvance(font.FindGlyph(uint8_t(text[i]))) * scale;
        if (penX > 0 && penX + width > lineWidth) {
            penX = 0;
            baseline += float(size) * 1.2f;
        }
        for (size_t i = word; i < end; ++i) {
            const int glyph = font.FindGlyph(uint8_t(text[i]));
            place(text[i], glyph, int(std::lround(penX)), int(baseline * 4));
            penX += font.GetAdvance(glyph) * scale;
        }
        word = end;
    }
}

void DrawParagraph(TQzMiniVecDraw& drawer, const TVectorFont& font, const std::string& text, int size)
{
    const float scale = QuarterScale(font, size);
    drawer.DrawTo(20, 0, nullptr);
    LayOut(font, text, size, [&](char, int glyph, int x, int y) {
        drawer.mScaleX = scale;
        drawer.mScaleY = scale * font.GetGlyphScale(glyph);
        drawer.AddGlyph(font.GetGlyphOutline(glyph), x, y);
    });
    drawer.Flush();
}

void BM_Paragraph(benchmark::State& state)
{
    const int size = int(state.range(0));
    const bool cached = state.range(1) != 0;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    InstallRendererTextures();
    TDrawState* draw = TDrawState::Get();
    GetRenderer()->GetContext().SetDisplayConfig(os::MakeDefaultDisplayConfig());
    GetRenderer()->SetDisplay(800, 600, false, false, true, false);
    TVectorFont* font = LoadVectorFont("__DEFAULT");
    TTimedDevice device(GetDrawStateVecDevice());
    TQzMiniVecDraw drawer(&device);
    drawer.Calibrate();
    drawer.SetPaletteColour(1, TColor(1, 1, 1, 1), 1.0f);
    const std::string text = Paragraph();
    if (!GetRenderer()->IsDisplayReady() || !draw->BeginDraw(false) || !draw->Begin2d()) {
        state.SkipWithError("no display");
        return;
    }
    draw->SetBlendMode(0);
    DrawParagraph(drawer, *font, text, size);
    device.lineSeconds = 0;
    double total = 0;
    for (auto _ : state) {
        if (!cached)
            drawer.ClearGlyphCache();
        const auto start = std::chrono::steady_clock::now();
        DrawParagraph(drawer, *font, text, size);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    draw->End2d();
    draw->EndDraw(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["line_share"] = total > 0 ? device.lineSeconds / total : 0;
    state.counters["raster_share"] = total > 0 ? 1 - device.lineSeconds / total : 0;
    ClearFontCache();
    TDrawState::Destroy();
    UninstallRendererTextures();
}

BENCHMARK(BM_Paragraph)
    ->ArgNames({"size", "cached"})
    ->ArgsProduct({{12, 24, 48}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The source font at the pixels per em the drawer draws `size` at.
struct TFreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    TFreeType(const TVectorFont& font, int size)
    {
        // The converted font has 128 units to the em.
        const double ppem = double(QuarterScale(font, size)) / 4 * 128;
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, HM_BENCH_FONT_FILE, 0, &face) != 0 ||
            FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(ppem * 64)), 72, 72) != 0)
            face = nullptr;
    }
    ~TFreeType()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    TFreeType(const TFreeType&) = delete;
    TFreeType& operator=(const TFreeType&) = delete;

    bool Render(char c) const
    {
        return FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(uint8_t(c))), FT_LOAD_NO_HINTING) == 0 &&
               FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
    }
};

// Runs `body` (the FreeType face, our font, the paragraph) as the timed
// loop of a FreeType benchmark; a glyph per character counted.
template <class TBody> void RunFreeType(benchmark::State& state, TBody&& body)
{
    const TVectorFont* font = LoadVectorFont("__DEFAULT");
    const TFreeType ft(*font, int(state.range(0)));
    const std::string text = Paragraph();
    if (!ft.face)
        state.SkipWithError("no font file");
    else
        body(ft, *font, text);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    ClearFontCache();
}

void BM_FreeTypeRender(benchmark::State& state)
{
    RunFreeType(state, [&state](const TFreeType& ft, const TVectorFont&, const std::string& text) {
        for (auto _ : state)
            for (const char c : text)
                if (!ft.Render(c))
                    state.SkipWithError("glyph not rendered");
    });
}

// A rendered glyph: coverage rows and where they go from the pen.
struct TBitmap {
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

// White text blended over the picture by its coverage, rounded as the
// display blends.
void BlendBitmap(const TBitmap& b, uint32_t* picture, int pitch, int x, int y)
{
    for (int r = 0; r < b.rows; ++r) {
        const int py = y + r;
        if (py < 0 || py >= 600)
            continue;
        const uint8_t* cov = b.coverage.data() + size_t(r) * size_t(b.width);
        uint32_t* dst = picture + size_t(py) * size_t(pitch);
        for (int c = 0; c < b.width; ++c) {
            const int px = x + c;
            const uint32_t a = cov[c];
            if (a == 0 || px < 0 || px >= 800)
                continue;
            const uint32_t d = dst[px], ia = 255 - a;
            uint32_t rb = 0x00FF00FFu * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
            uint32_t ag = 0x00FF00FFu * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
            rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
            ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
            dst[px] = rb | ag;
        }
    }
}

void BM_FreeTypeCachedBlit(benchmark::State& state)
{
    RunFreeType(state, [&state](const TFreeType& ft, const TVectorFont& font, const std::string& text) {
        // Rendered beforehand, found by character code.
        std::vector<TBitmap> cache(256);
        std::vector<bool> rendered(256, false);
        for (const char c : text) {
            const uint8_t code = uint8_t(c);
            if (rendered[code] || !ft.Render(c))
                continue;
            rendered[code] = true;
            const FT_GlyphSlot slot = ft.face->glyph;
            TBitmap& b = cache[code];
            b.left = slot->bitmap_left;
            b.top = slot->bitmap_top;
            b.width = int(slot->bitmap.width);
            b.rows = int(slot->bitmap.rows);
            b.coverage.resize(size_t(b.width) * size_t(b.rows));
            for (int r = 0; r < b.rows; ++r)
                std::memcpy(b.coverage.data() + size_t(r) * size_t(b.width),
                            slot->bitmap.buffer + std::ptrdiff_t(r) * slot->bitmap.pitch, size_t(b.width));
        }
        std::vector<uint32_t> picture(800 * 600, 0xFF202020u);
        for (auto _ : state) {
            LayOut(font, text, int(state.range(0)), [&](char c, int, int x, int y) {
                const TBitmap& b = cache[uint8_t(c)];
                BlendBitmap(b, picture.data(), 800, 20 + (x >> 2) + b.left, (y >> 2) - b.top);
            });
            benchmark::DoNotOptimize(picture.data());
        }
    });
}

BENCHMARK(BM_FreeTypeRender)->ArgName("size")->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeCachedBlit)->ArgName("size")->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

// Keeps the glyphs per second of every run for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto found = run.counters.find("items_per_second");
            if (found != run.counters.end() && run.run_type == Run::RT_Iteration)
                rates[run.benchmark_name()] = found->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

void PrintRatios(const std::map<std::string, double>& rates)
{
    auto rate = [&](const std::string& name) {
        const auto found = rates.find(name);
        return found == rates.end() ? 0.0 : found->second;
    };
    for (const int size : {12, 24, 48}) {
        const std::string s = std::to_string(size);
        const double first = rate("BM_Paragraph/size:" + s + "/cached:0");
        const double again = rate("BM_Paragraph/size:" + s + "/cached:1");
        const double render = rate("BM_FreeTypeRender/size:" + s);
        const double blit = rate("BM_FreeTypeCachedBlit/size:" + s);
        if (render > 0 && first > 0)
            std::printf("size %2d first time: ours / FreeType render = %.2f (goal >= 0.67)\n", size,
                        first / render);
        if (blit > 0 && again > 0)
            std::printf("size %2d drawn again: ours / FreeType cached blit = %.2f (goal >= 1.00)\n", size,
                        again / blit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatios(reporter.rates);
    return 0;
}
