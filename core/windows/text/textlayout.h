#pragma once
// A marked-up UTF-8 text laid out in a box: lines of uniformly styled runs,
// broken at blanks, soft hyphens, newlines and line-breaking tags, each
// line aligned in the box, the block placed at the top, middle or bottom.
// Laying out happens when the text, font, size, colour or rotation change;
// drawing (textrender.cpp) reuses the lines every frame.
//
// Units: inside a line the pen counts quarter pixels; line heights and the
// x values of lines and runs are whole pixels. A run's scale turns font
// units into quarter pixels.
//
// Fonts come from the font cache by name. A character the run's font lacks
// is drawn with "fonts/default.mvec" when that has it (the run ends there
// and the next run draws with the fallback font until the named font has a
// glyph again); a character neither has takes no room.
//
// Markup is textmarkup.h's; text from outside the game's content must be
// escaped (EscapeTextMarkup) before it reaches a layout. Main thread only.

#include "core/platform/color.h"
#include "core/platform/rect.h"
#include "core/platform/tstring.h"
#include "core/windows/text/textmarkup.h"

#include <memory>
#include <vector>

class TTexture;
class TVectorFont;
class TQzMiniVecDraw;

// Layout flags.
enum TTextLayoutFlag : int {
    kTextCenter = 1,
    kTextRight = 2,
    kTextVCenter = 4,
    kTextBottom = 8,
};

struct TTextRun {
    TVectorFont* font = nullptr;
    // Font units to quarter pixels.
    float scale = 0;
    // Pixels; 0 for a run without content.
    int size = 0;
    // Quarter pixels above the baseline; 0 for a run without content.
    int ascent = 0;
    // The font the markup named, while this run draws with the fallback.
    TVectorFont* namedFont = nullptr;
    TColor colour;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // The text cursor stands after this run's last glyph.
    bool cursor = false;
    // Byte range in the text, both inclusive (end below start: empty).
    int start = 0;
    int end = -2;
    // Pixels from the line origin.
    int xStart = 0;
    int xEnd = 0;
    TString linkId;
    TColor linkColour;
    float outlineSize = 0;
    TColor outlineColour;
    // Quarter pixels; set when a "tab" tag ended the run.
    int tab = 0;
    int fontDepth = 0;
};

struct TTextLine {
    // Pixels: the largest run size plus a "br" tag's pad.
    int height = 0;
    // Quarter pixels: the largest run ascent.
    int ascent = 0;
    int x = 0;
    float xOffset = 0;
    std::vector<TTextRun> runs;
};

class TTextLayout {
public:
    // `font`: a font name (empty: "__DEFAULT"); `colour` null: opaque white.
    TTextLayout(const TString& text, int width, int height, int flags, const TString& font, int size,
                const TColor* colour);
    ~TTextLayout();
    TTextLayout(const TTextLayout&) = delete;
    TTextLayout& operator=(const TTextLayout&) = delete;

    // Each lays the text out again when the value changes.
    void SetText(const TString& text);
    void SetFont(const TString& font);
    void SetSize(int size);
    void SetColor(const TColor& colour);
    // Turns the drawing about (originX, originY) in the box.
    void SetRotation(float degrees, int originX, int originY);

    const TString& GetText() const { return mText; }
    TString GetFont() const { return mBaseFont; }
    int GetSize() const { return mBaseSize; }
    const TColor& GetColor() const { return mBaseColour; }
    int GetFlags() const { return mFlags; }
    int GetLineCount() const { return int(mLines.size()); }
    const std::vector<TTextLine>& GetLines() const { return mLines; }
    int GetLeft() const { return mLeft; }
    int GetTop() const { return mTop; }
    int GetTotalHeight() const { return mTotalHeight; }
    float GetVerticalOffset() const { return mVerticalOffset; }
    float GetCos() const { return mCos; }
    float GetSin() const { return mSin; }

    // Scrolling: the first line shown (a fraction shows part of a line).
    float GetFirstVisibleLine() const { return mFirstVisibleLine; }
    void SetFirstVisibleLine(float line) { mFirstVisibleLine = line; }
    // How the drawer writes into a target texture (qzminivecdraw.h).
    void SetDrawOptions(bool copyToTarget, bool accumulateAlpha)
    {
        mCopyToTarget = copyToTarget;
        mAccumulateAlpha = accumulateAlpha;
    }

    // The area the visible lines cover at `scale`.
    void GetBounds(TRect& bounds, float scale) const;
    // The link id under `point` (box coordinates); `spacing` pixels between
    // lines widen each line's band upwards. Empty when none.
    TString GetLinkAt(const TPoint& point, int spacing) const;
    // The hovered link becomes the one under `point` (null: none); true
    // when it changed.
    bool SetHoverLink(const TPoint* point, int spacing);
    const TString& GetHoverLink() const { return mHoverLink; }
    // The first line that still lets the last lines fill the box (0 when
    // everything fits).
    int GetMaxFirstLine(float scale, int spacing) const;

    // Draws the lines with the top-left corner of the box at `position`
    // (offset by the viewport's origin when drawing on the screen) through
    // the vector drawer; lines whose bottom lies above 0 or below
    // `maxHeight` are left out. Nothing at a scale of 0 or less or without
    // a drawer. `target` null draws on the screen.
    void Render(const float* position, int maxHeight, float scale, int spacing, float alpha,
                const std::shared_ptr<TTexture>& target) const;
    // The same through a given drawer.
    void RenderWith(TQzMiniVecDraw& drawer, const float* position, int maxHeight, float scale, int spacing,
                    float alpha, const std::shared_ptr<TTexture>& target) const;
    // Render at the rectangle's top-left corner, as high as the rectangle;
    // nothing for a null layout.
    static void RenderInRect(const TTextLayout* layout, const TRect& rect, float scale, int spacing, float alpha,
                             const std::shared_ptr<TTexture>& target);

private:
    class TLayoutPass;

    void Layout();

    TString mText;
    TTextMarkupState mMarkup;
    int mLeft = 0;
    int mTop = 0;
    int mTotalHeight = 0;
    int mWidth;
    int mHeight;
    float mCos = 1;
    float mSin = 0;
    int mOriginX = 0;
    int mOriginY = 0;
    bool mCopyToTarget = false;
    bool mAccumulateAlpha = false;
    std::vector<TTextLine> mLines;
    TString mBaseFont;
    int mBaseSize;
    TColor mBaseColour{1, 1, 1, 1};
    float mFirstVisibleLine = 0;
    float mVerticalOffset = 0;
    TString mHoverLink;
    int mFlags;
    bool mSpriteRender;
};

// A new layout, laid out; DeleteTextLayout frees it (null is ignored).
TTextLayout* CreateTextLayout(const TString& text, int width, int height, int flags, const TString& font,
                              int size, const TColor* colour);
void DeleteTextLayout(TTextLayout* layout);
