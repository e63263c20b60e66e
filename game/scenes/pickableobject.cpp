/*
 * Gives each kind of pickable object its sound and its collect action, all carried out through the
 * scene's services. Key items go into the progress record and a popup, prints go to the HUD,
 * inventory items go into the progress record, and hints go onto the player's count.
 */
#include "game/scenes/pickableobject.h"

#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "game/scenes/scenenames.h"
#include "game/scenes/sceneservices.h"

#include <algorithm>

namespace {

// What the string table answers for a label it lacks.
const TString kMissingText = "#####";

} // namespace

CPickableObject::CPickableObject(CSceneServices& services, TWindow* gadget, const TString& name)
    : mServices(services), mGadget(gadget), mDisplayName(services.GetText(name))
{
    // A name the string table lacks comes back as the missing-text marker and is replaced by a
    // cleaned form of the raw name.
    if (mDisplayName == kMissingText)
        mDisplayName = MakeDisplayName(name);
}

CPickableObject::~CPickableObject() = default;

void CPickableObject::PlaySound()
{
    mServices.PlaySound("audio/sfx/find.ogg");
}

TString CPickableObject::GetTextureName() const
{
    if (!mSprite || !mSprite->GetTexture())
        return TString("");
    return mSprite->GetTexture()->GetFileName();
}

CKeyObject::CKeyObject(CSceneServices& services, TWindow* gadget, const TString& name)
    : CPickableObject(services, gadget, name), mLayerName(name)
{
}

void CKeyObject::OnPicked()
{
    // The key item is stored under its display name with its sprite's texture file, which is empty
    // without a sprite.
    mServices.SetKeyItem(GetDisplayName(), GetTextureName());
    mServices.ShowKeyItemPopup(*this);
}

CBonusObject::CBonusObject(CSceneServices& services, TWindow* gadget, const TString& name)
    : CPickableObject(services, gadget, name), mPrintName(name)
{
}

void CBonusObject::PlaySound()
{
    mServices.PlaySound("audio/sfx/print.ogg");
}

void CBonusObject::OnPicked()
{
    // The raw object name, not the display text, picks the HUD window to show.
    mServices.ShowPrint(mPrintName);
}

void CInventoryObject::OnPicked()
{
    mServices.SetInventoryItem(GetDisplayName(), GetTextureName());
}

CHintObject::~CHintObject()
{
    // The count never goes below zero, whatever happened to it meanwhile.
    if (IsFound() && !mKept)
        mServices.SetHints(std::max(0, mServices.GetHints() - 1));
}

void CHintObject::PlaySound()
{
    mServices.PlaySound("audio/sfx/badge.ogg");
}

void CHintObject::OnPicked()
{
    // The hint counts at once; the destructor takes it back unless the object was kept.
    mServices.SetHints(mServices.GetHints() + 1);
}
