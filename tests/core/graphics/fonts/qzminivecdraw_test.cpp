// The vector drawer against a device that records its lines: coverage
// levels and run extents, quarter-pixel phases, the glyph cache, strokes,
// slant, the edge store, hostile outlines, and blending into a texture on
// the real software display.

#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/textures/texture.h"
#include "fonttestsupport.h"
#include "tests/core/graphics/texturepixels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

namespace {

using hmtest::TDrawnLine;
using hmtest::TOutline;

constexpr uint32_t kWhite = 0x00FFFFFF;

// Alpha of coverage level `level` for an opaque palette colour.
uint32_t LevelAlpha(int level)
{
    return (255u * uint32_t(16 * (level + 1))) >> 8;
}

uint32_t Opaque(uint32_t rgb, int level)
{
    return LevelAlpha(level) << 24 | rgb;
}

// A drawer over a recording device, with line offsets of 0 so recorded
// lines are the runs themselves, the text colour white and one font unit
// one pixel.
class VecDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drawer.SetLineOffsets(4, 4, 0);
        drawer.SetPaletteColour(1, TColor(1, 1, 1, 1), 1.0f);
        drawer.mScaleX = drawer.mScaleY = 4.0f;
    }

    std::vector<TDrawnLine> Draw(const TOutline& outline, float x, float y, int gx = 0, int gy = 0)
    {
        device.lines.clear();
        drawer.DrawTo(x, y, nullptr);
        drawer.AddGlyph(outline.Data(), gx, gy);
        drawer.Flush();
        return device.lines;
    }

    // Summed coverage (sixteenths) per pixel, from lines of one colour.
    static std::map<std::pair<int, int>, int> Coverage(const std::vector<TDrawnLine>& lines, uint32_t rgb)
    {
        std::map<std::pair<int, int>, int> cover;
        for (const TDrawnLine& l : lines) {
            if ((l.argb & 0xFFFFFF) != rgb)
                continue;
            const int sixteenths = (int(l.argb >> 24) * 256 + 254) / 255 / 16;
            for (int x = l.x0; x < l.x1; ++x)
                cover[{x, l.row}] += sixteenths;
        }
        return cover;
    }

    hmtest::TRecordingDevice device;
    TQzMiniVecDraw drawer{&device};
};

TEST_F(VecDrawTest, WholePixelSquareIsOneFullRunPerRow)
{
    const std::vector<TDrawnLine> lines = Draw(TOutline().Rect(0, -4, 4, 0).End(), 10, 20);
    std::vector<TDrawnLine> want;
    for (int row = 16; row < 20; ++row)
        want.push_back({10, 14, row, Opaque(kWhite, 15)});
    EXPECT_EQ(lines, want);
    EXPECT_EQ(device.textureCleared, 1);
}

