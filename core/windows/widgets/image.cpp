/*
 * Shows one texture as a window. Init turns description keys into flip, rotation, opacity and a
 * texture. SetTexture stores the texture with its scale and sizes the window through
 * SizeToTexture, and Draw puts it on screen as one quad hung from the window's corner. The
 * constructor sets the opaque flag, Init clears it for transparent pictures, and SetAlpha works it
 * out again. Every setter that changes the look invalidates the whole screen through the window
 * manager, when there is one.
 */
#include "core/windows/widgets/image.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/intrange.h"
#include "core/platform/platform.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"

namespace {

// A quarter turn as the draw record's rotation takes it.
constexpr float kQuarterTurn = 1.5707964f;

void InvalidateScreen()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

// A scale from a description or a script may be infinite or huge: the side
// saturates (NaN, from 0 pixels at an infinite scale, gives 0).
int ScaledSide(int pixels, float scale)
{
    // Rounds half up before saturating: 101 pixels at scale 0.5 give 50.5 + 0.5 = 51.
    return TruncateToInt(float(pixels) * scale + 0.5f);
}

} // namespace

TImage::TImage(bool firstPass)
{
    if (firstPass)
        AddClassFlags(kWindowCacheable);
    SetFlags(GetFlags() | kWindowOpaque);
}

TImage::~TImage() = default;

TWindow* TImage::Create()
{
    return new TImage(true);
}

void TImage::Init(TWindowStyle& style)
{
    const TString image = style.GetString("image", "");
    const TString mask = style.GetString("mask", "");
    float scale = float(style.GetNumber("scale", 1.0));
    const bool alpha = style.GetBool("alpha", false);
    const bool mipmap = style.GetBool("mipmap", false);
    const bool hflip = style.GetBool("hflip", false);
    const bool vflip = style.GetBool("vflip", false);
    mRotated = style.GetBool("rotate", false);
    mFlip = (hflip ? kFlipHorizontal : 0) | (vflip ? kFlipVertical : 0);
    if (alpha)
        SetFlags(GetFlags() & ~uint32_t(kWindowOpaque));
    const int options = (alpha ? TTexture::kRequestAlpha : 0) | (mipmap ? TTexture::kRequestMipMap : 0);
    std::shared_ptr<TTexture> texture;
    // A mask without an image loads nothing. With no texture, SizeToTexture leaves the window's
    // size alone, so only the window's own keys size it.
    if (image.Length() > 0 && mask.Length() > 0)
        texture = TTexture::GetWithMask(image, mask, options);
    else if (image.Length() > 0)
        texture = TTexture::Get(image, options);
    if (texture && scale == 1.0f && style.GetBool("autoscale", false)) {
        int width = 0, height = 0;
        bool fullScreen = false;
        if (TPlatform* platform = TPlatform::GetInstance())
            platform->GetDisplayMode(width, height, fullScreen);
        // This is each axis's ratio of display to texture; with no platform the display reads 0 by
        // 0.
        const float sx = texture->GetWidth() ? float(width) / float(texture->GetWidth()) : 1.0f;
        const float sy = texture->GetHeight() ? float(height) / float(texture->GetHeight()) : 1.0f;
        // The vertical ratio wins when it enlarges, else the horizontal one. A 512 by 512 texture
        // on a 1024 by 768 display gives 1.5; a 512 by 1024 one gives 0.75 vertically, so 2.
        scale = sy > 1.0f ? sy : sx;
    }
    SetTexture(texture, scale);
    // Comes after SetTexture so that the window's own "w" and "h" override the size taken from the
    // texture.
    TWindow::Init(style);
}

void TImage::SetTexture(const std::shared_ptr<TTexture>& texture, float scale)
{
    mTexture = texture;
    mScale = scale;
    SizeToTexture();
    InvalidateScreen();
}

void TImage::SizeToTexture()
{
    if (!mTexture)
        return;
    const int width = ScaledSide(mTexture->GetWidth(), mScale);
    const int height = ScaledSide(mTexture->GetHeight(), mScale);
    if (mRotated)
        SetSize(height, width);
    else
        SetSize(width, height);
}

void TImage::SetAlpha(float alpha)
{
    mAlpha = alpha;
    // Without a texture the window is never opaque.
    const bool opaque = alpha == 1.0f && mTexture && !mTexture->HasAlpha();
    SetFlags(opaque ? GetFlags() | kWindowOpaque : GetFlags() & ~uint32_t(kWindowOpaque));
    InvalidateScreen();
}

void TImage::SetFlip(int bits)
{
    mFlip = bits;
    InvalidateScreen();
}

void TImage::SetRotated(bool on)
{
    if (on == mRotated)
        return;
    mRotated = on;
    SizeToTexture();
    InvalidateScreen();
}

void TImage::Draw()
{
    if (!mTexture)
        return;
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return;
    EndDraw2dIfBegun end(state->Begin2d());
    const TVec2 origin(0, 0);
    TDrawSpec spec(&origin, mAlpha, mScale, 0);
    // The quad hangs from the window's corner rather than its centre.
    spec.mFlags |= mFlip | TDrawSpec::kAnchorValid;
    if (mRotated) {
        spec.mAnchor = TVec2(0, float(mTexture->GetHeight()));
        spec.mMatrix.Rotate(kQuarterTurn);
    }
    mTexture->Draw(spec);
}
