/*
 * Builds a text window from a description and keeps one text layout that wraps, draws, scrolls,
 * finds links and tracks hover for it. Init reads the style's font, label, flags, padding and
 * rotation. It then lets TWindow::Init place and size the window, and Setup makes the layout. A
 * window left with a zero width or height gets no layout, so every later method checks mLayout
 * first. A mouse press remembers the link under the point, and the release clicks the button of
 * that name in the modal ancestor only when it lands on the same link.
 */
#include "core/windows/widgets/text.h"

#include "core/graphics/display/drawstate.h"
#include "core/platform/intrange.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "core/script/luatable.h"
#include "core/windows/modalwindow.h"
#include "core/windows/text/textlayout.h"
#include "core/windows/widgets/button.h"
#include "core/windows/windowlayout.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kDefaultFace = "__DEFAULT";
constexpr int kDefaultSize = 16;
// A font size of 0 becomes this, whether it was given as 0 or reached by clamping a negative one.
constexpr int kSizeForZero = 12;

void InvalidateScreen()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

bool SameText(const TString& a, const TString& b)
{
    return std::strcmp(a.CStr(), b.CStr()) == 0;
}

// The label as shown: literal after '#', numbers as they are, else the
// string table's text for it.
TString LookUpLabel(const TString& label)
{
    if (label.CharAt(0) == '#')
        return label.Mid(1);
    // The whole string must be digits and dots: "12.5" stays as it is, while "12a" goes to the
    // string table. An empty label also passes this test.
    if (std::strspn(label.CStr(), "0123456789.") == size_t(label.Length()))
        return label;
    // Without a platform or a string table, the key is shown as it is.
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetStringWithArgs(label) : label;
}

// Resolves a rotation origin like a window position against the parent's
// extent; `align` holds the two bits of the axis (centre, far edge).
int ResolveOrigin(int value, int size, int align, const TWindow* parent, bool horizontal)
{
    TLayoutAlign bits;
    bits.present = true;
    bits.centre = (align & 1) != 0;
    bits.far = (align & 2) != 0;
    // Without a parent the extent is 0, and the parent flag tells ResolveLayoutAxis that there is
    // nothing to align against.
    const int extent = parent ? (horizontal ? parent->GetWidth() : parent->GetHeight()) : 0;
    return ResolveLayoutAxis({value, size}, bits, parent != nullptr, extent).pos;
}

} // namespace

TText::TText(bool firstPass)
{
    // Only a first-pass window is cacheable; Create always builds the other kind.
    if (firstPass)
        AddClassFlags(kWindowCacheable);
}

TText::~TText()
{
    DeleteTextLayout(mLayout);
}

TWindow* TText::Create()
{
    return new TText(false);
}

void TText::Init(TWindowStyle& style)
{
    TString face = kDefaultFace;
    int size = kDefaultSize;
    // The default is green at full alpha unless the font table gives a colour.
    TColor colour(0, 1, 0, 1);
    if (std::unique_ptr<TLuaTable> font{style.GetTable("font")}) {
        // Entries are read by position (1 face, 2 size, 3 colour), and each read gets the current
        // default as its fallback.
        face = font->GetStringAt(1, face);
        // Held like a markup size: NaN keeps the default.
        size = std::clamp(TruncateToInt(font->GetNumberAt(2, size), size), 0, kTextMaxFontSize);
        // The array is filled from the defaults first, so whatever GetFloat4At leaves untouched
        // keeps its default value.
        float channels[4] = {colour.red, colour.green, colour.blue, colour.alpha};
        font->GetFloat4At(3, channels);
        colour = TColor(channels[0], channels[1], channels[2], channels[3]);
    }
    if (size == 0)
        size = kSizeForZero;
    const TString name = style.GetString("name", "");
    TString label = style.GetString("label", "");
    TWindowManager* manager = GetWindowManager();
    bool utf8 = false;
    // The mode is read by setting it and writing back what the call returned. Without a manager,
    // utf8 stays false and the label stays literal.
    if (manager) {
        utf8 = manager->SetUtf8Mode(true);
        manager->SetUtf8Mode(utf8);
    }
    if (utf8 && label.Length() > 0)
        label = LookUpLabel(label);
    const int defaultFlags = style.GetInt("defflags", 0);
    const int flags = style.GetInt("flags", defaultFlags);
    // Line spacing is held like a markup line's pad.
    const int padding = std::clamp(style.GetInt("padding", 0), -kTextMaxPadPixels, kTextMaxPadPixels);
    // Whole turns drop out; an infinite angle names no direction and turns
    // nothing.
    const double degrees = style.GetNumber("rotation", 0);
    // For example, 370 gives 10, 720 gives 0 and therefore no rotation, and -30 keeps its sign,
    // because fmod follows the dividend.
    const float rotation = std::isfinite(degrees) ? float(std::fmod(degrees, 360.0)) : 0.0f;
    const int originX = style.GetInt("rotationOriginX", 0);
    const int originY = style.GetInt("rotationOriginY", 0);
    // Bits 0 and 1 align the x origin; bits 2 and 3, shifted down in the call below, align the y
    // origin.
    const int rotationAlign = style.GetInt("rotationAlign", 0);
    // The description values are read before the base init; the size that the base init sets is
    // the one Setup and the origin resolution use.
    TWindow::Init(style);
    // With a zero size no layout is made, so drawing, text and mouse calls on this window all
    // return early.
    if (GetWidth() == 0 || GetHeight() == 0) {
        LogMessage("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'",
                   LoggedText(name).CStr(), LoggedText(label).CStr());
        return;
    }
    mLineSpacing = padding;
    Setup(label, GetWidth(), GetHeight(), flags, face, size, colour);
    if (rotation != 0) {
        const int x = ResolveOrigin(originX, GetWidth(), rotationAlign, GetParent(), true);
        // For example, rotationAlign 6 gives x the bits 2 (far edge) and, after the shift by two,
        // gives y the bits 1 (centre).
        const int y = ResolveOrigin(originY, GetHeight(), rotationAlign >> 2, GetParent(), false);
        SetRotation(rotation, x, y);
    }
}