// The square moved by quarter pixels: its first and last pixels (or rows)
// take the share of the quarters they cover.
TEST_F(VecDrawTest, QuarterPixelPhasesGivePartialLevels)
{
    struct Case {
        float x, y;
        int gx, gy;
        std::vector<TDrawnLine> want;
    } cases[] = {
        // A quarter right: 3/4 of the first pixel, 1/4 of a fifth.
        {10.25f, 20, 0, 0, {}},
        // Three quarters right, through the glyph position.
        {10, 20, 3, 0, {}},
        // Half a pixel down: half rows at the top and bottom.
        {10, 20.5f, 0, 0, {}},
        // A quarter left of the origin.
        {10, 20, -1, 0, {}},
    };
    for (int row = 16; row < 20; ++row)
        cases[0].want.insert(cases[0].want.end(), {{10, 11, row, Opaque(kWhite, 11)},
                                                   {11, 14, row, Opaque(kWhite, 15)},
                                                   {14, 15, row, Opaque(kWhite, 3)}});
    for (int row = 16; row < 20; ++row)
        cases[1].want.insert(cases[1].want.end(), {{10, 11, row, Opaque(kWhite, 3)},
                                                   {11, 14, row, Opaque(kWhite, 15)},
                                                   {14, 15, row, Opaque(kWhite, 11)}});
    cases[2].want.push_back({10, 14, 16, Opaque(kWhite, 7)});
    for (int row = 17; row < 20; ++row)
        cases[2].want.push_back({10, 14, row, Opaque(kWhite, 15)});
    cases[2].want.push_back({10, 14, 20, Opaque(kWhite, 7)});
    for (int row = 16; row < 20; ++row)
        cases[3].want.insert(cases[3].want.end(), {{9, 10, row, Opaque(kWhite, 3)},
                                                   {10, 13, row, Opaque(kWhite, 15)},
                                                   {13, 14, row, Opaque(kWhite, 11)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " + " << c.gx << ", " << c.gy);
        EXPECT_EQ(Draw(TOutline().Rect(0, -4, 4, 0).End(), c.x, c.y, c.gx, c.gy), c.want);
    }
}

TEST_F(VecDrawTest, CachedGlyphIsRasterisedOnceAndTakesTheCurrentColour)
{
    const TOutline square = TOutline().Rect(0, -4, 4, 0).End();
    const std::vector<TDrawnLine> first = Draw(square, 10, 20);
    EXPECT_EQ(drawer.GetGlyphCache().GetInsertCount(), 1u);

    drawer.SetPaletteColour(1, TColor(1, 0, 0, 0.5f), 1.0f);
    std::vector<TDrawnLine> second = Draw(square, 30, 40);
    EXPECT_EQ(drawer.GetGlyphCache().GetInsertCount(), 1u);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i].x0, first[i].x0 + 20);
        EXPECT_EQ(second[i].x1, first[i].x1 + 20);
        EXPECT_EQ(second[i].row, first[i].row + 20);
        EXPECT_EQ(second[i].argb, (127u * 256 >> 8) << 24 | 0xFF0000u);
    }
    // Another phase or size is another glyph.
    Draw(square, 10.5f, 20);
    drawer.mScaleX = 8;
    Draw(square, 10, 20);
    EXPECT_EQ(drawer.GetGlyphCache().GetInsertCount(), 3u);
    EXPECT_EQ(drawer.GetGlyphCache().GetGlyphCount(), 3u);
}

// A setting that is not finite draws nothing and caches nothing, whether
// or not the glyph was drawn before under finite settings.
TEST_F(VecDrawTest, SettingsNotFiniteDrawNothing)
{
    const TOutline square = TOutline().Rect(0, -4, 4, 0).End();
    const std::vector<TDrawnLine> finite = Draw(square, 10, 20);
    ASSERT_FALSE(finite.empty());
    float TQzMiniVecDraw::*const settings[] = {&TQzMiniVecDraw::mScaleX, &TQzMiniVecDraw::mScaleY,
                                               &TQzMiniVecDraw::mCos, &TQzMiniVecDraw::mSin};
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (const float value : values) {
        for (size_t k = 0; k < std::size(settings) + 2; ++k) {
            SCOPED_TRACE(testing::Message() << "setting " << k << " = " << value);
            float& setting =
                k < std::size(settings) ? drawer.*settings[k] : drawer.mStrokeWidth[k - std::size(settings)];
            const float kept = setting;
            setting = value;
            EXPECT_TRUE(Draw(square, 10, 20).empty());
            // Twice: a glyph that was not drawn is not found either.
            EXPECT_TRUE(Draw(square, 10, 20).empty());
            setting = kept;
        }
    }
    EXPECT_EQ(drawer.GetGlyphCache().GetInsertCount(), 1u);
    EXPECT_EQ(Draw(square, 10, 20), finite);
}

