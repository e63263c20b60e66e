/*
 * Runs a pickable scene as a window that is also its own CSceneServices. The scene base gets its
 * objects from a PSD file or, without one, from the window's image children. Every service call an
 * object makes lands here and is mapped onto the player profile, the progress record, the audio
 * manager, the string table or a popup script. Draw paints the background and the scene's sprites
 * before the base window draws. A platform texture listener sets a lost-textures flag that pauses
 * the timer on every draw until RecoverTexturesWith clears it.
 */
#include "game/scenes/pickableobjectgame.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "core/platform/task.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/text.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"
#include "game/scenes/scenenames.h"
#include "game/shell/audio/audiomanager.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/dialogue.h"
#include "game/windows/timer.h"

#include <vector>

// The task the platform is given for lost textures only forwards to NoteTexturesLost on the scene
// it was made for, so the scene must unregister it before the scene goes.
class CPickableObjectGame::CTextureListener : public TTask {
public:
    explicit CTextureListener(CPickableObjectGame& scene) : mScene(scene) {}
    bool DoTask() override
    {
        mScene.NoteTexturesLost();
        return true;
    }

private:
    CPickableObjectGame& mScene;
};

namespace {

CGameProgress* Progress()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    return profile ? &profile->GetProgress() : nullptr;
}

} // namespace

// The base is handed this window's own services part, so object callbacks reach the methods below.
CPickableObjectGame::CPickableObjectGame() : CPickableScene(static_cast<CSceneServices&>(*this))
{
}

CPickableObjectGame::~CPickableObjectGame()
{
    // The objects call back into this window's services as they go.
    ClearObjects();
    SetTextureListener(false);
}

TWindow* CPickableObjectGame::Identity()
{
    return nullptr;
}

void CPickableObjectGame::InitGame(TWindowStyle& style)
{
    // Both keys default to empty, and an empty PSDFile makes PostInit build the scene from
    // gadgets.
    SetPSDFile(style.GetString("PSDFile", ""));
    SetSceneName(style.GetString("scene", ""));
}

TImage* CPickableObjectGame::FindBackgroundImage() const
{
    TWindow* parent = GetParent();
    // The background image is a sibling named "backgroundimage" under the same parent.
    return parent ? WindowCast<TImage>(parent->FindChild("backgroundimage", -1)) : nullptr;
}

void CPickableObjectGame::OnBackgroundLoaded(const std::shared_ptr<TTexture>& texture)
{
    if (TImage* image = FindBackgroundImage()) {
        image->SetTexture(texture, 1.0f);
        // The scene's own copy is dropped so Draw does not paint the picture a second time.
        mBackground.reset();
    } else {
        // Without the image window the scene shows the picture itself.
        mBackground = texture;
    }
}

void CPickableObjectGame::PostInit(TWindowStyle& style)
{
    // The background origin is set before ScanGadgets or LoadPSDScene runs.
    if (TImage* image = FindBackgroundImage())
        SetBackgroundOrigin(image->GetRect().left, image->GetRect().top);
    if (GetPSDFile().Length() == 0)
        ScanGadgets();
    else if (!LoadPSDScene())
        SetUnplayable();
    SelectObjects();
    SetSize(800, 600);
    SetFlags(GetFlags() | kWindowOpaque);
    // The base PostInit comes last, after the size and the objects are in place.
    TGameWindow::PostInit(style);
}

void CPickableObjectGame::ScanGadgets()
{
    ClearInventory();
    ClearObjects();
    // A copy: the gadgets leave the window below.
    const std::vector<TWindow*> children(GetChildren().begin(), GetChildren().end());
    // AddObjectForName returns null for children whose names make no object, and those children
    // stay in the window; a child that is no image is stored as a null gadget.
    for (TWindow* child : children)
        if (CPickableObject* object = AddObjectForName(child->GetName()))
            object->SetGadget(WindowCast<TImage>(child));
    TWindowManager* manager = GetWindowManager();
    for (const std::unique_ptr<CPickableObject>& object : GetObjects()) {
        // A gadget that is no image, or an image with no texture, is logged and skipped, and its
        // window stays.
        TImage* gadget = WindowCast<TImage>(object->GetGadget());
        object->SetGadget(nullptr);
        std::shared_ptr<TTexture> texture = gadget ? gadget->GetTexture() : nullptr;
        if (!texture) {
            LogMessage("%s: gadget %s has no picture", LoggedText(GetSceneName()).CStr(),
                       LoggedText(object->GetDisplayName()).CStr());
            continue;
        }
        const TRect rect = gadget->GetRect();
        // The sprite is centred on the gadget's rectangle: left 100, right 140, top 50 and bottom
        // 70 give (120, 60).
        const TVec2 centre(float(rect.left) + float(rect.right - rect.left) * 0.5f,
                           float(rect.top) + float(rect.bottom - rect.top) * 0.5f);
        std::shared_ptr<TSprite> sprite = TSprite::Create(1, texture);
        sprite->GetSpec() = TDrawSpec(&centre);
        GetSceneRoot()->AddChild(sprite);
        object->SetSprite(sprite);
        // Home is where the sprite is drawn, as for a PSD layer.
        object->SetPosition(int(centre.x), int(centre.y));
        // The gadget window is taken out at once and deleted later through the manager, or deleted
        // at once when there is no manager.
        RemoveChild(gadget);
        if (manager)
            manager->DeleteWindowLater(gadget);
        else
            delete gadget;
    }
}

