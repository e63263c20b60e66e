// A 400-glyph paragraph of the built-in font laid out and drawn through the
// vector drawer on the software display, at three sizes, white over a dark
// ground, with the glyph cache emptied before every pass (first time) or
// kept (drawn again). Counters: glyphs per second, and the shares of the
// time spent drawing the drawer's lines (or runs and masks) on the device
// and everything else (outline interpretation and scan conversion the first
// time, replay from the cache when drawn again).
//
// Beside it, FreeType on the font file the built-in font is converted from,
// at the same pixels per em (unhinted, as the converted outlines are), the
// same paragraph at the same pen positions (rounded to whole pixels, where
// FreeType's bitmaps go), drawn as a program that caches FreeType glyphs
// draws them: each glyph looked up in FreeType's small-bitmap cache
// (FTC_SBitCache, which renders it on a miss) and its coverage composited
// by pixman in white over the picture (OVER, solid source, A8 mask). First
// time: the cache is a new one every pass, as ours is emptied; drawn
// again: the cache is kept.
//
// Before timing, both sides draw the paragraph once on black, every other
// glyph in one picture and the rest in another (so that no glyph has its
// neighbours beside it), and the pictures are compared glyph by glyph. The
// rasterisers differ (ours covers a pixel in 16 levels from outlines kept
// in 128ths of an em, at quarter-pixel pen positions; FreeType in 256
// levels at whole pixels), so equal bytes cannot be asked. What is asked is
// the same glyphs at the same places: in the box of each glyph's FreeType
// bitmap grown by a pixel, with our picture read where our pen stood (the
// rounding's offset, bilinearly), the glyph's ink (summed coverage) within
// kInkTolerance of FreeType's, the centres of the two inks within
// kCentreTolerance pixels, the two coverage patterns at least kLikeness
// alike (cosine), and the ink of all the glyphs within kTotalInkTolerance.
// The worst of each per size are reported as counters. After the run the
// speeds ours / FreeType + pixman are printed per size (glyphs per second
// over glyphs per second: above 1 ours is faster).

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vecdrawdevice.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/os/display/displayconfig.h"
#include "core/os/display/pngfile.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <chrono>
#include <cmath>
#include <cstdint>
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

// Every glyph of the paragraph, or those whose place in it `keep` (index)
// says yes to.
struct TEveryGlyph {
    bool operator()(int) const { return true; }
};

template <class TKeep = TEveryGlyph>
void DrawParagraph(TQzMiniVecDraw& drawer, const TVectorFont& font, const std::string& text, int size,
                   TKeep keep = TKeep())
{
    const float scale = QuarterScale(font, size);
    drawer.DrawTo(20, 0, nullptr);
    int n = 0;
    LayOut(font, text, size, [&](char, int glyph, int x, int y) {
        if (!keep(n++))
            return;
        drawer.mScaleX = scale;
        drawer.mScaleY = scale * font.GetGlyphScale(glyph);
        drawer.AddGlyph(font.GetGlyphOutline(glyph), x, y);
    });
    drawer.Flush();
}

// The glyphs at even places of the paragraph, or at odd ones: neither
// picture has a glyph's neighbours beside it.
auto EveryOther(int parity)
{
    return [parity](int n) { return n % 2 == parity; };
}

constexpr int kWidth = 800, kHeight = 600;
constexpr uint32_t kGround = 0xFF202020u;
// What the two sides may differ by, glyph by glyph (see the top of the
// file). Thin glyphs at 12 pixels differ most in ink (up to a fifth); a
// glyph half a pixel out of place moves its centre 0.6 pixels or more.
constexpr double kInkTolerance = 0.25;
constexpr double kCentreTolerance = 0.4;
constexpr double kLikeness = 0.75;
constexpr double kTotalInkTolerance = 0.05;

