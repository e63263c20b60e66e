/*
 * Window for the sliding game. InitGame reads the level, cuts its picture through CTilePicture and
 * builds a CSquaresRules board; LayOutStep then puts each tile sprite on the cell its piece
 * occupies. Clicks go through the rules. A slide starts a glide, and UpdateGame advances it by one
 * LayOutStep per tick until GlideStep snaps. With no board (mRules null), every handler returns
 * early, so a refused level takes no input and scores 0.
 */
#include "game/minigames/slidersquare.h"

#include "core/graphics/sprites/sprite.h"
#include "core/script/luabinding.h"
#include "core/windows/windowstyle.h"
#include "game/minigames/minigamewindow.h"
#include "game/minigames/slidersquareapi.h"
#include "game/windows/timer.h"

namespace {

constexpr int kDefaultGrid = 4;

// The third matrix row holds the translation, read here as the sprite's present position.
TVec3 PositionOf(const TSprite& sprite)
{
    const TMat3& m = sprite.GetSpec().mMatrix;
    return TVec3(m.At(2, 0), m.At(2, 1), m.At(2, 2));
}

} // namespace

CSliderSquare::CSliderSquare()
{
    minigame::ReportPlayed("++PlayedSquaresGame");
}

CSliderSquare::~CSliderSquare()
{
    // A script may hold on to ShuffleBoard past the global.
    RevokeLuaMembers(this);
    minigame::ReportClosed("SquaresGameComplete");
    UnregisterShuffleBoard();
}

TWindow* CSliderSquare::Create()
{
    return new CSliderSquare();
}

void CSliderSquare::InitGame(TWindowStyle& style)
{
    // Registered before the level is read, so a refused level binds the global too; ShuffleBoard
    // then returns at once.
    RegisterShuffleBoard(this);
    const minigame::TTileLevel level = minigame::ReadTileLevel(style, kDefaultGrid);
    if (!mPicture.Build("SquaresWindow", level.mPicture, level.mTilesAcross, level.mTilesDown, level.mOriginX,
                        level.mOriginY, true))
        return;
    // The picture took only a grid that a board holds.
    mRules = std::make_unique<CSquaresRules>(uint16_t(level.mTilesAcross), uint16_t(level.mTilesDown));
    mRules->Shuffle();
    // Puts every sprite on its shuffled cell before the first draw.
    LayOutStep();
}

void CSliderSquare::PostInit(TWindowStyle& style)
{
    TGameWindow::PostInit(style);
    // The plate stands near the screen's right edge, with no room beside it:
    // a miss's penalty shows below it (its words centred in a box as wide
    // as the plate), clear of the digits.
    minigame::MoveTimerTexts(*this, TPoint{675, 88}, TPoint{675, 124});
}

void CSliderSquare::LayOutStep()
{
    if (!mRules)
        return;
    const CTileGeometry& geometry = mPicture.GetGeometry();
    const TileBoard& board = mRules->GetBoard();
    // Each tile is matched to the piece with the same home and goes to the cell that piece now
    // occupies.
    for (int index = 0; index < mPicture.GetTileCount(); ++index) {
        const GamePiece* piece =
            board.FindPieceByHome(uint16_t(mPicture.HomeX(index)), uint16_t(mPicture.HomeY(index)));
        TSprite* tile = mPicture.GetTile(index);
        if (!piece || !tile)
            continue;
        const TVec2 rest = geometry.GetRestPosition(piece->GetRow(), piece->GetColumn());
        TVec3 position(rest.x, rest.y, 1.0f);
        // Only the gliding piece starts from its sprite's present position. Once GlideStep snaps,
        // ending the glide lets clicks through again.
        if (piece == mRules->GetMovingPiece()) {
            TVec3 current = PositionOf(*tile);
            if (CSquaresRules::GlideStep(current, position))
                mRules->StopGliding();
            position = current;
        }
        mPicture.Place(index, position);
    }
}

void CSliderSquare::Draw()
{
    TGameWindow::Draw();
    mPicture.Draw();
}

bool CSliderSquare::UpdateGame()
{
    if (mRules && mRules->IsGliding())
        LayOutStep();
    return true;
}

bool CSliderSquare::OnMouseDown(const TPoint& point)
{
    // Dropped during a glide, so only one tile moves at a time.
    if (!mRules || minigame::IsConversationShowing() || mRules->IsGliding())
        return false;
    const int index = mPicture.HitTest(point);
    if (index < 0) {
        minigame::PenalizeMiss(FindTimer());
        return false;
    }
    // A blocked click still counts as a move in the rules. Only a real slide lays out, redraws and
    // plays the sound.
    const TSquaresClick click = mRules->Click(uint16_t(mPicture.HomeX(index)), uint16_t(mPicture.HomeY(index)));
    if (click.mMoved) {
        LayOutStep();
        minigame::RequestRedraw();
        minigame::PlayEffect("audio/sfx/slider_square.ogg");
    }
    if (click.mSolved)
        CompleteLevel();
    // True for blocked clicks as well, so the click counts as handled.
    return true;
}

void CSliderSquare::ShuffleBoard()
{
    if (!mRules)
        return;
    mRules->Shuffle();
    LayOutStep();
    minigame::RequestRedraw();
}

int CSliderSquare::GetScore()
{
    if (!mRules)
        return 0;
    TTimer* timer = FindTimer();
    // Without a timer the fraction passed is 0.
    return mRules->GetScore(timer != nullptr, timer ? timer->GetFractionLeft() : 0.0f);
}

TString CSliderSquare::DescribeState() const
{
    if (!mRules)
        return TString();
    const TileBoard& board = mRules->GetBoard();
    return TString((minigame::DescribeHeader("squares", board.IsSolved(), mRules->IsGliding()) +
                    minigame::DescribeTiles(*this, mPicture, board))
                       .c_str());
}