void CPickableObjectGame::Draw()
{
    if (TDrawState* state = TDrawState::Peek()) {
        // The 2D block is ended when block leaves scope, on every path.
        EndDraw2dIfBegun block(state->Begin2d());
        if (mBackground) {
            // A background with no image window is drawn about its own centre: an 800 × 600
            // texture gets centre (400, 300).
            const TVec2 centre(float(mBackground->GetWidth()) / 2, float(mBackground->GetHeight()) / 2);
            mBackground->Draw(TDrawSpec(&centre));
        }
        GetSceneRoot()->Draw(TDrawSpec(), -1);
    }
    TGameWindow::Draw();
    // While the flag stays set, every draw repeats OnTexturesLost and pauses the timer.
    if (mTexturesLost) {
        OnTexturesLost();
        if (TTimer* timer = FindTimer())
            timer->Pause();
    }
}

bool CPickableObjectGame::OnMouseDown(const TPoint& point)
{
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    // While a Dialogue window exists under the root, clicks pass by the scene.
    if (root && WindowCast<TDialogue>(root->FindChild("Dialogue", -1)))
        return false;
    return Press(point.x, point.y);
}

bool CPickableObjectGame::OnMouseButton(const TPoint& point, int code)
{
    // Only button code 1 reaches OnRightButton; other codes are left unhandled.
    return code == 1 && OnRightButton();
}

bool CPickableObjectGame::OnMouseUp(const TPoint& point)
{
    return ReleaseObjectAt(point.x, point.y);
}

void CPickableObjectGame::SetTextureListener(bool listen)
{
    TPlatform* platform = TPlatform::GetInstance();
    // Repeated calls with the same value do nothing; the unique_ptr owns the listener and the
    // platform is given only its address.
    if (listen && !mTextureListener) {
        mTextureListener = std::make_unique<CTextureListener>(*this);
        if (platform)
            platform->AddTextureListener(mTextureListener.get());
    } else if (!listen && mTextureListener) {
        if (platform)
            platform->RemoveTextureListener(mTextureListener.get());
        mTextureListener.reset();
    }
}

void CPickableObjectGame::NoteTexturesLost()
{
    // The flag keeps Draw repeating the pause until the textures are recovered.
    mTexturesLost = true;
    OnTexturesLost();
    if (TTimer* timer = FindTimer())
        timer->Pause();
}

bool CPickableObjectGame::IsDisplayUsable()
{
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return false;
    // A draw already under way shows the display works; otherwise a trial BeginDraw and EndDraw
    // decides.
    if (state->IsDrawing())
        return true;
    if (!state->BeginDraw(false))
        return false;
    state->EndDraw(true);
    return true;
}

void CPickableObjectGame::RecoverTexturesWith(bool (CPickableScene::*remake)())
{
    // With no usable display, the flag stays set and nothing is remade.
    if (!IsDisplayUsable())
        return;
    // A scene from gadgets keeps its sprites, whose file pictures the
    // display restores itself; only PSD scenes are read again.
    if (GetPSDFile().Length() > 0)
        (this->*remake)();
    // The flag is cleared after any remake, and for gadget scenes without one.
    ClearTexturesLost();
}

void CPickableObjectGame::ResetTimerIdle()
{
    TWindow* parent = GetParent();
    // The Timer is looked for two levels up, under the grandparent; without one nothing happens.
    TWindow* grandparent = parent ? parent->GetParent() : nullptr;
    if (!grandparent)
        return;
    if (TTimer* timer = WindowCast<TTimer>(grandparent->FindChild("Timer", -1)))
        timer->ResetIdle();
}

