// A 400-glyph paragraph of the built-in font laid out and drawn through the
// vector drawer on the software display, at three sizes, white over a dark
// ground, with the glyph cache emptied before every pass (first time) or
// kept (drawn again). Our pens stand at quarter pixels, as the game's text
// places glyphs, and a glyph is rasterised once for every phase it meets
// (190 to 220 rasterisations the first time for the paragraph's 28
// characters); the first time is also timed with our pens rounded to
// whole pixels (whole_pixels:1), the job the other sides below do: one
// rasterisation a character. Counters: glyphs per second, the glyphs ours
// rasterised a pass (rasterised), and the shares of the time spent
// drawing the drawer's lines (or runs and masks) on the device and
// everything else (outline interpretation and scan conversion the first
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
// Before every pass its side's picture is filled with the ground and, the
// first time, the side's caches are emptied (untimed), so a first-time
// pass renders each glyph once and makes its image; drawn again, the
// caches are kept. The sides take turns within each iteration, in an
// order that turns (bench/pixmanratio.h), so none always runs first. The
// benchmark's time is ours (its CPU time is all three sides'), and
// speed_vs_freetype and speed_vs_pixman_glyphs are the other sides' time
// over ours (above 1: ours faster).
//
// After the timed passes, the pictures the last turn drew are checked:
// ours is compared with each of the two others glyph by glyph, and a
// benchmark whose pictures differ reports the first difference instead of
// its figures. The rasterisers differ (ours covers a pixel in 16 levels
// from outlines kept in 128ths of an em, at quarter-pixel pen positions
// unless rounded; FreeType in 256 levels at whole pixels), so equal bytes
// cannot be asked. What is asked is the same glyphs at the same places:
// on each glyph's own pixels (those its FreeType bitmap covers most, and
// of those no bitmap covers, the ones next to its bitmap), with our
// picture read where our pen stood (the rounding's offset, bilinearly),
// the glyph's ink (summed coverage) within kInkTolerance of the other
// side's, the centres of the two inks within kCentreTolerance pixels, the
// two coverage patterns at least kLikeness alike (cosine), and the ink of
// the whole picture within kTotalInkTolerance. The worst of each over both
// comparisons are reported as counters. After the run, the speeds and our
// rasterisations per size and pass are printed as the median over the
// repetitions (5 unless --benchmark_repetitions says otherwise) with their
// range.

#include "bench/medians.h"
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
#include <string>
#include <utility>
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

// The paragraph as a pass draws it: the text, the line height in pixels,
// and where the glyphs stand: at quarter pixels, as the game's text places
// them (a glyph is rasterised once for every phase it stands at), or at
// whole pixels, where FreeType's bitmaps go (once per glyph).
struct TParagraph {
    std::string text;
    int size = 12;
    bool wholePixels = false;
};

// Lays the text out in lines of at most 760 pixels, breaking at spaces,
// and hands each glyph with its pen position (quarter pixels from (20, 0))
// to `place`.
template <class TPlace> void LayOut(const TVectorFont& font, const TParagraph& paragraph, TPlace&& place)
{
    const std::string& text = paragraph.text;
    const float scale = QuarterScale(font, paragraph.size);
    const float lineWidth = 760.0f * 4;
    // Whole pixels: the pen rounded as PenX and PenY round it.
    auto pen = [&](int quarters) { return paragraph.wholePixels ? (quarters + 2) / 4 * 4 : quarters; };
    float penX = 0, baseline = float(paragraph.size);
    size_t word = 0;
    while (word < text.size()) {
        size_t end = text.find(' ', word);
        end = end == std::string::npos ? text.size() : end + 1;
        float width = 0;
        for (size_t i = word; i < end; ++i)
            width += font.GetAdvance(font.FindGlyph(uint8_t(text[i]))) * scale;
        if (penX > 0 && penX + width > lineWidth) {
            penX = 0;
            baseline += float(paragraph.size) * 1.2f;
        }
        for (size_t i = word; i < end; ++i) {
            const int glyph = font.FindGlyph(uint8_t(text[i]));
            place(text[i], glyph, pen(int(std::lround(penX))), pen(int(baseline * 4)));
            penX += font.GetAdvance(glyph) * scale;
        }
        word = end;
    }
}

