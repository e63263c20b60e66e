/*
 * Draws the picture named by a display name as a black shape at (64, 64); SetImage builds the
 * sprite and Draw renders it inside a 2D block.
 */
#include "game/scenes/silhouette.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "game/scenes/scenenames.h"

TWindow* TSilhouette::Create()
{
    return new TSilhouette();
}

void TSilhouette::SetImage(const TString& name)
{
    mImageName = name;
    // mImageName changes even when no texture loads, so GetImageName can differ from the picture
    // still shown.
    std::shared_ptr<TTexture> texture = TTexture::Get(SilhouettePictureName(name));
    if (!texture)
        return;
    mSprite = TSprite::Create(0, texture);
    const TVec2 at(64, 64);
    mSprite->GetSpec() = TDrawSpec(&at);
    mSprite->GetSpec().mColor = TColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void TSilhouette::Draw()
{
    TDrawState* state = TDrawState::Peek();
    if (!state || !mSprite)
        return;
    EndDraw2dIfBegun block(state->Begin2d());
    mSprite->Draw(TDrawSpec(), -1);
}
