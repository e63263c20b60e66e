#pragma once
// The screen root: the modal window at the bottom of the modal stack and
// the root of the whole tree, made when the display size is first set. It
// fills the screen with its background colour while it is the top modal
// window (or always, or never, as told), then draws the background cache
// when the window manager holds one.

#include "core/platform/color.h"
#include "core/windows/modalwindow.h"

class TScreen : public TModalWindow {
public:
    // Opaque and cacheable, named "_screen_".
    TScreen();
    ~TScreen() override = default;

    static TWindow* Identity();
    static WindowFactory GetFactory() { return &TScreen::Identity; }
    TString GetClassName() const override { return "TScreen"; }
    bool IsKindOf(WindowFactory id) const override
    {
        return id == GetFactory() || TModalWindow::IsKindOf(id);
    }

    void Draw() override;

    void SetAlwaysFill(bool fill) { mAlwaysFill = fill; }
    void SetNeverFill(bool never) { mNeverFill = never; }
    bool IsNeverFill() const { return mNeverFill; }
    void SetBackgroundColor(const TColor& color) { mBackground = color; }
    const TColor& GetBackgroundColor() const { return mBackground; }

private:
    bool mAlwaysFill = false;
    bool mNeverFill = false;
    TColor mBackground{0, 0, 0, 0};
};