// A text whose pen ran far along its line, turned any way, hands the
// drawer places at the ends of the int range, after an origin with a
// phase: they are held far off the screen, on their own side, and drawn
// without overflow. So is a vertical scale past the int range.
TEST_F(VecDrawTest, FarPlacesAndScalesDrawWithoutOverflow)
{
    const TOutline square = TOutline().Rect(0, -4, 4, 0).End();
    const struct {
        float cos, sin;
    } turns[] = {{1, 0}, {0, 1}, {0, -1}, {-0.7071f, 0.7071f}};
    for (const auto& turn : turns)
        for (const float origin : {0.75f, -0.75f, 1.0e9f, -2.5e9f})
            for (const int place : {INT_MAX, INT_MAX - 2, INT_MIN, INT_MIN + 2}) {
                SCOPED_TRACE(testing::Message() << "turned " << turn.cos << ", " << turn.sin << " from "
                                                << origin << " to " << place);
                drawer.mCos = turn.cos;
                drawer.mSin = turn.sin;
                const std::vector<TDrawnLine> lines = Draw(square, origin, origin, place, place);
                ASSERT_FALSE(lines.empty());
                // 2^28 pixels from the origin, itself held a billion
                // pixels either way.
                const double held = std::clamp(double(origin), -1.0e9, 1.0e9);
                const double far = double(1 << 28) - 16;
                for (const TDrawnLine& l : lines) {
                    EXPECT_GT(place > 0 ? l.x0 - held : held - l.x1, far);
                    EXPECT_GT(place > 0 ? l.row - held : held - l.row, far);
                }
            }
    drawer.mCos = 1;
    drawer.mSin = 0;
    drawer.mScaleX = 0;
    drawer.mScaleY = 3.0e9f;
    Draw(square, 10, 20);
}

TEST_F(VecDrawTest, StrokesOutlineTheFillAndNeedStrokeZero)
{
    const TOutline square = TOutline().Rect(0, -4, 4, 0).End();
    drawer.SetPaletteColour(255, TColor(1, 0, 0, 1), 1.0f);
    drawer.SetPaletteColour(254, TColor(0, 0, 1, 1), 1.0f);

    drawer.mStrokeWidth[0] = 1;
    const std::vector<TDrawnLine> stroked = Draw(square, 10, 20);
    const auto fill = Coverage(stroked, kWhite);
    const auto ring = Coverage(stroked, 0xFF0000);
    // The fill lies over the stroke inside the square; the stroke shows one
    // pixel around it, fully on the sides' middles.
    for (int row = 16; row < 20; ++row)
        for (int x = 10; x < 14; ++x)
            EXPECT_EQ(fill.count({x, row}) ? fill.at({x, row}) : 0, 16) << x << "," << row;
    for (const auto& [x, row] : {std::pair{9, 18}, std::pair{14, 17}, std::pair{12, 15}, std::pair{11, 20}})
        EXPECT_EQ(ring.count({x, row}) ? ring.at({x, row}) : 0, 16) << x << "," << row;
    for (const auto& [x, row] : {std::pair{7, 18}, std::pair{16, 18}, std::pair{12, 13}, std::pair{12, 22}})
        EXPECT_EQ(ring.count({x, row}), 0u) << x << "," << row;
    EXPECT_EQ(Coverage(stroked, 0x0000FF).size(), 0u);

    // Stroke 1 alone draws nothing but the fill.
    drawer.mStrokeWidth[0] = 0;
    drawer.mStrokeWidth[1] = 1;
    const std::vector<TDrawnLine> unstroked = Draw(square, 10, 20);
    EXPECT_EQ(Coverage(unstroked, 0xFF0000).size() + Coverage(unstroked, 0x0000FF).size(), 0u);
    EXPECT_EQ(Coverage(unstroked, kWhite), fill);
}

// Overlapping contours fill even-odd within a group; a second group (the
// converter's answer to overlaps) covers the first, so the union shows.
TEST_F(VecDrawTest, FillGroupsUniteOverlappingContours)
{
    TOutline oneGroup;
    oneGroup.Rect(0, -4, 4, 0).Rect(2, -4, 6, 0).End();
    TOutline twoGroups;
    twoGroups.Rect(0, -4, 4, 0).Raw(kOutlineNewGroup).Rect(2, -4, 6, 0).End();
    const auto holed = Coverage(Draw(oneGroup, 10, 20), kWhite);
    const auto whole = Coverage(Draw(twoGroups, 10, 20), kWhite);
    for (int x = 10; x < 16; ++x) {
        const bool hole = x == 12 || x == 13;
        EXPECT_EQ(holed.count({x, 18}) ? holed.at({x, 18}) : 0, hole ? 0 : 16) << x;
        EXPECT_EQ(whole.count({x, 18}) ? whole.at({x, 18}) : 0, 16) << x;
    }
}

