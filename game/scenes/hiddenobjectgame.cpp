/*
 * Runs the hidden-object level on top of the pickable-object game. InitGame makes the effects on
 * the level's modal clock. Picks go to OnObjectPicked, which shows an effect, plays the sound,
 * hides the sprite, marks the object found, grants the quick-find bonus and completes the level.
 * UpdateGame drives the free hint and the one-time help texts from the timer, and Draw updates the
 * effects and then draws them after the scene. The HUD, the dialogue and the timer are looked up
 * each time, so every path copes with their absence.
 */
#include "game/scenes/hiddenobjectgame.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/graphics/sprites/sprite.h"
#include "core/platform/platform.h"
#include "core/script/message.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowmanager.h"
#include "game/scenes/ephemeralsprite.h"
#include "game/scenes/hiddenobjectgamegui.h"
#include "game/scenes/scenenames.h"
#include "game/scenes/silhouette.h"
#include "game/scenes/torch.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/dialogue.h"
#include "game/windows/timer.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kFirstScene = "find/office/office.lua";
// The modal window the key item's popup opens as.
constexpr const char* kKeyItemPopup = "scripts/keyitem.lua";

CHiddenObjectGameGUI* FindHud()
{
    // The HUD is searched by name from the window manager's root, so it is found wherever the GUI
    // script placed it; the result is null when any link is missing.
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    return root ? WindowCast<CHiddenObjectGameGUI>(root->FindChild("HiddenGUI", -1)) : nullptr;
}

std::shared_ptr<TSprite> Effect(const char* script)
{
    std::shared_ptr<TSprite> sprite = CreateFxSprite(1, script, TFxSpriteAnimTask::Get());
    // When the effect cannot be made, an empty sprite is used, so every effect object holds a
    // sprite.
    return sprite ? sprite : TSprite::Create(1, nullptr);
}

// Hints and prints are extras: the level ends without them.
bool IsLeftToFind(const CPickableObject& object)
{
    return !object.IsFound() && !dynamic_cast<const CHintObject*>(&object) &&
           !dynamic_cast<const CBonusObject*>(&object);
}

bool DialogueShowing()
{
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    return root && WindowCast<TDialogue>(root->FindChild("Dialogue", -1));
}

// A torch follows the pointer and a silhouette shows a picture without
// marking the screen: either one under `window` keeps the scene drawn.
bool HoldsPointerDrawnWindow(TWindow* window)
{
    // The walk is recursive and covers every window below `window`.
    for (TWindow* child : window->GetChildren())
        if (WindowCast<TTorch>(child) || WindowCast<TSilhouette>(child) || HoldsPointerDrawnWindow(child))
            return true;
    return false;
}

} // namespace

CHiddenObjectGame::CHiddenObjectGame() = default;

CHiddenObjectGame::~CHiddenObjectGame() = default;

TWindow* CHiddenObjectGame::Create()
{
    return new CHiddenObjectGame();
}

void CHiddenObjectGame::InitGame(TWindowStyle& style)
{
    CPickableObjectGame::InitGame(style);
    mEffectsRoot = TSprite::Create(0, nullptr);
    // The effects, and the one task that animates every effect sprite, run
    // on the level's clock: they stand still while a popup covers it.
    TModalWindow* modal = GetModalAncestor();
    TClock* clock = modal ? &modal->GetClock() : nullptr;
    mFreeHintEffect = std::make_unique<CEphemeralSprite>(Effect("fx/freehint.lua"), &mEffectsRoot, clock);
    mHintEffect = std::make_unique<CEphemeralSprite>(Effect("fx/hint.lua"), &mEffectsRoot, clock);
    mMissEffect = std::make_unique<CEphemeralSprite>(Effect("fx/miss.lua"), &mEffectsRoot, clock);
    mFindEffect = std::make_unique<CEphemeralMovingSprite>(Effect("fx/hinttrail.lua"), &mEffectsRoot, clock);
    mExtraHintEffect = std::make_unique<CEphemeralSprite>(Effect("fx/extrahint.lua"), &mEffectsRoot, clock);
    mFingerprintEffect = std::make_unique<CEphemeralSprite>(Effect("fx/fingerprint.lua"), &mEffectsRoot, clock);
    // The help texts belong to the player's first scene.
    CPlayerProfile* profile = CPlayerProfile::Instance();
    const TString level = profile ? profile->GetCompletedLevelName() : TString("");
    // With no profile, no level name, or the first scene as the name, the three tip flags are
    // cleared so the tips can show; otherwise they keep their set initial values.
    if (level.Length() == 0 || level == kFirstScene)
        mStuckTipShown = mHintTipShown = mPrintTipShown = false;
    SetTextureListener(true);
}

