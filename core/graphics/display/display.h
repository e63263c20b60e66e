#pragma once
// The display object and the two surfaces the device draws into and the
// user sees: the front (primary) buffer and the back buffer. Full screen
// takes exclusive mode, picks a listed display mode and makes a flipping
// chain, retrying over every adapter; windowed makes an off-screen back
// buffer of the window's client size that presents by blitting into the
// window's rectangle of the desktop. Embedded in TDXContext, its only user.
// Failures are logged under the module name "ddutil".

#include "core/os/display/display.h"
#include "core/platform/rect.h"

#include <functional>
#include <memory>

// One extra surface and its description as read back after creation.
class CDisplaySurface {
public:
    ~CDisplaySurface() { Release(); }
    os::TResult Create(os::TDisplay& display, const os::TSurfaceDesc& desc);
    void Release() { mSurface.reset(); }
    const std::shared_ptr<os::TSurface>& GetSurface() const { return mSurface; }
    const os::TSurfaceDesc& GetDesc() const { return mDesc; }

private:
    std::shared_ptr<os::TSurface> mSurface;
    os::TSurfaceDesc mDesc;
};

class CDisplay {
public:
    enum TFlags : uint32_t {
        kFlagChild = 2,     // the window belongs to a host window: keep its size and style
        kFlagAntialias = 4, // ask for antialiasing surfaces
    };

    // `config` describes the adapters and must outlive the object.
    explicit CDisplay(const os::TDisplayConfig& config) : mConfig(&config) {}
    virtual ~CDisplay() { ReleaseObjects(); }
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    // Flags bits 16..31 carry the attempt number (the adapter index to try
    // next); callers pass 0 there.
    os::TResult CreateFullScreen(uint32_t window, int32_t width, int32_t height, int32_t bitsPerPixel,
                                 uint32_t flags);
    os::TResult CreateWindowed(uint32_t window, uint32_t clipperWindow, int32_t width, int32_t height,
                               bool backBufferInVideoMemory, uint32_t flags);
    virtual int ReleaseObjects();
    // Flip (full screen) or blit into the window (windowed). A lost surface
    // is restored and reported as lost. "Still drawing" is retried a bounded
    // number of times and then reported.
    os::TResult PresentFrame();
    int RefreshWindowRect();
    TPoint GetScreenOrigin();
    void RestoreDesktopMode();
    os::TResult CreateOffscreenSurface(std::unique_ptr<CDisplaySurface>& out, int32_t width, int32_t height,
                                       const os::TPixelFormat* format, const uint32_t* caps);

    const std::shared_ptr<os::TDisplay>& GetDirectDraw() const { return mDirectDrawObject; }
    const std::shared_ptr<os::TSurface>& GetFrontBuffer() const { return mFrontBuffer; }
    const std::shared_ptr<os::TSurface>& GetBackBuffer() const { return mBackBuffer; }
    const TRect& GetWindowRect() const { return mWindowRect; }
    bool IsWindowed() const { return mWindowed; }
    bool WasEverCreated() const { return mEverCreated; }

    // Test hook: called with every display object right after it is made,
    // before anything is asked of it (to arm its fault injector).
    static void SetDisplayMadeHook(std::function<void(os::TDisplay&)> hook);

private:
    os::TResult MakeDisplay(const os::TGuid* guid);
    os::TResult TryFullScreen(uint32_t window, int32_t width, int32_t height, int32_t bitsPerPixel,
                              uint32_t flags, uint32_t attempt);

    const os::TDisplayConfig* mConfig;
    std::shared_ptr<os::TDisplay> mDirectDrawObject;
    std::shared_ptr<os::TSurface> mFrontBuffer;
    std::shared_ptr<os::TSurface> mBackBuffer;
    uint32_t mWindow = 0;
    TRect mWindowRect;
    bool mWindowed = false;
    bool mEverCreated = false;
};
