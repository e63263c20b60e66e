#pragma once
// What the platform asks of the window manager. The window system is built
// on the platform, so the platform cannot name its classes; it owns this
// interface instead, and the window manager implements it. The program
// hands the platform a maker for it (TPlatformServices).
//
// Main thread only, except IsSuspended, which the cursor thread reads.

#include <cstdint>
#include <string>

class TWindowService {
public:
    virtual ~TWindowService() = default;

    // The next idle pass draws a whole frame.
    virtual void Invalidate() = 0;
    // True while a movie covers the game: no frames are drawn or presented.
    virtual bool IsSuspended() const = 0;
    // Sets the window script's UTF-8 flag; the previous value.
    virtual bool SetUtf8Mode(bool utf8) = 0;
    // The display is width x height: the first call makes the screen root,
    // later ones size it again.
    virtual void SetScreenSize(int width, int height) = 0;
    // True while a movie takes the mouse buttons: the event pump drops them.
    virtual bool IsInputBlocked() const = 0;
    // Stops the window script's movie; the event pump calls it before it
    // reports a close request.
    virtual void CancelMovie() = 0;
    // Whether a window of that name is in the tree and shown up to its modal
    // boundary (the test harness's checks).
    virtual bool IsWindowShown(const char* name) const { return false; }
    // Whether a window of that name is shown in the top modal window, where
    // input goes: no fade or popup lies over it.
    virtual bool IsWindowReady(const char* name) const { return false; }
    // Milliseconds until the window system has timed work again (a task
    // of the top modal window, or a frame waiting for its turn); the main
    // loop sleeps at most this long. UINT32_MAX: none by time.
    virtual uint32_t MsUntilDue() { return 0; }
    // How many frames have been drawn: the screen is drawn at its own
    // pace, so a capture waits for drawn frames, not passes of the loop.
    virtual int GetDrawnFrames() const { return 0; }
    // The state description of the first window of that name in the tree,
    // shown or not (a text's or a button's is its label); false when there
    // is none. The harness reads labels and game boards through it.
    virtual bool GetWindowState(const char* name, std::string& state) const { return false; }
};
