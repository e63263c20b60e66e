#pragma once
// The owner of the window tree. The platform makes one at start-up (through
// the maker the program hands it) and deletes it first at shutdown; the game
// loop hands it every engine event but quit.
//
// What stands so far is the frame: the redraw flag, the suspended flag (set
// while a movie covers the game), the UTF-8 flag of the window script, and
// the throttled frame that runs the per-frame tasks and draws through the
// draw state. The window tree, modal windows and the window script join with
// the windows subsystem; until then a frame clears the screen to black
// and draws the demo's start screen when the game set one.
//
// The platform reaches it only through TWindowService. Main thread only,
// except IsSuspended, which the cursor thread reads.

#include "core/platform/event.h"
#include "core/platform/windowservice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TDrawState;

class TWindowManager : public TWindowService {
public:
    // Shortest time between frames while the window is in front (or hosted,
    // or under a portal), and otherwise.
    static constexpr uint32_t kForegroundFrameMs = 12;
    static constexpr uint32_t kBackgroundFrameMs = 200;

    TWindowManager();
    ~TWindowManager() override;
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // The next idle pass draws a whole frame.
    void Invalidate() override { mDirty = true; }
    bool IsDirty() const { return mDirty; }

    // True while a movie covers the game: no frames are drawn.
    bool IsSuspended() const override { return mSuspended.load(); }
    void SetSuspended(bool suspended) { mSuspended.store(suspended); }

    // Sets the window script's UTF-8 flag; the previous value.
    bool SetUtf8Mode(bool utf8) override
    {
        const bool previous = mUtf8;
        mUtf8 = utf8;
        return previous;
    }
    bool IsUtf8Mode() const { return mUtf8; }

    // Consumes an engine event: the idle event and a repaint draw a due
    // frame (a repaint marks the screen dirty first); the rest has no
    // window to go to yet.
    void HandleEvent(const TEvent& event);

    // Draws when dirty, not suspended, the display device usable and the
    // last present done, at most every kForegroundFrameMs while the window
    // is in front, hosted or under "-pq=", else every kBackgroundFrameMs
    // (platform time). Runs the per-frame pass of the platform's frame tasks
    // first, then opens the frame through the draw state, draws and
    // presents; a frame that cannot begin stays dirty. No platform: nothing;
    // no display handler: the frame is bookkeeping only.
    void DrawFrame();
    // Frames drawn so far.
    int GetFrameCount() const { return mFrameCount; }

    // The demo's start screen, until the window tree lands: drawn over the
    // black screen in every frame, inside the frame's 2D block. Empty: the
    // screen stays black.
    using TStartScreen = std::function<void(TDrawState& state)>;
    void SetDemoStartScreen(TStartScreen screen) { mDemoStartScreen = std::move(screen); }

private:
    void DrawScreen(TDrawState& state);

    bool mDirty = true;
    bool mUtf8 = false;
    std::atomic<bool> mSuspended{false};
    bool mDrewFrame = false;
    uint32_t mLastFrameTime = 0;
    int mFrameCount = 0;
    TStartScreen mDemoStartScreen;
};

// The maker the program hands the platform.
std::unique_ptr<TWindowService> MakeWindowManager();
// The platform's window manager; null before start-up, after shutdown, and
// when the platform was given another window service (tests).
TWindowManager* GetWindowManager();
