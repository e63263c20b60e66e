/*
 * Runs the jigsaw on a layered PSD scene whose objects are the pieces. PostInit records each
 * piece's home from its sprite's translation, builds CJigsawRules from those homes and scatters
 * the pieces. The rules then own every piece's position and turn. mPieces holds the scene objects
 * in the same order as the rules' pieces, and Place copies a rules piece back onto its sprite
 * after each pick, move, turn or drop. GetScore and DescribeState read the rules, and both return
 * empty results while mRules is still null.
 */
#include "game/minigames/jigsaw.h"

#include "core/graphics/sprites/sprite.h"
#include "core/platform/log.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowstyle.h"
#include "game/minigames/minigamewindow.h"
#include "game/windows/timer.h"

#include <algorithm>

CJigsaw::CJigsaw()
{
    minigame::ReportPlayed("++PlayedJigsawGame");
}

CJigsaw::~CJigsaw()
{
    minigame::ReportClosed("JigsawGameComplete");
}

TWindow* CJigsaw::Create()
{
    return new CJigsaw();
}

void CJigsaw::InitGame(TWindowStyle& style)
{
    // The base InitGame runs first, and the stack point is read after it.
    CPickableObjectGame::InitGame(style);
    mStackX = style.GetInt("stackOriginX", 0);
    mStackY = style.GetInt("stackOriginY", 0);
    if (TModalWindow* modal = GetModalAncestor())
        modal->SetFocusChild(this);
    // The piece picked last lies on top and is hit first next time.
    SetPickedObjectToFront(true);
    // A display change blanks the pictures made from the layers.
    SetTextureListener(true);
}

void CJigsaw::PostInit(TWindowStyle& style)
{
    // The size is set before the base PostInit builds the scene, and it matches the 800 x 600 area
    // passed to Scatter below.
    SetSize(800, 600);
    CPickableObjectGame::PostInit(style);
    std::vector<TPoint> homes;
    for (const std::unique_ptr<CPickableObject>& object : GetObjects()) {
        // Objects without a sprite get no home and no entry in mPieces, so homes[i] and mPieces[i]
        // describe the same piece.
        if (!object->GetSprite())
            continue;
        const TMat3& at = object->GetSprite()->GetSpec().mMatrix;
        // A home is the translation row of the sprite's matrix as laid out in the PSD, truncated
        // to whole pixels.
        homes.push_back(TPoint{int(at.At(2, 0)), int(at.At(2, 1))});
        mPieces.push_back(object.get());
    }
    if (mPieces.empty())
        LogMessage("ERROR: Jigsaw %s: no pieces in \"%s\"", LoggedText(GetSceneName()).CStr(),
                   LoggedText(GetPSDFile()).CStr());
    // The rules are built even with no pieces, so mRules is non-null from here on.
    mRules = std::make_unique<CJigsawRules>(homes);
    mRules->Scatter(mStackX, mStackY, 800, 600, PlatformRandom());
    for (size_t i = 0; i < mPieces.size(); ++i)
        Place(int(i));
    minigame::MoveTimerTexts(*this, TPoint{77, 90}, TPoint{77, 90});
}

int CJigsaw::IndexOf(const CPickableObject& object) const
{
    const auto it = std::find(mPieces.begin(), mPieces.end(), &object);
    return it == mPieces.end() ? -1 : int(it - mPieces.begin());
}

void CJigsaw::Place(int index)
{
    // The rules' transform supplies the turn. Its translation row is then overwritten with the
    // piece's position and 2,2 is reset to 1, so the turn never moves the piece.
    const TJigsawPiece& piece = mRules->GetPieces()[size_t(index)];
    TMat3& matrix = mPieces[size_t(index)]->GetSprite()->GetSpec().mMatrix;
    matrix = piece.mTransform;
    matrix.At(2, 0) = piece.mPosition.x;
    matrix.At(2, 1) = piece.mPosition.y;
    matrix.At(2, 2) = 1.0f;
}

void CJigsaw::OnObjectPicked(CPickableObject& object, int x, int y)
{
    const int index = IndexOf(object);
    // A picked object that is not a piece is ignored.
    if (index < 0)
        return;
    mRules->Pick(index);
    // Layer 2 lifts the carried piece above the resting ones, which go back to layer 1 when they
    // snap.
    object.GetSprite()->SetLayer(2);
    // Picking up a piece that had snapped clears its found mark, so DescribeState lists it again.
    object.SetFound(false);
}

bool CJigsaw::OnMouseMove(const TPoint& point)
{
    if (mRules && mRules->Move(point)) {
        Place(mRules->GetHeld());
        minigame::RequestRedraw();
    }
    // The move is reported as handled even when nothing is carried.
    return true;
}

bool CJigsaw::OnRightButton()
{
    // The right button does nothing unless a piece is held.
    if (mRules && mRules->GetHeld() >= 0) {
        mRules->TurnHeld();
        Place(mRules->GetHeld());
        minigame::RequestRedraw();
    }
    return true;
}

void CJigsaw::OnObjectReleased(CPickableObject&, int, int)
{
    // A release with no piece held does nothing.
    const int held = mRules ? mRules->GetHeld() : -1;
    if (held < 0)
        return;
    CPickableObject& piece = *mPieces[size_t(held)];
    auto settle = [&] {
        Place(held);
        minigame::RequestRedraw();
        piece.SetFound(true);
        minigame::PlayEffect("audio/sfx/find.ogg");
    };
    // The rules complete the level before they count the last placement,
    // so the score leaves that one out.
    const TJigsawDrop drop = mRules->Drop([&] {
        settle();
        // This runs inside Drop, before Drop returns, when the drop completes the level.
        CompleteLevel();
    });
    // A drop that does not snap leaves the piece where Move last placed it.
    if (!drop.mSnapped)
        return;
    // On the completing drop, settle has already run inside the callback, so it is not run twice.
    if (!drop.mCompleted)
        settle();
    piece.GetSprite()->SetLayer(1);
}

int CJigsaw::GetScore()
{
    if (!mRules)
        return 0;
    TTimer* timer = FindTimer();
    // Without a timer the rules get a fraction of 0.
    return mRules->GetScore(timer != nullptr, timer ? timer->GetFractionLeft() : 0.0f);
}

TString CJigsaw::DescribeState() const
{
    if (!mRules)
        return TString();
    // "piece ID PX PY HX HY" for each loose piece, the one a press hits
    // first (drawn on top) first, from where it lies to its home; then
    // "turn ID N" when N right-button presses must bring it upright.
    std::string text = minigame::DescribeHeader("jigsaw", mRules->IsSolved(), false);
    const TObjects& objects = GetObjects();
    // The objects are walked from the back of the list. Non-pieces and snapped pieces are skipped.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        const int index = IndexOf(**it);
        if (index < 0 || (*it)->IsFound())
            continue;
        const TJigsawPiece& piece = mRules->GetPieces()[size_t(index)];
        const std::string id = (*it)->GetDisplayName().CStr();
        text += "piece " + id + " " +
                minigame::ScreenPoint(*this, TPoint{int(piece.mPosition.x), int(piece.mPosition.y)}) + " " +
                minigame::ScreenPoint(*this, piece.mHome) + "\n";
        if (const int turns = CJigsawRules::TurnsToUpright(piece.mTransform))
            text += "turn " + id + " " + std::to_string(turns) + "\n";
    }
    return TString(text.c_str());
}