// The display, font and calibrated drawer our side draws with, for as long
// as it lives.
class TOurText {
public:
    TOurText()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        InstallRendererTextures();
        mState = TDrawState::Get();
        GetRenderer()->GetContext().SetDisplayConfig(os::MakeDefaultDisplayConfig());
        GetRenderer()->SetDisplay(800, 600, false, false, true, false);
        mFont = LoadVectorFont("__DEFAULT");
        mDrawer.Calibrate();
        mDrawer.SetPaletteColour(1, TColor(1, 1, 1, 1), 1.0f);
        mReady = mFont && GetRenderer()->IsDisplayReady() && mState->BeginDraw(false) && mState->Begin2d();
        if (mReady)
            mState->SetBlendMode(0);
    }
    ~TOurText()
    {
        if (mReady) {
            mState->End2d();
            mState->EndDraw(false);
        }
        ClearFontCache();
        TDrawState::Destroy();
        UninstallRendererTextures();
    }
    TOurText(const TOurText&) = delete;
    TOurText& operator=(const TOurText&) = delete;

    bool Ready() const { return mReady; }
    const TVectorFont& Font() const { return *mFont; }
    TQzMiniVecDraw& Drawer() { return mDrawer; }
    TTimedDevice& Device() { return mDevice; }
    void Fill(uint32_t argb)
    {
        const auto c = [&](int shift) { return float((argb >> shift) & 0xFF) / 255.0f; };
        mState->FillRect(TRect(0, 0, kWidth, kHeight), TColor(c(16), c(8), c(0), 1), nullptr);
    }
    std::vector<uint32_t> Picture() const
    {
        return os::ReadSurfacePixels(*GetRenderer()->GetContext().GetBackBuffer());
    }

private:
    TDrawState* mState = nullptr;
    TVectorFont* mFont = nullptr;
    TTimedDevice mDevice{GetDrawStateVecDevice()};
    TQzMiniVecDraw mDrawer{&mDevice};
    bool mReady = false;
};

