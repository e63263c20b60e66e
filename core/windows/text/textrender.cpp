// Drawing a laid-out text with the vector drawer.
//
// Each line is placed at its origin (its x and offset, its top plus its
// ascent), turned about the layout's rotation origin, and drawn run by run:
// the drawer's origin is the line origin, and a pen in quarter pixels
// moves along the rotated baseline by the glyphs' advances. Bold text is
// stroked in the text colour (palette entry 255, or 254 inside an outline,
// which then grows by the same width); outlines are stroked in entry 255;
// the glyphs fill in entry 1. The cursor and the underline are rectangles
// drawn as glyphs.
//
// Vertically the text sits at its box's top (or middle, or bottom) and the
// lines grow by the scale from there. In sprite-render mode lines are
// placed in unscaled units and scaled at the end, and a line counts as
// shown by the base size rather than its own height.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vecdrawowner.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/graphics/textures/texture.h"
#include "core/os/system/unicode.h"
#include "core/platform/intrange.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/windows/text/textlayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr float kBoldStroke = 0.0125f;
constexpr int kTextEntry = 1;
constexpr int kOuterStroke = 255;

// Outlines of filled rectangles in font units, made once per rectangle:
// the drawer keys what it has rasterised by an outline's address, so a
// rectangle's outline never moves and never changes.
const uint8_t* RectPath(int x0, int y0, int x1, int y1)
{
    static std::map<std::array<int, 4>, std::vector<uint8_t>> paths;
    std::vector<uint8_t>& path = paths[{x0, y0, x1, y1}];
    if (!path.empty())
        return path.data();
    auto point = [&path](uint8_t command, int x, int y) {
        path.push_back(command);
        for (int v : {x, y}) {
            const auto raw = uint16_t(int16_t(std::clamp(v * 128, -32768, 32767)));
            path.push_back(uint8_t(raw & 0xFF));
            path.push_back(uint8_t(raw >> 8));
        }
    };
    point(4, x0, y0);
    path.push_back(2);
    path.push_back(uint8_t(kTextEntry));
    point(5, x1, y0);
    point(5, x1, y1);
    point(5, x0, y1);
    point(5, x0, y0);
    path.push_back(8);
    return path.data();
}

// Rounded half away from zero, held in int: a pen far along a long line
// (or turned off the screen) passes its range.
int Round(float v)
{
    return TruncateToInt(std::round(double(v)));
}

struct TPen {
    float x = 0;
    float y = 0;
};

} // namespace

void TTextLayout::Render(const float* position, int maxHeight, float scale, int spacing, float alpha,
                         const std::shared_ptr<TTexture>& target) const
{
    if (TQzMiniVecDraw* drawer = GetVecDraw())
        RenderWith(*drawer, position, maxHeight, scale, spacing, alpha, target);
}

void TTextLayout::RenderInRect(const TTextLayout* layout, const TRect& rect, float scale, int spacing, float alpha,
                               const std::shared_ptr<TTexture>& target)
{
    if (!layout)
        return;
    const float position[2] = {float(rect.left), float(rect.top)};
    layout->Render(position, SaturatedSub(rect.bottom, rect.top), scale, spacing, alpha, target);
}

