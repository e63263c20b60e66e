/*
 * Runs the card-pairs game. InitGame loads the back and every face from the level, and it refuses
 * the level, leaving mRules null, if any card picture is missing. Otherwise it makes two hidden
 * sprites per face, deals the rules, swaps the sprites to match the deal, and lays and rotates the
 * cards on the display. Draw shows face-up cards and draws one shared back sprite at each
 * face-down card's matrix. OnMouseDown hit-tests face-down cards, turns the hit one through the
 * rules, and sparkles both cards of a match for kMatchEffectMs.
 */
#include "game/minigames/pairsgame.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowstyle.h"
#include "game/minigames/minigamewindow.h"
#include "game/scenes/ephemeralsprite.h"
#include "game/windows/timer.h"

#include <algorithm>
#include <utility>

namespace {

std::shared_ptr<TTexture> LoadCard(TWindowStyle& style, const char* key)
{
    const TString name = style.GetString(key, "");
    // An empty name gives nullptr without a lookup, so the error is logged for it too.
    std::shared_ptr<TTexture> texture = name.Length() ? TTexture::Get(name) : nullptr;
    if (!texture)
        LogMessage("ERROR: PairsWindow: card \"%s\" (%s) not found; level refused", LoggedText(name).CStr(),
                   key);
    return texture;
}

} // namespace

CPairsGame::CPairsGame() = default;

CPairsGame::~CPairsGame() = default;

TWindow* CPairsGame::Create()
{
    return new CPairsGame();
}

void CPairsGame::InitGame(TWindowStyle& style)
{
    std::shared_ptr<TTexture> back = LoadCard(style, "CardBack");
    std::array<std::shared_ptr<TTexture>, CPairsRules::kFaceCount> faces;
    std::array<TString, CPairsRules::kFaceCount> faceNames;
    // Every face is loaded even after one fails, so each missing card gets its own log line.
    bool complete = back != nullptr;
    for (int k = 0; k < CPairsRules::kFaceCount; ++k) {
        faces[size_t(k)] = LoadCard(style, TString::Format("Card%02d", k + 1).CStr());
        complete = complete && faces[size_t(k)];
        if (faces[size_t(k)])
            faceNames[size_t(k)] = faces[size_t(k)]->GetFileName();
    }
    if (!complete)
        return;

    mBack = TSprite::Create(0, back);
    mRoot = TSprite::Create(0, nullptr);
    mRules = std::make_unique<CPairsRules>(faceNames);
    for (int k = 0; k < CPairsRules::kFaceCount; ++k) {
        // Both copies of a face start hidden and sit at indices 2k and 2k+1 until the swaps below.
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<TSprite> card = TSprite::Create(0, faces[size_t(k)]);
            card->SetVisible(false);
            mRoot->AddChild(card);
            mCards[size_t(2 * k + i)] = card;
        }
    }
    // The deal exchanges the sprites with the rules' faces, draw for draw.
    std::vector<uint32_t> draws;
    const TRandomSource random = PlatformRandom();
    // Two draws are made per slot. The rules consume them in order, and the swaps below reuse the
    // same pairs.
    for (int i = 0; i < 2 * CPairsRules::kSlotCount; ++i)
        draws.push_back(random());
    size_t next = 0;
    mRules->Deal([&] { return draws[next++]; });
    for (int i = 0; i < CPairsRules::kSlotCount; ++i) {
        // The low two bits of each draw give j = 4a + b, in 0 to 15. For example, draws 6 and 9
        // give 4·2 + 1 = 9, so slot i swaps with slot 9.
        const int j = int(4 * (draws[size_t(2 * i)] & 3) + (draws[size_t(2 * i + 1)] & 3));
        std::swap(mCards[size_t(i)], mCards[size_t(j)]);
    }

    int width = 0, height = 0;
    minigame::GetDisplaySize(width, height);
    // The cards are laid out using the back picture's size.
    const auto placements = CPairsRules::Lay(width, height, back->GetWidth(), back->GetHeight(), random);
    for (int i = 0; i < CPairsRules::kSlotCount; ++i) {
        TMat3& matrix = mCards[size_t(i)]->GetSpec().mMatrix;
        // The matrix is reset before the rotation, so no earlier transform carries over.
        // PlaceSprite then writes only the translation.
        matrix = TMat3();
        matrix.Rotate(placements[size_t(i)].mAngle);
        minigame::PlaceSprite(*mCards[size_t(i)], placements[size_t(i)].mX, placements[size_t(i)].mY);
    }

    TModalWindow* modal = GetModalAncestor();
    mEffectRoot = TSprite::Create(0, nullptr);
    for (std::shared_ptr<TSprite>& effect : mEffects) {
        effect = CreateFxSprite(1, "fx/hint.lua", nullptr);
        // Each effect follows the modal window's clock, taken from the current animation task,
        // when both exist.
        if (TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek(); task && modal)
            task->SetClock(&modal->GetClock());
        mEffectRoot->AddChild(effect);
    }
}