TEST_F(VecDrawTest, SlantLeansTheTopRight)
{
    // A bar 12 pixels tall: with slant its top row starts 4 pixels further
    // right than its bottom row.
    const TOutline bar = TOutline().Rect(0, -12, 2, 0).End();
    auto firstFull = [](const std::vector<TDrawnLine>& lines, int row) {
        for (const TDrawnLine& l : lines)
            if (l.row == row && (l.argb >> 24) == LevelAlpha(15))
                return l.x0;
        return -1000;
    };
    const std::vector<TDrawnLine> upright = Draw(bar, 20, 40);
    EXPECT_EQ(firstFull(upright, 28), firstFull(upright, 39));
    drawer.mSlant = true;
    const std::vector<TDrawnLine> leaning = Draw(bar, 20, 40);
    EXPECT_GE(firstFull(leaning, 28) - firstFull(leaning, 39), 3);
    EXPECT_LE(firstFull(leaning, 28) - firstFull(leaning, 39), 4);
}

// The edges interpreted of an outline are lent to its later draws at other
// quarter-pixel phases, but only under the same rotation and scale. One
// outline is drawn in turn at a rotation, one with the same cosine, one
// with the same sine, and that one at another x scale: each must look as
// it does drawn with nothing kept.
TEST_F(VecDrawTest, KeptEdgesServeOnlyTheirOwnRotationAndScale)
{
    const TOutline wedge = TOutline().Move(0, 0).Fill(1).Line(6, -2).Line(1, -5).Line(0, 0).End();
    const float c = std::cos(std::numbers::pi_v<float> / 6);
    const float s = std::sin(std::numbers::pi_v<float> / 6);
    struct Setting {
        float scaleX, cos, sin;
    } const settings[] = {{4, c, -s}, {4, c, s}, {4, -c, s}, {6, -c, s}};
    hmtest::TRecordingDevice freshDevice;
    TQzMiniVecDraw fresh{&freshDevice};
    fresh.SetLineOffsets(4, 4, 0);
    fresh.SetPaletteColour(1, TColor(1, 1, 1, 1), 1.0f);
    fresh.mScaleY = 4;
    std::vector<TDrawnLine> previous;
    for (const Setting& setting : settings) {
        SCOPED_TRACE(testing::Message()
                     << "x scale " << setting.scaleX << ", rotation " << setting.cos << ", " << setting.sin);
        for (TQzMiniVecDraw* d : {&drawer, &fresh}) {
            d->mScaleX = setting.scaleX;
            d->mCos = setting.cos;
            d->mSin = setting.sin;
        }
        const std::vector<TDrawnLine> kept = Draw(wedge, 20, 20);
        fresh.ClearGlyphCache();
        freshDevice.lines.clear();
        fresh.DrawTo(20, 20, nullptr);
        fresh.AddGlyph(wedge.Data(), 0, 0);
        fresh.Flush();
        ASSERT_FALSE(freshDevice.lines.empty());
        EXPECT_NE(freshDevice.lines, previous) << "the settings must change the picture";
        EXPECT_EQ(kept, freshDevice.lines);
        previous = freshDevice.lines;
    }
}

