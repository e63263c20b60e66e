#pragma once
// An invisible hot area: while the pointer is over it, the window named by
// its style key "activate" (searched in the same modal window) shows, and
// takes the style's "text" when it is a text window. Pointer moves always
// go on to the windows beneath.
//
// Main thread only.

#include "core/windows/window.h"

class TRolloverWindow : public TWindow {
public:
    TRolloverWindow() = default;
    // Leaves the hover list and hides the target when still hovering.
    ~TRolloverWindow() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TRolloverWindow::Create; }
    TString GetClassName() const override { return "TRolloverWindow"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void PostInit(TWindowStyle& style) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    void ShowTarget(bool show);
    bool IsHovering() const { return mHovering; }

private:
    TString mTarget;
    TString mText;
    bool mHovering = false;
};
