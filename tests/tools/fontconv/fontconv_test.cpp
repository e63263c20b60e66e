// The fonts the build converted (assets/fonts/*.mvec and the built-in
// image) read back by TVectorFont: every code of the engine's character
// set that the source font has, sorted, each glyph's box and advance
// within a unit of FreeType's, curves flat enough for three chords.

#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/outlinecommands.h"
#include "core/graphics/fonts/vectorfont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double kUnitsPerEm = 128.0;

struct TRange {
    uint32_t first, last;
};
constexpr TRange kCharacterSet[] = {{32, 126},    {161, 255},   {710, 710},   {732, 732},
                                    {8206, 8231}, {8234, 8303}, {8352, 8399}, {8448, 8579}};

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FreeType over one source font.
class TSourceFont {
public:
    explicit TSourceFont(const char* path)
    {
        if (FT_Init_FreeType(&mLibrary) == 0 && FT_New_Face(mLibrary, path, 0, &mFace) == 0)
            mScale = kUnitsPerEm / double(mFace->units_per_EM);
    }
    ~TSourceFont()
    {
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }
    TSourceFont(const TSourceFont&) = delete;
    TSourceFont& operator=(const TSourceFont&) = delete;

    bool IsOpen() const { return mFace != nullptr; }
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> codes;
        for (const TRange& r : kCharacterSet)
            for (uint32_t c = r.first; c <= r.last; ++c)
                if (FT_Get_Char_Index(mFace, c) != 0)
                    codes.push_back(c);
        return codes;
    }
    // Exact box (left, right, top, bottom; y down) and advance in font units.
    bool Measure(uint32_t code, double box[4], double& advance) const
    {
        if (FT_Load_Char(mFace, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return false;
        // The box of the contours that have ink: a contour of a single
        // point (some fonts keep anchors so) draws nothing.
        const FT_Outline& outline = mFace->glyph->outline;
        bool ink = false;
        FT_BBox all{};
        for (int c = 0, first = 0; c < outline.n_contours; first = outline.contours[c++] + 1) {
            short end = short(outline.contours[c] - first);
            if (end < 1)
                continue;
            FT_Outline one = outline;
            one.n_contours = 1;
            one.n_points = short(end + 1);
            one.points = outline.points + first;
            one.tags = outline.tags + first;
            one.contours = &end;
            FT_BBox b{};
            FT_Outline_Get_BBox(&one, &b);
            all = ink ? FT_BBox{std::min(all.xMin, b.xMin), std::min(all.yMin, b.yMin),
                                std::max(all.xMax, b.xMax), std::max(all.yMax, b.yMax)}
                      : b;
            ink = true;
        }
        box[0] = ink ? double(all.xMin) * mScale : 0;
        box[1] = ink ? double(all.xMax) * mScale : 0;
        box[2] = ink ? -double(all.yMax) * mScale : 0;
        box[3] = ink ? -double(all.yMin) * mScale : 0;
        advance = double(mFace->glyph->metrics.horiAdvance) * mScale;
        return true;
    }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    double mScale = 1;
};

int16_t RecordValue(const std::vector<uint8_t>& image, int index, int field)
{
    return ReadOutlineValue(image.data() + 12 + size_t(index) * 18 + size_t(field));
}

class ConvertedFont : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(ConvertedFont, HoldsTheSourceGlyphsWithTheirMetrics)
{
    const auto [file, source] = GetParam();
    const std::vector<uint8_t> image = ReadFile(std::string(HM_GENERATED_ASSETS) + "/" + file);
    ASSERT_GT(image.size(), 12u) << file;
    TSourceFont ft(source);
    ASSERT_TRUE(ft.IsOpen()) << source;
    const std::vector<uint32_t> codes = ft.Codes();

    TVectorFont font;
    font.Init(image);
    ASSERT_EQ(font.GetGlyphCount(), int(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i) {
        ASSERT_EQ(uint32_t(image[12 + i * 18]) | uint32_t(image[13 + i * 18]) << 8 |
                      uint32_t(image[14 + i * 18]) << 16 | uint32_t(image[15 + i * 18]) << 24,
                  codes[i]);
        ASSERT_EQ(font.FindGlyph(codes[i]), int(i));
    }

    for (size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << codes[i]);
        double box[4], advance = 0;
        ASSERT_TRUE(ft.Measure(codes[i], box, advance));
        // Left, right, top, bottom, advance: within one font unit.
        for (int f = 0; f < 4; ++f)
            EXPECT_NEAR(RecordValue(image, int(i), 4 + 2 * f) / 128.0, box[f], 1.0) << "field " << f;
        EXPECT_NEAR(font.GetAdvance(int(i)), advance, 1.0);
    }

    const int w = font.FindGlyph('W');
    ASSERT_GE(w, 0);
    EXPECT_FLOAT_EQ(font.GetAscent(), -RecordValue(image, w, 8) / 128.0f);
    EXPECT_GT(font.GetDescent(), 0.0f);
    // No ink in the space.
    EXPECT_EQ(*font.GetGlyphOutline(font.FindGlyph(' ')), kOutlineEnd);
}

// Walks every outline: each glyph opens with a move and the text colour,
// and every curve strays from its three chords by at most the converter's
// flatness (0.0015 em) and a rounding step.
TEST_P(ConvertedFont, OutlinesAreWellFormedAndFlatEnoughForThreeChords)
{
    const std::vector<uint8_t> image = ReadFile(std::string(HM_GENERATED_ASSETS) + "/" + GetParam().first);
    TVectorFont font;
    font.Init(image);
    ASSERT_GT(font.GetGlyphCount(), 0);
    const double limit = 0.0015 * kUnitsPerEm * 128 + 1;
    int curves = 0;
    for (int i = 0; i < font.GetGlyphCount(); ++i) {
        const uint8_t* p = font.GetGlyphOutline(i);
        if (*p == kOutlineEnd)
            continue;
        ASSERT_EQ(p[0], kOutlineMoveTo) << i;
        ASSERT_EQ(p[5], kOutlineFill) << i;
        ASSERT_EQ(p[6], 1) << i;
        int16_t x = 0, y = 0;
        for (; *p != kOutlineEnd; p += 1 + OutlineOperandBytes(*p)) {
            ASSERT_GE(OutlineOperandBytes(*p), 0) << i;
            const uint8_t* a = p + 1;
            if (*p == kOutlineCurveTo) {
                const int16_t cx = ReadOutlineValue(a), cy = ReadOutlineValue(a + 2);
                const int16_t ex = ReadOutlineValue(a + 4), ey = ReadOutlineValue(a + 6);
                EXPECT_LE(std::hypot(x - 2.0 * cx + ex, y - 2.0 * cy + ey) / 36.0, limit) << i;
                ++curves;
            }
            if (*p == kOutlineMoveTo || *p == kOutlineLineTo || *p == kOutlineCurveTo) {
                const int at = *p == kOutlineCurveTo ? 4 : 0;
                x = ReadOutlineValue(a + at);
                y = ReadOutlineValue(a + at + 2);
            }
        }
    }
    EXPECT_GT(curves, 1000);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ConvertedFont,
                         testing::Values(std::pair{"fonts/default.mvec", HM_FONT_SANS},
                                         std::pair{"fonts/clarendon.mvec", HM_FONT_SERIF_BOLD}),
                         [](const auto& param) { return param.index == 0 ? "default" : "clarendon"; });

// The built-in font is the default font file's image.
TEST(BuiltinFont, IsTheDefaultFontImage)
{
    size_t size = 0;
    const uint8_t* builtin = GetBuiltinFontImage(size);
    const std::vector<uint8_t> file = ReadFile(std::string(HM_GENERATED_ASSETS) + "/fonts/default.mvec");
    EXPECT_EQ(std::vector<uint8_t>(builtin, builtin + size), file);
}

} // namespace
