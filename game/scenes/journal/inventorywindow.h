#pragma once
// The list of the key items the player has collected over the whole case
// (not the items picked up for the current scene): every 16 ms its "list"
// text shows them in name order, one a line after an empty first line.
// Window type "Inventory". Main thread only.

#include "core/windows/window.h"

class CInventoryWindow : public TWindow {
public:
    static constexpr int kRefreshMs = 16;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CInventoryWindow::Create; }
    TString GetClassName() const override { return "CInventoryWindow"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Only starts the refresh; position and size come from the layout.
    void Init(TWindowStyle& style) override;
    bool OnAnimate() override;

    // The list's text for the held key items.
    static TString ListText();
};
