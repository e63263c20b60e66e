#pragma once
// What the mini-game windows share with each other beyond TGameWindow:
// the conversation check that blocks clicks, the timer texts each game
// moves beside its picture, effect sounds, redraws and the display size.

#include "core/platform/rect.h"
#include "core/platform/tstring.h"

#include <cstdint>

class TTimer;
class TWindow;
class TWindowStyle;

namespace minigame {

// The level keys of the picture-tile games: "TileTexture", "gridXSize" and
// "gridYSize" (both `defaultGrid` when absent), "xOrigin" and "yOrigin"
// (the display's centre when absent).
struct TTileLevel {
    TString mPicture;
    uint16_t mTilesAcross = 0;
    uint16_t mTilesDown = 0;
    float mOriginX = 0.0f;
    float mOriginY = 0.0f;
};
TTileLevel ReadTileLevel(TWindowStyle& style, int defaultGrid);

// A "Dialogue" conversation window exists under the root: clicks wait.
bool IsConversationShowing();
// Moves "timerTxt" and "mod", looked up under the game window's
// grandparent; a missing one stays where it is.
void MoveTimerTexts(TWindow& game, const TPoint& timerText, const TPoint& modifier);
// One-shot sound of the effects group.
void PlayEffect(const char* name);
void RequestRedraw();
// 0 x 0 without a display.
void GetDisplaySize(int& width, int& height);
// The time penalty of a miss, when the level has a timer.
void PenalizeMiss(TTimer* timer);

} // namespace minigame
