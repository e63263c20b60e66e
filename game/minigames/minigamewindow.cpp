#include "game/minigames/minigamewindow.h"

#include "core/platform/platform.h"
#include "core/windows/window.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"
#include "game/shell/audio/audiomanager.h"
#include "game/windows/dialogue.h"
#include "game/windows/timer.h"

namespace minigame {

namespace {

void MoveNamed(TWindow* under, const char* name, const TPoint& to)
{
    if (TWindow* window = under ? under->FindChild(name, -1) : nullptr)
        window->MoveTo(to.x, to.y);
}

} // namespace

TTileLevel ReadTileLevel(TWindowStyle& style, int defaultGrid)
{
    TTileLevel level;
    level.mPicture = style.GetString("TileTexture", "");
    level.mTilesAcross = uint16_t(style.GetInt("gridXSize", defaultGrid));
    level.mTilesDown = uint16_t(style.GetInt("gridYSize", defaultGrid));
    int width = 0, height = 0;
    GetDisplaySize(width, height);
    level.mOriginX = float(style.GetInt("xOrigin", int(float(width) * 0.5f)));
    level.mOriginY = float(style.GetInt("yOrigin", int(float(height) * 0.5f)));
    return level;
}

bool IsConversationShowing()
{
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    return root && WindowCast<TDialogue>(root->FindChild("Dialogue", -1)) != nullptr;
}

void MoveTimerTexts(TWindow& game, const TPoint& timerText, const TPoint& modifier)
{
    TWindow* grandparent = game.GetParent() ? game.GetParent()->GetParent() : nullptr;
    MoveNamed(grandparent, "timerTxt", timerText);
    MoveNamed(grandparent, "mod", modifier);
}

void PlayEffect(const char* name)
{
    vpCAudioManager::Instance().Play(name, false, false);
}

void RequestRedraw()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

void GetDisplaySize(int& width, int& height)
{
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

} // namespace minigame