void CHiddenObjectGame::SelectObjects()
{
    SelectHiddenObjects([] {
        TPlatform* platform = TPlatform::GetInstance();
        // The platform's generator is used when a platform exists, std::rand otherwise.
        return platform ? platform->Rand() : uint32_t(std::rand());
    });
}

int CHiddenObjectGame::CountRemaining() const
{
    int remaining = 0;
    for (const auto& object : GetObjects())
        if (IsLeftToFind(*object))
            ++remaining;
    return remaining;
}

TString CHiddenObjectGame::DescribeState() const
{
    std::string text = std::string("hidden\nsolved ") + (IsLevelCompleted() ? "1" : "0") + "\n";
    TWindowManager* manager = GetWindowManager();
    // The level window is the grandparent. Any other top modal writes "busy", unless a dialogue or
    // the key item's popup writes "popup" first.
    const TWindow* level = GetParent() ? GetParent()->GetParent() : nullptr;
    const TWindow* top = manager ? manager->GetTopModal() : nullptr;
    if (DialogueShowing() || (top && top->GetName() == kKeyItemPopup))
        text += "popup 1\n";
    else if (top != level)
        text += "busy 1\n";
    // The negated background offset is the picture's top-left corner in this window; LocalToScreen
    // turns it into game pixels.
    TPoint origin(-GetBackgroundLeft(), -GetBackgroundTop());
    LocalToScreen(origin);
    text += std::string("picture ") + GetPSDFile().CStr() + "\norigin " + std::to_string(origin.x) + " " +
            std::to_string(origin.y) + "\n";
    for (const auto& object : GetObjects()) {
        if (!IsLeftToFind(*object))
            continue;
        TString item, required;
        // Only the return value of SplitRequirement is written; the split parts are not.
        const bool needs = SplitRequirement(object->GetDisplayName(), item, required);
        // Object positions are shifted by the background offset the other way from origin, so they
        // are relative to the picture.
        text += "object " + std::to_string(object->GetX() + GetBackgroundLeft()) + " " +
                std::to_string(object->GetY() + GetBackgroundTop()) + (needs ? " 1\n" : " 0\n");
    }
    return TString(text.c_str());
}

void CHiddenObjectGame::KeepHintObjects()
{
    for (const auto& object : GetObjects())
        if (auto* hint = dynamic_cast<CHintObject*>(object.get()))
            hint->SetKept(true);
}

void CHiddenObjectGame::OnObjectPicked(CPickableObject& object, int x, int y)
{
    // Bonus objects are tested first, then hints; key objects show no effect, and every other
    // object shows the gliding find effect.
    if (dynamic_cast<CBonusObject*>(&object))
        mFingerprintEffect->Show(x, y);
    else if (dynamic_cast<CHintObject*>(&object))
        mExtraHintEffect->Show(x, y);
    else if (!dynamic_cast<CKeyObject*>(&object))
        mFindEffect->Show(x, y);
    object.PlaySound();
    if (object.GetSprite())
        object.GetSprite()->SetVisible(false);
    object.SetFound(true);
    // The print tip is checked on every find and depends only on the display name containing
    // "print".
    ShowPrintTipOnce(object.GetDisplayName());
    // A find shows the player is not stuck.
    if (!mStuckTipShown) {
        mStuckTipShown = true;
        // The help delay restarts only while the hint tip still waits, so that tip gets a full
        // wait after this find.
        if (!mHintTipShown)
            if (TTimer* timer = FindTimer())
                timer->RestartHelpDelay();
    }

    if (CHiddenObjectGameGUI* hud = FindHud())
        hud->RefreshItemList(GetObjects());

    const uint32_t now = GetTimer();
    TTimer* timer = FindTimer();
    // mFoundOnce keeps the first find from being compared with mLastFind's initial 0. For example,
    // finds at 12000 and 15500 ms are 3500 apart, under 5000, so the timer gains 15; finds at
    // 17000 and 23000 ms gain nothing.
    if (mFoundOnce && uint32_t(now - mLastFind) < kQuickFindMs && timer)
        timer->AddBonus(kQuickFindBonus);
    mFoundOnce = true;
    mLastFind = now;

    // Completion is checked after the object is marked found, so the last find counts; hints are
    // kept before CompleteLevel runs.
    if (CountRemaining() == 0) {
        KeepHintObjects();
        CompleteLevel();
    }
}

