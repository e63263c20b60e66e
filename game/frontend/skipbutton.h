#pragma once
// A button under a class name of its own ("CSkipButton"), so scripts and
// game windows can tell the skip button of a cut scene from other buttons;
// it behaves exactly as the engine's button.

#include "core/windows/widgets/button.h"

class CSkipButton : public TButton {
public:
    CSkipButton() = default;
    ~CSkipButton() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CSkipButton::Create; }
    TString GetClassName() const override { return "CSkipButton"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TButton::IsKindOf(id); }
};