void CPairsGame::PostInit(TWindowStyle& style)
{
    TGameWindow::PostInit(style);
    // The base PostInit runs first, and then the timer texts move.
    minigame::MoveTimerTexts(*this, TPoint{77, 90}, TPoint{77, 90});
}

void CPairsGame::Draw()
{
    TGameWindow::Draw();
    TDrawState* state = TDrawState::Peek();
    if (!mRules || !state)
        return;
    EndDraw2dIfBegun block(state->Begin2d());
    const TDrawSpec identity;
    for (int i = 0; i < CPairsRules::kSlotCount; ++i) {
        TSprite& card = *mCards[size_t(i)];
        // A face-up card is made visible before it is drawn. A face-down card is drawn as the
        // shared back at the card's own matrix.
        if (mRules->IsFaceUp(i)) {
            card.SetVisible(true);
            card.Draw(identity, -1);
        } else {
            mBack->GetSpec().mMatrix = card.GetSpec().mMatrix;
            mBack->Draw(identity, -1);
        }
    }
    if (mEffectShown) {
        // The sparkle stops drawing once kMatchEffectMs have passed since the match.
        if (GetTimer() - mMatchTime >= kMatchEffectMs)
            mEffectShown = false;
        else
            mEffectRoot->Draw(identity, -1);
    }
}

bool CPairsGame::OnMouseDown(const TPoint& point)
{
    if (!mRules || minigame::IsConversationShowing())
        return false;
    // This runs on every accepted click before the hit test, so IsFaceUp below reads the rules'
    // state after it.
    mRules->TurnBack();
    int hit = -1;
    // The first face-down card in slot order whose bounds hold the point is hit. Face-up cards are
    // never hit.
    for (int i = 0; i < CPairsRules::kSlotCount && hit < 0; ++i) {
        if (mRules->IsFaceUp(i))
            continue;
        TRect bounds;
        mCards[size_t(i)]->GetBounds(bounds, mRoot->GetSpec(), -1);
        if (bounds.Contains(point))
            hit = i;
    }
    // A click that hits no card is reported as not handled.
    if (hit < 0)
        return false;
    minigame::RequestRedraw();
    const EPairsTurn turn = mRules->Turn(hit);
    if (turn == EPairsTurn::kMatch) {
        const auto slots = mRules->GetMatchSlots(mRules->GetFace(hit));
        TModalWindow* modal = GetModalAncestor();
        for (int e = 0; e < 2; ++e) {
            // Each match sparkles from the start; an ended sparkle has left the root.
            RenewEffect(mEffects[e], modal ? &modal->GetClock() : nullptr);
            mEffectRoot->AddChild(mEffects[e]);
            const TMat3& m = mCards[size_t(slots[size_t(e)])]->GetSpec().mMatrix;
            // Each sparkle sits at its matched card's translation, truncated to whole pixels.
            minigame::PlaceSprite(*mEffects[e], float(int(m.At(2, 0))), float(int(m.At(2, 1))));
        }
        mMatchTime = GetTimer();
        mEffectShown = true;
        minigame::PlayEffect("audio/sfx/correct.ogg");
        // The level completes on the match that solves the rules.
        if (mRules->IsSolved())
            CompleteLevel();
    } else if (turn == EPairsTurn::kMismatch) {
        minigame::PlayEffect("audio/sfx/wrong.ogg");
    }
    return true;
}

int CPairsGame::GetScore()
{
    if (!mRules)
        return 0;
    TTimer* timer = FindTimer();
    return mRules->GetScore(timer != nullptr, timer ? timer->GetFractionLeft() : 0.0f);
}

TString CPairsGame::DescribeState() const
{
    if (!mRules)
        return TString();
    // "card SLOT FACE UP PX PY", the face with its blanks as '_'.
    std::string text = minigame::DescribeHeader("pairs", mRules->IsSolved(), false);
    for (int i = 0; i < CPairsRules::kSlotCount; ++i) {
        TRect bounds;
        // The centre uses integer division. For example, left 100 and right 161 give x 130.
        mCards[size_t(i)]->GetBounds(bounds, mRoot->GetSpec(), -1);
        std::string face = mRules->GetFace(i).CStr();
        std::replace(face.begin(), face.end(), ' ', '_');
        text += "card " + std::to_string(i) + " " + face + " " + (mRules->IsFaceUp(i) ? "1 " : "0 ") +
                minigame::ScreenPoint(*this, TPoint{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2}) +
                "\n";
    }
    return TString(text.c_str());
}