void CHiddenObjectGame::CreateGUI(TWindowStyle& style)
{
    SetSize(800, 600);
    TWindow* parent = GetParent();
    TWindow* grandparent = parent ? parent->GetParent() : nullptr;
    // The GUI script runs in the grandparent window, so the HUD sits beside the level window, not
    // inside it.
    if (TWindowManager* manager = GetWindowManager(); manager && grandparent)
        manager->DoScriptString(grandparent, "ReadFile('scripts/hiddenGUI.lua')");
}

void CHiddenObjectGame::CheckFreeHint()
{
    TWindow* parent = GetParent();
    TWindow* grandparent = parent ? parent->GetParent() : nullptr;
    // This timer is found by name under the grandparent, not through FindTimer.
    TTimer* timer = grandparent ? WindowCast<TTimer>(grandparent->FindChild("Timer", -1)) : nullptr;
    if (!timer || !timer->IsIdleLong())
        return;
    SendMessage(new TMessage(0, "ShowFreeHint", nullptr));
    // The idle time is reset after the message is sent, so the next free hint waits a whole idle
    // period again.
    timer->ResetIdle();
}

void CHiddenObjectGame::RestartHelpDelayUnlessTipsDone()
{
    // When both delayed tips are done, nothing waits for the delay, so the timer is left alone.
    if (mStuckTipShown && mHintTipShown)
        return;
    if (TTimer* timer = FindTimer())
        timer->RestartHelpDelay();
}

void CHiddenObjectGame::ShowStuckTipOnce()
{
    TTimer* timer = FindTimer();
    // The tip shows only when the timer's help delay stamp reads 0, the timer exists and no
    // dialogue is open.
    if (mStuckTipShown || !timer || timer->GetHelpDelayStamp() != 0 || DialogueShowing())
        return;
    mStuckTipShown = true;
    if (TDialogue* dialogue = GetDialogue())
        dialogue->ShowCompletelyStuckHint();
    // The delay restarts for the hint tip if it still waits, so the two tips never show in the
    // same tick.
    if (!mHintTipShown)
        timer->RestartHelpDelay();
}

void CHiddenObjectGame::ShowHintTipOnce()
{
    TTimer* timer = FindTimer();
    if (!timer || mHintTipShown || timer->GetHelpDelayStamp() != 0 || DialogueShowing())
        return;
    mHintTipShown = true;
    if (TDialogue* dialogue = GetDialogue())
        dialogue->ShowHintHelp();
    RestartHelpDelayUnlessTipsDone();
}

void CHiddenObjectGame::ShowPrintTipOnce(const TString& displayName)
{
    // Unlike the other two tips, this one does not wait for the help delay.
    if (mPrintTipShown || displayName.Find("print") < 0 || DialogueShowing())
        return;
    mPrintTipShown = true;
    if (TDialogue* dialogue = GetDialogue())
        dialogue->ShowFingerprintHelp();
}

bool CHiddenObjectGame::UpdateGame()
{
    if (mLevelBegun) {
        CheckFreeHint();
        ShowStuckTipOnce();
        ShowHintTipOnce();
    } else {
        // Until play begins, the delay restarts on every tick, so it counts from the start of
        // play.
        RestartHelpDelayUnlessTipsDone();
    }
    return true;
}

