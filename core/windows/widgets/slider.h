#pragma once
// A slider ("Slider" in window descriptions): a value from 0 to 1 shown by
// a thumb on a rail, horizontal or vertical. The rail is three textures, a
// top cap, a middle stretched to fill the slider's length and a bottom cap
// (each texture's height runs along the rail); the thumb is an image child
// with a normal and a rollover look. Dragging the thumb sets the value to
// the pointer's share of the slider's length; a press on the rail tells
// which side of the thumb it fell on. The parent hears of everything at
// once (SendMessage, the slider's name as text): kSliderValChanged,
// kSliderMouseUp after a drag, kSliderPageUp before the thumb,
// kSliderPageDown after it.
//
// Description keys: "hslider" (horizontal when true in script terms; when
// absent, horizontal when "h" is below "w"), "railtop", "railmid",
// "railbot", "sliderimage", "sliderrollimage", "scale" (of the thumb),
// "yoffset" (the thumb's place across the rail), "value", then the
// window's own keys.

#include "core/windows/window.h"

#include <memory>

class TImage;
class TTexture;
struct TTexturedVertex;

class TSlider : public TWindow {
public:
    TSlider();
    ~TSlider() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TSlider::Create; }
    TString GetClassName() const override { return "TSlider"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // A second Init only applies the window's keys again.
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    float GetValue() const { return mValue; }
    // Clamped to 0..1; the thumb follows; kSliderValChanged unless silent.
    void SetValue(float value, bool silent);
    void SetRails(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
                  const std::shared_ptr<TTexture>& bottom);
    // The thumb shows `normal` and joins the slider.
    void SetThumbImages(const std::shared_ptr<TTexture>& normal, const std::shared_ptr<TTexture>& rollover);
    void PlaceThumb();
    // Sizes the slider across its rail: the widest rail texture, at least
    // the thumb with its offset.
    void UpdateThickness();

    bool IsHorizontal() const { return mHorizontal; }
    bool IsDragging() const { return mDragging; }
    int GetThickness() const { return mThickness; }
    TImage* GetThumb() const { return mThumb; }

private:
    // Fills six vertices of one rail piece and answers its length along the
    // rail; 0 (nothing filled) without a texture.
    int BuildRailQuad(const std::shared_ptr<TTexture>& texture, int offset, bool stretch,
                      TTexturedVertex* vertices) const;
    // The rollover look when `lit` (the normal one where there is none).
    void ShowThumb(bool lit);
    void Notify(int type);
    void SetHovering(bool hovering);

    bool mDragging = false;
    bool mInitialised = false;
    // Owned until it joins the slider's children.
    TImage* mThumb;
    std::shared_ptr<TTexture> mThumbTexture;
    std::shared_ptr<TTexture> mThumbRollover;
    std::shared_ptr<TTexture> mRails[3];
    float mValue = 0;
    float mScale = 1.0f;
    float mRailAlpha = 1.0f;
    int mYOffset = 0;
    int mThickness = 0;
    bool mHorizontal = false;
};
