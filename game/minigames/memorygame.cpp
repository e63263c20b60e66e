/*
 * Runs the keys-and-keyholes lock. The key objects come from the PSD scene, and the keyholes come
 * from image windows that are siblings of the game window. PostInit gathers both into CKeysRules,
 * and mKeys keeps the key objects in the rules' order. Picking, dragging and dropping go through
 * the rules. After each drag or drop, PlaceKeys copies every key's position and visibility back to
 * its sprite. A highlight sprite marks a nearby keyhole. Unlock animations collect under
 * mAnimationRoot, and a failed drop clears them all.
 */
#include "game/minigames/memorygame.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/sprites/animatedsprite.h"
#include "core/graphics/sprites/animatedtexture.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/log.h"
#include "core/windows/modalwindow.h"
#include "core/windows/widgets/image.h"
#include "core/windows/windowspider.h"
#include "core/windows/windowstyle.h"
#include "game/minigames/minigamewindow.h"
#include "game/windows/timer.h"

#include <algorithm>

namespace {

// The keyholes among the game window's siblings, front to back: image
// windows whose name has "keyhole", centred on their picture. A window
// of another kind has no picture and so no centre: it is left out.
class CKeyholeList : public TWindowSpider {
public:
    bool Visit(TWindow* window) override
    {
        // The window must be an image, must have "keyhole" in its name and must have a texture.
        TImage* image = WindowCast<TImage>(window);
        if (!image || image->GetName().Find("keyhole") < 0 || !image->GetTexture())
            return true;
        // The centre adds half the texture's size to the window's top-left. For example, left 100
        // with a 40-pixel-wide texture gives x 120.
        const TRect rect = image->GetRect();
        mKeyholes.push_back(
            TKeyhole{image->GetName(), TPoint{rect.left + image->GetTexture()->GetWidth() / 2,
                                              rect.top + image->GetTexture()->GetHeight() / 2}});
        return true;
    }
    std::vector<TKeyhole> mKeyholes;
};

} // namespace

// The highlight is made once and starts hidden. It is shown only while a dragged key is near a
// keyhole.
CMemoryGame::CMemoryGame() : mHighlight(TSprite::Create(1, TTexture::Get("memory/keys/highlight")))
{
    mHighlight->SetVisible(false);
}

CMemoryGame::~CMemoryGame() = default;

TWindow* CMemoryGame::Create()
{
    return new CMemoryGame();
}

void CMemoryGame::InitGame(TWindowStyle& style)
{
    // "unlockAnim" is read before the base InitGame, and it is empty when absent.
    mUnlockAnim = style.GetString("unlockAnim", "");
    CPickableObjectGame::InitGame(style);
    // The animation root has no texture and only groups the unlock sprites so they can be drawn
    // together.
    mAnimationRoot = TSprite::Create(0, nullptr);
    SetPickedObjectToFront(true);
    // A display change blanks the pictures made from the layers.
    SetTextureListener(true);
}

void CMemoryGame::PostInit(TWindowStyle& style)
{
    CPickableObjectGame::PostInit(style);
    std::vector<TKey> keys;
    for (const std::unique_ptr<CPickableObject>& object : GetObjects()) {
        if (!object->GetSprite())
            continue;
        const TMat3& at = object->GetSprite()->GetSpec().mMatrix;
        TKey key;
        key.mName = object->GetDisplayName();
        // Home and starting position are both the sprite's translation row. The home is truncated
        // to whole pixels, and the position keeps the exact floats.
        key.mHome = TPoint{int(at.At(2, 0)), int(at.At(2, 1))};
        key.mPosition = TVec2(at.At(2, 0), at.At(2, 1));
        keys.push_back(key);
        mKeys.push_back(object.get());
    }
    CKeyholeList keyholes;
    // Keyholes are searched among the parent's children. Without a parent the list stays empty and
    // the error below is logged.
    if (GetParent())
        GetParent()->VisitChildren(keyholes);
    if (keys.empty() || keyholes.mKeyholes.empty())
        LogMessage("ERROR: MemoryGame %s: %d keys, %d keyholes", LoggedText(GetSceneName()).CStr(),
                   int(keys.size()), int(keyholes.mKeyholes.size()));
    // The rules are built even when keys or keyholes are missing.
    mRules = std::make_unique<CKeysRules>(std::move(keys), std::move(keyholes.mKeyholes));
    // A conversation containing "safe" puts the timer texts at a different spot.
    if (GetConversation().Find("safe") >= 0)
        minigame::MoveTimerTexts(*this, TPoint{207, 87}, TPoint{250, 87});
    else
        minigame::MoveTimerTexts(*this, TPoint{540, 75}, TPoint{583, 75});
}

void CMemoryGame::Draw()
{
    if (TDrawState* state = TDrawState::Peek()) {
        // Both sprites are drawn in one 2D block before the base Draw. This only happens when a
        // draw state exists.
        EndDraw2dIfBegun block(state->Begin2d());
        const TDrawSpec identity;
        if (mHighlight->IsVisible())
            mHighlight->Draw(identity, -1);
        if (mAnimationRoot)
            mAnimationRoot->Draw(identity, -1);
    }
    CPickableObjectGame::Draw();
}

size_t CMemoryGame::GetUnlockCount() const
{
    // Every unlock still under the root is counted, and the count is 0 before InitGame.
    return mAnimationRoot ? mAnimationRoot->GetChildren().size() : 0;
}

