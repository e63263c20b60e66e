#pragma once
// The torch ("Torch"): a light that follows the pointer over a dark scene,
// its picture drawn four times its size with multiplicative blending. The
// lit picture ("Texture") once the player holds the key item "torch", the
// other ("NoTexture") before. Main thread only.

#include "core/windows/window.h"

#include <memory>

class TSprite;

class TTorch : public TWindow {
public:
    static constexpr int kBlendMultiply = 4;
    static constexpr float kScale = 4.0f;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TTorch::Create; }
    TString GetClassName() const override { return "TTorch"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void Draw() override;
    // The light goes where the pointer is; unhandled without a picture.
    bool OnMouseMove(const TPoint& point) override;

    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }

private:
    std::shared_ptr<TSprite> mSprite;
};
