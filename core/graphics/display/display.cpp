/*
 * Creates and tears down the display object and its front and back buffers, and presents frames.
 * CreateFullScreen loops over adapters, calling MakeDisplay (which fires the test hook) and then
 * TryFullScreen, which takes exclusive mode, settles a depth, sets the mode and builds a flipping
 * chain. CreateWindowed uses only the default adapter and pairs the desktop primary with an
 * off-screen back buffer. ReleaseObjects runs before every attempt, so a failed attempt leaves no
 * buffers behind. PresentFrame and RefreshWindowRect depend on mWindowed and the buffers left by
 * the latest creation.
 */
#include "core/graphics/display/display.h"

#include "core/graphics/display/dxerror.h"
#include "core/graphics/display/rendererhost.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

#include <utility>

namespace {

constexpr const char* kModule = "ddutil";
// 16 MiB of free video memory; below this, a full-screen depth above 16 bits is lowered to 16.
constexpr uint64_t kLowVideoMemory = 0x1000000;
// A present that keeps answering "still drawing" is given up after this
// many 1 ms waits instead of spinning for ever.
constexpr int kMaxPresentRetries = 100;

// A function-local static, so one hook is shared by every CDisplay and stays empty until
// SetDisplayMadeHook sets it.
std::function<void(os::TDisplay&)>& DisplayMadeHook()
{
    static std::function<void(os::TDisplay&)> hook;
    return hook;
}

uint32_t CooperativeFlags(uint32_t flags)
{
    return IsEnabled("fpuprecision") ? flags | os::kCoopFpuPreserve : flags;
}

os::TResult FillBlack(os::TSurface& surface)
{
    os::TBltFx fx;
    fx.fillColor = 0;
    // Null rectangles fill the whole surface with colour 0.
    return surface.Blt(nullptr, nullptr, nullptr, os::kBltColorFill | os::kBltWait, &fx);
}

} // namespace

os::TResult CDisplaySurface::Create(os::TDisplay& display, const os::TSurfaceDesc& desc)
{
    // Releasing first means a failed creation leaves no surface; mDesc is refreshed only on
    // success, so after a failure it still holds the previous description.
    Release();
    const os::TResult r = display.CreateSurface(desc, mSurface);
    if (os::Succeeded(r))
        mDesc = mSurface->GetDesc();
    return r;
}

void CDisplay::SetDisplayMadeHook(std::function<void(os::TDisplay&)> hook)
{
    DisplayMadeHook() = std::move(hook);
}

os::TResult CDisplay::MakeDisplay(const os::TGuid* guid)
{
    const os::TResult r = os::TDisplay::Create(*mConfig, guid, mDirectDrawObject);
    // The hook sees only display objects that were created successfully.
    if (os::Succeeded(r) && DisplayMadeHook())
        DisplayMadeHook()(*mDirectDrawObject);
    return r;
}

int CDisplay::ReleaseObjects()
{
    mBackBuffer.reset();
    mFrontBuffer.reset();
    if (mDirectDrawObject) {
        // The buffers go before the display object that made them, and the display drops back to
        // normal cooperation before it is released.
        mDirectDrawObject->SetCooperativeLevel(mWindow, os::kCoopNormal);
        mDirectDrawObject.reset();
    }
    return 0;
}

os::TResult CDisplay::CreateFullScreen(uint32_t window, int32_t width, int32_t height, int32_t bitsPerPixel,
                                       uint32_t flags)
{
    // The low 16 bits are the caller's flags, passed on to TryFullScreen; the high 16 bits choose
    // the first attempt.
    const uint32_t low = flags & 0xFFFF;
    // Attempt 0 is the default adapter. A failure in making the display or in TryFullScreen moves
    // on to the next attempt, so the loop ends only on success or when the adapter list runs out.
    for (uint32_t attempt = flags >> 16;; ++attempt) {
        ReleaseObjects();
        os::TResult r = os::kResultOk;
        if (attempt == 0) {
            r = MakeDisplay(nullptr);
        } else {
            // The primary adapter is listed first, without a GUID; later
            // attempts walk the others in order, each once.
            const std::vector<os::TAdapterInfo> adapters = os::EnumerateAdapters(*mConfig);
            // Example: with adapters [primary without GUID, A, B], attempts 1 and 2 pick A and B,
            // and attempt 3 runs past the end and fails. Entries without a GUID are skipped.
            size_t index = attempt;
            while (index < adapters.size() && !adapters[index].hasGuid)
                ++index;
            if (index >= adapters.size()) {
                LogMessage("Failed to create a DirectDraw device after trying all GUIDs");
                // The message box appears only if this object never created a display, so a failed
                // re-creation is only logged.
                if (!mEverCreated)
                    GetRendererHost().ShowMessageBox(
                        "Error",
                        "Sorry, but this product isn't compatible with your display. Try using a different "
                        "display (for instance, the main display in your laptop), if you have the option.",
                        TRendererHost::TBoxIcon::kError);
                return os::kResultFail;
            }
            // Storing the found index makes the loop's increment resume just after the adapter
            // being tried.
            attempt = uint32_t(index);
            const os::TGuid guid = adapters[index].guid;
            r = MakeDisplay(&guid);
        }
        if (os::Failed(r)) {
            LogDxError(r, kModule, __LINE__);
            continue;
        }
        r = TryFullScreen(window, width, height, bitsPerPixel, low, attempt);
        if (os::Succeeded(r))
            return r;
    }
}

