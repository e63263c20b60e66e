// "MVC4" vector fonts: the image is checked and measured, then a few of its
// glyphs are drawn plainly and with strokes, slant and rotation, as the
// text renderer sets them.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/graphics/vecdrawfuzz.h"

#include "core/graphics/fonts/vectorfont.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TVectorFont font;
    font.Init(std::vector<uint8_t>(data, data + size));
    font.GetPadding(true);
    std::vector<int> glyphs;
    for (int i = 0; i < std::min(font.GetGlyphCount(), 6); ++i)
        glyphs.push_back(i);
    for (uint32_t code : {uint32_t('W'), uint32_t('g'), 0x2014u})
        glyphs.push_back(font.FindGlyph(code));
    glyphs.push_back(font.GetGlyphCount() - 1);

    hmfuzz::TFuzzDrawer fuzz;
    TQzMiniVecDraw& drawer = fuzz.drawer;
    drawer.SetPaletteColour(1, TColor(1, 1, 1, 1), 1.0f);
    drawer.SetPaletteColour(255, TColor(1, 0, 0, 1), 1.0f);
    drawer.DrawTo(100.25f, 200.5f, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        drawer.mScaleX = drawer.mScaleY = pass == 0 ? 0.5f : 1.5f;
        drawer.mStrokeWidth[0] = pass == 0 ? 0.0f : 1.0f;
        drawer.mStrokeWidth[1] = pass == 0 ? 0.0f : 0.5f;
        drawer.mSlant = pass == 1;
        drawer.mCos = pass == 0 ? 1.0f : 0.8f;
        drawer.mSin = pass == 0 ? 0.0f : 0.6f;
        int x = 0;
        for (int glyph : glyphs) {
            font.GetGlyphScale(glyph);
            drawer.AddGlyph(font.GetGlyphOutline(glyph), x, 3);
            x += std::clamp(int(font.GetAdvance(glyph) * drawer.mScaleX), 0, 400) + 1;
        }
    }
    drawer.Flush();
    return 0;
}