void BM_Paragraph(benchmark::State& state)
{
    const int size = int(state.range(0));
    const bool cached = state.range(1) != 0;
    TOurText ours;
    const std::string text = Paragraph();
    if (!ours.Ready()) {
        state.SkipWithError("no display");
        return;
    }
    ours.Fill(kGround);
    DrawParagraph(ours.Drawer(), ours.Font(), text, size);
    ours.Device().lineSeconds = 0;
    double total = 0;
    for (auto _ : state) {
        if (!cached)
            ours.Drawer().ClearGlyphCache();
        const auto start = std::chrono::steady_clock::now();
        DrawParagraph(ours.Drawer(), ours.Font(), text, size);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["line_share"] = total > 0 ? ours.Device().lineSeconds / total : 0;
    state.counters["raster_share"] = total > 0 ? 1 - ours.Device().lineSeconds / total : 0;
}

BENCHMARK(BM_Paragraph)
    ->ArgNames({"size", "cached"})
    ->ArgsProduct({{12, 24, 48}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The glyphs at even (parity 0) or odd places of the paragraph at `size`
// as our side draws them on black, once per size.
const std::vector<uint32_t>& OurPicture(int size, int parity)
{
    static std::map<std::pair<int, int>, std::vector<uint32_t>> pictures;
    std::vector<uint32_t>& picture = pictures[{size, parity}];
    if (picture.empty()) {
        TOurText ours;
        if (ours.Ready()) {
            ours.Fill(0xFF000000u);
            DrawParagraph(ours.Drawer(), ours.Font(), Paragraph(), size, EveryOther(parity));
            picture = ours.Picture();
        }
    }
    return picture;
}

// The source font at the pixels per em the drawer draws `size` at, and a
// small-bitmap cache over it.
class TFreeType {
public:
    TFreeType(const TVectorFont& font, int size)
    {
        // The converted font has 128 units to the em.
        const double ppem = double(QuarterScale(font, size)) / 4 * 128;
        mScaler.face_id = this;
        mScaler.width = mScaler.height = FT_UInt(std::lround(ppem * 64));
        mScaler.pixel = 0;
        mScaler.x_res = mScaler.y_res = 72;
        if (FT_Init_FreeType(&mLibrary) != 0 || FT_New_Face(mLibrary, HM_BENCH_FONT_FILE, 0, &mFace) != 0) {
            mFace = nullptr;
            return;
        }
        for (int c = 0; c < 256; ++c)
            mIndex[size_t(c)] = FT_Get_Char_Index(mFace, FT_ULong(c));
        NewCache();
    }
    ~TFreeType()
    {
        if (mManager)
            FTC_Manager_Done(mManager);
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }
    TFreeType(const TFreeType&) = delete;
    TFreeType& operator=(const TFreeType&) = delete;

    bool Ready() const { return mCache != nullptr; }

    // Empties the cache: a new manager, whose faces are references to the
    // face opened once.
    void NewCache()
    {
        if (mManager)
            FTC_Manager_Done(mManager);
        mManager = nullptr;
        mCache = nullptr;
        auto requester = [](FTC_FaceID, FT_Library, FT_Pointer data, FT_Face* face) -> FT_Error {
            TFreeType& self = *static_cast<TFreeType*>(data);
            *face = self.mFace;
            return FT_Reference_Face(self.mFace);
        };
        if (FTC_Manager_New(mLibrary, 0, 0, 0, requester, this, &mManager) != 0 ||
            FTC_SBitCache_New(mManager, &mCache) != 0)
            mCache = nullptr;
    }

    // The character's coverage bitmap, rendered on a miss; null without one.
    FTC_SBit Glyph(char c)
    {
        FTC_SBit sbit = nullptr;
        if (FTC_SBitCache_LookupScaler(mCache, &mScaler, FT_LOAD_NO_HINTING, mIndex[uint8_t(c)], &sbit,
                                       nullptr) != 0)
            return nullptr;
        return sbit;
    }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    FTC_Manager mManager = nullptr;
    FTC_SBitCache mCache = nullptr;
    FTC_ScalerRec mScaler{};
    FT_UInt mIndex[256] = {};
};

// An 800 x 600 X8R8G8B8 picture that pixman composites white coverage into.
class TPixmanPicture {
public:
    explicit TPixmanPicture(uint32_t ground) : mPixels(size_t(kWidth) * kHeight, ground)
    {
        mImage = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, mPixels.data(), kWidth * 4);
        const pixman_color_t white = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        mWhite = pixman_image_create_solid_fill(&white);
    }
    ~TPixmanPicture()
    {
        pixman_image_unref(mWhite);
        pixman_image_unref(mImage);
    }
    TPixmanPicture(const TPixmanPicture&) = delete;
    TPixmanPicture& operator=(const TPixmanPicture&) = delete;

    // The bitmap's coverage at (x, y). pixman takes rows of whole 32-bit
    // words; others are copied into such rows first.
    void Composite(const FTC_SBitRec& b, int x, int y)
    {
        if (b.width == 0 || b.height == 0 || !b.buffer)
            return;
        uint8_t* bits = b.buffer;
        int pitch = b.pitch;
        if (pitch % 4 != 0 || pitch < 0) {
            pitch = (b.width + 3) & ~3;
            mScratch.resize(size_t(pitch) * b.height);
            for (int r = 0; r < b.height; ++r)
                std::memcpy(mScratch.data() + size_t(r) * size_t(pitch),
                            b.buffer + std::ptrdiff_t(r) * b.pitch, b.width);
            bits = mScratch.data();
        }
        pixman_image_t* mask =
            pixman_image_create_bits(PIXMAN_a8, b.width, b.height, reinterpret_cast<uint32_t*>(bits), pitch);
        pixman_image_composite32(PIXMAN_OP_OVER, mWhite, mask, mImage, 0, 0, 0, 0, x, y, b.width, b.height);
        pixman_image_unref(mask);
    }

    const std::vector<uint32_t>& Pixels() const { return mPixels; }

private:
    std::vector<uint32_t> mPixels;
    std::vector<uint8_t> mScratch;
    pixman_image_t* mImage = nullptr;
    pixman_image_t* mWhite = nullptr;
};

// The paragraph (or the glyphs `keep` says yes to) through FreeType's
// cache into the picture.
template <class TKeep = TEveryGlyph>
void DrawWithFreeType(TFreeType& ft, TPixmanPicture& picture, const TVectorFont& font,
                      const std::string& text, int size, TKeep keep = TKeep())
{
    int n = 0;
    LayOut(font, text, size, [&](char c, int, int x, int y) {
        if (!keep(n++))
            return;
        if (const FTC_SBit b = ft.Glyph(c))
            picture.Composite(*b, 20 + (x + 2) / 4 + b->left, (y + 2) / 4 - b->top);
    });
}

// Coverage of pixel (x, y) of a picture of white on black (its green
// channel), 0 outside it.
double Coverage(const std::vector<uint32_t>& picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
        return 0;
    return double((picture[size_t(y) * kWidth + size_t(x)] >> 8) & 0xFF) / 255.0;
}

// How alike two pictures are in the box of one glyph, the first read
// (dx, dy) pixels away (bilinearly) where its glyph stands that much apart.
struct TGlyphMatch {
    double ink = 0;      // |difference of summed coverage| over the second's
    double centre = 0;   // pixels between the centres of coverage
    double likeness = 1; // cosine of the two coverage patterns, 1 alike
    double ours = 0, theirs = 0;
};

TGlyphMatch MatchGlyph(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs, int left,
                       int top, int right, int bottom, double dx, double dy)
{
    const int ix = int(std::floor(dx)), iy = int(std::floor(dy));
    const double wx = dx - ix, wy = dy - iy;
    double sumA = 0, sumF = 0, ax = 0, ay = 0, fx = 0, fy = 0, af = 0, aa = 0, ff = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            auto at = [&](int u, int v) { return Coverage(ours, x + ix + u, y + iy + v); };
            const double a =
                (at(0, 0) * (1 - wx) + at(1, 0) * wx) * (1 - wy) + (at(0, 1) * (1 - wx) + at(1, 1) * wx) * wy;
            const double f = Coverage(theirs, x, y);
            sumA += a;
            sumF += f;
            ax += a * x;
            ay += a * y;
            fx += f * x;
            fy += f * y;
            af += a * f;
            aa += a * a;
            ff += f * f;
        }
    TGlyphMatch m;
    m.ours = sumA;
    m.theirs = sumF;
    m.ink = std::fabs(sumA - sumF) / std::max(sumF, 1.0);
    if (sumA > 0 && sumF > 0) {
        m.centre = std::max(std::fabs(ax / sumA - fx / sumF), std::fabs(ay / sumA - fy / sumF));
        m.likeness = af / std::sqrt(aa * ff);
    } else if (sumA + sumF > 0) {
        m.likeness = 0;
    }
    return m;
}

// Whether our side and FreeType's draw the same glyphs at the same places
// (see the top of the file): "" when they do, else the first glyph that
// does not, or the totals. `worst` gets the largest differences and the
// least likeness seen.
std::string CompareGlyphs(TFreeType& ft, const TVectorFont& font, const std::string& text, int size,
                          TGlyphMatch& worst)
{
    std::string failure;
    worst = TGlyphMatch();
    double ourTotal = 0, theirTotal = 0;
    for (const int parity : {0, 1}) {
        const std::vector<uint32_t>& ours = OurPicture(size, parity);
        TPixmanPicture black(0xFF000000u);
        DrawWithFreeType(ft, black, font, text, size, EveryOther(parity));
        const std::vector<uint32_t>& theirs = black.Pixels();
        int n = 0;
        LayOut(font, text, size, [&](char c, int, int x, int y) {
            const FTC_SBit b = ft.Glyph(c);
            const int left = 20 + (x + 2) / 4 + b->left - 1, top = (y + 2) / 4 - b->top - 1;
            const int right = left + b->width + 2, bottom = top + b->height + 2;
            // Glyphs cut by the picture's edges are left out.
            if (n++ % 2 != parity || !b || b->width == 0 || left < 0 || top < 0 || right > kWidth ||
                bottom > kHeight || !failure.empty())
                return;
            // Ours stands at the pen, FreeType's at the pen rounded.
            const double dx = double(x) / 4 - double((x + 2) / 4), dy = double(y) / 4 - double((y + 2) / 4);
            const TGlyphMatch m = MatchGlyph(ours, theirs, left, top, right, bottom, dx, dy);
            ourTotal += m.ours;
            theirTotal += m.theirs;
            worst.ink = std::max(worst.ink, m.ink);
            worst.centre = std::max(worst.centre, m.centre);
            worst.likeness = std::min(worst.likeness, m.likeness);
            if (m.ink > kInkTolerance || m.centre > kCentreTolerance || m.likeness < kLikeness) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "'%c' at (%d, %d): ink %.1f / %.1f, centres %.2f pixels apart, likeness %.3f",
                              c, left + 1, top + 1, m.ours, m.theirs, m.centre, m.likeness);
                failure = line;
            }
        });
        if (!failure.empty())
            return failure;
    }
    if (std::fabs(ourTotal - theirTotal) > kTotalInkTolerance * theirTotal)
        return "total ink " + std::to_string(ourTotal) + " / " + std::to_string(theirTotal);
    return std::string();
}

