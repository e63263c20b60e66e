#pragma once
// The silhouette ("Silhouette"): the picture of a sought object drawn as a
// black shape, opened and switched by a click on the HUD's item list.
// Main thread only.

#include "core/windows/window.h"

#include <memory>

class TSprite;

class TSilhouette : public TWindow {
public:
    static TWindow* Create();
    static WindowFactory GetFactory() { return &TSilhouette::Create; }
    TString GetClassName() const override { return "TSilhouette"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void Draw() override;

    // The picture of `name` without its ".png." or ".jpg." part; a name
    // without a picture keeps the one shown.
    void SetImage(const TString& name);
    const TString& GetImageName() const { return mImageName; }
    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }

private:
    std::shared_ptr<TSprite> mSprite;
    TString mImageName;
};