// A 720-sided polygon needs far more edges than the store starts with; its
// area comes out right, and curves cover what their control points say.
TEST_F(VecDrawTest, ManyEdgesAndCurvesCoverTheirArea)
{
    constexpr int kSides = 720;
    constexpr float kRadius = 40;
    TOutline circle;
    circle.Move(kRadius, 0).Fill(1);
    for (int i = 1; i <= kSides; ++i) {
        const double a = 2 * std::numbers::pi * i / kSides;
        circle.Line(float(kRadius * std::cos(a)), float(kRadius * std::sin(a)));
    }
    circle.End();
    drawer.mScaleX = drawer.mScaleY = 1; // quarter pixels: a 10-pixel radius
    int total = 0;
    for (const auto& [pixel, cover] : Coverage(Draw(circle, 100, 100), kWhite))
        total += cover;
    const double area = std::numbers::pi * 10 * 10 * 16;
    EXPECT_NEAR(total, area, area * 0.02);

    // A curve from (0, 0) over control (8, -16) to (16, 0), closed by its
    // chord, drawn as three chords: a trapezoid 16 and 16/3 pixels wide and
    // 64/9 high, 2048/27 square pixels. Sub-scanlines sample the edges at
    // their tops, which trims sides leaning inward by up to an eighth of a
    // pixel.
    drawer.mScaleX = drawer.mScaleY = 4;
    const TOutline arch = TOutline().Move(0, 0).Fill(1).Curve(8, -16, 16, 0).Line(0, 0).End();
    total = 0;
    for (const auto& [pixel, cover] : Coverage(Draw(arch, 100, 100), kWhite))
        total += cover;
    const double archArea = 2048.0 / 27.0 * 16;
    EXPECT_NEAR(total, archArea, archArea * 0.04);
}

// Outlines the drawer cannot trust: bytes that are no command, strokes on
// segments without length, shapes beyond the scan range and colour indexes
// beyond the palette.
TEST_F(VecDrawTest, HostileOutlinesEndAndStayInBounds)
{
    for (uint8_t bad : {uint8_t(0), uint8_t(9), uint8_t(200), uint8_t(255)}) {
        SCOPED_TRACE(int(bad));
        TOutline outline;
        outline.Rect(0, -4, 4, 0).Raw(bad).Rect(10, -4, 14, 0).End();
        const std::vector<TDrawnLine> lines = Draw(outline, 10, 20);
        EXPECT_EQ(Coverage(lines, kWhite).size(), 16u);
    }

    drawer.mStrokeWidth[0] = 1;
    drawer.SetPaletteColour(255, TColor(1, 0, 0, 1), 1.0f);
    TOutline repeated;
    repeated.Move(0, -4).Fill(1).Line(0, -4).Line(4, -4).Line(4, -4).Line(4, 0).Line(0, 0).Line(0, -4).End();
    const std::vector<TDrawnLine> lines = Draw(repeated, 10, 20);
    EXPECT_EQ(Coverage(lines, kWhite).size(), 16u);
    for (const TDrawnLine& l : lines) {
        EXPECT_GE(l.x0, 5);
        EXPECT_LE(l.x1, 19);
    }
    drawer.mStrokeWidth[0] = 0;

    // A stroke wider than anything on a screen reaches far past the
    // coverage row on both sides, whose ends cut it.
    drawer.mStrokeWidth[0] = 1.0e9f;
    const std::vector<TDrawnLine> wide = Draw(TOutline().Rect(0, -4, 4, 0).End(), 10, 20);
    drawer.mStrokeWidth[0] = 0;
    ASSERT_FALSE(wide.empty());
    int whole = 0;
    for (const TDrawnLine& l : wide) {
        EXPECT_GE(l.x0, 10 - 1600);
        EXPECT_LE(l.x1, 10 + 1601);
        whole += l.x0 == 10 - 1600 && l.x1 >= 10 + 1600;
    }
    EXPECT_GT(whole, 0) << "rows covered from end to end";

    // Stretched across and turned upright, far beyond the scan range that
    // the vertical scale asks for (1024 sub-scanlines either side): cut at
    // the range, not written past it.
    drawer.mScaleX = 20;
    drawer.mScaleY = 1;
    drawer.mCos = 0;
    drawer.mSin = 1;
    const std::vector<TDrawnLine> tall = Draw(TOutline().Rect(0, -4, 250, 4).End(), 300, 100);
    drawer.mCos = 1;
    drawer.mSin = 0;
    ASSERT_FALSE(tall.empty());
    int lowest = 1 << 30;
    for (const TDrawnLine& l : tall) {
        EXPECT_GE(l.row, 100);
        lowest = std::min(lowest, -l.row);
    }
    EXPECT_EQ(-lowest, 100 + 1024 / 4 - 1);
    // Hundreds of defined colours and a fill far past them clamp to the
    // palette's last entry.
    TOutline colours;
    for (int i = 0; i < 300; ++i)
        colours.Colour(uint8_t(i), 0, 0);
    colours.Raw(kOutlineFill).Raw(250).Move(0, -4).Line(4, -4).Line(4, 0).Line(0, 0).Line(0, -4).End();
    drawer.mScaleX = drawer.mScaleY = 4;
    EXPECT_FALSE(Draw(colours, 10, 20).empty());
}