os::TResult CDisplay::TryFullScreen(uint32_t window, int32_t width, int32_t height, int32_t bitsPerPixel,
                                    uint32_t flags, uint32_t attempt)
{
    os::TDisplay& dd = *mDirectDrawObject;
    os::TResult r =
        dd.SetCooperativeLevel(window, CooperativeFlags(os::kCoopFullScreen | os::kCoopExclusive));
    if (CheckDx(r, kModule, __LINE__))
        return r;
    mWindow = window;

    uint64_t total = 0, free = 0;
    dd.GetAvailableVideoMemory(total, free);
    // This only lowers the request; the depth search below then looks for the lowered depth.
    if (free < kLowVideoMemory && bitsPerPixel > 16)
        bitsPerPixel = 16;

    // Exactly the asked depth when listed, else 16 when listed, else the
    // first listed depth of at least 15 bits.
    int32_t depth = 0;
    // Example: asking for 32 bits at 800 × 600 with 24 and then 16 listed takes 24 first, and then
    // 16 replaces it. If 32 is listed, it is taken at once. Modes of another size or under 15 bits
    // are ignored.
    for (const os::TDisplayMode& m : dd.GetDisplayModes()) {
        if (int32_t(m.width) != width || int32_t(m.height) != height || m.bitsPerPixel < 15)
            continue;
        if (int32_t(m.bitsPerPixel) == bitsPerPixel) {
            depth = bitsPerPixel;
            break;
        }
        if (depth == 0 || m.bitsPerPixel == 16)
            depth = int32_t(m.bitsPerPixel);
    }
    // With no listed mode of this size, the asked depth is tried anyway and SetDisplayMode
    // decides.
    if (depth == 0)
        depth = bitsPerPixel;

    r = dd.SetDisplayMode(uint32_t(width), uint32_t(height), uint32_t(depth), 0);
    if (os::Failed(r)) {
        LogMessage("Failed to create screen at %d bpp.", bitsPerPixel);
        LogDxError(r, kModule, __LINE__);
        return r;
    }
    LogMessage("Created screen at %d bpp.", bitsPerPixel);
    GetRendererHost().SetWindowMode(true, width, height, false);

    os::TSurfaceDesc desc;
    desc.caps = os::kCapsPrimary | os::kCapsFlip | os::kCapsComplex | os::kCaps3dDevice;
    desc.backBufferCount = 1;
    if (flags & kFlagAntialias)
        desc.caps |= os::kCapsHintAntialias;
    // Any failure here, not only one caused by the antialias hint, gets exactly one retry without
    // the hint.
    r = dd.CreateSurface(desc, mFrontBuffer);
    if (os::Failed(r)) {
        LogMessage("FAILED to create front buffer with DDSCAPS2_ENABLEALPHACHANNEL");
        desc.caps &= ~uint32_t(os::kCapsHintAntialias);
        r = dd.CreateSurface(desc, mFrontBuffer);
        if (CheckDx(r, kModule, __LINE__))
            return r;
    }
    // The back buffer is the surface attached to the flipping primary, not a separately created
    // one.
    mBackBuffer = mFrontBuffer->GetAttachedSurface(os::kCapsBackBuffer);
    if (!mBackBuffer) {
        LogDxError(os::kResultNotFound, kModule, __LINE__);
        return os::kResultNotFound;
    }

    mWindowed = false;
    RefreshWindowRect();
    // Both chain surfaces are cleared so the first flip shows black.
    FillBlack(*mBackBuffer);
    FillBlack(*mFrontBuffer);
    mEverCreated = true;
    return os::kResultOk;
}

