#pragma once
// The window that shows one texture ("Bitmap" in window descriptions). It
// takes its texture's size times its scale (width and height swapped when
// turned by a quarter turn), can be mirrored either way and faded, and
// tells the tree whether it covers its rectangle with opaque pixels, so a
// full-screen picture spares the drawing of what lies under it.
//
// Description keys: "image", "mask" (a separate alpha picture), "scale",
// "alpha" (the picture is transparent), "mipmap", "hflip", "vflip",
// "rotate", "autoscale" (fill the display, when "scale" is 1), then the
// window's own keys, whose "w" and "h" win over the texture's size.

#include "core/windows/script/scriptwidgets.h"
#include "core/windows/window.h"

#include <memory>

class TTexture;

class TImage : public TWindow, public TScriptImage {
public:
    // Mirror bits.
    static constexpr int kFlipHorizontal = 1;
    static constexpr int kFlipVertical = 2;

    // Starts opaque; `firstPass` makes it cacheable (kWindowCacheable).
    explicit TImage(bool firstPass = false);
    ~TImage() override;

    // The factory makes cacheable images.
    static TWindow* Create();
    static WindowFactory GetFactory() { return &TImage::Create; }
    TString GetClassName() const override { return "TImage"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void Draw() override;

    // Stores both and, with a texture, sizes the window to it (each side
    // times the scale, rounded half up). The opaque flag stays as it is.
    void SetTexture(const std::shared_ptr<TTexture>& texture, float scale);
    std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
    float GetScale() const { return mScale; }
    // Opaque again only at exactly 1 over a texture without alpha.
    void SetAlpha(float alpha);
    float GetAlpha() const { return mAlpha; }
    // kFlipHorizontal and kFlipVertical bits.
    void SetFlip(int bits);
    int GetFlip() const { return mFlip; }
    // A quarter turn clockwise; resizes a window that has a texture.
    void SetRotated(bool on);
    bool IsRotated() const { return mRotated; }

    // TScriptImage.
    void SetImage(const std::shared_ptr<TTexture>& texture, float scale) override { SetTexture(texture, scale); }
    bool HasImage() const override { return mTexture != nullptr; }

private:
    void SizeToTexture();

    std::shared_ptr<TTexture> mTexture;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    int mFlip = 0;
    bool mRotated = false;
};
