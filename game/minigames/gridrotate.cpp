/*
 * Runs the tile-rotating game on a fixed kGridSize by kGridSize grid centred on the display. The
 * constructor builds the default picture and InitGame rebuilds it from the level's "TileTexture".
 * A successful build deals random turns through the rules and lays out the tiles. In LayOut, each
 * tile takes its transform from the rules and is placed at its own home rest position, so tiles
 * turn but never move. A hit on a tile forwards it to the rules and lays out again; a miss costs
 * time.
 */
#include "game/minigames/gridrotate.h"

#include "core/graphics/sprites/sprite.h"
#include "core/windows/windowstyle.h"
#include "game/minigames/minigamewindow.h"
#include "game/windows/timer.h"

TGridRotate::TGridRotate()
{
    BuildTiles(kDefaultPicture);
}

TGridRotate::~TGridRotate() = default;

TWindow* TGridRotate::Create()
{
    return new TGridRotate();
}

void TGridRotate::InitGame(TWindowStyle& style)
{
    BuildTiles(style.GetString("TileTexture", ""));
}

void TGridRotate::BuildTiles(const TString& picture)
{
    int width = 0, height = 0;
    // The display centre becomes the grid's origin.
    minigame::GetDisplaySize(width, height);
    constexpr uint16_t kGrid = CGridRotateRules::kGridSize;
    // A failed build leaves no tiles, so nothing stale is hit or drawn.
    if (!mPicture.Build("GridRotate", picture, kGrid, kGrid, float(width) * 0.5f, float(height) * 0.5f, false))
        return;
    // Turns are dealt only after a successful build, so the rules and tiles always match.
    mRules.Deal(PlatformRandom());
    LayOut();
}

void TGridRotate::LayOut()
{
    for (int index = 0; index < mPicture.GetTileCount(); ++index) {
        TSprite* tile = mPicture.GetTile(index);
        const TVec2 rest = mPicture.GetGeometry().GetRestPosition(mPicture.HomeX(index), mPicture.HomeY(index));
        // The rules' transform replaces the tile's whole matrix; Place then positions it at its
        // home rest point.
        tile->GetSpec().mMatrix = mRules.GetTransform(index);
        mPicture.Place(index, TVec3(rest.x, rest.y, 1.0f));
    }
}

void TGridRotate::Draw()
{
    // The base starts the level (conversation, fade, music, timer) on the
    // first draw, as in the other tile games.
    TGameWindow::Draw();
    mPicture.Draw();
}

bool TGridRotate::OnMouseDown(const TPoint& point)
{
    // A click on an unbuilt picture counts as a miss and is penalized as well.
    const int index = mPicture.IsBuilt() ? mPicture.HitTest(point) : -1;
    if (index < 0) {
        minigame::PenalizeMiss(FindTimer());
        return false;
    }
    // Click turns the tile and reports whether the whole board is now upright.
    const bool solved = mRules.Click(index);
    LayOut();
    minigame::RequestRedraw();
    if (solved)
        CompleteLevel();
    return true;
}

int TGridRotate::GetScore()
{
    TTimer* timer = FindTimer();
    // Without a timer the rules are told there is none, with 0 time left.
    return mRules.GetScore(timer != nullptr, timer ? timer->GetFractionLeft() : 0.0f);
}

TString TGridRotate::DescribeState() const
{
    if (!mPicture.IsBuilt())
        return TString();
    // "tile X Y TURNS PX PY": the quarter turns (clicks) that stand it upright.
    std::string text = minigame::DescribeHeader("gridrotate", mRules.IsSolved(), false);
    for (int x = 0; x < CGridRotateRules::kGridSize; ++x) {
        for (int y = 0; y < CGridRotateRules::kGridSize; ++y) {
            // Maps grid (x, y) to the index shared by the picture and the rules.
            const int index = CGridRotateRules::TileIndex(x, y);
            TPoint centre;
            // Tiles without a centre are left out of the description.
            if (!mPicture.GetTileCentre(index, centre))
                continue;
            TMat3 turned = mRules.GetTransform(index);
            int turns = 0;
            // An upright tile reports 0; the limit of 4 stops the loop if IsUpright never holds
            // for that tile.
            while (turns < 4 && !CGridRotateRules::IsUpright(turned)) {
                turned.Rotate(CGridRotateRules::kQuarterTurn);
                ++turns;
            }
            text += "tile " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(turns) + " " +
                    minigame::ScreenPoint(*this, centre) + "\n";
        }
    }
    return TString(text.c_str());
}
