// A 400-glyph paragraph of the built-in font laid out and drawn through the
// vector drawer on the software display, at three sizes, with the glyph
// cache emptied before every pass (cold) or kept (cached). Counters: glyphs
// per second, and the shares of the time spent drawing the drawer's lines
// on the device and everything else (outline interpretation and scan
// conversion when cold, replay from the cache when cached).

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vecdrawdevice.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/os/display/displayconfig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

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

// Forwards to the display and keeps the time the lines took.
class TTimedDevice : public TVecDrawDevice {
public:
    explicit TTimedDevice(TVecDrawDevice& inner) : mInner(inner) {}
    void ClearTexture() override { mInner.ClearTexture(); }
    void DrawLines(const TVertexSource& source) override
    {
        const auto start = std::chrono::steady_clock::now();
        mInner.DrawLines(source);
        lineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bool CreateTestTarget(int width, int height) override { return mInner.CreateTestTarget(width, height); }
    bool BeginTestPass(const int* strip) override { return mInner.BeginTestPass(strip); }
    void EndTestPass() override { mInner.EndTestPass(); }
    bool LockTestTarget(uint8_t*& pixels, int& width, int& height, int& pitch) override
    {
        return mInner.LockTestTarget(pixels, width, height, pitch);
    }
    void UnlockTestTarget() override { mInner.UnlockTestTarget(); }
    void ReleaseTestTarget(const int* strip) override { mInner.ReleaseTestTarget(strip); }

    double lineSeconds = 0;

private:
    TVecDrawDevice& mInner;
};

// Lays the text out in lines of at most 760 pixels, breaking at spaces,
// and draws it from (20, top).
void DrawParagraph(TQzMiniVecDraw& drawer, const TVectorFont& font, const std::string& text, int size)
{
    const float scale = GetGlyphBodyFraction() * float(size) * 4 / (font.GetAscent() + font.GetDescent());
    const float lineWidth = 760.0f * 4;
    float penX = 0, baseline = float(size);
    drawer.DrawTo(20, 0, nullptr);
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
            drawer.mScaleX = scale;
            drawer.mScaleY = scale * font.GetGlyphScale(glyph);
            drawer.AddGlyph(font.GetGlyphOutline(glyph), int(std::lround(penX)), int(baseline * 4));
            penX += font.GetAdvance(glyph) * scale;
        }
        word = end;
    }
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

} // namespace

BENCHMARK_MAIN();