void TTextLayout::RenderWith(TQzMiniVecDraw& drawer, const float* position, int maxHeight, float scale,
                             int spacing, float alpha, const std::shared_ptr<TTexture>& target) const
{
    // A scale of 0 would divide by it in sprite-render mode, and draws
    // nothing visible anyway.
    if (!(scale > 0))
        return;
    float px = position[0];
    float py = position[1];
    bool viewportScale = false;
    float factor = 1;
    if (!target) {
        TDrawState* state = TDrawState::Peek();
        if (state) {
            int32_t viewport[4];
            state->GetViewport(viewport);
            px += float(viewport[0]);
            py += float(viewport[1]);
        }
        if (TPlatform* platform = TPlatform::GetInstance())
            viewportScale = platform->GetImpl()->GetDisplayScale(factor);
        // The renderer's own answer: no display scale applies inside a
        // render-target pass, which draws at the texture's size.
        if (viewportScale && state && state->GetRenderer())
            factor = state->GetRenderer()->GetDrawScale();
    }
    drawer.mCopyToTarget = mCopyToTarget;
    drawer.mAccumulateAlpha = mAccumulateAlpha;
    const float effective = viewportScale ? scale * factor : scale;
    drawer.mCos = mCos;
    drawer.mSin = mSin;

    float y0 = mSpriteRender ? float(mTop) / scale + mVerticalOffset : mVerticalOffset * scale + float(mTop);
    const int first = mFirstVisibleLine > 0 ? TruncateToInt(mFirstVisibleLine) : 0;
    py -= scale * (mFirstVisibleLine - float(first)) * float(mBaseSize);

    for (size_t i = size_t(first); i < mLines.size(); ++i) {
        const TTextLine& line = mLines[i];
        const float bottom =
            mSpriteRender ? (float(mBaseSize) + y0) * scale : float(line.height) * scale + y0;
        if (bottom <= float(maxHeight) && bottom >= 0) {
            TPen pen;
            bool lineItalic = false;
            for (const TTextRun& run : line.runs) {
                TVectorFont* font = run.font;
                if (!font)
                    continue;
                drawer.mSlant = run.italic;
                drawer.mStrokeWidth[0] = drawer.mStrokeWidth[1] = 0;
                int strokes = 0;
                const bool hovered =
                    mHoverLink.Length() > 0 && std::strcmp(mHoverLink.CStr(), run.linkId.CStr()) == 0;
                const TColor& colour = hovered ? run.linkColour : run.colour;
                if (run.outlineSize != 0) {
                    drawer.mStrokeWidth[0] = run.outlineSize;
                    drawer.SetPaletteColour(kOuterStroke, run.outlineColour, alpha);
                    strokes = 1;
                }
                if (run.bold || font->GetBoldFlag()) {
                    drawer.mStrokeWidth[strokes] =
                        float(run.size) * scale * kBoldStroke * font->GetBoldFactor();
                    drawer.SetPaletteColour(kOuterStroke - strokes, colour, alpha);
                    if (strokes == 1)
                        drawer.mStrokeWidth[0] += drawer.mStrokeWidth[1];
                }
                if (viewportScale) {
                    drawer.mStrokeWidth[0] *= factor;
                    drawer.mStrokeWidth[1] *= factor;
                }
                // The line's origin, turned about the rotation origin.
                float x = float(line.x) + line.xOffset * scale;
                // Scaled once: a sprite-render y0 is in layout units, the
                // other in pixels already.
                float y = mSpriteRender ? (y0 + float(line.ascent) * 0.25f) * scale
                                        : y0 + float(line.ascent) * 0.25f * scale;
                if (mSin != 0) {
                    const float dx = x - float(mOriginX);
                    const float dy = y - float(mOriginY);
                    x = float(mOriginX) + mCos * dx - mSin * dy;
                    y = float(mOriginY) + mSin * dx + mCos * dy;
                }
                if (viewportScale) {
                    x = float(TruncateToInt(factor * px + 0.5f)) + factor * x;
                    y = float(TruncateToInt(factor * py + 0.5f)) + factor * y;
                } else {
                    x += px;
                    y += py;
                }
                if (!drawer.DrawTo(x, y, target))
                    continue;
                drawer.SetPaletteColour(kTextEntry, colour, alpha);
                if (run.italic != lineItalic) {
                    const float d =
                        run.scale * scale / 3.0f * (lineItalic ? font->GetAscent() : font->GetDescent());
                    pen.x += mCos * d;
                    pen.y += mSin * d;
                    lineItalic = run.italic;
                }
                const TPen start = pen;
                float advances = 0;
                const char* text = mText.CStr();
                const int end = std::min(run.end, mText.Length() - 1);
                for (int at = run.start; at <= end;) {
                    if (text[at] == '\\' && ++at > end)
                        break;
                    size_t used = 0;
                    const uint32_t code = os::ReadUtf8CodePoint(reinterpret_cast<const unsigned char*>(text + at),
                                                                size_t(mText.Length() - at), used);
                    at += int(used);
                    const int glyph = font->FindGlyph(code);
                    if (glyph < 0)
                        continue;
                    drawer.mScaleX = effective * run.scale;
                    drawer.mScaleY = font->GetGlyphScale(glyph) * drawer.mScaleX;
                    drawer.AddGlyph(font->GetGlyphOutline(glyph), Round(pen.x), TruncateToInt(pen.y));
                    const float w = font->GetAdvance(glyph) * run.scale * effective;
                    pen.x += mCos * w;
                    pen.y += mSin * w;
                    advances += font->GetAdvance(glyph);
                }
                if (run.tab != 0) {
                    pen.x = mCos * float(run.tab);
                    pen.y = mSin * float(run.tab);
                }
                if (run.cursor) {
                    drawer.mScaleX = 1;
                    drawer.mScaleY = run.scale * effective;
                    drawer.AddGlyph(RectPath(0, -Round(font->GetAscent()), 3, Round(font->GetDescent())),
                                    Round(pen.x), TruncateToInt(pen.y));
                }
                if (run.underline) {
                    drawer.mSlant = false;
                    drawer.mScaleX = run.scale * effective * advances;
                    drawer.mScaleY = 1;
                    drawer.mStrokeWidth[0] = drawer.mStrokeWidth[1] = 0;
                    drawer.AddGlyph(RectPath(0, 8, 1, 11), Round(start.x), TruncateToInt(start.y));
                }
            }
        }
        const float advance = float(line.height) + float(spacing);
        y0 += mSpriteRender ? advance : advance * scale;
    }
    drawer.Flush();
}
