#pragma once
// Joins a display (CDisplay) to a drawing device: creates the display in
// the requested mode, chooses the device, makes and attaches the Z buffer,
// refuses devices that cannot take 1024 x 1024 textures, recognises the
// graphics chips that need work-arounds, presents frames with the software
// pointer drawn in, and copies the visible frame back when the window
// manager keeps it. Keeps the desktop properties the window-fit tests read
// and the mouse mutex that serialises the front and back buffers between
// the main thread and the cursor thread. One per process, owned by the
// renderer's display record. Failures are logged under "directx".

#include "core/graphics/display/display.h"
#include "core/os/display/displayconfig.h"
#include "core/os/thread/timedmutex.h"
#include "core/platform/rect.h"

#include <memory>
#include <mutex>

namespace os {
class TPresenter;
}
class TRenderer;

// The pointer drawn into the back buffer at presentation (installed by the
// pointer module; without one nothing is drawn).
class TCursorOverlay {
public:
    virtual ~TCursorOverlay() = default;
    // False skips this present: the pointer's surfaces are lost or cannot be
    // made (they are restored or made again first).
    virtual bool PrepareSurfaces() = 0;
    // Saves the background under the pointer and draws the pointer.
    virtual void DrawInto(os::TSurface& back) = 0;
    // Puts a saved background back.
    virtual void RestoreBackground(os::TSurface& back) = 0;
    // A new device: forget the position and the saved background.
    virtual void Reset() {}
};

class TDXContext {
public:
    enum TCreateFlags : int32_t { kCreateChild = 2, kCreateAntialias = 4 };

    // `renderer` receives the chip flags; may be null. The display
    // configuration is the software display's default one.
    explicit TDXContext(TRenderer* renderer);
    virtual ~TDXContext();
    TDXContext(const TDXContext&) = delete;
    TDXContext& operator=(const TDXContext&) = delete;

    // Tests describe odd machines; takes effect at the next Create.
    void SetDisplayConfig(const os::TDisplayConfig& config);
    const os::TDisplayConfig& GetDisplayConfig() const { return mConfig; }

    bool Create(uint32_t window, bool fullScreen, int32_t width, int32_t height, int32_t bitsPerPixel,
                int32_t flags);
    void ReleaseDevice();
    // Shows the back buffer with the pointer.
    os::TResult Present();
    // Main thread: shows the front buffer when the cursor thread drew into
    // it since the last time.
    os::TResult PresentIfDirty();
    bool CopyFrontToBack();
    os::TResult ClearZBuffer(uint32_t flags);
    void SetDesktopMode(int32_t colours, int32_t width, int32_t height);
    // Re-reads the desktop from the configuration.
    void ReadDesktop();
    // The desktop mode changed: the default configuration asks the system
    // again; a configuration set by SetDisplayConfig stays.
    void UpdateDesktop();
    bool WindowExceedsDesktop(int32_t width, int32_t height) const;

    const os::TDisplayMode& GetDisplayMode() const { return mDisplayMode; }
    const std::shared_ptr<os::TDisplay>& GetDirectDraw() const { return mDisplay.GetDirectDraw(); }
    const std::shared_ptr<os::TDisplay>& GetDirect3D() const { return mDirect3D; }
    const std::shared_ptr<os::TDevice>& GetDevice() const { return mDevice; }
    const std::shared_ptr<os::TSurface>& GetFrontBuffer() const { return mDisplay.GetFrontBuffer(); }
    const std::shared_ptr<os::TSurface>& GetBackBuffer() const { return mDisplay.GetBackBuffer(); }
    TPoint GetScreenOrigin() { return mDisplay.GetScreenOrigin(); }
    CDisplay& GetDisplay() { return mDisplay; }
    const os::TDeviceCaps& GetDeviceDesc() const { return mDeviceDesc; }
    const os::TPixelFormat& GetZBufferFormat() const { return mZBufferFormat; }

    void SetVSync(bool on) { mVSync = on; }
    bool IsVSync() const { return mVSync; }
    void SetClipperWindow(uint32_t window) { mClipperWindow = window; }
    void SetCursorOverlay(TCursorOverlay* overlay) { mCursor = overlay; }

    bool IsHardwareDevice() const { return mHardwareDevice; }
    bool HasTooFewColours() const { return mTooFewColours; }
    bool IsWindowedOutOfVideoMemory() const { return mWindowedOutOfVideoMemory; }
    bool IsBackBufferInVideoMemory() const { return mBackBufferInVideoMemory; }
    int32_t GetDesktopColours() const { return mDesktopColours; }
    int32_t GetDesktopWidth() const { return mDesktopWidth; }
    int32_t GetDesktopHeight() const { return mDesktopHeight; }

    // The display device's one mouse mutex (its presenter's): recursive for
    // its owner; the cursor thread waits with a time limit.
    os::TTimedMutex& GetMouseMutex();
    // Pictures shown so far (or that would have been without a window).
    uint32_t GetPresentCount() const;

private:
    // The default configuration's budget: the setting "videomemory" when it
    // holds a byte count, else the machine's memory.
    void ApplyVideoMemorySetting();
    bool CreateLocked(uint32_t window, bool fullScreen, int32_t width, int32_t height, int32_t bitsPerPixel,
                      int32_t flags);
    bool ChooseDevice();
    void ApplyChipWorkarounds(int32_t bitsPerPixel, bool& retry16);

    TRenderer* mRenderer;
    os::TDisplayConfig mConfig;
    bool mDefaultConfig = true;
    uint32_t mClipperWindow = 0;
    CDisplay mDisplay;
    std::shared_ptr<os::TDisplay> mDirect3D;
    std::shared_ptr<os::TDevice> mDevice;
    os::TDeviceCaps mDeviceDesc;
    os::TDisplayMode mDisplayMode;
    os::TPixelFormat mZBufferFormat;
    bool mHardwareDevice = false;
    bool mTooFewColours = false;
    bool mWindowedOutOfVideoMemory = false;
    bool mBackBufferInVideoMemory = false;
    int32_t mDesktopColours = -1;
    int32_t mDesktopWidth = 0;
    int32_t mDesktopHeight = 0;
    bool mVSync = false;
    // Made with the context, so its mutex guards the device from the start.
    std::unique_ptr<os::TPresenter> mPresenter;
    TCursorOverlay* mCursor = nullptr;
};

// Operating-system generation tests kept by the chip rules. Every system
// this program runs on is newer than both.
inline bool IsWindowsVistaOrLater()
{
    return true;
}
inline bool IsWindowsXpOrLater()
{
    return true;
}

// Desktop windows on this platform: one edge and one frame around the client
// area, plus the caption above it.
constexpr int32_t kWindowEdge = 2;
constexpr int32_t kWindowFrame = 4;
constexpr int32_t kWindowCaption = 19;
