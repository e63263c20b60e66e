#pragma once
// A window that files its children in numbered layers (a child may stand
// in several) and shows the children of one layer at a time. While the
// current layer is -1 ("all layers") children added are filed in every
// layer, and layer 0 is shown. Buttons keep the looks of their states in
// layers. Layered windows are not made from descriptions by themselves.

#include "core/windows/script/scriptwidgets.h"
#include "core/windows/window.h"

#include <vector>

class TLayeredWindow : public TWindow, public TScriptLayers {
public:
    static constexpr int kAllLayers = -1;

    explicit TLayeredWindow(unsigned layers);
    ~TLayeredWindow() override;

    static TWindow* Identity();
    static WindowFactory GetFactory() { return &TLayeredWindow::Identity; }
    TString GetClassName() const override { return "TLayeredWindow"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // The child joins the current layer, or every layer under kAllLayers;
    // a child already there is filed once more. False (no layer touched)
    // when the child refuses.
    bool AddChild(TWindow* child, bool attach) override;
    void RemoveChild(TWindow* child) override;

    // Hides every child, then shows those of `layer` (layer 0 for
    // kAllLayers; none for a layer the window does not have).
    void SetCurrentLayer(int layer) override;
    int GetCurrentLayer() const { return mCurrentLayer; }
    unsigned GetLayerCount() const { return unsigned(mLayers.size()); }
    // The children filed in a layer; empty for one the window lacks.
    const std::vector<TWindow*>& GetLayer(int layer) const;

private:
    int mCurrentLayer = 0;
    std::vector<std::vector<TWindow*>> mLayers;
};
