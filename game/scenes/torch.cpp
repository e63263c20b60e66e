/*
 * Builds one sprite in Init from the style's texture, chosen by whether the profile holds the
 * "torch" key item, then moves it with the pointer and draws it inside a 2D block. Without a
 * profile, a texture name or a texture there is no sprite; mouse moves then go unhandled and
 * nothing draws.
 */
#include "game/scenes/torch.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "core/windows/windowstyle.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"

TWindow* TTorch::Create()
{
    return new TTorch();
}

void TTorch::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    CPlayerProfile* profile = CPlayerProfile::Instance();
    const bool lit = profile && profile->GetProgress().HasKeyItem("torch");
    const TString name = style.GetString(lit ? "Texture" : "NoTexture", "");
    std::shared_ptr<TTexture> texture = name.Length() ? TTexture::Get(name) : nullptr;
    if (!texture)
        return;
    mSprite = TSprite::Create(0, texture);
    TDrawSpec& spec = mSprite->GetSpec();
    spec.mBlendMode = kBlendMultiply;
    spec.mMatrix.At(0, 0) = kScale;
    spec.mMatrix.At(1, 1) = kScale;
}

bool TTorch::OnMouseMove(const TPoint& point)
{
    if (!mSprite)
        return false;
    TMat3& place = mSprite->GetSpec().mMatrix;
    // Row 2 of the matrix holds the translation, so the scaled picture's origin sits at the
    // pointer.
    place.At(2, 0) = float(point.x);
    place.At(2, 1) = float(point.y);
    place.At(2, 2) = 1.0f;
    return true;
}

void TTorch::Draw()
{
    TDrawState* state = TDrawState::Peek();
    if (!state || !mSprite)
        return;
    EndDraw2dIfBegun block(state->Begin2d());
    mSprite->Draw(TDrawSpec(), -1);
}
