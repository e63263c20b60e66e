/*
 * Runs the tile-swapping game. InitGame reads the level, cuts the picture into tiles, creates and
 * scrambles the rules for that grid, lays the tiles out and makes two hint effects. A click
 * hit-tests a tile and passes its home coordinates to the rules. When two pieces are exchanged, a
 * hint shows for each piece that landed home, the tiles are laid out again, and a solved board
 * completes the level. mRules stays null when the picture cannot be built, so clicks, scoring and
 * the state description do nothing.
 */
#include "game/minigames/flipsaw.h"

#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/graphics/sprites/sprite.h"
#include "core/platform/platform.h"
#include "core/graphics/display/drawstate.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowstyle.h"
#include "game/minigames/minigamewindow.h"
#include "game/scenes/ephemeralsprite.h"
#include "game/windows/timer.h"

namespace {

// The grid size used for each axis the level leaves out.
constexpr int kDefaultGrid = 5;

// Cells (2,0) and (2,1) of the matrix hold the sprite's translation.
void SetPosition(TSprite& sprite, float x, float y)
{
    sprite.GetSpec().mMatrix.At(2, 0) = x;
    sprite.GetSpec().mMatrix.At(2, 1) = y;
}

} // namespace

CFlipsaw::CFlipsaw() = default;

CFlipsaw::~CFlipsaw() = default;

TWindow* CFlipsaw::Create()
{
    return new CFlipsaw();
}

void CFlipsaw::InitGame(TWindowStyle& style)
{
    const minigame::TTileLevel level = minigame::ReadTileLevel(style, kDefaultGrid);
    // On failure mRules stays null, which is the refused state the other methods check for.
    if (!mPicture.Build("FlipsawWindow", level.mPicture, level.mTilesAcross, level.mTilesDown, level.mOriginX,
                        level.mOriginY, false))
        return;
    // The picture took only a grid that a board holds.
    mRules = std::make_unique<CFlipsawRules>(uint16_t(level.mTilesAcross), uint16_t(level.mTilesDown));
    // Scrambled before the first layout, so the board never appears solved.
    mRules->Scramble();
    LayOut();

    // The effects pause with the level's modal window, as its animations do.
    TModalWindow* modal = GetModalAncestor();
    // Right after each sprite is made, the effect task that Peek returns gets the modal window's
    // clock; without a modal window it keeps its own.
    for (THint& hint : mHints) {
        hint.mSprite = CreateFxSprite(1, "fx/hint.lua", nullptr);
        if (TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek(); task && modal)
            task->SetClock(&modal->GetClock());
    }
}

void CFlipsaw::LayOut()
{
    const CTileGeometry& geometry = mPicture.GetGeometry();
    const TileBoard& board = mRules->GetBoard();
    // Each tile is found by its home cell and drawn where its piece sits now: a tile whose home is
    // (2,0) and whose piece sits at row 1, column 4 goes to the rest position of (1,4).
    for (int index = 0; index < mPicture.GetTileCount(); ++index) {
        const GamePiece* piece =
            board.FindPieceByHome(uint16_t(mPicture.HomeX(index)), uint16_t(mPicture.HomeY(index)));
        const TVec2 rest = geometry.GetRestPosition(piece->GetRow(), piece->GetColumn());
        mPicture.Place(index, TVec3(rest.x, rest.y, 1.0f));
    }
    minigame::RequestRedraw();
}

void CFlipsaw::ShowHint(THint& hint, const GamePiece& piece)
{
    if (!hint.mSprite)
        return;
    TModalWindow* modal = GetModalAncestor();
    // The effect is renewed against the modal clock, or against null when there is no modal
    // window.
    RenewEffect(hint.mSprite, modal ? &modal->GetClock() : nullptr);
    const TPoint centre = mPicture.GetGeometry().GetCellCentre(piece.GetRow(), piece.GetColumn());
    SetPosition(*hint.mSprite, float(centre.x), float(centre.y));
    // Draw compares this time with kHintMs to expire the hint.
    hint.mShownAt = GetTimer();
    hint.mShown = true;
}

void CFlipsaw::Draw()
{
    TGameWindow::Draw();
    mPicture.Draw();
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return;
    EndDraw2dIfBegun block(state->Begin2d());
    const uint32_t now = GetTimer();
    for (THint& hint : mHints) {
        // Unsigned subtraction keeps the age right even when the timer wraps: a hint shown at 1000
        // expires at 3000 or later.
        if (hint.mShown && now - hint.mShownAt >= kHintMs)
            hint.mShown = false;
        if (hint.mShown)
            hint.mSprite->Draw(TDrawSpec(), -1);
    }
}

bool CFlipsaw::OnMouseDown(const TPoint& point)
{
    // Returns false while a conversation is showing, so the click goes to it.
    if (!mRules || minigame::IsConversationShowing())
        return false;
    const int index = mPicture.HitTest(point);
    if (index < 0)
        return false;
    TSprite* tile = mPicture.GetTile(index);
    tile->GetSpec().mColor = TColor{1.0f, 0.0f, 0.0f, 1.0f};
    tile->GetSpec().mAlpha = 0.5f;
    // The rules take the tile's home coordinates, not the screen slot it fills.
    const TFlipsawClick click = mRules->Click(uint16_t(mPicture.HomeX(index)), uint16_t(mPicture.HomeY(index)));
    // Each exchanged piece has its own hint slot, but only one sound plays even if both pieces
    // landed home.
    if (click.mExchanged) {
        if (click.mFirstHome)
            ShowHint(mHints[0], *click.mFirst);
        if (click.mSecondHome)
            ShowHint(mHints[1], *click.mSecond);
        if (click.mFirstHome || click.mSecondHome)
            minigame::PlayEffect("audio/sfx/find.ogg");
        LayOut();
    }
    // Checked after every hit, whether or not anything was exchanged.
    if (click.mSolved)
        CompleteLevel();
    return true;
}

int CFlipsaw::GetScore()
{
    if (!mRules)
        return 0;
    TTimer* timer = FindTimer();
    // Without a timer the rules are told there is none, with 0 time left.
    return mRules->GetScore(timer != nullptr, timer ? timer->GetFractionLeft() : 0.0f);
}

TString CFlipsaw::DescribeState() const
{
    if (!mRules)
        return TString();
    const TileBoard& board = mRules->GetBoard();
    return TString(
        (minigame::DescribeHeader("flipsaw", board.IsSolved(), false) + minigame::DescribeTiles(*this, mPicture, board))
            .c_str());
}
