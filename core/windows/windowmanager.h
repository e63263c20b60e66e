#pragma once
// The owner of the window tree, as far as the platform needs it today: the
// redraw flag, the suspended flag (set while a movie covers the game) and
// the hand-over of engine events. The window tree, modal windows, the
// window script and frame drawing grow here with the windows subsystem.
//
// Header-only for now so the platform can own one without linking against
// the windows library. Main thread only, except IsSuspended which the
// cursor thread reads.

#include "core/platform/event.h"

#include <atomic>

class TWindowManager {
public:
    TWindowManager() = default;
    virtual ~TWindowManager() = default;
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // The next idle pass draws a whole frame.
    void Invalidate() { mDirty = true; }
    bool IsDirty() const { return mDirty; }

    bool IsSuspended() const { return mSuspended.load(); }
    void SetSuspended(bool suspended) { mSuspended.store(suspended); }

    // Sets the window script's UTF-8 flag; the previous value.
    bool SetUtf8Mode(bool utf8)
    {
        bool previous = mUtf8;
        mUtf8 = utf8;
        return previous;
    }

    // Consumes every event but quit. With no windows yet, a repaint only
    // marks the screen dirty and an idle pass takes the frame as drawn.
    virtual void HandleEvent(const TEvent& event)
    {
        if (event.type == kEventPaint)
            Invalidate();
        else if (event.type == kEventRedraw)
            mDirty = false;
    }

private:
    bool mDirty = true;
    bool mUtf8 = false;
    std::atomic<bool> mSuspended{false};
};