// Runs FreeType's side of the benchmark at the state's size: checks the
// glyphs once, then times `pass` (the FreeType cache, the picture).
template <class TPass> void RunFreeType(benchmark::State& state, TPass&& pass)
{
    const int size = int(state.range(0));
    // Our pictures first: our side empties the font cache when done.
    const bool drawn = !OurPicture(size, 0).empty() && !OurPicture(size, 1).empty();
    const TVectorFont* font = LoadVectorFont("__DEFAULT");
    const std::string text = Paragraph();
    TFreeType ft(*font, size);
    TGlyphMatch worst;
    const std::string failure = !drawn       ? "no display"
                                : ft.Ready() ? CompareGlyphs(ft, *font, text, size, worst)
                                             : "no font file";
    if (!failure.empty()) {
        state.SkipWithError(("not the same glyphs at the same places: " + failure).c_str());
        ClearFontCache();
        return;
    }
    state.counters["glyph_ink_diff"] = worst.ink;
    state.counters["glyph_centre_diff"] = worst.centre;
    state.counters["glyph_likeness"] = worst.likeness;
    TPixmanPicture picture(kGround);
    ft.NewCache();
    pass(ft, picture, *font, text, size);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    ClearFontCache();
}

void BM_FreeTypeFirstTime(benchmark::State& state)
{
    RunFreeType(state, [&state](TFreeType& ft, TPixmanPicture& picture, const TVectorFont& font,
                                const std::string& text, int size) {
        for (auto _ : state) {
            ft.NewCache();
            DrawWithFreeType(ft, picture, font, text, size);
            benchmark::DoNotOptimize(picture.Pixels().data());
        }
    });
}