os::TResult CDisplay::CreateWindowed(uint32_t window, uint32_t clipperWindow, int32_t width, int32_t height,
                                     bool backBufferInVideoMemory, uint32_t flags)
{
    ReleaseObjects();
    // Windowed mode uses only the default adapter and does not retry over other adapters.
    os::TResult r = MakeDisplay(nullptr);
    if (os::Failed(r))
        return r;
    os::TDisplay& dd = *mDirectDrawObject;
    // The cooperative level's own error code is replaced by a generic failure.
    if (os::Failed(dd.SetCooperativeLevel(window, CooperativeFlags(os::kCoopNormal))))
        return os::kResultFail;
    mWindow = window;
    mWindowed = true;

    TRendererHost& host = GetRendererHost();
    // A child window keeps the size and style its host gives it.
    if (!(flags & kFlagChild))
        host.SetWindowMode(false, width, height, false);
    // The primary covers the window's client area on the desktop.
    int x = 0, y = 0;
    host.GetWindowPosition(x, y);
    dd.SetWindowRect(x, y, uint32_t(width), uint32_t(height));

    os::TSurfaceDesc primary;
    primary.caps = os::kCapsPrimary;
    // This primary covers the whole desktop; only the back buffer has the requested size.
    r = dd.CreateSurface(primary, mFrontBuffer);
    if (CheckDx(r, kModule, __LINE__))
        return r;

    os::TSurfaceDesc back;
    back.width = uint32_t(width);
    back.height = uint32_t(height);
    back.caps = os::kCapsOffscreenPlain | os::kCaps3dDevice;
    if (backBufferInVideoMemory)
        back.caps |= os::kCapsVideoMemory;
    if (flags & kFlagAntialias)
        back.caps |= os::kCapsHintAntialias;
    r = dd.CreateSurface(back, mBackBuffer);
    if (CheckDx(r, kModule, __LINE__))
        return r;

    // The window clips the blit: the display only ever writes the window's
    // own rectangle of the desktop (clipperWindow has no further meaning here).
    RefreshWindowRect();
    // Only the back buffer is cleared, because the primary is the desktop and each present copies
    // the back buffer into the window's rectangle.
    FillBlack(*mBackBuffer);
    mEverCreated = true;
    return os::kResultOk;
}

os::TResult CDisplay::PresentFrame()
{
    if (!mFrontBuffer || !mBackBuffer)
        return os::kResultPointer;
    os::TResult r = os::kResultOk;
    // While the result is "still drawing", the present is tried at most kMaxPresentRetries + 1
    // times, about 100 ms of 1 ms sleeps. Any other result ends the loop at once.
    for (int tries = 0;; ++tries) {
        if (mWindowed) {
            // mWindowRect is in desktop coordinates and has the back buffer's size, so the whole
            // back buffer lands on the window's client area.
            const os::TPixelRect dst{mWindowRect.left, mWindowRect.top, mWindowRect.right,
                                     mWindowRect.bottom};
            r = mFrontBuffer->Blt(&dst, mBackBuffer.get(), nullptr, os::kBltWait | os::kBltNoTearing,
                                  nullptr);
        } else {
            r = mFrontBuffer->Flip(0);
        }
        if (r != os::kResultWasStillDrawing || tries >= kMaxPresentRetries)
            break;
        GetRendererHost().Sleep(1);
    }
    // Both surfaces are restored, but the lost result is still returned so the caller knows the
    // frame did not appear.
    if (r == os::kResultSurfaceLost) {
        mFrontBuffer->Restore();
        mBackBuffer->Restore();
    }
    return r;
}

int CDisplay::RefreshWindowRect()
{
    if (mWindowed) {
        int x = 0, y = 0;
        GetRendererHost().GetWindowPosition(x, y);
        // Without a back buffer, the rectangle has zero size at the window position and the
        // display object is not told about it.
        const int32_t w = mBackBuffer ? int32_t(mBackBuffer->GetWidth()) : 0;
        const int32_t h = mBackBuffer ? int32_t(mBackBuffer->GetHeight()) : 0;
        mWindowRect = TRect(x, y, x + w, y + h);
        if (mDirectDrawObject && mBackBuffer)
            mDirectDrawObject->SetWindowRect(x, y, uint32_t(w), uint32_t(h));
    } else {
        const os::TDisplayMode mode =
            mDirectDrawObject ? mDirectDrawObject->GetDisplayMode() : os::TDisplayMode{};
        // In full screen the rectangle is the whole current display mode at the origin, or empty
        // when there is no display object.
        mWindowRect = TRect(0, 0, int32_t(mode.width), int32_t(mode.height));
    }
    return 0;
}

TPoint CDisplay::GetScreenOrigin()
{
    // Refreshing first makes a moved window report its new position.
    RefreshWindowRect();
    return TPoint{mWindowRect.left, mWindowRect.top};
}

void CDisplay::RestoreDesktopMode()
{
    if (mDirectDrawObject)
        mDirectDrawObject->RestoreDisplayMode();
}

os::TResult CDisplay::CreateOffscreenSurface(std::unique_ptr<CDisplaySurface>& out, int32_t width,
                                             int32_t height, const os::TPixelFormat* format,
                                             const uint32_t* caps)
{
    // The output is cleared first, so it is null after every failure.
    out.reset();
    if (!mDirectDrawObject)
        return os::kResultPointer;
    if (width <= 0 || height <= 0)
        return os::kResultInvalidParams;
    os::TSurfaceDesc desc;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    if (format)
        desc.format = *format;
    // Without explicit caps a plain off-screen surface is made; the pixel format is set only when
    // one is given.
    desc.caps = caps ? *caps : uint32_t(os::kCapsOffscreenPlain);
    auto surface = std::make_unique<CDisplaySurface>();
    const os::TResult r = surface->Create(*mDirectDrawObject, desc);
    if (os::Succeeded(r))
        out = std::move(surface);
    return r;
}