TString CPickableObjectGame::GetText(const TString& label)
{
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    // Without a platform or string table, the missing-text marker is returned, so objects fall
    // back to their cleaned names.
    return strings ? strings->GetStringWithArgs(label) : TString("#####");
}

void CPickableObjectGame::PlaySound(const TString& name)
{
    vpCAudioManager::Instance().Play(name.CStr(), false, false);
}

void CPickableObjectGame::SetKeyItem(const TString& item, const TString& texture)
{
    // This and the other progress calls below do nothing without a profile.
    if (CGameProgress* progress = Progress())
        progress->SetKeyItem(item.CStr(), texture.CStr());
}

void CPickableObjectGame::SetInventoryItem(const TString& item, const TString& texture)
{
    if (CGameProgress* progress = Progress())
        progress->SetInventoryItem(item.CStr(), texture.CStr());
}

bool CPickableObjectGame::HasInventoryItem(const TString& item)
{
    CGameProgress* progress = Progress();
    // With no profile, no item counts as held.
    return progress && progress->HasInventoryItem(item.CStr());
}

void CPickableObjectGame::RemoveInventoryItem(const TString& item)
{
    if (CGameProgress* progress = Progress())
        progress->RemoveInventoryItem(item.CStr());
}

void CPickableObjectGame::ClearInventory()
{
    if (CGameProgress* progress = Progress())
        progress->ClearInventory();
}

int CPickableObjectGame::GetHints()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    return profile ? profile->GetHints() : 0;
}

void CPickableObjectGame::SetHints(int hints)
{
    // The count never goes below zero; the profile tells the counters.
    if (CPlayerProfile* profile = CPlayerProfile::Instance())
        profile->SetHints(hints < 0 ? 0 : hints);
}

void CPickableObjectGame::ShowPrint(const TString& print)
{
    // Here a found print is only logged.
    LogMessage("%s: print %s found; no print panel to show it", LoggedText(GetSceneName()).CStr(),
               LoggedText(print).CStr());
}

void CPickableObjectGame::ShowKeyItemPopup(const CKeyObject& key)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return;
    // The popup is recognised as a new top modal window; if the script pushes none, the top stays
    // the window below and the popup is reported missing.
    TWindow* below = manager->GetTopModal();
    manager->DoScriptString(below, "DoModal('scripts/keyitem.lua')");
    TWindow* popup = manager->GetTopModal();
    if (!popup || popup == below) {
        LogMessage("%s: no key-item popup", LoggedText(GetSceneName()).CStr());
        return;
    }
    // The item name comes from the raw layer name, not the display name, and it keys both the
    // description text and the picture file.
    const TString item = KeyItemName(key.GetLayerName());
    // The script's windows are checked before use: anything else is left.
    if (TText* description = WindowCast<TText>(popup->FindChild("description", -1)))
        description->SetText(GetText(item));
    TImage* image = WindowCast<TImage>(popup->FindChild("image", -1));
    if (!image)
        return;
    // The picture is the item's file in the key picture folder for this scene's PSD file.
    const TString picture = TString::Format("%s/%s", KeyPictureFolder(GetPSDFile()).CStr(), item.CStr());
    std::shared_ptr<TTexture> texture = TTexture::Get(picture);
    if (!texture) {
        LogMessage("%s: no picture %s for the key item", LoggedText(GetSceneName()).CStr(),
                   LoggedText(picture).CStr());
        return;
    }
    // With a background of 400 × 300 and an image of 100 × 50, the centring below moves the image
    // to (150, 125).
    image->SetTexture(texture, 1.0f);
    // Centred on a box of the background's size at the image's origin.
    if (TWindow* background = popup->FindChild("backgroundimage", -1))
        image->MoveTo(background->GetWidth() / 2 - image->GetWidth() / 2,
                      background->GetHeight() / 2 - image->GetHeight() / 2);
}

void CPickableObjectGame::ShowRequirement(const TString& item, const TString& required)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return;
    // The popup is run from this window and taken to be the top modal window afterwards.
    manager->DoScriptString(this, "DoModal('scripts/requirement.lua')");
    TWindow* popup = manager->GetTopModal();
    // The script's "description" must be a text; anything else is left.
    TText* description = popup ? WindowCast<TText>(popup->FindChild("description", -1)) : nullptr;
    if (!description) {
        LogMessage("%s: the requirement popup has no text \"description\"",
                   LoggedText(GetSceneName()).CStr());
        return;
    }
    TString text = GetText("requirement");
    // The string-table text "requirement" carries the placeholders *item* and *requires*, which
    // are filled with the item and what it needs.
    text.Replace("*item*", item);
    text.Replace("*requires*", required);
    description->SetText(text);
}
