#pragma once
// The software mouse pointer. The pointer image is converted once into runs
// of premultiplied pixels in the display's format; the pointer is then
// composited straight onto the visible front buffer whenever the cursor
// thread polls (or, in full screen, the mouse moves), independent of the
// frame rate, and into the back buffer at every present. Two background
// surfaces alternate in holding the screen under the pointer, so a move
// restores what was there; the overlap of old and new places is carried
// over so the new background never holds the old pointer. A busy image can
// replace the normal one.
//
// Every operation runs under the context's mouse mutex; only the cursor
// thread's poll waits for it at most 5 ms and gives up. The cursor thread
// touches neither the window manager nor the platform: what it cannot do
// itself (asking for a redraw) waits for the next main-thread call.
//
// Coordinates: the pointer position is in display pixels; the bounds and
// rectangles are in the target surface's own pixels.

#include "core/graphics/display/dxcontext.h"
#include "core/os/display/surface.h"
#include "core/platform/rect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TTexture;
class TTask;
namespace os {
class TCursor;
}

class TMouseCursor : public TCursorOverlay {
public:
    // One pixel of a run: red, green, blue premultiplied by the pixel's alpha
    // in the display's format, and the inverse alpha 255 - alpha.
    struct TEntry {
        uint16_t red, green, blue, inverseAlpha;
    };
    // A horizontal span of visible pixels starting at (x, y) of the image.
    struct TRun {
        uint16_t x, y;
        std::vector<TEntry> pixels;
    };

    explicit TMouseCursor(TDXContext& context);
    ~TMouseCursor() override;
    TMouseCursor(const TMouseCursor&) = delete;
    TMouseCursor& operator=(const TMouseCursor&) = delete;

    // Sets the normal or busy image (empty: none) with its hot spot; the
    // pointer is redrawn when the image shown changed. False without a
    // device or when the pointer surfaces cannot be made.
    bool SetMouseImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY, bool busy);
    // Draws the pointer at (x, y), or where the mouse is for (-1, -1), onto
    // the front buffer (or the back buffer); returns the pointer position.
    TPoint DrawMouseCursor(int x, int y, bool intoBackBuffer);
    TPoint MoveMouseCursor(int x, int y) { return DrawMouseCursor(x, y, false); }
    // The cursor thread's poll. True when the pointer has a place (the
    // thread then polls again in 16 ms rather than 250).
    bool Poll();
    void EraseMouseCursor();
    void EraseFromBackBuffer();
    void ResetMouseState();
    void UpdateScreenRect();
    TPoint GetMousePosition();
    // Applies the images again (after a display restore or a lost surface).
    void RestoreMouseImage();
    void ShowCursor(bool shown);
    // The system pointer over the window: the hardware pointer made from
    // the busy image while shown in a windowed display, else none. True.
    bool ApplyHardwareCursor(bool shown);
    bool HasHardwareCursor() const { return mHardwareCursor != nullptr; }
    // Where the system reports the mouse, in window-client pixels (fed by
    // the window procedure; read by any thread).
    void SetPointerPosition(int x, int y);

    // TCursorOverlay, called by the context's present.
    bool PrepareSurfaces() override;
    void DrawInto(os::TSurface& back) override;
    void RestoreBackground(os::TSurface& back) override;
    void Reset() override { ResetMouseState(); }

    TDXContext& GetContext() const { return mContext; }
    bool IsBusyActive() const { return mBusyActive; }
    int GetCursorWidth() const { return mCursorWidth; }
    int GetCursorHeight() const { return mCursorHeight; }
    const std::vector<TRun>& GetCursorRuns() const { return mCursorRuns; }
    const std::vector<TRun>& GetBusyRuns() const { return mBusyRuns; }

    // Converts one pixel into an entry for `format`.
    static TEntry ConvertCursorPixel(const os::TPixelFormat& format, int alpha, int red, int green, int blue);
    // Builds the runs of an image: the normal image hides its key colour
    // (red > 247, green 0, blue > 247) and draws opaque; the busy image
    // hides alpha 0 and keeps its alpha. False when it cannot be locked.
    static bool BuildRuns(const std::shared_ptr<TTexture>& texture, bool busy, const os::TPixelFormat& format,
                          std::vector<TRun>& runs);
    // Composites runs onto locked pixels of `format`.
    static void CompositeRuns(const std::vector<TRun>& runs, const os::TPixelFormat& format, uint8_t* bits,
                              int32_t pitch);