void DrawParagraph(TQzMiniVecDraw& drawer, const TVectorFont& font, const TParagraph& paragraph)
{
    const float scale = QuarterScale(font, paragraph.size);
    drawer.DrawTo(20, 0, nullptr);
    LayOut(font, paragraph, [&](char, int glyph, int x, int y) {
        drawer.mScaleX = scale;
        drawer.mScaleY = scale * font.GetGlyphScale(glyph);
        drawer.AddGlyph(font.GetGlyphOutline(glyph), x, y);
    });
    drawer.Flush();
}

constexpr int kWidth = 800, kHeight = 600;
constexpr uint32_t kGround = 0xFF202020u;
// What the two sides may differ by, glyph by glyph (see the top of the
// file). Thin glyphs at 12 pixels, ours at quarter pixels, differ most:
// in ink by up to a third (the offset spreads their coverage into pixels
// of their neighbours), centres 0.39 pixels apart, likeness down to 0.82.
// A glyph drawn half a pixel out of place moves its centre 0.45 to 0.6
// pixels; one left out has no ink.
constexpr double kInkTolerance = 0.4;
constexpr double kCentreTolerance = 0.45;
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

    void Fill(uint32_t ground) { std::fill(mPixels.begin(), mPixels.end(), ground); }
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

    // The paragraph into the picture.
    void Draw(TPixmanPicture& picture, const TVectorFont& font, const TParagraph& paragraph)
    {
        LayOut(font, paragraph, [&](char c, int, int x, int y) {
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

    void Draw(TPixmanPicture& picture, const TVectorFont& font, const TParagraph& paragraph)
    {
        if (!mCache)
            return;
        mList.clear();
        pixman_glyph_cache_freeze(mCache);
        LayOut(font, paragraph, [&](char c, int, int x, int y) {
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

// Coverage of pixel (x, y) of a picture of white over the ground (from its
// green channel), 0 outside it.
double Coverage(const std::vector<uint32_t>& picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
        return 0;
    const double ground = double((kGround >> 8) & 0xFF);
    const double green = double((picture[size_t(y) * kWidth + size_t(x)] >> 8) & 0xFF);
    return std::max(green - ground, 0.0) / (255 - ground);
}

// The box a glyph is compared in: its FreeType bitmap's grown by a pixel,
// at the glyph's pen (quarter pixels); empty for a blank glyph.
struct TBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

TBox GlyphBox(TFreeTypeImages& boxes, char c, int x, int y)
{
    const TFreeTypeImages::TGlyph* g = boxes.Glyph(c);
    if (!g || !g->image)
        return TBox();
    const int left = PenX(x) + g->box.left - 1, top = PenY(y) - g->box.top - 1;
    return TBox{left, top, left + g->box.width + 2, top + g->box.height + 2};
}

// Which glyph of the paragraph (its place in it) each pixel of the
// picture belongs to: the glyph that covers it most on the FreeType side,
// or where none covers it, the one that covers a pixel next to it most; -1
// where none does. A glyph is compared on its own pixels only: a neighbour
// reaching into its box stands off from the other sides by an amount of
// its own (ours at its pen, theirs at the pen rounded), and only in part.
std::vector<int16_t> GlyphOwners(TFreeTypeImages& boxes, const TVectorFont& font, const TParagraph& paragraph)
{
    std::vector<int16_t> owners(size_t(kWidth) * kHeight, -1);
    std::vector<int> most(owners.size(), 0);
    int n = 0;
    LayOut(font, paragraph, [&](char c, int, int x, int y) {
        const int16_t glyph = int16_t(n++);
        const TBox box = GlyphBox(boxes, c, x, y);
        if (box.Empty())
            return;
        const TFreeTypeImages::TGlyph* g = boxes.Glyph(c);
        const uint8_t* rows = reinterpret_cast<const uint8_t*>(pixman_image_get_data(g->image));
        const int pitch = pixman_image_get_stride(g->image);
        // The bitmap's pixel (u, v), 0 outside it.
        auto at = [&](int u, int v) {
            return u < 0 || v < 0 || u >= g->box.width || v >= g->box.height
                       ? 0
                       : int(rows[ptrdiff_t(v) * pitch + u]);
        };
        for (int py = std::max(box.top, 0); py < std::min(box.bottom, kHeight); ++py)
            for (int px = std::max(box.left, 0); px < std::min(box.right, kWidth); ++px) {
                // The bitmap starts a pixel into the box.
                const int u = px - box.left - 1, v = py - box.top - 1;
                int near = 0;
                for (int dv = -1; dv <= 1; ++dv)
                    for (int du = -1; du <= 1; ++du)
                        near = std::max(near, at(u + du, v + dv));
                const int cover = at(u, v) * 256 + near;
                const size_t i = size_t(py) * kWidth + size_t(px);
                if (cover > most[i]) {
                    most[i] = cover;
                    owners[i] = glyph;
                }
            }
    });
    return owners;
}

// All the ink of a picture: its summed coverage.
double Ink(const std::vector<uint32_t>& picture)
{
    double ink = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ink += Coverage(picture, x, y);
    return ink;
}

// How alike two pictures are on the pixels of glyph `glyph` (`owners`,
// in `box`), the first read (dx, dy) pixels away (bilinearly) where its
// glyph stands that much apart.
struct TGlyphMatch {
    double ink = 0;      // |difference of summed coverage| over the second's
    double centre = 0;   // pixels between the centres of coverage
    double likeness = 1; // cosine of the two coverage patterns, 1 alike
    double ours = 0, theirs = 0;
};

TGlyphMatch MatchGlyph(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs,
                       const std::vector<int16_t>& owners, int glyph, const TBox& box, double dx, double dy)
{
    const int ix = int(std::floor(dx)), iy = int(std::floor(dy));
    const double wx = dx - ix, wy = dy - iy;
    double sumA = 0, sumF = 0, ax = 0, ay = 0, fx = 0, fy = 0, af = 0, aa = 0, ff = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            if (owners[size_t(y) * kWidth + size_t(x)] != glyph)
                continue;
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

// Whether two pictures of the paragraph, ours and another side's, show the
// same glyphs at the same places (see the top of the file): "" when they
// do, else the first glyph that does not, or the totals. The boxes are the
// FreeType bitmaps' (`boxes` has drawn them), `owners` which glyph each
// pixel belongs to. `worst` takes in the largest differences and the
// least likeness seen.
std::string CompareGlyphs(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs,
                          TFreeTypeImages& boxes, const std::vector<int16_t>& owners, const TVectorFont& font,
                          const TParagraph& paragraph, TGlyphMatch& worst)
{
    std::string failure;
    int n = 0;
    LayOut(font, paragraph, [&](char c, int, int x, int y) {
        const int glyph = n++;
        if (!failure.empty())
            return;
        const TBox box = GlyphBox(boxes, c, x, y);
        // Glyphs cut by the picture's edges are left out.
        if (box.Empty() || box.left < 0 || box.top < 0 || box.right > kWidth || box.bottom > kHeight)
            return;
        // Ours stands at the pen, FreeType's at the pen rounded.
        const double dx = double(x) / 4 - double((x + 2) / 4), dy = double(y) / 4 - double((y + 2) / 4);
        const TGlyphMatch m = MatchGlyph(ours, theirs, owners, glyph, box, dx, dy);
        worst.ink = std::max(worst.ink, m.ink);
        worst.centre = std::max(worst.centre, m.centre);
        worst.likeness = std::min(worst.likeness, m.likeness);
        if (m.ink > kInkTolerance || m.centre > kCentreTolerance || m.likeness < kLikeness) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "'%c' at (%d, %d): ink %.1f / %.1f, centres %.2f pixels apart, likeness %.3f", c,
                          box.left + 1, box.top + 1, m.ours, m.theirs, m.centre, m.likeness);
            failure = line;
        }
    });
    if (!failure.empty())
        return failure;
    const double ourInk = Ink(ours), theirInk = Ink(theirs);
    if (std::fabs(ourInk - theirInk) > kTotalInkTolerance * theirInk)
        return "total ink " + std::to_string(ourInk) + " / " + std::to_string(theirInk);
    return std::string();
}

struct TCheck {
    std::string failure; // "" when both other sides draw the same glyphs as ours
    TGlyphMatch worst;
};

// Ours against each of the two other sides, on the pictures of a pass of
// each (see the top of the file).
TCheck CheckPictures(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& images,
                     const std::vector<uint32_t>& glyphs, TFreeTypeImages& boxes, const TVectorFont& font,
                     const TParagraph& paragraph)
{
    TCheck check;
    const std::vector<int16_t> owners = GlyphOwners(boxes, font, paragraph);
    const std::string againstImages =
        CompareGlyphs(ours, images, boxes, owners, font, paragraph, check.worst);
    const std::string againstGlyphs =
        CompareGlyphs(ours, glyphs, boxes, owners, font, paragraph, check.worst);
    if (!againstImages.empty())
        check.failure = "FreeType + pixman images: " + againstImages;
    else if (!againstGlyphs.empty())
        check.failure = "pixman glyph cache: " + againstGlyphs;
    return check;
}

enum ESide : size_t { kOurs, kFreeTypeImages, kPixmanGlyphs, kSides };

// The three sides on the paragraph at `size` pixels (range(0)), the first
// time (range(1) 0) or drawn again, ours at quarter pixels or (range(2) 1)
// at whole ones, timed in turns, each pass on its own picture filled
// afresh (untimed); the pictures of the last turn are checked.
void BM_Text(benchmark::State& state)
{
    const TParagraph paragraph{Paragraph(), int(state.range(0)), state.range(2) != 0};
    const bool cached = state.range(1) != 0;
    TOurText ours;
    if (!ours.Ready()) {
        state.SkipWithError("no display");
        return;
    }
    const TVectorFont& font = ours.Font();
    TFreeTypeImages images(FreeTypePpem(font, paragraph.size));
    TPixmanGlyphs glyphs(FreeTypePpem(font, paragraph.size));
    if (!images.Ready() || !glyphs.Ready()) {
        state.SkipWithError("no font file");
        return;
    }

    TPixmanPicture imagePicture(kGround), glyphPicture(kGround);
    auto draw = [&](size_t side) {
        switch (side) {
        case kOurs:
            DrawParagraph(ours.Drawer(), font, paragraph);
            break;
        case kFreeTypeImages:
            images.Draw(imagePicture, font, paragraph);
            benchmark::DoNotOptimize(imagePicture.Pixels().data());
            break;
        default:
            glyphs.Draw(glyphPicture, font, paragraph);
            benchmark::DoNotOptimize(glyphPicture.Pixels().data());
            break;
        }
    };
    // Before each pass: the side's picture filled with the ground, and the
    // first time its caches emptied.
    auto prepare = [&](size_t side) {
        switch (side) {
        case kOurs:
            ours.Fill(kGround);
            if (!cached)
                ours.Drawer().ClearGlyphCache();
            break;
        case kFreeTypeImages:
            imagePicture.Fill(kGround);
            if (!cached)
                images.Empty();
            break;
        default:
            glyphPicture.Fill(kGround);
            if (!cached)
                glyphs.Empty();
            break;
        }
    };
    if (cached)
        for (size_t side = 0; side < kSides; ++side)
            draw(side);
    ours.Device().lineSeconds = 0;
    const uint64_t rasterisedBefore = ours.Drawer().GetGlyphCache().GetInsertCount();
    const std::array<double, kSides> seconds = benchsupport::TakeTurns<kSides>(state, draw, prepare);
    const uint64_t rasterised = ours.Drawer().GetGlyphCache().GetInsertCount() - rasterisedBefore;

    const TCheck check =
        CheckPictures(ours.Picture(), imagePicture.Pixels(), glyphPicture.Pixels(), images, font, paragraph);
    if (!check.failure.empty()) {
        state.SkipWithError(("not the same glyphs at the same places: " + check.failure).c_str());
        return;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paragraph.text.size()));
    if (seconds[kOurs] > 0) {
        state.counters["speed_vs_freetype"] = seconds[kFreeTypeImages] / seconds[kOurs];
        state.counters["speed_vs_pixman_glyphs"] = seconds[kPixmanGlyphs] / seconds[kOurs];
        state.counters["line_share"] = ours.Device().lineSeconds / seconds[kOurs];
        state.counters["raster_share"] = 1 - ours.Device().lineSeconds / seconds[kOurs];
    }
    if (state.iterations() > 0)
        state.counters["rasterised"] = double(rasterised) / double(state.iterations());
    state.counters["glyph_ink_diff"] = check.worst.ink;
    state.counters["glyph_centre_diff"] = check.worst.centre;
    state.counters["glyph_likeness"] = check.worst.likeness;
}

BENCHMARK(BM_Text)
    ->ArgNames({"size", "cached", "whole_pixels"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const int64_t size : {12, 24, 48}) {
            b->Args({size, 0, 0});
            b->Args({size, 0, 1});
            b->Args({size, 1, 0});
        }
    })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void PrintSpeeds(const benchsupport::TRepetitionReporter& reporter)
{
    std::FILE* out = reporter.TableStream();
    std::fprintf(out,
                 "\nSpeed ours / theirs (their time over ours; above 1: ours faster), median over the "
                 "repetitions [least-most], and the glyphs ours rasterised a pass; ours at quarter pixels as "
                 "the game places glyphs, or at whole pixels as the others do:\n");
    std::fprintf(out, "%-4s  %-24s  %-27s  %-22s  %-10s  %s\n", "size", "pass", "vs FreeType + pixman images",
                 "vs pixman glyph cache", "rasterised", "repetitions");
    for (const int size : {12, 24, 48})
        for (const auto& [args, pass] : {std::pair{"/cached:0/whole_pixels:0", "first time"},
                                         std::pair{"/cached:0/whole_pixels:1", "first time, whole pixels"},
                                         std::pair{"/cached:1/whole_pixels:0", "drawn again"}}) {
            const std::string name = "BM_Text/size:" + std::to_string(size) + args;
            const std::vector<double> speeds = reporter.Values(name, "speed_vs_freetype");
            if (speeds.empty())
                continue;
            std::fprintf(
                out, "%-4d  %-24s  %-27s  %-22s  %-10.0f  %zu\n", size, pass,
                benchsupport::MedianAndRange(speeds).c_str(),
                benchsupport::MedianAndRange(reporter.Values(name, "speed_vs_pixman_glyphs")).c_str(),
                benchsupport::Median(reporter.Values(name, "rasterised")), speeds.size());
        }
}

} // namespace

int main(int argc, char** argv)
{
    benchsupport::TRepetitionReporter reporter({"speed_vs_freetype", "speed_vs_pixman_glyphs", "rasterised"});
    if (const int failed = benchsupport::RunRepeated(argc, argv, reporter))
        return failed;
    PrintSpeeds(reporter);
    return 0;
}
