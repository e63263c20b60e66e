#pragma once
// Shows a display's front buffer in the main window through SDL, and owns
// the mouse mutex that serialises the front and back buffers between the
// main thread and the cursor thread.
//
// Only the thread that made the presenter (the main thread) talks to SDL.
// A flip or a blit to the front buffer made on that thread is shown at
// once; one made on another thread (the cursor thread, holding the mouse
// mutex) only marks its rectangle dirty, and the main thread shows it on
// its next PresentIfDirty. Pictures go to the window's own surface, scaled
// when the window's size differs (with their shape kept: see FitPicture):
// no GPU context is made. A front buffer of
// 8-bit channels is copied by SDL straight from its memory; others are
// widened into A8R8G8B8 first by the display's own codec, as the device
// reads them. Only the changed rectangles are
// copied and updated, so a moving pointer costs its own few pixels.
// Without a window, or when SDL gives the window no surface, presenting
// does nothing and succeeds.

#include "core/os/display/displayresult.h"
#include "core/os/display/pixelformat.h"
#include "core/os/thread/timedmutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace os {

// The main window as the window layer hands it out (TMainWindow::
// GetNativeWindow), and the presenter's frame copy; only the OS layer's
// own sources look inside.
struct TNativeWindow;
struct TNativeSurface;
class TDisplay;
class TDisplayCore;
class TSurface;

// Where a picture of pictureWidth x pictureHeight is shown in a window of
// windowWidth x windowHeight: as large as fits with its shape kept, centred,
// the rest of the window left for black bars. A 4:3 picture on a 16:9
// screen thus keeps its circles round. Equal sizes give the whole window;
// a size below 1 gives an empty rectangle. Inline: the test harness maps
// its points through it without linking the display.
inline TPixelRect FitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight)
{
    if (pictureWidth < 1 || pictureHeight < 1 || windowWidth < 1 || windowHeight < 1)
        return TPixelRect{};
    const int64_t pw = pictureWidth, ph = pictureHeight, ww = windowWidth, wh = windowHeight;
    if (ww * ph >= wh * pw) {
        // The window is wider than the picture: bars left and right.
        const int width = int(wh * pw / ph);
        const int left = (windowWidth - width) / 2;
        return TPixelRect{left, 0, left + width, windowHeight};
    }
    const int height = int(ww * ph / pw);
    const int top = (windowHeight - height) / 2;
    return TPixelRect{0, top, windowWidth, top + height};
}

// A point in window pixels (x, y) as the picture pixel under it, through the
// same fit as FitPicture. A point on a bar (or outside the window, while
// the mouse is captured) lies outside the picture, so nothing there is hit.
// Without a fit the point stays.
void MapWindowToPicture(int& x, int& y, int pictureWidth, int pictureHeight, int windowWidth,
                        int windowHeight);

class TPresenter {
public:
    // `window` is not owned and must outlive the presenter; null presents
    // nowhere.
    explicit TPresenter(TNativeWindow* window);
    ~TPresenter();
    TPresenter(const TPresenter&) = delete;
    TPresenter& operator=(const TPresenter&) = delete;

    // Shows pictures in `window` from now on (null: nowhere). The owner of
    // the mouse mutex can thus make the presenter before the window exists.
    void SetWindow(TNativeWindow* window);

    // Shows `display`'s primary surface from now on (replacing any earlier
    // display); Detach stops it.
    void Attach(TDisplay& display);
    void Detach();

    // Recursive for its owner; the cursor thread waits on it with a time
    // limit (try_lock_for).
    TTimedMutex& GetMouseMutex() { return mMouseMutex; }

    // Any thread: the front buffer changed outside a flip, all of it or
    // `changed` (front-buffer pixels).
    void MarkDirty();
    void MarkDirty(const TPixelRect& changed);
    bool IsDirty() const { return mDirty.load(); }
    // Main thread: shows what changed of the front buffer, if anything.
    TResult PresentIfDirty();
    // Main thread: shows the whole front buffer now. Other threads only
    // mark it.
    TResult Present();

    // Whether pictures can reach a window.
    bool CanShow() const { return mWindow != nullptr; }
    // Pictures handed to SDL, or that would have been without a renderer.
    uint32_t GetPresentCount() const { return mPresents.load(); }

private:
    // What changed since the last present: a few rectangles, or all.
    struct TDirty {
        static constexpr int kMaxRects = 4;
        TPixelRect rects[kMaxRects];
        int count = 0;
        bool all = false;
    };

    void OnFrontChanged(const TPixelRect& changed);
    TResult PresentDirty();
    TResult Show(TSurface& front, const TDirty& dirty);
    // Widens `dirty` of the front buffer into mFrame; false on failure.
    bool Widen(const TSurface& front, const TDirty& dirty);

    TNativeWindow* mWindow = nullptr;
    // Front buffers SDL does not copy as they are, as A8R8G8B8; it mirrors
    // mFrameSource's pixels.
    TNativeSurface* mFrame = nullptr;
    const TSurface* mFrameSource = nullptr;
    bool mReportedNoSurface = false;
    std::shared_ptr<TDisplayCore> mCore;
    std::thread::id mMainThread;
    TTimedMutex mMouseMutex;
    std::atomic<bool> mDirty{false};
    std::mutex mDirtyMutex;
    TDirty mDirtyRegion;
    std::atomic<uint32_t> mPresents{0};
};

} // namespace os
