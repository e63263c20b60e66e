// A 400-glyph paragraph of the built-in font laid out and drawn through the
// vector drawer on the software display, at three sizes, white over a dark
// ground, with the glyph cache emptied before every pass (first time) or
// kept (drawn again). Counters: glyphs per second, and the shares of the
// time spent drawing the drawer's lines (or runs and masks) on the device
// and everything else (outline interpretation and scan conversion the first
// time, replay from the cache when drawn again).
//
// Beside it, two sides on the font file the built-in font is converted
// from, at the same pixels per em (unhinted, as the converted outlines
// are), the same paragraph at the same pen positions (rounded to whole
// pixels, where FreeType's bitmaps go), each glyph's coverage composited by
// pixman in white over a picture of its own (OVER, solid source, A8 mask),
// drawn as programs that cache glyphs for pixman draw them:
// - FreeType + pixman images: a glyph met for the first time is rendered
//   through FreeType's small-bitmap cache (FTC_SBitCache) and its coverage
//   copied into a pixman image, which is kept and composited from then on;
// - pixman glyph cache: a glyph met for the first time is rendered by
//   FreeType and inserted into pixman's own glyph cache, and the pass goes
//   to pixman as one list (pixman_composite_glyphs_no_mask, which
//   composites each glyph over the picture as the other sides draw; the
//   masked pixman_composite_glyphs gathers the glyphs in a mask over the
//   paragraph's whole box first, which takes pixman far longer here).
// First time: every side's caches are emptied before its pass (untimed),
// so the pass renders each glyph once and makes its image; drawn again:
// the caches are kept. The sides take turns within each iteration, in an
// order that turns (bench/pixmanratio.h), so none always runs first. The
// benchmark's time is ours (its CPU time is all three sides'), and
// speed_vs_freetype and speed_vs_pixman_glyphs are the other sides' time
// over ours (above 1: ours faster).
//
// Before timing, each side draws the paragraph once on black, every other
// glyph in one picture and the rest in another (so that no glyph has its
// neighbours beside it), and ours is compared with each of the two others
// glyph by glyph, once per size. The rasterisers differ (ours covers a
// pixel in 16 levels from outlines kept in 128ths of an em, at
// quarter-pixel pen positions; FreeType in 256 levels at whole pixels), so
// equal bytes cannot be asked. What is asked is the same glyphs at the same
// places: in the box of each glyph's FreeType bitmap grown by a pixel, with
// our picture read where our pen stood (the rounding's offset,
// bilinearly), the glyph's ink (summed coverage) within kInkTolerance of
// the other side's, the centres of the two inks within kCentreTolerance
// pixels, the two coverage patterns at least kLikeness alike (cosine), and
// the ink of all the glyphs within kTotalInkTolerance. The worst of each
// over both comparisons are reported as counters. After the run, the
// speeds per size and pass are printed as the median over the repetitions
// (5 unless --benchmark_repetitions says otherwise) with their range.

#include "bench/pixmanratio.h"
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

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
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

// The source font at the pixels per em the drawer draws `size` at.
double FreeTypePpem(const TVectorFont& font, int size)
{
    // The converted font has 128 units to the em.
    return double(QuarterScale(font, size)) / 4 * 128;
}

// The source font file opened in a FreeType library of its own, so that
// the sides share nothing.
class TFreeTypeFace {
public:
    explicit TFreeTypeFace(double ppem) : mCharSize(FT_F26Dot6(std::lround(ppem * 64)))
    {
        if (FT_Init_FreeType(&mLibrary) != 0 || FT_New_Face(mLibrary, HM_BENCH_FONT_FILE, 0, &mFace) != 0) {
            mFace = nullptr;
            return;
        }
        for (int c = 0; c < 256; ++c)
            mIndex[size_t(c)] = FT_Get_Char_Index(mFace, FT_ULong(c));
    }
    ~TFreeTypeFace()
    {
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }
    TFreeTypeFace(const TFreeTypeFace&) = delete;
    TFreeTypeFace& operator=(const TFreeTypeFace&) = delete;

