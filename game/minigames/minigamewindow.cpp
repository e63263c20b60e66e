#include "game/minigames/minigamewindow.h"

#include "core/platform/platform.h"
#include "core/windows/window.h"
#include "core/windows/windowmanager.h"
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
