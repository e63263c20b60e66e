/*
 * The task unlinks itself from its window on deletion; a windowless task ends.
 */
#include "core/windows/windowanim.h"

#include "core/windows/window.h"

TWindowAnim::~TWindowAnim()
{
    if (mWindow && mWindow->mAnimation == this)
        mWindow->mAnimation = nullptr;
}

bool TWindowAnim::Animate()
{
    return mWindow && mWindow->OnAnimate();
}