bool TText::Setup(const TString& label, int width, int height, int flags, const TString& font, int size,
                  const TColor& colour)
{
    // This is checked before the old layout is deleted, so a refused Setup keeps the existing
    // layout.
    if (width == 0 || height == 0)
        return false;
    DeleteTextLayout(mLayout);
    mLayout = CreateTextLayout(label, width, height, flags, font, size, &colour);
    SetSize(width, height);
    // SetText is virtual, so a derived window's override runs here. In this class the new layout
    // already holds the label, so the comparison finds no change and nothing is invalidated.
    SetText(label);
    return true;
}

void TText::SetText(const TString& text)
{
    // Unchanged text causes no invalidation and no call into the layout.
    if (!mLayout || SameText(text, mLayout->GetText()))
        return;
    InvalidateScreen();
    mLayout->SetText(text);
}

TString TText::GetText() const
{
    return mLayout ? mLayout->GetText() : TString();
}

void TText::SetColor(const TColor& colour)
{
    // Only a colour that differs from the layout's is applied and redrawn.
    if (!mLayout || !(colour != mLayout->GetColor()))
        return;
    mLayout->SetColor(colour);
    InvalidateScreen();
}

void TText::SetRotation(float degrees, int originX, int originY)
{
    if (mLayout)
        mLayout->SetRotation(degrees, originX, originY);
}

void TText::GetTextBounds(TRect& bounds) const
{
    if (mLayout)
        mLayout->GetBounds(bounds, 1.0f);
    else
        bounds = TRect();
}

void TText::SetScale(float scale)
{
    // The value takes effect at the next Draw, which passes mScale and mAlpha to RenderInRect.
    mScale = scale;
    InvalidateScreen();
}

void TText::SetAlpha(float alpha)
{
    mAlpha = alpha;
    InvalidateScreen();
}

void TText::Draw()
{
    TDrawState* state = TDrawState::Peek();
    if (!mLayout || !state)
        return;
    // The guard object takes what Begin2d returned and ends the 2D state when it leaves scope.
    EndDraw2dIfBegun end(state->Begin2d());
    TTextLayout::RenderInRect(mLayout, GetLocalRect(), mScale, mLineSpacing, mAlpha, nullptr);
}

void TText::SetScrollPosition(float fraction)
{
    if (!mLayout)
        return;
    const int most = mLayout->GetMaxFirstLine(mScale, mLineSpacing);
    const float first = (mScrollBias + float(most)) * fraction;
    if (first == float(mLayout->GetLineCount()))
        return;
    mLayout->SetFirstVisibleLine(first);
    InvalidateScreen();
}

bool TText::OnMouseDown(const TPoint& point)
{
    if (!mLayout)
        return false;
    // The link under the press is kept until the release. A press off any link leaves it empty and
    // is reported as not handled.
    mPendingCommand = mLayout->GetLinkAt(point, mLineSpacing);
    return mPendingCommand.Length() > 0;
}

bool TText::OnMouseUp(const TPoint& point)
{
    if (mPendingCommand.Length() == 0)
        return false;
    const TString command = mPendingCommand;
    // The link is cleared before acting, so one press gives at most one click.
    mPendingCommand = TString();
    // A release over another link, or over no link, ends the press without a click but is still
    // reported as handled.
    if (!mLayout || !SameText(mLayout->GetLinkAt(point, mLineSpacing), command))
        return true;
    TModalWindow* modal = GetModalAncestor();
    // A depth of -1 never reaches 0 in FindChild, so the whole modal subtree is searched, the
    // modal window itself included.
    TWindow* window = modal ? modal->FindChild(command, -1) : nullptr;
    if (TButton* button = WindowCast<TButton>(window))
        button->Click();
    else if (window)
        LogMessage("ERROR: Command window %s not a derived class of TButton", LoggedText(command).CStr());
    else
        LogMessage("ERROR: Command window %s not found", LoggedText(command).CStr());
    return true;
}

bool TText::OnMouseMove(const TPoint& point)
{
    // Only when the layout reports true does the window redraw and register itself as hovered.
    if (!mLayout || !mLayout->SetHoverLink(&point, mLineSpacing))
        return false;
    InvalidateScreen();
    if (TWindowManager* manager = GetWindowManager())
        manager->AddHover(this);
    return true;
}

bool TText::OnMouseLeave()
{
    if (mLayout) {
        // A null point clears the hover link.
        mLayout->SetHoverLink(nullptr, mLineSpacing);
        InvalidateScreen();
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->RemoveHover(this);
    return true;
}
