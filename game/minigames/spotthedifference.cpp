/*
 * Window for the spot-the-difference game. The scene objects that have sprites go into mObjects,
 * and their names go to CSpotDiffRules, so an object's index in mObjects is its index in the
 * rules. A pick asks the rules, then marks both objects found, circles them and may add time; a
 * wrong click shows a cross and costs time. A scene that does not pair up leaves mRules null, and
 * picks, misses and hints then do nothing. Lost textures rebuild the scene, and the rules carry
 * the found pairs over by name.
 */
#include "game/minigames/spotthedifference.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/graphics/sprites/animatedsprite.h"
#include "core/graphics/sprites/animatedtexture.h"
#include "core/graphics/sprites/sprite.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/script/message.h"
#include "core/windows/modalwindow.h"
#include "core/windows/widgets/text.h"
#include "game/minigames/minigamewindow.h"
#include "game/minigames/rules/minigamescore.h"
#include "game/scenes/ephemeralsprite.h"
#include "game/windows/timer.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Frame 0 of its animation, then "DoAnim" from the start.
void Restart(TAnimatedSprite& sprite)
{
    if (const std::shared_ptr<TAnimatedTexture>& texture = sprite.GetAnimatedTexture())
        texture->SetCurrentFrame(0);
    sprite.Play("DoAnim");
}

// A point on the object's own pixels with a small opaque margin, nearest
// its centre; the centre when there is none.
TPoint ClickPoint(const CPickableObject& object, const TDrawSpec& root)
{
    TSprite& sprite = *object.GetSprite();
    const TPoint centre = minigame::SpritePosition(sprite);
    // A point counts only if it and the four points 2 pixels away on each side all hit the sprite,
    // which keeps the answer inside the shape and off its rim.
    auto solid = [&](int x, int y) {
        for (const TPoint& d : {TPoint{0, 0}, TPoint{2, 0}, TPoint{-2, 0}, TPoint{0, 2}, TPoint{0, -2}})
            if (!sprite.HitTest(x + d.x, y + d.y, root, 1, -1))
                return false;
        return true;
    };
    // Scans square rings around the centre, radius 0 to 58 in steps of 2, testing only each ring's
    // border (|dx| or |dy| equal to r). r = 0 tests the centre, and r = 2 the 8 points around it.
    // The first solid point in scan order wins.
    for (int r = 0; r < 60; r += 2)
        for (int dy = -r; dy <= r; dy += 2)
            for (int dx = -r; dx <= r; dx += 2)
                if ((std::abs(dx) == r || std::abs(dy) == r) && solid(centre.x + dx, centre.y + dy))
                    return TPoint{centre.x + dx, centre.y + dy};
    return centre;
}

} // namespace

// mMarks is an empty sprite that only parents the circles; mCross is one sprite reused for every
// wrong click.
CSpotTheDifference::CSpotTheDifference()
    : mMarks(TSprite::Create(0, nullptr)), mCross(TAnimatedSprite::Create(1))
{
    mCross->SetTexture(TAnimatedTexture::Get("diff/cross.xml"));
}

CSpotTheDifference::~CSpotTheDifference() = default;

TWindow* CSpotTheDifference::Create()
{
    return new CSpotTheDifference();
}

bool CSpotTheDifference::LoadObjects()
{
    mObjects.clear();
    std::vector<TString> names;
    // Objects without a sprite are left out of both lists, which keeps mObjects and names aligned
    // index for index.
    for (const std::unique_ptr<CPickableObject>& object : GetObjects()) {
        if (!object->GetSprite())
            continue;
        mObjects.push_back(object.get());
        names.push_back(object->GetDisplayName());
    }
    // On failure mObjects keeps its entries; the callers clear it.
    if (!mRules->Load(names))
        return false;
    // A reloaded scene keeps what was found.
    for (size_t i = 0; i < mObjects.size(); ++i)
        mObjects[i]->SetFound(mRules->IsFound(int(i)));
    return true;
}

