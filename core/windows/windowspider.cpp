/*
 * Visit bodies of the window visitors. Each one returns true, so a walk never stops early. The
 * flag clearer and the popped-modal visitor go down through VisitChildren themselves.
 */
#include "core/windows/windowspider.h"

#include "core/windows/window.h"
#include "core/windows/windowmanager.h"

#include <algorithm>

bool GetLargest::Visit(TWindow* window)
{
    const TRect rect = window->GetRect();
    mWidth = std::max(mWidth, rect.right);
    mHeight = std::max(mHeight, rect.bottom);
    return true;
}

bool ChildrenDelete::Visit(TWindow* window)
{
    mParent->RemoveChild(window);
    if (TWindowManager* manager = GetWindowManager())
        manager->DeleteWindowLater(window);
    else
        delete window;
    return true;
}

bool TWindowClearFlags::Visit(TWindow* window)
{
    window->SetFlags(window->GetFlags() & mMask);
    if (mRecursive)
        window->VisitChildren(*this);
    return true;
}

bool TModalPoppedSpider::Visit(TWindow* window)
{
    // A fresh visitor walks the children first, so every descendant gets OnModalPopped before this
    // window does.
    TModalPoppedSpider children;
    window->VisitChildren(children);
    window->OnModalPopped();
    return true;
}
