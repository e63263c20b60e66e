#pragma once
// What the mini-game windows share with each other beyond TGameWindow:
// the conversation check that blocks clicks, the timer texts each game
// moves beside its picture, effect sounds, redraws and the display size.

#include "core/platform/rect.h"
#include "core/platform/tstring.h"

#include <cstdint>
#include <string>

class CTilePicture;
class TSprite;
class TileBoard;
class TTimer;
class TWindow;
class TWindowStyle;

namespace minigame {

// The level keys of the picture-tile games: "TileTexture", "gridXSize" and
// "gridYSize" (both `defaultGrid` when absent; held as read, for
// CTilePicture::Build to refuse a grid no board holds), "xOrigin" and
// "yOrigin" (the display's centre when absent).
struct TTileLevel {
    TString mPicture;
    int mTilesAcross = 0;
    int mTilesDown = 0;
    float mOriginX = 0.0f;
    float mOriginY = 0.0f;
};
TTileLevel ReadTileLevel(TWindowStyle& style, int defaultGrid);

// A "Dialogue" conversation window exists under the root: clicks wait.
bool IsConversationShowing();
// Moves "timerTxt" to `timerText` with its plate "timerPlate" (which keeps
// its place around the digits), and "mod", looked up under the game
// window's grandparent; a missing one stays where it is.
void MoveTimerTexts(TWindow& game, const TPoint& timerText, const TPoint& modifier);
// One-shot sound of the effects group.
void PlayEffect(const char* name);
void RequestRedraw();
// 0 x 0 without a display.
void GetDisplaySize(int& width, int& height);
// The time penalty of a miss, when the level has a timer.
void PenalizeMiss(TTimer* timer);

// A sprite's position (its centre): the translation of its transform.
void PlaceSprite(TSprite& sprite, float x, float y);
TPoint SpritePosition(const TSprite& sprite);

// The usage report of a game: its play counter ("++Played<Game>") when
// the window is made, the completion states when it goes.
void ReportPlayed(const char* counter);
void ReportClosed(const char* status);

// The state description's lines shared by the games (see
// TWindow::DescribeState): the first line names the game, then "solved 0|1"
// and, when clicks would be lost now, "busy 1". Points are in the main
// window's client pixels.
std::string DescribeHeader(const char* game, bool solved, bool busy);
// "point X Y" of a window-local point, as the harness clicks it.
std::string ScreenPoint(const TWindow& game, TPoint local);
// A picture-tile game's board: "tile X Y HX HY PX PY" for every drawn tile
// (in cell X, Y, at home in cell HX, HY, its centre at PX, PY), then
// "empty X Y" for each empty cell.
std::string DescribeTiles(const TWindow& game, const CTilePicture& picture, const TileBoard& board);

} // namespace minigame
