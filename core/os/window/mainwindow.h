#pragma once
// The program's one top-level window over SDL. Its client area is exactly
// the size asked for and the user cannot resize or maximise it; closing it
// from the frame only sends a close request through the message queue.
// Destroyed by another program, it sends its destruction notice, and the
// requests still made on it fail quietly until it is deleted.
// Main thread only.

#include "core/os/window/messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace os {

// The window as the display's presenter takes it; opaque above the OS layer.
struct TNativeWindow;
class TCursor;
class TMessageQueue;
class TWindowRegistration;
class TX11WindowWatch;

class TMainWindow {
public:
    // The queue is not owned; it learns the window's placement from here.
    explicit TMainWindow(TMessageQueue& queue);
    ~TMainWindow();
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    // Creates the window hidden, with a client area of `width` x `height`
    // at `x`, `y`. False (with a failure line) when the system has no video
    // or refuses, or has no display and fell back to a driver that shows
    // nothing (unless SDL_VIDEODRIVER asked for that driver); also false
    // when the window already exists. A non-empty
    // `className` registers the window under it (FindWindow, PostMessage
    // from other threads) as kMainWindowHandle until it is destroyed.
    bool Create(std::string_view title, int x, int y, int width, int height,
                std::string_view className = {});
    bool IsCreated() const { return mWindow != nullptr; }
    // Why the last Create failed, in words for the user ("there is no
    // display to open it on (...)"); empty after a success.
    const std::string& GetFailureReason() const { return mFailureReason; }
    uint32_t GetHandle() const { return kMainWindowHandle; }

    // UTF-8 title.
    void SetTitle(std::string_view title);
    std::string GetTitle() const;

    // Client-area size; false for sizes below 1 or without a window.
    bool SetClientSize(int width, int height);
    void GetClientSize(int& width, int& height) const;
    void GetPosition(int& x, int& y) const;
    // Moves the window so its client area starts at `x`, `y` on the desktop.
    void SetPosition(int x, int y);

    // Desktop full screen: the window covers its screen and what it shows
    // is scaled to fit; false makes it a normal window again. False when the
    // system refuses. Without a window manager to act on the request, the
    // window covers its display itself, borderless; a client size or
    // position set meanwhile is kept for the return to a window.
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;
    // Tests: whether a window manager runs (DesktopHasWindowManager by
    // default).
    void SetWindowManagerProbe(std::function<bool()> probe) { mHasWindowManager = std::move(probe); }

    // Shows the window normally and asks for a repaint.
    void Show();
    // Brings the window to the front: restores it when minimised, shows it
    // and asks for input focus.
    void Raise();
    void Minimize();
    // Asks for the input focus back (after a control over the window had
    // it), without raising or restoring the window.
    void TakeFocus();
    bool IsVisible() const;
    bool IsMinimized() const;
    // Whether the window has the input focus.
    bool IsForeground() const;

    // The pointer over the window: a pointer image, or the system arrow for
    // null. The image must outlive its use.
    void SetCursor(const TCursor* cursor);
    // Shows or hides the pointer over the window.
    void ShowCursor(bool show);

    // For the display's presenter; null before Create.
    TNativeWindow* GetNativeWindow() const;

private:
    void NotePlacement();

    TMessageQueue& mQueue;
    // From before SDL's video starts until after it ends.
    std::unique_ptr<TX11WindowWatch> mWatch;
    std::unique_ptr<TWindowRegistration> mRegistration;
    TNativeWindow* mWindow = nullptr;
    bool mVideoStarted = false;
    std::string mFailureReason;
    std::function<bool()> mHasWindowManager;
    // Full screen made by covering the display (no window manager), and
    // the window's place to return to.
    bool mCovering = false;
    int mWindowedX = 0;
    int mWindowedY = 0;
    int mWindowedWidth = 0;
    int mWindowedHeight = 0;
};

} // namespace os
