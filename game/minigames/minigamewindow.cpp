/*
 * Holds the helpers the mini-game windows share: reading tile-level keys, finding the conversation
 * window, moving the timer texts, sounds, redraws, display size, sprite translation, usage reports
 * and the state-description lines. Each helper stands alone. Window lookups go through the window
 * manager or the game window's ancestors, and a missing window, manager, platform or game state
 * leaves that helper doing nothing.
 */
#include "game/minigames/minigamewindow.h"

#include "core/graphics/sprites/sprite.h"
#include "core/platform/gamestate.h"
#include "core/platform/platform.h"
#include "core/windows/window.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"
#include "game/shell/audio/audiomanager.h"
#include "game/windows/dialogue.h"
#include "game/windows/timer.h"
#include "game/minigames/rules/tileboard.h"
#include "game/minigames/tilepicture.h"

namespace minigame {

namespace {

void MoveNamed(TWindow* under, const char* name, const TPoint& to)
{
    // A missing parent or a missing child leaves everything in place.
    if (TWindow* window = under ? under->FindChild(name, -1) : nullptr)
        window->MoveTo(to.x, to.y);
}

} // namespace

TTileLevel ReadTileLevel(TWindowStyle& style, int defaultGrid)
{
    TTileLevel level;
    level.mPicture = style.GetString("TileTexture", "");
    level.mTilesAcross = style.GetInt("gridXSize", defaultGrid);
    level.mTilesDown = style.GetInt("gridYSize", defaultGrid);
    int width = 0, height = 0;
    GetDisplaySize(width, height);
    // The origin defaults to the display's centre, truncated to whole pixels. For example, 1024 x
    // 768 gives 512, 384, and with no display it is 0, 0.
    level.mOriginX = float(style.GetInt("xOrigin", int(float(width) * 0.5f)));
    level.mOriginY = float(style.GetInt("yOrigin", int(float(height) * 0.5f)));
    return level;
}

bool IsConversationShowing()
{
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    // A window named "Dialogue" counts only when it is a TDialogue.
    return root && WindowCast<TDialogue>(root->FindChild("Dialogue", -1)) != nullptr;
}

void MoveTimerTexts(TWindow& game, const TPoint& timerText, const TPoint& modifier)
{
    // The timer texts are looked for under the game window's grandparent.
    TWindow* grandparent = game.GetParent() ? game.GetParent()->GetParent() : nullptr;
    TWindow* text = grandparent ? grandparent->FindChild("timerTxt", -1) : nullptr;
    TWindow* plate = grandparent ? grandparent->FindChild("timerPlate", -1) : nullptr;
    // The plate keeps its place around the digits, where the countdown's
    // script put it: their picture and font are the script's to match.
    if (plate) {
        // The plate is moved first because its offset is measured from the text's old rect. For
        // example, text at 10, 20 and plate at 5, 15 moved to 77, 90 puts the plate at 72, 85.
        // Without the text, the plate itself goes to the target.
        const TRect from = text ? text->GetRect() : plate->GetRect();
        plate->MoveTo(timerText.x + plate->GetRect().left - from.left,
                      timerText.y + plate->GetRect().top - from.top);
    }
    if (text)
        text->MoveTo(timerText.x, timerText.y);
    MoveNamed(grandparent, "mod", modifier);
}

void PlayEffect(const char* name)
{
    // The two false arguments are passed the same way for every effect.
    vpCAudioManager::Instance().Play(name, false, false);
}

void RequestRedraw()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

void GetDisplaySize(int& width, int& height)
{
    // Both values are zeroed first, so they stay 0 when no platform exists.
    width = 0;
    height = 0;
    bool fullScreen = false;
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->GetDisplayMode(width, height, fullScreen);
}

void PenalizeMiss(TTimer* timer)
{
    if (timer)
        timer->Penalize();
}

void PlaceSprite(TSprite& sprite, float x, float y)
{
    TMat3& matrix = sprite.GetSpec().mMatrix;
    matrix.At(2, 0) = x;
    matrix.At(2, 1) = y;
    // Only the translation row is written, so any rotation or scale in the matrix stays as it is.
    matrix.At(2, 2) = 1.0f;
}

TPoint SpritePosition(const TSprite& sprite)
{
    const TMat3& matrix = sprite.GetSpec().mMatrix;
    // The translation is truncated toward zero.
    return TPoint{int(matrix.At(2, 0)), int(matrix.At(2, 1))};
}

void ReportPlayed(const char* counter)
{
    // The counter's name is written as given, with the value 0.
    if (TGameState* state = TGameState::GetInstance())
        state->SetStateInt(counter, 0);
}

void ReportClosed(const char* status)
{
    if (TGameState* state = TGameState::GetInstance()) {
        // The same status is written to both "begin-status" and "end-status".
        state->SetState("begin-status", status);
        state->SetState("add-state", "LastGameHiScore");
        state->SetState("end-status", status);
    }
}

std::string DescribeHeader(const char* game, bool solved, bool busy)
{
    // For example, "pairs" that is solved and not busy gives "pairs\nsolved 1\n".
    std::string text = std::string(game) + "\nsolved " + (solved ? "1" : "0") + "\n";
    if (busy)
        text += "busy 1\n";
    return text;
}

std::string ScreenPoint(const TWindow& game, TPoint local)
{
    // The point is taken by value, so the conversion does not touch the caller's copy.
    game.LocalToScreen(local);
    return std::to_string(local.x) + " " + std::to_string(local.y);
}

std::string DescribeTiles(const TWindow& game, const CTilePicture& picture, const TileBoard& board)
{
    std::string text;
    for (int index = 0; index < picture.GetTileCount(); ++index) {
        TPoint centre;
        // A tile is found on the board by its home coordinates, which cast to uint16_t.
        const GamePiece* piece =
            board.FindPieceByHome(uint16_t(picture.HomeX(index)), uint16_t(picture.HomeY(index)));
        // A tile without a board piece or without a centre is left out.
        if (!piece || !picture.GetTileCentre(index, centre))
            continue;
        text += "tile " + std::to_string(piece->GetRow()) + " " + std::to_string(piece->GetColumn()) + " " +
                std::to_string(piece->GetHomeRow()) + " " + std::to_string(piece->GetHomeColumn()) + " " +
                ScreenPoint(game, centre) + "\n";
    }
    // x runs over rows and y over columns, matching the row, column order of the tile lines.
    for (uint16_t x = 0; x < board.GetRowCount(); ++x) {
        for (uint16_t y = 0; y < board.GetColumnCount(); ++y) {
            if (!board.GetPiece(x, y))
                text += "empty " + std::to_string(x) + " " + std::to_string(y) + "\n";
        }
    }
    return text;
}

} // namespace minigame
