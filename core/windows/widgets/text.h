#pragma once
// The window that shows a text ("Text" in window descriptions): a label
// laid out with markup in the window's rectangle and drawn with the vector
// fonts. It scrolls by whole and partial lines, can be turned and
// recoloured, and its links act as commands: pressing and releasing on a
// link clicks the button of the link's id in the same modal window.
//
// Description keys: "font" ({face, size, {r, g, b, a}}; without it green
// "__DEFAULT" at 16), "label" (a string-table key while the window script
// reads UTF-8; "#text" is literal, numbers stand as they are), "defflags",
// "flags" (kTextCenter... of textlayout.h), "padding" (pixels between
// lines), "rotation" (degrees) with "rotationOriginX", "rotationOriginY"
// and "rotationAlign", then the window's own keys; a text needs a size.
//
// Labels are markup. Text from outside the game's content must be passed
// through EscapeTextMarkup before SetText.

#include "core/platform/color.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/window.h"

class TTextLayout;

class TText : public TWindow, public TScriptLabel {
public:
    // `firstPass` makes it cacheable (kWindowCacheable).
    explicit TText(bool firstPass = false);
    // Deletes the layout.
    ~TText() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TText::Create; }
    TString GetClassName() const override { return "TText"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void Draw() override;
    // 0 shows the top, 1 the last lines.
    void SetScrollPosition(float fraction) override;
    bool OnMouseDown(const TPoint& point) override;
    // The link released on, when it is the one pressed, clicks its button.
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // Markup; every change redraws. Nothing without a layout.
    virtual void SetText(const TString& text);
    virtual TString GetText() const;

    // Makes the layout for a window of that size and sets the text through
    // SetText. False (nothing made) for a width or height of 0.
    bool Setup(const TString& label, int width, int height, int flags, const TString& font, int size,
               const TColor& colour);
    void SetColor(const TColor& colour);
    void SetRotation(float degrees, int originX, int originY);
    // The area the text covers, at scale 1.
    void GetTextBounds(TRect& bounds) const;
    TTextLayout* GetLayout() const { return mLayout; }

    void SetScale(float scale);
    float GetScale() const { return mScale; }
    void SetAlpha(float alpha);
    float GetAlpha() const { return mAlpha; }
    int GetLineSpacing() const { return mLineSpacing; }

    // TScriptLabel.
    TString GetLabel() const override { return GetText(); }
    void SetLabel(const TString& label) override { SetText(label); }
    TString DescribeState() const override { return GetText(); }

private:
    TTextLayout* mLayout = nullptr;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    int mLineSpacing = 0;
    float mScrollBias = 0.5f;
    TString mPendingCommand;
};