bool CHiddenObjectGame::IsAnythingMoving()
{
    // With no effects root, InitGame has not run yet; reporting movement keeps the scene drawn.
    if (!mEffectsRoot)
        return true;
    const CEphemeralSprite* effects[] = {mFreeHintEffect.get(), mHintEffect.get(), mExtraHintEffect.get(),
                                         mFingerprintEffect.get(), mMissEffect.get(), mFindEffect.get()};
    for (const CEphemeralSprite* effect : effects)
        if (effect && effect->IsShowing())
            return true;
    if (HasLevelAnimations() || AreTexturesLost())
        return true;
    if (const CHiddenObjectGameGUI* hud = FindHud(); hud && hud->IsAnimating())
        return true;
    TWindowManager* manager = GetWindowManager();
    // Without a window manager or root the state cannot be judged, so the scene keeps being drawn.
    if (!manager || !manager->GetRoot())
        return true;
    return DialogueShowing() || HoldsPointerDrawnWindow(manager->GetRoot());
}

void CHiddenObjectGame::OnLevelBegun()
{
    // The help texts wait from here: the ticks before play may not have
    // run while the fade-in lay over the level.
    RestartHelpDelayUnlessTipsDone();
    mLevelBegun = true;
    if (CHiddenObjectGameGUI* hud = FindHud())
        hud->RefreshItemList(GetObjects());
}

void CHiddenObjectGame::ShowPrint(const TString& print)
{
    // A print found outside a hidden-object HUD has nowhere to show.
    if (CHiddenObjectGameGUI* hud = FindHud())
        hud->ShowPrint(print);
}

void CHiddenObjectGame::OnWrongClick(int x, int y)
{
    TTimer* timer = FindTimer();
    if (!timer)
        return;
    timer->Penalize();
    // The penalty shows at the countdown (in timed mode); the player also
    // sees where the click went that cost it.
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (profile && profile->GetUserTimedMode() != 0)
        mMissEffect->Show(x, y);
}

void CHiddenObjectGame::OnTexturesLost()
{
    // The objects are rebuilt from the reloaded textures.
    RecoverTexturesWith(&CPickableScene::RebuildObjects);
}

template <class F> void CHiddenObjectGame::MarkObjects(CEphemeralSprite& effect, F listed, const char* sound)
{
    // A copy: a sound or effect may not change the queue under the walk.
    std::vector<CPickableObject*> objects;
    for (const auto& object : GetObjects())
        objects.push_back(object.get());
    for (CPickableObject* object : objects) {
        const std::shared_ptr<TSprite>& sprite = object->GetSprite();
        // Only visible sprites are marked; OnObjectPicked hides a found object's sprite, so found
        // objects get no mark.
        if (!sprite || !sprite->IsVisible() || !listed(*object))
            continue;
        const TMat3& place = sprite->GetSpec().mMatrix;
        // The effect goes to the sprite's translation, its draw matrix's row 2.
        effect.Show(int(place.At(2, 0)), int(place.At(2, 1)));
        if (sound)
            CPickableObjectGame::PlaySound(sound);
    }
}

bool CHiddenObjectGame::OnMessage(TMessage* message)
{
    // A null message yields empty text, which matches neither message and returns false.
    const TString text = message ? message->GetText() : TString();
    if (text == "ShowHint") {
        MarkObjects(
            *mHintEffect,
            [](CPickableObject& object) {
                // "ShowHint" marks ordinary and key objects but not bonus or hint objects;
                // "ShowFreeHint" marks every visible object and plays no sound.
                return !dynamic_cast<CBonusObject*>(&object) && !dynamic_cast<CHintObject*>(&object);
            },
            "audio/sfx/hint.ogg");
        return true;
    }
    if (text == "ShowFreeHint") {
        MarkObjects(
            *mFreeHintEffect, [](CPickableObject&) { return true; }, nullptr);
        return true;
    }
    return false;
}

void CHiddenObjectGame::Draw()
{
    CPickableObjectGame::Draw();
    if (!mEffectsRoot)
        return;
    // The effects update on every draw and before drawing, so an expired effect leaves in the same
    // frame and the moving effect steps once per frame.
    mFreeHintEffect->Update();
    mFingerprintEffect->Update();
    mExtraHintEffect->Update();
    mHintEffect->Update();
    mMissEffect->Update();
    mFindEffect->Update();
    if (TDrawState* state = TDrawState::Peek()) {
        EndDraw2dIfBegun block(state->Begin2d());
        // The effects are drawn after the scene, so they lie on top of it.
        mEffectsRoot->Draw(TDrawSpec(), -1);
    }
}