void CMemoryGame::PlaceKeys()
{
    for (size_t i = 0; i < mKeys.size(); ++i) {
        const TKey& key = mRules->GetKeys()[i];
        TSprite& sprite = *mKeys[i]->GetSprite();
        minigame::PlaceSprite(sprite, key.mPosition.x, key.mPosition.y);
        // Hidden keys are the unlocked ones.
        sprite.SetVisible(key.mVisible);
    }
}

void CMemoryGame::OnObjectPicked(CPickableObject& object, int, int)
{
    const auto it = std::find(mKeys.begin(), mKeys.end(), &object);
    // A picked object that is not a key is ignored.
    if (!mRules || it == mKeys.end())
        return;
    mRules->Pick(int(it - mKeys.begin()));
    object.GetSprite()->SetLayer(2);
}

bool CMemoryGame::OnMouseMove(const TPoint& point)
{
    // When nothing is being dragged, the move is reported as not handled.
    if (!mRules || !mRules->Drag(point))
        return false;
    // All keys are placed again, not only the dragged one.
    PlaceKeys();
    minigame::RequestRedraw();
    // Any keyhole near the key lights up, not only its own.
    if (const std::optional<TPoint> near = mRules->FindNearKeyhole()) {
        minigame::PlaceSprite(*mHighlight, float(near->x), float(near->y));
        mHighlight->SetVisible(true);
    } else {
        mHighlight->SetVisible(false);
    }
    return true;
}

void CMemoryGame::OnObjectReleased(CPickableObject&, int, int)
{
    // The highlight is hidden on every release, including one with no key held.
    mHighlight->SetVisible(false);
    const int held = mRules ? mRules->GetHeld() : -1;
    if (held < 0)
        return;
    TSprite& sprite = *mKeys[size_t(held)]->GetSprite();
    const std::optional<TKeysDrop> drop = mRules->Drop();
    // Every key is placed again, since a failed drop sends all keys home.
    PlaceKeys();
    minigame::RequestRedraw();
    sprite.SetLayer(1);
    if (drop->mUnlocked) {
        PlayUnlock(drop->mKeyNumber, drop->mUnlockAt);
        minigame::PlayEffect("audio/sfx/unlock.ogg");
    } else {
        // A failed drop restarts the order, so the finished unlock animations are removed.
        mAnimationRoot->RemoveAllChildren();
        minigame::PlayEffect("audio/sfx/fail.ogg");
    }
    // Completion is checked after the unlock animation and sound have started.
    if (drop->mCompleted) {
        CompleteLevel();
        minigame::PlayEffect("audio/sfx/door_open.ogg");
    }
}

void CMemoryGame::PlayUnlock(int keyNumber, const TPoint& at)
{
    // For example, "anim/lock" and key 2 give "anim/lock2.xml".
    const TString name = TString::Format("%s%d%s", mUnlockAnim.CStr(), keyNumber, ".xml");
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(name);
    if (texture)
        texture->SetCurrentFrame(0);
    // Without a picture there is no size to place it by: no animation.
    if (!texture || texture->GetWidth() <= 0) {
        LogMessage("MemoryGame %s: no unlock animation \"%s\"", LoggedText(GetSceneName()).CStr(),
                   LoggedText(name).CStr());
        return;
    }
    std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(1);
    sprite->SetTexture(texture);
    const bool safe = GetConversation().Find("safe") >= 0;
    // In a "safe" scene the animation sits at the unlock point. Otherwise it moves right by half
    // its width, so x 300 with a width of 80 gives 340.
    minigame::PlaceSprite(*sprite, float(safe ? at.x : at.x + texture->GetWidth() / 2), float(at.y));
    if (TModalWindow* modal = GetModalAncestor())
        sprite->SetClock(&modal->GetClock());
    sprite->Play("DoAnim");
    mAnimationRoot->AddChild(sprite);
}

int CMemoryGame::GetScore()
{
    if (!mRules)
        return 0;
    TTimer* timer = FindTimer();
    return mRules->GetScore(timer != nullptr, timer ? timer->GetFractionLeft() : 0.0f);
}

TString CMemoryGame::DescribeState() const
{
    if (!mRules)
        return TString();
    // "card SLOT KEY UNLOCKED PX PY" for each key, then "keyhole KEY PX PY":
    // a key is dragged from its point to its keyhole's, in number order.
    std::string text = minigame::DescribeHeader("keys", mRules->IsSolved(), false);
    const std::vector<TKey>& keys = mRules->GetKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        // The unlocked column is "1" for a hidden key.
        text += "card " + std::to_string(i) + " " + keys[i].mName.CStr() + " " +
                (keys[i].mVisible ? "0 " : "1 ") +
                minigame::ScreenPoint(*this, TPoint{int(keys[i].mPosition.x), int(keys[i].mPosition.y)}) +
                "\n";
    }
    // A keyhole is named by the key it takes, as the cards are.
    for (const TKeyhole& keyhole : mRules->GetKeyholes()) {
        TString name = keyhole.mName;
        // A keyhole's name is replaced by the name of the key whose KeyholeName matches it. With
        // no match, the keyhole keeps its own name.
        for (const TKey& key : keys)
            if (CKeysRules::KeyholeName(key.mName) == keyhole.mName)
                name = key.mName;
        text += std::string("keyhole ") + name.CStr() + " " + minigame::ScreenPoint(*this, keyhole.mCentre) + "\n";
    }
    return TString(text.c_str());
}
