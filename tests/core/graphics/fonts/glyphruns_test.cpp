// The calibrated drawer on the software display hands its runs to the
// device to be drawn straight into the target. That must light exactly the
// pixels, in exactly the colours, that its lines would, whatever the blend
// mode, colour, quarter-pixel phase or clipping at the screen's edges; and
// a glyph replayed from the cache, also after eviction under a tiny bound,
// must look as it did when it was drawn fresh, and a glyph drawn from the
// edges kept of it at another phase as one interpreted anew. Its masks must
// hold every row of its runs: a drawer that never uses masks (lines from
// the runs, at the calibrated offsets) is the reference for those.

#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/os/display/pngfile.h"
#include "fonttestsupport.h"

namespace {

// The display device, but runs and masks are refused: the drawer falls
// back to lines.
class TLinesOnly : public TForwardingVecDevice {
public:
    TLinesOnly() : TForwardingVecDevice(GetDrawStateVecDevice()) {}
    bool DrawRuns(const os::TColourRun*, size_t) override { return false; }
    bool DrawMasks(const os::TColourMask*, size_t) override { return false; }
};

struct TCase {
    const char* name;
    int blendMode; // 0 source alpha, 1 none, 2 additive
    TColor colour;
    bool strokeAndSlant;
    int size; // pixels
};

const TCase kCases[] = {
    {"blended white", 0, TColor(1, 1, 1, 1), false, 19},
    {"blended translucent", 0, TColor(0.9f, 0.5f, 0.2f, 0.55f), false, 19},
    {"unblended translucent", 1, TColor(0.3f, 0.8f, 0.6f, 0.7f), false, 19},
    {"additive", 2, TColor(0.6f, 0.6f, 0.9f, 0.8f), false, 19},
    {"outlined slanted", 0, TColor(0.95f, 0.8f, 0.4f, 0.9f), true, 19},
    // Too large for masks: drawn by runs.
    {"large", 0, TColor(0.9f, 0.5f, 0.2f, 0.55f), false, 400},
};

// Origins at each quarter-pixel phase, and across the left, right and
// bottom edges of the screen.
constexpr float kOrigins[][2] = {{10, 20},       {40.25f, 50.5f}, {80.5f, 80.75f}, {120.75f, 110.25f},
                                 {-9.5f, 150.25f}, {770.25f, 200}, {300.5f, 596.75f}};

class GlyphRuns : public hmtest::SoftwareDisplayTest {
protected:
    // The screen after drawing "Ag&W" at every origin over a grey ground
    // (a large glyph at the first and last); `forget`: the drawer forgets
    // all it kept of earlier glyphs before each.
    std::vector<uint32_t> Draw(TQzMiniVecDraw& drawer, const TCase& c, bool forget = false)
    {
        const TVectorFont& font = *LoadVectorFont("__DEFAULT");
        EXPECT_TRUE(state->BeginDraw(false));
        EXPECT_TRUE(state->Begin2d());
        state->FillRect(TRect(0, 0, 800, 600), TColor(0.25f, 0.3f, 0.35f, 1), nullptr);
        state->SetBlendMode(c.blendMode);
        drawer.SetPaletteColour(255, TColor(0.5f, 0.05f, 0.05f, 0.8f), 1.0f);
        drawer.mStrokeWidth[0] = c.strokeAndSlant ? 1.0f : 0.0f;
        drawer.mSlant = c.strokeAndSlant;
        const float scale = GetGlyphBodyFraction() * float(c.size) * 4 / (font.GetAscent() + font.GetDescent());
        for (const auto& origin : kOrigins) {
            if (c.size > 100 && &origin != &kOrigins[0] && &origin != &kOrigins[std::size(kOrigins) - 1])
                continue;
            drawer.DrawTo(origin[0], origin[1], nullptr);
            float pen = 0;
            for (const char* ch = "Ag&W"; *ch; ++ch) {
                // Colours change between glyphs of one piece of text too.
                const bool odd = (ch - "Ag&W") % 2 != 0;
                drawer.SetPaletteColour(1, odd ? TColor(c.colour.blue, c.colour.red, c.colour.green, c.colour.alpha) : c.colour,
                                        1.0f);
                const int glyph = font.FindGlyph(uint8_t(*ch));
                drawer.mScaleX = scale;
                drawer.mScaleY = scale * font.GetGlyphScale(glyph);
                if (forget)
                    drawer.ClearGlyphCache();
                drawer.AddGlyph(font.GetGlyphOutline(glyph), int(std::lround(pen)), 0);
                pen += font.GetAdvance(glyph) * scale;
            }
            drawer.Flush();
        }
        state->End2d();
        EXPECT_TRUE(state->EndDraw(true));
        return os::ReadSurfacePixels(*GetRenderer()->GetContext().GetFrontBuffer());
    }
};

size_t Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t count = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += a[i] != b[i];
    return count;
}

TEST_F(GlyphRuns, RunsLightWhatLinesWouldAndTheCacheReplaysWhatWasDrawn)
{
    ClearFontCache();
    TLinesOnly linesOnly;
    TQzMiniVecDraw lines(&linesOnly);
    TQzMiniVecDraw runs;
    TQzMiniVecDraw tiny;
    tiny.SetGlyphCacheBounds(16, 1);
    for (TQzMiniVecDraw* drawer : {&lines, &runs, &tiny})
        drawer->Calibrate();
    // Not calibrated, so its glyphs go as lines straight from their runs,
    // not from their masks; the offsets are the calibrated ones.
    TQzMiniVecDraw runLines(&linesOnly);
    runLines.SetLineOffsets(int(std::lround((lines.GetStartOffset() + 1) * 4)),
                            int(std::lround((lines.GetEndOffset() + 1) * 4)), int(std::lround(lines.GetYOffset() * 4)));
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.name);
        lines.ClearGlyphCache();
        runs.ClearGlyphCache();
        runLines.ClearGlyphCache();
        const std::vector<uint32_t> byLines = Draw(lines, c);
        const std::vector<uint32_t> byRunLines = Draw(runLines, c);
        const std::vector<uint32_t> fresh = Draw(runs, c);
        const std::vector<uint32_t> cached = Draw(runs, c);
        // Each glyph from outlines interpreted anew, not from the edges
        // kept of it at the other phases.
        const std::vector<uint32_t> afresh = Draw(runs, c, true);
        const std::vector<uint32_t> evicted = Draw(tiny, c);
        // The scene drew something, so equal pictures mean something.
        EXPECT_GT(Differences(byLines, std::vector<uint32_t>(byLines.size(), byLines[0])), 1000u);
        EXPECT_EQ(Differences(fresh, byLines), 0u);
        EXPECT_EQ(Differences(fresh, byRunLines), 0u);
        EXPECT_EQ(Differences(cached, fresh), 0u);
        EXPECT_EQ(Differences(afresh, fresh), 0u);
        EXPECT_EQ(Differences(evicted, fresh), 0u);
        EXPECT_LE(tiny.GetGlyphCache().GetGlyphCount(), 1u);
    }
    ClearFontCache();
}

} // namespace
