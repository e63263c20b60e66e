// The "MVC4" reader on small hand-built fonts, and the font cache's
// fallback chain. The metrics of the original default font (ascent
// 137.234375, descent 40.25) belong to that font alone; the cases here are
// re-based on fonts built in the tests.

#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/platform/filemap.h"
#include "fonttestsupport.h"

#include <cstring>

namespace {

using hmtest::MakeFontImage;
using hmtest::TGlyphSpec;

// ' ' (no ink), 'A', 'W', 'g' (below the baseline), '_' (lower still, but
// not counted), U+00C9 (lowest of all, but beyond 127, not counted) and
// U+2014 (taller than the padded line).
std::vector<TGlyphSpec> SmallFont()
{
    return {
        {32, 0, 0, 0, 0, 30},         {65, 2, 60, -80, 0, 64},   {87, 1, 90, -100, 0, 92},
        {95, 0, 50, 30, 40, 50},      {103, 3, 50, -60, 25, 55}, {201, 2, 60, -110, 90, 64},
        {8212, 0, 120, -125, 0, 128},
    };
}

TVectorFont& Loaded(TVectorFont& font, const std::vector<TGlyphSpec>& glyphs)
{
    font.Init(MakeFontImage(glyphs));
    return font;
}

TEST(VectorFont, FindGlyphAnswersIndexOrMinusOne)
{
    TVectorFont font;
    Loaded(font, SmallFont());
    TVectorFont empty;
    empty.Init({});
    struct Case {
        const TVectorFont* font;
        uint32_t code;
        int index;
    } cases[] = {
        {&font, 32, 0},  {&font, 8212, 6},  {&font, 87, 2},           {&font, 66, -1},  {&font, 8000, -1},
        {&font, 31, -1}, {&font, 8213, -1}, {&font, 0xFFFFFFFFu, -1}, {&empty, 32, -1}, {&empty, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.font->FindGlyph(c.code), c.index) << c.code;
}

TEST(VectorFont, MetricsPaddingAndFitScale)
{
    TVectorFont font;
    Loaded(font, SmallFont());
    ASSERT_EQ(font.GetGlyphCount(), 7);
    EXPECT_FLOAT_EQ(font.GetAscent(), 100.0f); // 'W'
    EXPECT_FLOAT_EQ(font.GetDescent(), 25.0f); // 'g'; not '_', not U+00C9
    // 0.15 (or 0.05) of the line whose body is 0.8 of it.
    EXPECT_FLOAT_EQ(font.GetPadding(true), 0.15f * 125.0f / 0.8f);
    EXPECT_FLOAT_EQ(font.GetPadding(false), 0.05f * 125.0f / 0.8f);
    EXPECT_FLOAT_EQ(GetGlyphBodyFraction(), 0.8f);
    EXPECT_EQ(font.GetBoldFlag(), 0);
    EXPECT_FLOAT_EQ(font.GetBoldFactor(), 1.0f);

    const float above = 100.0f + font.GetPadding(true);
    const float below = 25.0f + font.GetPadding(false);
    struct Case {
        int index;
        float scale;
    } cases[] = {
        {1, 1.0f},                                           // inside the padded line
        {5, 1.0f / std::max(110.0f / above, 90.0f / below)}, // below it most
        {6, above / 125.0f},                                 // above it
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(font.GetGlyphScale(c.index), c.scale) << c.index;

    EXPECT_FLOAT_EQ(font.GetAdvance(2), 92.0f);
    EXPECT_FLOAT_EQ(font.GetLeft(2), 1.0f);
    EXPECT_FLOAT_EQ(font.GetRight(2), 90.0f);
    // The space's outline is the single end command.
    ASSERT_NE(font.GetGlyphOutline(0), nullptr);
    EXPECT_EQ(*font.GetGlyphOutline(0), kOutlineEnd);
    for (int outside : {-1, 7}) {
        EXPECT_EQ(font.GetGlyphOutline(outside), nullptr);
        EXPECT_EQ(font.GetAdvance(outside), 0.0f);
        EXPECT_EQ(font.GetLeft(outside), 0.0f);
        EXPECT_EQ(font.GetRight(outside), 0.0f);
        EXPECT_EQ(font.GetGlyphScale(outside), 1.0f);
    }
}

TEST(VectorFont, WithoutWTheHighestTopIsTheAscent)
{
    std::vector<TGlyphSpec> glyphs = SmallFont();
    glyphs.erase(glyphs.begin() + 2);
    TVectorFont font;
    Loaded(font, glyphs);
    EXPECT_FLOAT_EQ(font.GetAscent(), 125.0f);
    TVectorFont spaceOnly;
    Loaded(spaceOnly, {{32, 0, 0, 0, 0, 30}});
    EXPECT_FLOAT_EQ(spaceOnly.GetAscent(), 0.0f);
}

// Images that are not whole fonts leave an empty font, whose accessors give
// their fallback values.
TEST(VectorFont, BrokenImagesLeaveAnEmptyFont)
{
    const std::vector<uint8_t> good = MakeFontImage(SmallFont());
    auto withByte = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> image = good;
        image[at] = value;
        return image;
    };
    auto withOffset = [&good](uint32_t offset) {
        std::vector<uint8_t> image = good;
        std::memcpy(&image[12 + 14], &offset, 4);
        return image;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
    } cases[] = {
        {"not MVC4", withByte(3, '3')},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"records cut", std::vector<uint8_t>(good.begin(), good.begin() + 12 + 18 * 6)},
        {"outline offset past the end", withOffset(uint32_t(good.size()))},
        {"outline offset far away", withOffset(0xFFFFFFF0u)},
        {"outline without its end", MakeFontImage({{65, 0, 1, -1, 0, 2, {kOutlineMoveTo, 1, 0, 1, 0}}})},
        {"operands cut", MakeFontImage({{65, 0, 1, -1, 0, 2, {kOutlineLineTo, 1, 0}}})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVectorFont font;
        font.Init(std::move(c.image));
        EXPECT_EQ(font.GetGlyphCount(), 0);
        EXPECT_EQ(font.FindGlyph(65), -1);
        EXPECT_EQ(font.GetGlyphOutline(0), nullptr);
        EXPECT_EQ(font.GetAscent(), 0.0f);
        EXPECT_EQ(font.GetDescent(), 0.0f);
    }
    // An unknown command byte ends an outline: such a font is whole.
    TVectorFont font;
    font.Init(MakeFontImage({{65, 0, 1, -1, 0, 2, {kOutlineMoveTo, 1, 0, 1, 0, 0xEE}}}));
    EXPECT_EQ(font.GetGlyphCount(), 1);
}

// Records that share one long outline, or point into its middle, cost its
// length once: a damaged or hostile font of many such records must not
// cost records times length.
TEST(VectorFont, SharedOutlinesAreCheckedOnce)
{
    constexpr size_t kRecords = 4000;
    constexpr size_t kLines = 5000;
    hmtest::TOutline outline;
    outline.Move(0, 0).Fill(1);
    for (size_t i = 0; i < kLines; ++i)
        outline.Line(float(i % 64), float(i % 32));
    outline.End();
    std::vector<uint8_t> image = MakeFontImage({{87, 0, 1, -1, 0, 2, outline.bytes}});
    const size_t records = 12 + 18;
    const std::vector<uint8_t> record(image.begin() + 12, image.begin() + long(records));
    const uint32_t start = uint32_t(records);
    image.erase(image.begin() + 12, image.begin() + long(records));
    image[4] = uint8_t(kRecords);
    image[5] = uint8_t(kRecords >> 8);
    // Every record after the first points at a later command of the
    // outline (the move, the fill, then each line of five bytes).
    for (size_t i = 0; i < kRecords; ++i) {
        std::vector<uint8_t> copy = record;
        const uint32_t code = 87 + uint32_t(i);
        const uint32_t offset = uint32_t(start + 18 * (kRecords - 1)) +
                                (i == 0 ? 0 : 5 + 2 + 5 * uint32_t((i - 1) % kLines));
        std::memcpy(&copy[0], &code, 4);
        std::memcpy(&copy[14], &offset, 4);
        image.insert(image.begin() + 12 + long(18 * i), copy.begin(), copy.end());
    }

    TOutlineChecker checker(image);
    for (size_t i = 0; i < kRecords; ++i) {
        uint32_t offset;
        std::memcpy(&offset, &image[12 + 18 * i + 14], 4);
        ASSERT_TRUE(checker.Fits(offset)) << i;
    }
    // Each command once, with room to spare; walking from every record
    // would take millions of steps.
    EXPECT_LE(checker.GetSteps(), 2 * (kLines + kRecords + 4));

    TVectorFont font;
    font.Init(std::move(image));
    EXPECT_EQ(font.GetGlyphCount(), int(kRecords));
}

// What one outline has shown to end says nothing of a parse that starts
// inside its operands: such an outline is checked on its own.
TEST(VectorFont, AnOutlineInsideAnotherIsCheckedOnItsOwn)
{
    // From its start: a line to (4, 4) ... then the end command. From its
    // second byte: a move whose operands take the end command, then
    // nothing.
    const std::vector<uint8_t> outline{kOutlineLineTo, kOutlineMoveTo, 4, 4, 4, kOutlineEnd};
    std::vector<uint8_t> image = MakeFontImage({{65, 0, 1, -1, 0, 2, outline}, {66, 0, 1, -1, 0, 2, outline}});
    image.resize(image.size() - outline.size());
    uint32_t offset;
    std::memcpy(&offset, &image[12 + 14], 4);
    offset += 1;
    std::memcpy(&image[12 + 18 + 14], &offset, 4);
    for (const bool insideFirst : {false, true}) {
        SCOPED_TRACE(insideFirst);
        TOutlineChecker checker(image);
        uint32_t whole;
        std::memcpy(&whole, &image[12 + 14], 4);
        if (insideFirst) {
            EXPECT_FALSE(checker.Fits(offset));
        }
        EXPECT_TRUE(checker.Fits(whole));
        EXPECT_FALSE(checker.Fits(offset));
    }
    TVectorFont font;
    font.Init(std::move(image));
    EXPECT_EQ(font.GetGlyphCount(), 0);
}

// A font file's name falls back to "fonts/default.mvec" and then to the
// built-in font; each name is loaded once.
TEST(FontCache, FallsBackAndLoadsEachNameOnce)
{
    ClearFileMap();
    ClearFontCache();
    size_t builtinSize = 0;
    const uint8_t* builtin = GetBuiltinFontImage(builtinSize);
    TVectorFont reference;
    reference.Init(std::vector<uint8_t>(builtin, builtin + builtinSize));
    ASSERT_GT(reference.GetGlyphCount(), 300);

    TVectorFont* defaultFont = LoadVectorFont("__DEFAULT");
    ASSERT_NE(defaultFont, nullptr);
    EXPECT_EQ(defaultFont->GetGlyphCount(), reference.GetGlyphCount());
    EXPECT_EQ(LoadVectorFont(""), defaultFont);
    EXPECT_EQ(LoadVectorFont("__DEFAULT"), defaultFont);

    // Neither the file nor "fonts/default.mvec": the built-in font.
    TVectorFont* missing = LoadVectorFont("fonts/missing.mvec");
    ASSERT_NE(missing, nullptr);
    EXPECT_NE(missing, defaultFont);
    EXPECT_EQ(missing->GetGlyphCount(), reference.GetGlyphCount());

    // With a "fonts/default.mvec", a missing file reads that; a file that
    // exists reads itself.
    const std::vector<uint8_t> small = MakeFontImage(SmallFont());
    const std::vector<uint8_t> single = MakeFontImage({{65, 0, 1, -1, 0, 2}});
    RegisterMemoryFile("fonts/default.mvec", small.data(), small.size());
    RegisterMemoryFile("fonts/single.mvec", single.data(), single.size());
    EXPECT_EQ(LoadVectorFont("fonts/other.mvec")->GetGlyphCount(), 7);
    EXPECT_EQ(LoadVectorFont("fonts/single.mvec")->GetGlyphCount(), 1);
    // Cached under the name it was asked for: no second attempt.
    EXPECT_EQ(LoadVectorFont("fonts/missing.mvec"), missing);
    EXPECT_EQ(missing->GetGlyphCount(), reference.GetGlyphCount());

    ClearFontCache();
    ClearFileMap();
    EXPECT_EQ(LoadVectorFont("fonts/single.mvec")->GetGlyphCount(), reference.GetGlyphCount());
    ClearFontCache();
}

} // namespace
