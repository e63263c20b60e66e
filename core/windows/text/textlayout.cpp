/*
 * Holds a text layout's inputs (text, font, size, colour, rotation) and lays the lines out again
 * through Layout whenever a setter sees a changed value. The queries work only on the lines that
 * Layout produced. GetBounds, GetLinkAt and GetMaxFirstLine walk those lines from the first
 * visible one, or from the last one for GetMaxFirstLine. Texts and font names are compared byte by
 * byte, so an identical value causes no new layout.
 */
#include "core/windows/text/textlayout.h"

#include "core/os/system/unicode.h"
#include "core/platform/intrange.h"
#include "core/platform/settings.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* kDefaultFontName = "__DEFAULT";
constexpr double kPi = 3.141592653589793;

// Byte equality: the engine's string comparison may go through a collation
// that calls different texts equal.
bool SameText(const TString& a, const TString& b)
{
    return std::strcmp(a.CStr(), b.CStr()) == 0;
}

int FirstLine(float firstVisible)
{
    return firstVisible > 0 ? int(firstVisible) : 0;
}

} // namespace

TTextLayout::TTextLayout(const TString& text, int width, int height, int flags, const TString& font, int size,
                         const TColor* colour)
    : mWidth(width), mHeight(height), mBaseFont(font.Length() > 0 ? font : TString(kDefaultFontName)),
      mBaseSize(size), mFlags(flags), mSpriteRender(GetConfig("textspriterender", "0").ToInt() > 0)
{
    if (colour)
        mBaseColour = *colour;
    mText = text;
    Layout();
}

TTextLayout::~TTextLayout() = default;

void TTextLayout::SetText(const TString& text)
{
    if (SameText(text, mText))
        return;
    mText = text;
    Layout();
}

void TTextLayout::SetFont(const TString& font)
{
    const TString name = font.Length() > 0 ? font : TString(kDefaultFontName);
    if (SameText(name, mBaseFont))
        return;
    mBaseFont = name;
    Layout();
}

void TTextLayout::SetSize(int size)
{
    if (size == mBaseSize)
        return;
    mBaseSize = size;
    Layout();
}

void TTextLayout::SetColor(const TColor& colour)
{
    if (!(colour != mBaseColour))
        return;
    mBaseColour = colour;
    Layout();
}

void TTextLayout::SetRotation(float degrees, int originX, int originY)
{
    const double radians = double(degrees) * kPi / 180.0;
    mCos = float(std::cos(radians));
    mSin = float(std::sin(radians));
    // Snapping keeps a full turn exact: at 360 degrees the sine comes out near -2.4e-16, which
    // would otherwise turn the text by a hair.
    if (os::NearlyEqual(mCos, 1.0f))
        mCos = 1.0f;
    if (os::NearlyEqual(mSin, 0.0f))
        mSin = 0.0f;
    mOriginX = originX;
    mOriginY = originY;
    Layout();
}

void TTextLayout::GetBounds(TRect& bounds, float scale) const
{
    // Left starts at INT_MAX so that the first line with runs lowers it; with no such line both
    // sides end up 0.
    int left = INT_MAX;
    int right = 0;
    for (size_t i = size_t(FirstLine(mFirstVisibleLine)); i < mLines.size(); ++i) {
        const TTextLine& line = mLines[i];
        if (line.runs.empty())
            continue;
        const float x0 = float(line.x) + scale * line.xOffset;
        const TTextRun& first = line.runs.front();
        if (x0 + float(first.xStart) < float(left))
            left = TruncateToInt(x0 + scale * float(first.xStart));
        const TTextRun& last = line.runs.back();
        if (x0 + float(last.xEnd) > float(right))
            right = TruncateToInt(x0 + scale * float(last.xEnd));
    }
    bounds.left = left == INT_MAX ? 0 : left;
    bounds.right = right;
    // The top adds the block's vertical offset to mTop, with saturation. With kTextVCenter, height
    // 100, total 40 and scale 1, mTop is 50 and the offset is -20, so top is 30 and bottom is 70.
    bounds.top = SaturatedAdd(TruncateToInt(scale * mVerticalOffset), mTop);
    bounds.bottom = TruncateToInt(scale * float(mTotalHeight) + float(bounds.top));
}

TString TTextLayout::GetLinkAt(const TPoint& point, int spacing) const
{
    float y = float(mTop) + mVerticalOffset;
    const float px = float(point.x);
    const float py = float(point.y);
    for (size_t i = size_t(FirstLine(mFirstVisibleLine)); i < mLines.size(); ++i) {
        const TTextLine& line = mLines[i];
        // A line's band runs from `spacing` above it to its bottom. With spacing 2 and a first
        // line of height 10 at y 0, the band is [-2, 10), and the next line starts at y 12.
        if (y - float(spacing) <= py && py < y + float(line.height)) {
            for (const TTextRun& run : line.runs) {
                const float from = float(line.x) + float(run.xStart) + line.xOffset;
                const float to = float(line.x) + float(run.xEnd) + line.xOffset;
                // The first run covering the point decides, so a run without a link answers empty
                // even if a later run matches.
                if (from <= px && px < to)
                    return run.linkId;
            }
        }
        y += float(spacing) + float(line.height);
    }
    return TString();
}

bool TTextLayout::SetHoverLink(const TPoint* point, int spacing)
{
    const TString link = point ? GetLinkAt(*point, spacing) : TString();
    if (SameText(link, mHoverLink))
        return false;
    mHoverLink = link;
    return true;
}

int TTextLayout::GetMaxFirstLine(float scale, int spacing) const
{
    float sum = 0;
    // Sums scaled line heights plus spacing from the last line up. With height 30, three lines of
    // 10, spacing 2 and scale 1, the sums are 12, 24, then 36 at i 0, so the answer is 1.
    for (size_t i = mLines.size(); i-- > 0;) {
        sum += scale * (float(mLines[i].height) + float(spacing));
        if (sum > float(mHeight))
            return int(i) + 1;
    }
    return 0;
}

TTextLayout* CreateTextLayout(const TString& text, int width, int height, int flags, const TString& font,
                              int size, const TColor* colour)
{
    return new TTextLayout(text, width, height, flags, font, size, colour);
}

void DeleteTextLayout(TTextLayout* layout)
{
    delete layout;
}