private:
    friend class TMouseTextureListener;

    TPoint DrawLocked(int x, int y, bool intoBackBuffer, bool poll);
    bool ShouldDrawCursor(bool explicitPosition);
    // Erase with the mutex held; off the main thread the screen rectangle
    // and the redraw wait for the next main-thread call.
    void EraseLocked(bool onMainThread);
    void ResetFields();
    void ReadMousePosition();
    // Rectangles of a pointer at `p` within bounds `b`: destination on the
    // target, source in the pointer surfaces; false when not visible.
    bool ComputeCursorRects(const TPoint& p, const TRect& b, os::TPixelRect& d, os::TPixelRect& s) const;
    bool RestoreCursorBackground(const TRect& bounds);
    bool CreateCursorSurfaces();
    void ReleaseCursorSurfaces();
    std::shared_ptr<os::TSurface> Target() const;
    TRect FrontBounds() const;
    TRect BackBounds();
    // Copies with the windowed primary's desktop destination in mind.
    os::TResult CopyTo(os::TSurface& to, const os::TPixelRect& dst, os::TSurface& from,
                       const os::TPixelRect& src);
    void RequestRedraw();
    void ApplyPendingRedraw();
    bool FlipDone();
    // The busy image as a 32 × 32 system pointer (with "activex" = "1").
    bool SetHardwareCursor(const std::shared_ptr<TTexture>& texture, int hotX, int hotY);
    bool HardwareCursorShown() const { return mHardwareCursor && mWindowed; }

    TDXContext& mContext;
    TTask* mCursorListener = nullptr;
    int mBackgroundIndex = 0;
    uint32_t mLastDrawTime = 0;
    bool mDrawnToBackBuffer = false;
    std::shared_ptr<os::TSurface> mCursorSurfaces[3];
    bool mBackgroundSaved = false;
    bool mCursorDisabled = false;
    bool mCursorSurfacesLost = false;
    bool mCursorSurfacesFailed = false;
    TPoint mMousePos{-1, -1};
    TPoint mLastDrawnPos{-1, -1};
    TPoint mHotSpotOffset;
    int mCursorWidth = 0;
    int mCursorHeight = 0;
    bool mMousePosKnown = false;
    std::shared_ptr<TTexture> mCursorImage;
    std::shared_ptr<TTexture> mBusyImage;
    std::vector<TRun> mCursorRuns;
    std::vector<TRun> mBusyRuns;
    bool mBusyActive = false;
    bool mCursorVisible = true;
    TPoint mBusyHotSpot;
    bool mRestoring = false;
    std::unique_ptr<os::TCursor> mHardwareCursor;

    // Read by the cursor thread; written on the main thread.
    std::atomic<int> mPointerX{-1};
    std::atomic<int> mPointerY{-1};
    std::atomic<bool> mRedrawPending{false};
    // The last answer of DrawMouseCursor, for a poll that finds the mutex held.
    std::atomic<int> mPublishedX{-1};
    std::atomic<int> mPublishedY{-1};
    TPoint mScreenOrigin;
    int mScreenWidth = 0;
    int mScreenHeight = 0;
    float mScale = 1.0f;
    bool mWindowed = true;
};

// The pointer of the renderer's context, made and installed as its present
// overlay on first use (again for a new renderer); null without a renderer.
// RemoveMouseCursor deletes it; the renderer's owner calls it before the
// renderer goes, since the pointer keeps a reference to its context.
TMouseCursor* InstallMouseCursor();
void RemoveMouseCursor();
