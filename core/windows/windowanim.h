#pragma once
// A window's animation: a timed task on its modal window's task list and
// clock that calls the window's OnAnimate until that answers false. The
// window and the task each unlink the other when they go, whichever goes
// first; a task whose window is gone ends at its next run.

#include "core/platform/animtask.h"

class TWindow;

class TWindowAnim : public TAnimTask {
public:
    TWindowAnim(TWindow* window, TClock* clock) : TAnimTask(clock), mWindow(window) {}
    ~TWindowAnim() override;

    bool Animate() override;
    TWindow* GetWindow() const { return mWindow; }

private:
    friend class TWindow;

    TWindow* mWindow;
};