// Thousands of bars whose edges all start on one sub-scanline: each new
// edge must not walk the active edges before it, and an outline of more
// edges than a glyph may have is cut at the bound.
TEST_F(VecDrawTest, ManyEdgesOnOneScanlineCostLittle)
{
    auto bars = [](int count) {
        TOutline outline;
        outline.Fill(1);
        for (int i = 0; i < count; ++i) {
            // Right to left: each edge filed lies right of those filed
            // before it.
            const float x = 125.0f - float(i % 8000) / 32.0f;
            outline.Move(x, 0).Line(x + 1.0f / 64, 0).Line(x + 1.0f / 64, 2).Line(x, 2).Line(x, 0);
        }
        return outline.End();
    };
    drawer.mScaleX = drawer.mScaleY = 1;
    const TOutline many = bars(8000);
    EXPECT_FALSE(Draw(many, 400, 100).empty());
    const TQzMiniVecDraw::TGlyphWork& work = drawer.GetLastGlyphWork();
    EXPECT_EQ(work.edges, 16000u);
    EXPECT_FALSE(work.overflowed);
    // Two sub-scanlines of 16000 edges: a few passes over them, where
    // walking the list for every new edge takes over a hundred million.
    EXPECT_LE(work.steps, 16u * work.edges);

    const TOutline tooMany = bars(int(TQzMiniVecDraw::kMaxEdges));
    EXPECT_FALSE(Draw(tooMany, 400, 100).empty());
    EXPECT_EQ(drawer.GetLastGlyphWork().edges, TQzMiniVecDraw::kMaxEdges);
    EXPECT_TRUE(drawer.GetLastGlyphWork().overflowed);
    EXPECT_LE(drawer.GetLastGlyphWork().steps, 16u * TQzMiniVecDraw::kMaxEdges);
}

TEST(GlyphSpanCache, EvictsTheLeastRecentlyUsedPastItsBounds)
{
    TGlyphSpanCache cache(100, 8);
    auto key = [](int i) {
        TGlyphKey k;
        k.scaleX = float(i);
        return k;
    };
    for (int i = 0; i < 30; ++i) {
        std::vector<TCachedSpan>& spans = cache.Insert(key(i));
        spans.resize(20, TCachedSpan{0, 1, 0, 15, 3});
        cache.Commit({});
        EXPECT_LE(cache.GetSpanCount(), 100u);
        EXPECT_LE(cache.GetGlyphCount(), 8u);
        // Glyph 0 stays in use, so it stays.
        EXPECT_NE(cache.Find(key(0)), nullptr) << i;
    }
    EXPECT_EQ(cache.Find(key(1)), nullptr);
    EXPECT_NE(cache.Find(key(29)), nullptr);
    EXPECT_EQ(cache.GetInsertCount(), 30u);
    cache.Clear();
    EXPECT_EQ(cache.GetSpanCount(), 0u);
    EXPECT_EQ(cache.Find(key(29)), nullptr);
}