    FT_Library Library() const { return mLibrary; }
    FT_Face Face() const { return mFace; }
    // The em in 64ths of a pixel (at 72 dots per inch, one point a pixel).
    FT_F26Dot6 CharSize() const { return mCharSize; }
    FT_UInt Index(char c) const { return mIndex[uint8_t(c)]; }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    FT_F26Dot6 mCharSize = 0;
    FT_UInt mIndex[256] = {};
};

// A glyph's coverage as FreeType renders it: `height` rows of `width`
// bytes, `pitch` bytes apart, the top-left `left` pixels right of the pen
// and `top` pixels above the baseline.
struct TCoverage {
    const uint8_t* rows = nullptr;
    int width = 0, height = 0, pitch = 0;
    int left = 0, top = 0;
};

// The coverage's rows into rows `pitch` bytes apart at `to`.
void CopyRows(const TCoverage& c, uint8_t* to, int pitch)
{
    for (int r = 0; r < c.height; ++r)
        std::memcpy(to + std::ptrdiff_t(r) * pitch, c.rows + std::ptrdiff_t(r) * c.pitch, size_t(c.width));
}

// A pixman A8 image that owns a copy of the coverage, for keeping.
pixman_image_t* CopyCoverage(const TCoverage& c)
{
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8, c.width, c.height, nullptr, 0);
    if (image && c.width > 0 && c.height > 0)
        CopyRows(c, reinterpret_cast<uint8_t*>(pixman_image_get_data(image)), pixman_image_get_stride(image));
    return image;
}

// A pixman A8 image over the coverage where pixman can read its rows
// (whole, aligned 32-bit words), else over a copy of it in `scratch`; for
// a moment's use.
pixman_image_t* ViewCoverage(const TCoverage& c, std::vector<uint32_t>& scratch)
{
    if (c.width == 0 || c.height == 0)
        return pixman_image_create_bits(PIXMAN_a8, 0, 0, nullptr, 0);
    const uint8_t* rows = c.rows;
    int pitch = c.pitch;
    if (pitch <= 0 || pitch % 4 != 0 || reinterpret_cast<uintptr_t>(rows) % 4 != 0) {
        pitch = (c.width + 3) & ~3;
        scratch.resize(size_t(pitch / 4) * size_t(c.height));
        CopyRows(c, reinterpret_cast<uint8_t*>(scratch.data()), pitch);
        rows = reinterpret_cast<const uint8_t*>(scratch.data());
    }
    return pixman_image_create_bits(PIXMAN_a8, c.width, c.height,
                                    reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(rows)), pitch);
}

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

    pixman_image_t* Image() const { return mImage; }
    pixman_image_t* White() const { return mWhite; }
    const std::vector<uint32_t>& Pixels() const { return mPixels; }

private:
    std::vector<uint32_t> mPixels;
    pixman_image_t* mImage = nullptr;
    pixman_image_t* mWhite = nullptr;
};

// The pixel where a FreeType side puts the pen of a glyph our layout
// places at quarter pixels (x, y) from (20, 0).
int PenX(int x)
{
    return 20 + (x + 2) / 4;
}

int PenY(int y)
{
    return (y + 2) / 4;
}

// FreeType's side with its glyphs kept as pixman images: a glyph met for
// the first time is rendered through the small-bitmap cache and its
// coverage copied into an image of its own, kept by character.
class TFreeTypeImages {
public:
    struct TGlyph {
        bool made = false;
        pixman_image_t* image = nullptr; // null for a blank glyph
        TCoverage box;                   // its extent; rows not kept
    };

