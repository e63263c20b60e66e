// Glyphs of the built-in font drawn by the calibrated drawer on the
// software display, compared with reference pictures in data/: each
// channel may differ by kTolerance, so the pictures pin the outlines,
// coverage and placement rather than the last rounding bit. The
// references follow the font made from Debian's DejaVu Sans; a new
// version of that font may need new references: HM_WRITE_GOLDEN=1 in the
// environment rewrites them.

#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/os/display/pngfile.h"
#include "fonttestsupport.h"
#include "tests/support/goldenimage.h"

namespace {

constexpr int kTolerance = 2;
constexpr int kWidth = 160;
constexpr int kHeight = 72;

class GlyphGolden : public hmtest::SoftwareDisplayTest {
protected:
    // Draws `text` (ASCII) at `size` pixels with its baseline at (x, y), in
    // the text colour with an optional outline in entry 255.
    void Text(TQzMiniVecDraw& drawer, const TVectorFont& font, const char* text, int size, float x, float y)
    {
        const float scale = GetGlyphBodyFraction() * float(size) * 4 / (font.GetAscent() + font.GetDescent());
        drawer.DrawTo(x, y, nullptr);
        float pen = 0;
        for (const char* c = text; *c; ++c) {
            const int glyph = font.FindGlyph(uint8_t(*c));
            ASSERT_GE(glyph, 0) << *c;
            drawer.mScaleX = scale;
            drawer.mScaleY = scale * font.GetGlyphScale(glyph);
            drawer.AddGlyph(font.GetGlyphOutline(glyph), int(std::lround(pen)), 0);
            pen += font.GetAdvance(glyph) * scale;
        }
        drawer.Flush();
    }

    void Compare(const char* name)
    {
        const std::vector<uint32_t> screen =
            os::ReadSurfacePixels(*GetRenderer()->GetContext().GetFrontBuffer());
        std::vector<uint32_t> got;
        for (int y = 0; y < kHeight; ++y)
            got.insert(got.end(), screen.begin() + y * 800, screen.begin() + y * 800 + kWidth);
        hmtest::ExpectMatchesGolden(std::string(HM_TEST_DATA_DIR) + "/" + name, kWidth, kHeight, got,
                                    kTolerance);
    }
};

// "Ag&" at 9, 16 and 32 pixels in white, then at 24 pixels in gold with a
// one-pixel dark red outline, slanted, on grey.
TEST_F(GlyphGolden, SizesStrokeAndSlant)
{
    ClearFontCache();
    TVectorFont* font = LoadVectorFont("__DEFAULT");
    ASSERT_NE(font, nullptr);
    TQzMiniVecDraw drawer;
    drawer.Calibrate();

    ASSERT_TRUE(state->BeginDraw(false));
    ASSERT_TRUE(state->Begin2d());
    state->FillRect(TRect(0, 0, 800, 600), TColor(0.25f, 0.25f, 0.3f, 1), nullptr);
    state->SetBlendMode(0);
    drawer.SetPaletteColour(1, TColor(1, 1, 1, 1), 1.0f);
    Text(drawer, *font, "Ag&", 9, 4, 12);
    Text(drawer, *font, "Ag&", 16, 30.25f, 18);
    Text(drawer, *font, "Ag&", 32, 76.5f, 30);
    drawer.SetPaletteColour(1, TColor(0.95f, 0.8f, 0.4f, 1), 1.0f);
    drawer.SetPaletteColour(255, TColor(0.5f, 0.05f, 0.05f, 1), 1.0f);
    drawer.mStrokeWidth[0] = 1;
    drawer.mSlant = true;
    Text(drawer, *font, "Ag&", 24, 20, 62);
    state->End2d();
    ASSERT_TRUE(state->EndDraw(true));
    Compare("glyphs.png");
    ClearFontCache();
}

} // namespace