TEST_F(VecDrawTest, TextAnimatedInSizeKeepsTheCacheBounded)
{
    // A tall, wide bar growing frame by frame: 3000 sizes, masks of 1.5
    // to 23 KB each (a run counted per 8 bytes), well past the cache's
    // bound of runs.
    const TOutline bar = TOutline().Rect(0, -250, 90, 0).End();
    for (int i = 0; i < 3000; ++i) {
        drawer.mScaleX = drawer.mScaleY = 1.0f + float(i) * 0.001f;
        Draw(bar, 10.25f, 300);
    }
    EXPECT_LE(drawer.GetGlyphCache().GetSpanCount(), TGlyphSpanCache::kDefaultMaxSpans);
    EXPECT_EQ(drawer.GetGlyphCache().GetInsertCount(), 3000u);
    EXPECT_LT(drawer.GetGlyphCache().GetGlyphCount(), 3000u);
}

// Lines blended into a texture's pixels in the three modes.
class VecDrawTargetTest : public hmtest::SoftwareDisplayTest {
protected:
    using TBgra = hmtest::TBgra;

    static std::shared_ptr<TTexture> Filled(const TBgra& fill) { return hmtest::FilledTexture(16, 8, fill); }
    static TBgra At(const std::shared_ptr<TTexture>& texture, int x, int y)
    {
        return hmtest::TexturePixel(texture, x, y);
    }
};

TEST_F(VecDrawTargetTest, BlendsRunsIntoTheTextureInEachMode)
{
    hmtest::TRecordingDevice device;
    TQzMiniVecDraw drawer(&device);
    // A 3 x 2 pixel block at (13, 2), reaching the right edge, in red at
    // alpha 0.6 (153); the texture starts blue-grey at alpha 100.
    const TOutline block = TOutline().Rect(0, -2, 3, 0).End();
    drawer.mScaleX = drawer.mScaleY = 4;
    drawer.SetPaletteColour(1, TColor(1, 0, 0, 0.6f), 1.0f);
    const TBgra old{200, 100, 50, 100};
    struct Case {
        const char* name;
        bool copy, accumulate;
        TBgra inside;
    } cases[] = {
        {"blend",
         false,
         false,
         {(0 * 153 + 200 * 102) / 255, (0 * 153 + 100 * 102) / 255, (255 * 153 + 50 * 102) / 255, 100}},
        {"copy", true, false, {0, 0, 255, 153}},
        {"accumulate",
         false,
         true,
         {(0 * 153 + 200 * 100) / 253, (0 * 153 + 100 * 100) / 253, (255 * 153 + 50 * 100) / 253, 253}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TTexture> texture = Filled(old);
        drawer.mCopyToTarget = c.copy;
        drawer.mAccumulateAlpha = c.accumulate;
        ASSERT_TRUE(drawer.DrawTo(13, 4, texture));
        drawer.AddGlyph(block.Data(), 0, 0);
        drawer.Flush();
        EXPECT_TRUE(device.lines.empty());
        for (int x = 13; x < 16; ++x)
            for (int y = 2; y < 4; ++y)
                EXPECT_EQ(At(texture, x, y), c.inside) << x << "," << y;
        EXPECT_EQ(At(texture, 12, 2), old);
        EXPECT_EQ(At(texture, 13, 1), old);
        EXPECT_EQ(At(texture, 13, 4), old);
    }

    // Accumulating, a transparent run changes nothing and the runs after it
    // still land.
    std::shared_ptr<TTexture> texture = Filled(old);
    drawer.mCopyToTarget = false;
    drawer.mAccumulateAlpha = true;
    drawer.SetPaletteColour(1, TColor(1, 0, 0, 0), 1.0f);
    drawer.DrawTo(2, 4, texture);
    drawer.AddGlyph(block.Data(), 0, 0);
    drawer.SetPaletteColour(1, TColor(0, 1, 0, 1), 1.0f);
    drawer.AddGlyph(block.Data(), 16, 0);
    drawer.Flush();
    EXPECT_EQ(At(texture, 2, 2), old);
    EXPECT_EQ(At(texture, 6, 3),
              (TBgra{200 * 100 / 355, (255 * 255 + 100 * 100) / 355, 50 * 100 / 355, 255}));
}

} // namespace