void BM_FreeTypeDrawnAgain(benchmark::State& state)
{
    RunFreeType(state, [&state](TFreeType& ft, TPixmanPicture& picture, const TVectorFont& font,
                                const std::string& text, int size) {
        DrawWithFreeType(ft, picture, font, text, size);
        for (auto _ : state) {
            DrawWithFreeType(ft, picture, font, text, size);
            benchmark::DoNotOptimize(picture.Pixels().data());
        }
    });
}

BENCHMARK(BM_FreeTypeFirstTime)->ArgName("size")->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeDrawnAgain)->ArgName("size")->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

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
    std::printf("Speed ours / FreeType + pixman (glyphs per second over glyphs per second; above 1: ours "
                "faster):\n");
    for (const int size : {12, 24, 48}) {
        const std::string s = std::to_string(size);
        const double first = rate("BM_Paragraph/size:" + s + "/cached:0");
        const double again = rate("BM_Paragraph/size:" + s + "/cached:1");
        const double ftFirst = rate("BM_FreeTypeFirstTime/size:" + s);
        const double ftAgain = rate("BM_FreeTypeDrawnAgain/size:" + s);
        if (ftFirst > 0 && first > 0)
            std::printf("size %2d first time:  %.2f\n", size, first / ftFirst);
        if (ftAgain > 0 && again > 0)
            std::printf("size %2d drawn again: %.2f\n", size, again / ftAgain);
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