void CSpotTheDifference::PostInit(TWindowStyle& style)
{
    CPickableObjectGame::PostInit(style);
    mRules = std::make_unique<CSpotDiffRules>();
    // Refused by dropping the rules: every handler then returns early, and the counter reads 0 of
    // 0.
    if (!LoadObjects()) {
        LogMessage("ERROR: SpotTheDiff %s: \"%s\" does not pair up; level refused",
                   LoggedText(GetSceneName()).CStr(), LoggedText(GetPSDFile()).CStr());
        mRules.reset();
        mObjects.clear();
    }
    UpdateCounter();
    // The bonus or penalty stands to the right of the plate, its words
    // (centred in a box 112 wide) beginning just past the plate's edge,
    // with their foot on the digits' line; below the plate is the counter.
    minigame::MoveTimerTexts(*this, TPoint{378, 75}, TPoint{458, 78});
    SetTextureListener(true);

    TModalWindow* modal = GetModalAncestor();
    mHintRoot = TSprite::Create(0, nullptr);
    // With a modal ancestor, the sparkles' animation task and the cross run on the modal window's
    // clock.
    for (std::shared_ptr<TSprite>& effect : mHintEffects) {
        effect = CreateFxSprite(1, "fx/hint.lua", nullptr);
        if (TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek(); task && modal)
            task->SetClock(&modal->GetClock());
        mHintRoot->AddChild(effect);
    }
    if (modal) {
        mCross->SetClock(&modal->GetClock());
    }
}

void CSpotTheDifference::Draw()
{
    CPickableObjectGame::Draw();
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return;
    EndDraw2dIfBegun block(state->Begin2d());
    const TDrawSpec identity;
    mMarks->Draw(identity, -1);
    if (mCross->IsPlaying(-1))
        mCross->Draw(identity, -1);
    // The hint expires here, on the first draw at least kHintMs after it was shown.
    if (mHintShown && GetTimer() - mHintTime >= kHintMs)
        mHintShown = false;
    if (mHintShown)
        mHintRoot->Draw(identity, -1);
}

void CSpotTheDifference::UpdateCounter()
{
    TWindow* parent = GetParent();
    TText* counter = parent ? WindowCast<TText>(parent->FindChild("remainingDiffs", -1)) : nullptr;
    if (!counter)
        return;
    const int found = mRules ? mRules->GetFoundCount() : 0;
    const int pairs = mRules ? mRules->GetPairCount() : 0;
    // Shows the found count and the pair count, with the two words taken from GetText.
    counter->SetText(
        TString::Format("%s %d %s %d", GetText("differences").CStr(), found, GetText("of").CStr(), pairs));
}

void CSpotTheDifference::AddCircle(const CPickableObject& object)
{
    // A new circle on each call. A find adds two, one per object, and GetMarkCount counts them.
    std::shared_ptr<TAnimatedSprite> circle = TAnimatedSprite::Create(1);
    circle->SetTexture(TAnimatedTexture::Get("diff/circle.xml"));
    const TPoint at = minigame::SpritePosition(*object.GetSprite());
    minigame::PlaceSprite(*circle, float(at.x), float(at.y));
    if (TModalWindow* modal = GetModalAncestor())
        circle->SetClock(&modal->GetClock());
    Restart(*circle);
    mMarks->AddChild(circle);
}

size_t CSpotTheDifference::GetMarkCount() const
{
    return mMarks->GetChildren().size();
}

void CSpotTheDifference::OnObjectPicked(CPickableObject& object, int, int)
{
    // The object's position in mObjects is its rules index; an object outside the list, such as
    // one without a sprite, is ignored.
    const auto it = std::find(mObjects.begin(), mObjects.end(), &object);
    if (!mRules || it == mObjects.end())
        return;
    const TSpotFind find = mRules->Find(int(it - mObjects.begin()), GetTimer());
    // A partner of -1 means the pair was found before, so there is no second sound, circle or
    // bonus.
    if (find.mPartner < 0)
        return;
    CPickableObject& partner = *mObjects[size_t(find.mPartner)];
    object.SetFound(true);
    partner.SetFound(true);
    UpdateCounter();
    AddCircle(partner);
    AddCircle(object);
    minigame::PlayEffect("audio/sfx/correct.ogg");
    if (TTimer* timer = FindTimer(); timer && find.mBonus)
        timer->AddBonus(kFindBonusSeconds);
    // The level also ends when no object is visible any more, even if the rules still count pairs
    // as missing.
    if (find.mCompleted || !AnyObjectShown())
        CompleteLevel();
}

