#pragma once
// What the platform asks of the display handler: device state, display
// modes, full screen, the end of a frame, where the pointer is and the
// pointer images. The renderer provides it once it exists; until then the
// platform has none and every caller takes its "no display" path. The
// operations beyond the device checks answer plainly by default, so a
// handler that only knows the device (tests) needs nothing more.

#include "core/platform/color.h"
#include "core/platform/rect.h"

#include <cstdint>
#include <memory>

class TTexture;

class TDisplayHandler {
public:
    virtual ~TDisplayHandler() = default;
    // False while the display device is lost.
    virtual bool CheckDevice() = 0;
    // Rebuilds a lost device.
    virtual void Restore() = 0;
    virtual bool IsFullScreen() const = 0;
    // True when the switch succeeded.
    virtual bool SetFullScreen(bool fullScreen) = 0;
    // Current pointer position relative to the screen rectangle.
    virtual void GetMousePosition(int& x, int& y) = 0;
    // Called when the window loses activation.
    virtual void ResetWorkingCount() = 0;

    // Creates or switches the display. `force` re-creates even when nothing
    // changed; `quiet` suppresses the informational boxes; `child`: the main
    // window belongs to a host window.
    virtual void SetDisplay(int width, int height, bool fullScreen, bool force, bool quiet, bool child) {}
    // Size of the display and whether it is full screen; 0 x 0 before one.
    virtual void GetWindowSize(int& width, int& height, bool& fullScreen) const
    {
        width = height = 0;
        fullScreen = false;
    }
    // Ends the frame's scene and, with `present`, shows it. False when the
    // frame failed.
    virtual bool EndDraw(bool present) { return false; }
    // Whether the last presented frame has been shown.
    virtual bool IsPresentDone() { return true; }
    // Video memory ran out somewhere in the graphics code.
    virtual void OnOutOfVideoMemory() {}
    // The desktop's mode changed.
    virtual void UpdateDesktopMode() {}
    // Wait for the vertical blank before windowed presents ("vsync").
    virtual void SetVSync(bool on) {}

    // The display switch's drawing side: fills a rectangle of the display
    // outside any frame, measures the texel offset of the 2D projection, and
    // resets the clip rectangle to the whole display.
    virtual void FillDisplayRect(const TRect& rect, const TColor& color) {}
    virtual void CalibrateTexelOffset() {}
    virtual void ResetClipRect(int width, int height) {}

    // Hands a pointer image (empty: none) with its hot spot to the software
    // pointer; `busy` selects the busy image. True when the software pointer
    // took it.
    virtual bool SetMouseTexture(const std::shared_ptr<TTexture>& image, int hotX, int hotY, bool busy)
    {
        return false;
    }
    // The built-in pointer image, loaded once; empty when it cannot be.
    virtual std::shared_ptr<TTexture> GetSystemCursorImage() { return nullptr; }
    // Where the system reports the pointer, in window-client pixels; the
    // event pump tells it before it asks GetMousePosition.
    virtual void SetPointerPosition(int clientX, int clientY) {}
    // The window procedure on a pointer move: as SetPointerPosition, and the
    // software pointer follows.
    virtual void MoveMouseCursor(int clientX, int clientY) {}
    // Shows or hides the software pointer.
    virtual void ShowSystemCursor(bool shown) {}
    // Alt+F1: the draw state's debug overlay on or off.
    virtual void ToggleDebugOverlay() {}
    // The pointer left the window: the software pointer is taken off.
    virtual void EraseMouseCursor() {}
    // Writes what the front buffer shows as a PNG file (the test harness's
    // captures). False when there is no display or the file fails.
    virtual bool SaveFrontBuffer(const char* path) { return false; }
    // The cursor thread: redraws the software pointer where the mouse is
    // when the display is ready; true while there is a pointer to show.
    virtual bool DrawCursor() { return false; }
    // Main thread: shows what the cursor thread drew since the last time.
    virtual void PresentIfDirty() {}
    // Pictures shown so far.
    virtual uint32_t GetPresentCount() const { return 0; }
};