    explicit TFreeTypeImages(double ppem) : mFont(ppem)
    {
        mScaler.face_id = this;
        mScaler.width = mScaler.height = FT_UInt(mFont.CharSize());
        mScaler.pixel = 0;
        mScaler.x_res = mScaler.y_res = 72;
        if (mFont.Face())
            Empty();
    }
    ~TFreeTypeImages()
    {
        ForgetImages();
        if (mManager)
            FTC_Manager_Done(mManager);
    }
    TFreeTypeImages(const TFreeTypeImages&) = delete;
    TFreeTypeImages& operator=(const TFreeTypeImages&) = delete;

    bool Ready() const { return mCache != nullptr; }

    // Forgets every glyph: the images are freed and the small-bitmap cache
    // is a new one (a new manager, whose faces are references to the face
    // opened once), with its size set up as a program's is before it draws.
    void Empty()
    {
        ForgetImages();
        if (mManager)
            FTC_Manager_Done(mManager);
        mManager = nullptr;
        mCache = nullptr;
        auto requester = [](FTC_FaceID, FT_Library, FT_Pointer data, FT_Face* face) -> FT_Error {
            const FT_Face own = static_cast<TFreeTypeImages*>(data)->mFont.Face();
            *face = own;
            return FT_Reference_Face(own);
        };
        FT_Size size = nullptr;
        if (FTC_Manager_New(mFont.Library(), 0, 0, 0, requester, this, &mManager) != 0 ||
            FTC_SBitCache_New(mManager, &mCache) != 0 ||
            FTC_Manager_LookupSize(mManager, &mScaler, &size) != 0)
            mCache = nullptr;
    }

    // The character's glyph, made on a miss; null when FreeType has none.
    const TGlyph* Glyph(char c)
    {
        TGlyph& glyph = mGlyphs[uint8_t(c)];
        if (glyph.made)
            return &glyph;
        FTC_SBit sbit = nullptr;
        if (!mCache || FTC_SBitCache_LookupScaler(mCache, &mScaler, FT_LOAD_NO_HINTING, mFont.Index(c), &sbit,
                                                  nullptr) != 0)
            return nullptr;
        glyph.box = TCoverage{sbit->buffer, sbit->width, sbit->height, sbit->pitch, sbit->left, sbit->top};
        if (sbit->width > 0 && sbit->height > 0 && sbit->buffer)
            glyph.image = CopyCoverage(glyph.box);
        glyph.box.rows = nullptr;
        glyph.made = true;
        return &glyph;
    }

    // The paragraph (or the glyphs `keep` says yes to) into the picture.
    template <class TKeep = TEveryGlyph>
    void Draw(TPixmanPicture& picture, const TVectorFont& font, const std::string& text, int size,
              TKeep keep = TKeep())
    {
        int n = 0;
        LayOut(font, text, size, [&](char c, int, int x, int y) {
            if (!keep(n++))
                return;
            const TGlyph* g = Glyph(c);
            if (g && g->image)
                pixman_image_composite32(PIXMAN_OP_OVER, picture.White(), g->image, picture.Image(), 0, 0, 0,
                                         0, PenX(x) + g->box.left, PenY(y) - g->box.top, g->box.width,
                                         g->box.height);
        });
    }

private:
    void ForgetImages()
    {
        for (TGlyph& glyph : mGlyphs) {
            if (glyph.image)
                pixman_image_unref(glyph.image);
            glyph = TGlyph();
        }
    }

    TFreeTypeFace mFont;
    FTC_Manager mManager = nullptr;
    FTC_SBitCache mCache = nullptr;
    FTC_ScalerRec mScaler{};
    std::array<TGlyph, 256> mGlyphs{};
};

// pixman's glyph cache: a glyph met for the first time is rendered by
// FreeType and inserted (pixman keeps a copy), and a pass goes to pixman
// as one list of glyphs at their pens.
class TPixmanGlyphs {
public:
    explicit TPixmanGlyphs(double ppem) : mFont(ppem)
    {
        if (mFont.Face() && FT_Set_Char_Size(mFont.Face(), mFont.CharSize(), mFont.CharSize(), 72, 72) == 0)
            mCache = pixman_glyph_cache_create();
    }
    ~TPixmanGlyphs()
    {
        if (mCache)
            pixman_glyph_cache_destroy(mCache);
    }
    TPixmanGlyphs(const TPixmanGlyphs&) = delete;
    TPixmanGlyphs& operator=(const TPixmanGlyphs&) = delete;

