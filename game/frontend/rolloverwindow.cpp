/*
 * Handles a hover area that shows a target window while the pointer is over it. The first mouse
 * move sets mHovering, adds the window to the manager's hover list and shows the target. A move
 * outside the window's bounds, a mouse-leave, or destruction while hovering reverses all three.
 * Because mHovering is checked each time, every AddHover is matched by exactly one RemoveHover.
 */
#include "game/frontend/rolloverwindow.h"

#include "core/windows/modalwindow.h"
#include "core/windows/widgets/text.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"

TRolloverWindow::~TRolloverWindow()
{
    // When not hovering, there is no hover entry to remove and no target to hide.
    if (!mHovering)
        return;
    if (TWindowManager* windows = GetWindowManager())
        windows->RemoveHover(this);
    ShowTarget(false);
}

TWindow* TRolloverWindow::Create()
{
    return new TRolloverWindow();
}

void TRolloverWindow::PostInit(TWindowStyle& style)
{
    TWindow::PostInit(style);
    mTarget = style.GetString("activate", "");
    mText = style.GetString("text", "");
}

void TRolloverWindow::ShowTarget(bool show)
{
    // With an empty "activate" name nothing is looked up, but the screen is still invalidated.
    TModalWindow* modal = mTarget.Length() != 0 ? GetModalAncestor() : nullptr;
    if (TWindow* target = modal ? modal->FindChild(mTarget, -1) : nullptr) {
        if (show) {
            target->SetFlags(target->GetFlags() | kWindowVisible);
            // An empty "text" leaves the target's own text in place.
            if (TText* text = WindowCast<TText>(target); text && mText.Length() != 0)
                text->SetText(mText);
        } else {
            target->SetFlags(target->GetFlags() & ~uint32_t(kWindowVisible));
        }
    }
    if (TWindowManager* windows = GetWindowManager())
        windows->Invalidate();
}

bool TRolloverWindow::OnMouseMove(const TPoint& point)
{
    TWindowManager* windows = GetWindowManager();
    if (!mHovering) {
        mHovering = true;
        if (windows)
            windows->AddHover(this);
        ShowTarget(true);
    } else if (point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight()) {
        if (windows)
            windows->RemoveHover(this);
        mHovering = false;
        ShowTarget(false);
    }
    // Always false, so the move also reaches the windows beneath.
    return false;
}

bool TRolloverWindow::OnMouseLeave()
{
    if (mHovering) {
        if (TWindowManager* windows = GetWindowManager())
            windows->RemoveHover(this);
        ShowTarget(false);
        mHovering = false;
    }
    return false;
}