bool CSpotTheDifference::AnyObjectShown() const
{
    for (const std::unique_ptr<CPickableObject>& object : GetObjects())
        if (object->GetSprite() && object->GetSprite()->IsVisible())
            return true;
    return false;
}

void CSpotTheDifference::OnWrongClick(int x, int y)
{
    // A refused level takes no penalty for misses.
    if (!mRules)
        return;
    minigame::PenalizeMiss(FindTimer());
    minigame::PlaceSprite(*mCross, float(x), float(y));
    Restart(*mCross);
    minigame::PlayEffect("audio/sfx/wrong.ogg");
}

bool CSpotTheDifference::OnMessage(TMessage* message)
{
    // Other messages are passed on by returning false. ShowHint is always consumed, even when
    // nothing is left to point at.
    if (!message || message->GetText() != "ShowHint")
        return false;
    const int hint = mRules ? mRules->GetHintObject() : -1;
    if (hint >= 0) {
        const TPoint first = minigame::SpritePosition(*mObjects[size_t(hint)]->GetSprite());
        // The hint object has a partner, because Load accepts only scenes in which every object
        // pairs up.
        const TPoint second =
            minigame::SpritePosition(*mObjects[size_t(mRules->FindPartner(hint))]->GetSprite());
        TModalWindow* modal = GetModalAncestor();
        for (std::shared_ptr<TSprite>& effect : mHintEffects) {
            // Each hint sparkles from the start; an ended sparkle has left the root.
            RenewEffect(effect, modal ? &modal->GetClock() : nullptr);
            mHintRoot->AddChild(effect);
        }
        // The first sparkle marks the hint object, the second its partner.
        minigame::PlaceSprite(*mHintEffects[0], float(first.x), float(first.y));
        minigame::PlaceSprite(*mHintEffects[1], float(second.x), float(second.y));
        mHintShown = true;
        mHintTime = GetTimer();
    }
    return true;
}

TPoint CSpotTheDifference::GetHintPosition(int effect) const
{
    return minigame::SpritePosition(*mHintEffects[effect]);
}

void CSpotTheDifference::OnTexturesLost()
{
    // Returns with the lost flag still set, so the reload waits for a usable display.
    if (!IsDisplayUsable())
        return;
    // The old sprites go with their objects; the rules remember the found
    // pairs by name, so the new objects take them over.
    ClearScene();
    LoadPSDScene();
    // With no rules the level was already refused, so nothing is loaded into it.
    if (mRules && !LoadObjects()) {
        LogMessage("ERROR: SpotTheDiff %s: the reloaded scene does not pair up",
                   LoggedText(GetSceneName()).CStr());
        mRules.reset();
        mObjects.clear();
    }
    // Cleared after a failed reload as well.
    ClearTexturesLost();
}

int CSpotTheDifference::GetScore()
{
    TTimer* timer = FindTimer();
    return TimeScore(timer != nullptr, timer ? timer->GetFractionLeft() : 0.0f);
}

TString CSpotTheDifference::DescribeState() const
{
    if (!mRules)
        return TString();
    // "diff ID FOUND PX PY" for every object, PX PY a point on it.
    std::string text = minigame::DescribeHeader("spotdiff", mRules->IsSolved(), false);
    for (size_t i = 0; i < mObjects.size(); ++i) {
        const CPickableObject& object = *mObjects[i];
        text += std::string("diff ") + object.GetDisplayName().CStr() + " " +
                (object.IsFound() ? "1 " : "0 ") +
                minigame::ScreenPoint(*this, ClickPoint(object, GetSceneRoot()->GetSpec())) + "\n";
    }
    return TString(text.c_str());
}