    bool Ready() const { return mCache != nullptr; }

    // Forgets every glyph: a new cache.
    void Empty()
    {
        if (mCache)
            pixman_glyph_cache_destroy(mCache);
        mCache = pixman_glyph_cache_create();
    }

    template <class TKeep = TEveryGlyph>
    void Draw(TPixmanPicture& picture, const TVectorFont& font, const std::string& text, int size,
              TKeep keep = TKeep())
    {
        if (!mCache)
            return;
        mList.clear();
        pixman_glyph_cache_freeze(mCache);
        int n = 0;
        LayOut(font, text, size, [&](char c, int, int x, int y) {
            if (!keep(n++))
                return;
            if (const void* glyph = Glyph(c))
                mList.push_back(pixman_glyph_t{PenX(x), PenY(y), glyph});
        });
        pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, picture.White(), picture.Image(), 0, 0, 0, 0, mCache,
                                        int(mList.size()), mList.data());
        pixman_glyph_cache_thaw(mCache);
    }

private:
    // The character's glyph in the cache, rendered and inserted on a miss
    // (only while the cache is frozen); null when FreeType has none.
    const void* Glyph(char c)
    {
        void* key = reinterpret_cast<void*>(uintptr_t(mFont.Index(c)));
        if (const void* glyph = pixman_glyph_cache_lookup(mCache, this, key))
            return glyph;
        if (FT_Load_Glyph(mFont.Face(), mFont.Index(c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
            return nullptr;
        const FT_GlyphSlot slot = mFont.Face()->glyph;
        const TCoverage coverage{slot->bitmap.buffer, int(slot->bitmap.width), int(slot->bitmap.rows),
                                 slot->bitmap.pitch,  slot->bitmap_left,       slot->bitmap_top};
        pixman_image_t* image = ViewCoverage(coverage, mScratch);
        if (!image)
            return nullptr;
        // pixman puts the image's top-left at the pen less the origin.
        const void* glyph = pixman_glyph_cache_insert(mCache, this, key, -coverage.left, coverage.top, image);
        pixman_image_unref(image);
        return glyph;
    }

    TFreeTypeFace mFont;
    pixman_glyph_cache_t* mCache = nullptr;
    std::vector<pixman_glyph_t> mList;
    std::vector<uint32_t> mScratch;
};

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

// Whether two pictures of the paragraph's glyphs at even places (0) and at
// odd ones (1) on black, ours and another side's, show the same glyphs at
// the same places (see the top of the file): "" when they do, else the
// first glyph that does not, or the totals. The boxes are the FreeType
// bitmaps' (`boxes` has drawn them). `worst` takes in the largest
// differences and the least likeness seen.
std::string CompareGlyphs(const std::vector<uint32_t> (&ours)[2], const std::vector<uint32_t> (&theirs)[2],
                          TFreeTypeImages& boxes, const TVectorFont& font, const std::string& text, int size,
                          TGlyphMatch& worst)
{
    std::string failure;
    double ourTotal = 0, theirTotal = 0;
    for (const int parity : {0, 1}) {
        int n = 0;
        LayOut(font, text, size, [&](char c, int, int x, int y) {
            if (n++ % 2 != parity || !failure.empty())
                return;
            const TFreeTypeImages::TGlyph* g = boxes.Glyph(c);
            if (!g || !g->image)
                return;
            const int left = PenX(x) + g->box.left - 1, top = PenY(y) - g->box.top - 1;
            const int right = left + g->box.width + 2, bottom = top + g->box.height + 2;
            // Glyphs cut by the picture's edges are left out.
            if (left < 0 || top < 0 || right > kWidth || bottom > kHeight)
                return;
            // Ours stands at the pen, FreeType's at the pen rounded.
            const double dx = double(x) / 4 - double((x + 2) / 4), dy = double(y) / 4 - double((y + 2) / 4);
            const TGlyphMatch m = MatchGlyph(ours[parity], theirs[parity], left, top, right, bottom, dx, dy);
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

// The glyphs at even places of the paragraph on black in one picture and
// those at odd places in another, drawn by `draw(picture, keep)`.
template <class TDraw> void DrawApart(std::vector<uint32_t> (&pictures)[2], TDraw&& draw)
{
    for (const int parity : {0, 1}) {
        TPixmanPicture black(0xFF000000u);
        draw(black, EveryOther(parity));
        pictures[parity] = black.Pixels();
    }
}

struct TCheck {
    std::string failure; // "" when both other sides draw the same glyphs as ours
    TGlyphMatch worst;
};

// Ours against each of the two other sides at `size` (see the top of the
// file). Leaves every side's picture and caches as it finds them but for
// glyphs made.
TCheck CheckSides(TOurText& ours, TFreeTypeImages& images, TPixmanGlyphs& glyphs, const std::string& text,
                  int size)
{
    std::vector<uint32_t> ourPictures[2], imagePictures[2], glyphPictures[2];
    for (const int parity : {0, 1}) {
        ours.Fill(0xFF000000u);
        DrawParagraph(ours.Drawer(), ours.Font(), text, size, EveryOther(parity));
        ourPictures[parity] = ours.Picture();
    }
    DrawApart(imagePictures, [&](TPixmanPicture& picture, auto keep) {
        images.Draw(picture, ours.Font(), text, size, keep);
    });
    DrawApart(glyphPictures, [&](TPixmanPicture& picture, auto keep) {
        glyphs.Draw(picture, ours.Font(), text, size, keep);
    });
    TCheck check;
    const std::string againstImages =
        CompareGlyphs(ourPictures, imagePictures, images, ours.Font(), text, size, check.worst);
    const std::string againstGlyphs =
        CompareGlyphs(ourPictures, glyphPictures, images, ours.Font(), text, size, check.worst);
    if (!againstImages.empty())
        check.failure = "FreeType + pixman images: " + againstImages;
    else if (!againstGlyphs.empty())
        check.failure = "pixman glyph cache: " + againstGlyphs;
    return check;
}

enum ESide : size_t { kOurs, kFreeTypeImages, kPixmanGlyphs, kSides };

// The three sides on the paragraph at `size`, first time (range(1) 0) or
// drawn again, checked once per size, then timed in turns.
void BM_Text(benchmark::State& state)
{
    const int size = int(state.range(0));
    const bool cached = state.range(1) != 0;
    const std::string text = Paragraph();
    TOurText ours;
    if (!ours.Ready()) {
        state.SkipWithError("no display");
        return;
    }
    const TVectorFont& font = ours.Font();
    TFreeTypeImages images(FreeTypePpem(font, size));
    TPixmanGlyphs glyphs(FreeTypePpem(font, size));
    if (!images.Ready() || !glyphs.Ready()) {
        state.SkipWithError("no font file");
        return;
    }
    static std::map<int, TCheck> checks;
    auto checked = checks.find(size);
    if (checked == checks.end())
        checked = checks.emplace(size, CheckSides(ours, images, glyphs, text, size)).first;
    const TCheck& check = checked->second;
    if (!check.failure.empty()) {
        state.SkipWithError(("not the same glyphs at the same places: " + check.failure).c_str());
        return;
    }

    ours.Fill(kGround);
    TPixmanPicture imagePicture(kGround), glyphPicture(kGround);
    ours.Drawer().ClearGlyphCache();
    images.Empty();
    glyphs.Empty();
    auto draw = [&](size_t side) {
        switch (side) {
        case kOurs:
            DrawParagraph(ours.Drawer(), font, text, size);
            break;
        case kFreeTypeImages:
            images.Draw(imagePicture, font, text, size);
            benchmark::DoNotOptimize(imagePicture.Pixels().data());
            break;
        default:
            glyphs.Draw(glyphPicture, font, text, size);
            benchmark::DoNotOptimize(glyphPicture.Pixels().data());
            break;
        }
    };
    auto empty = [&](size_t side) {
        if (cached)
            return;
        switch (side) {
        case kOurs:
            ours.Drawer().ClearGlyphCache();
            break;
        case kFreeTypeImages:
            images.Empty();
            break;
        default:
            glyphs.Empty();
            break;
        }
    };
    if (cached)
        for (size_t side = 0; side < kSides; ++side)
            draw(side);
    ours.Device().lineSeconds = 0;
    const std::array<double, kSides> seconds = benchsupport::TakeTurns<kSides>(state, draw, empty);

    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    if (seconds[kOurs] > 0) {
        state.counters["speed_vs_freetype"] = seconds[kFreeTypeImages] / seconds[kOurs];
        state.counters["speed_vs_pixman_glyphs"] = seconds[kPixmanGlyphs] / seconds[kOurs];
        state.counters["line_share"] = ours.Device().lineSeconds / seconds[kOurs];
        state.counters["raster_share"] = 1 - ours.Device().lineSeconds / seconds[kOurs];
    }
    state.counters["glyph_ink_diff"] = check.worst.ink;
    state.counters["glyph_centre_diff"] = check.worst.centre;
    state.counters["glyph_likeness"] = check.worst.likeness;
}

BENCHMARK(BM_Text)
    ->ArgNames({"size", "cached"})
    ->ArgsProduct({{12, 24, 48}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Keeps each repetition's speeds, by size and pass.
class TSpeedReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            for (const char* name : {"speed_vs_freetype", "speed_vs_pixman_glyphs"}) {
                const auto found = run.counters.find(name);
                if (found != run.counters.end())
                    speeds[run.run_name.args][name].push_back(found->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // args ("size:12/cached:0") -> counter -> one value per repetition
    std::map<std::string, std::map<std::string, std::vector<double>>> speeds;
};

// "median [least-most]" of the values, or "-" without any.
std::string MedianAndRange(std::vector<double> values)
{
    if (values.empty())
        return "-";
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", median, values.front(), values.back());
    return text;
}

void PrintSpeeds(const TSpeedReporter& reporter)
{
    std::printf("\nSpeed ours / theirs (their time over ours; above 1: ours faster), median over the "
                "repetitions [least-most]:\n");
    std::printf("%-4s  %-11s  %-26s  %-26s  %s\n", "size", "pass", "vs FreeType + pixman images",
                "vs pixman glyph cache", "repetitions");
    for (const int size : {12, 24, 48})
        for (const int cached : {0, 1}) {
            const std::string args = "size:" + std::to_string(size) + "/cached:" + std::to_string(cached);
            const auto found = reporter.speeds.find(args);
            if (found == reporter.speeds.end())
                continue;
            auto values = [&](const char* name) {
                const auto v = found->second.find(name);
                return v == found->second.end() ? std::vector<double>() : v->second;
            };
            std::printf("%-4d  %-11s  %-26s  %-26s  %zu\n", size, cached ? "drawn again" : "first time",
                        MedianAndRange(values("speed_vs_freetype")).c_str(),
                        MedianAndRange(values("speed_vs_pixman_glyphs")).c_str(),
                        values("speed_vs_freetype").size());
        }
}

} // namespace

int main(int argc, char** argv)
{
    // Five repetitions unless asked otherwise: the speeds printed at the
    // end are their medians.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    if (std::none_of(args.begin() + 1, args.end(), [](const char* arg) {
            return std::string_view(arg).starts_with("--benchmark_repetitions");
        }))
        args.insert(args.begin() + 1, repetitions.data());
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    TSpeedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSpeeds(reporter);
    return 0;
}
