/*
 * Creates the display and the drawing device in a requested mode, and presents frames from them.
 * Create takes the mouse mutex and runs CreateLocked. That releases the old device, re-reads the
 * desktop and rejects modes the desktop cannot take. It then makes the windowed or full-screen
 * display, picks a device, attaches a Z buffer of the back buffer's size, creates the device and
 * applies the chip rules, retrying once at 16 bits when they ask. Failures set flags (too few
 * colours, windowed out of video memory, back buffer in video memory) that change the next
 * attempt. Present, CopyFrontToBack and SetDisplayConfig take the same mutex because the cursor
 * thread draws into the same buffers.
 */
#include "core/graphics/display/dxcontext.h"

#include "core/graphics/display/dxerror.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/display/rendererhost.h"
#include "core/os/display/presenter.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kModule = "directx";
// Device textures must reach this size in both directions, or Create fails.
constexpr uint32_t kMinTextureSide = 1024;

// Chips whose indexed draws misbehave: every plain draw becomes indexed.
constexpr const char* kBrokenIndexedModels[] = {"82810E", "82945", "82845", " 915", " 965 "};
// Compared against the whole device description, not as a substring.
constexpr const char* kExpandIndexedAdapter = "SiS Mirage 3 Graphics";

// Maps the display's bits per pixel to a render-depth mask. Any width not listed, such as 15 or
// 32, takes the 32-bit mask.
uint32_t DepthMaskFor(uint32_t bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8:
        return os::kDepth8;
    case 16:
        return os::kDepth16;
    case 24:
        return os::kDepth24;
    default:
        return os::kDepth32;
    }
}

// Rounds to nearest for non-negative sizes: 801 at scale 1.25 gives 1001.25 + 0.5, truncated to
// 1001.
int32_t Scaled(int32_t v, float scale)
{
    return int32_t(float(v) * scale + 0.5f);
}

} // namespace

// mConfig is declared before mDisplay, so the display is built from the configuration after it is
// initialised.
TDXContext::TDXContext(TRenderer* renderer)
    : mRenderer(renderer), mConfig(os::MakeDefaultDisplayConfig()), mDisplay(mConfig),
      mPresenter(std::make_unique<os::TPresenter>(nullptr))
{
    // Fills the desktop fields that the window-fit and colour tests read.
    ReadDesktop();
}

TDXContext::~TDXContext()
{
    ReleaseDevice();
}

void TDXContext::SetDisplayConfig(const os::TDisplayConfig& config)
{
    // Holds the mouse mutex so the cursor thread cannot draw into buffers while they are released.
    std::lock_guard<os::TTimedMutex> lock(GetMouseMutex());
    ReleaseDevice();
    mConfig = config;
    // From now on, UpdateDesktop and ApplyVideoMemorySetting leave this configuration alone.
    mDefaultConfig = false;
    ReadDesktop();
}

void TDXContext::UpdateDesktop()
{
    if (mDefaultConfig)
        mConfig.desktop = os::MakeDefaultDisplayConfig().desktop;
    ReadDesktop();
}

void TDXContext::ApplyVideoMemorySetting()
{
    // "videomemory" (bytes) stands in for a smaller card, so a run can meet
    // the out-of-video-memory path on purpose; anything but a positive whole
    // number keeps the machine's memory as the budget.
    const TString value = GetConfig(TString("videomemory"), TString(""));
    char* end = nullptr;
    // errno is zeroed first, so the check sees only an overflow (ERANGE) from this call.
    errno = 0;
    const unsigned long long bytes = std::strtoull(value.CStr(), &end, 10);
    // "67108864" gives a 64 MiB budget. "", "0", "64M" (the end is not at the terminator), "-5"
    // and an overflowing number fall back to the machine's memory. The sign check is needed
    // because strtoull accepts "-5" by negating it.
    const bool valid =
        value.Length() > 0 && value.CStr()[0] != '-' && *end == '\0' && errno == 0 && bytes > 0;
    // Every adapter gets the same budget.
    for (os::TAdapterInfo& adapter : mConfig.adapters)
        adapter.videoMemory = valid ? uint64_t(bytes) : os::SoftwareVideoMemory();
}

void TDXContext::ReadDesktop()
{
    const uint32_t bpp = mConfig.desktop.bitsPerPixel;
    // A palettised desktop gets its colour count: 8 bits gives 256 and 4 bits gives 16. Deeper
    // desktops store -1, which CreateLocked reads as no colour limit.
    mDesktopColours = bpp > 8 ? -1 : int32_t(1u << bpp);
    mDesktopWidth = int32_t(mConfig.desktop.width);
    mDesktopHeight = int32_t(mConfig.desktop.height);
}

void TDXContext::SetDesktopMode(int32_t colours, int32_t width, int32_t height)
{
    mDesktopColours = colours;
    mDesktopWidth = width;
    mDesktopHeight = height;
}

bool TDXContext::WindowExceedsDesktop(int32_t width, int32_t height) const
{
    // The client size plus borders (6 across, 25 down) must fit. On a 1024 x 768 desktop, a 1024 x
    // 768 window fails and a 1018 x 743 window fits exactly.
    return mDesktopWidth < width + kWindowEdge + kWindowFrame ||
           mDesktopHeight < height + kWindowEdge + kWindowFrame + kWindowCaption;
}

void TDXContext::ReleaseDevice()
{
    // The device goes before the display objects it was created from.
    mDevice.reset();
    mDirect3D.reset();
    mPresenter->Detach();
    // The desktop mode is put back before the surfaces are released.
    mDisplay.RestoreDesktopMode();
    mDisplay.ReleaseObjects();
    // The cursor forgets its saved background, which belonged to the released back buffer.
    if (mCursor)
        mCursor->Reset();
}

bool TDXContext::Create(uint32_t window, bool fullScreen, int32_t width, int32_t height, int32_t bitsPerPixel,
                        int32_t flags)
{
    TRendererHost& host = GetRendererHost();
    // A window with an external parent is always windowed. The out-of-video-memory flag is cleared
    // so an earlier windowed failure does not refuse it.
    if (host.HasExternalParent()) {
        mWindowedOutOfVideoMemory = false;
        fullScreen = false;
    }
    // The mutex stays held through the whole creation, including a 16-bit retry.
    std::lock_guard<os::TTimedMutex> lock(GetMouseMutex());
    return CreateLocked(window, fullScreen, width, height, bitsPerPixel, flags);
}

bool TDXContext::CreateLocked(uint32_t window, bool fullScreen, int32_t width, int32_t height,
                              int32_t bitsPerPixel, int32_t flags)
{
    TRendererHost& host = GetRendererHost();
    const bool hosted = host.IsHosted();
    // Every attempt starts with no device and the desktop as configured.
    ReleaseDevice();
    ReadDesktop();
    if (mDefaultConfig)
        ApplyVideoMemorySetting();

    if (!hosted && !fullScreen && WindowExceedsDesktop(width, height))
        return false;
    // Only palettised desktops are tested here. Sixteen colours or fewer always fails and sets
    // mTooFewColours; more, such as 256, allow full screen only.
    if (mDesktopColours != -1) {
        if (mDesktopColours <= 16) {
            mTooFewColours = true;
            return false;
        }
        if (!fullScreen)
            return false;
    }
    // Stays set after a windowed out-of-video-memory failure, so later windowed attempts are
    // refused at once.
    if (!fullScreen && mWindowedOutOfVideoMemory)
        return false;

    // w and h are the back buffer's size and are used for the Z buffer too. Only a hosted window
    // scales them, by the host's display scale.
    int32_t w = width;
    int32_t h = height;
    if (!fullScreen) {
        if (hosted) {
            const float scale = host.GetDisplayScale();
            w = Scaled(width, scale);
            h = Scaled(height, scale);
        }
        // A clipper window of 0 means the drawing window clips itself.
        const os::TResult r = mDisplay.CreateWindowed(window, mClipperWindow ? mClipperWindow : window, w, h,
                                                      mBackBufferInVideoMemory, uint32_t(flags));
        if (os::Failed(r)) {
            // Recorded so that later windowed attempts are refused before any work is done.
            if (r == os::kResultOutOfVideoMemory)
                mWindowedOutOfVideoMemory = true;
            LogDxError(r, kModule, __LINE__);
            return false;
        }
    } else {
        const os::TResult r = mDisplay.CreateFullScreen(window, width, height, bitsPerPixel, uint32_t(flags));
        // CheckDx returns true on failure here, which ends the creation.
        if (CheckDx(r, kModule, __LINE__))
            return false;
    }

    os::TDisplay& dd = *mDisplay.GetDirectDraw();
    mDisplayMode = dd.GetDisplayMode();
    mDirect3D = mDisplay.GetDirectDraw();

    // Reset first so that a failed choice leaves it false.
    mHardwareDevice = false;
    if (!ChooseDevice()) {
        LogMessage("TDXContext::Create failed! Could not find a hardware renderer.");
        return false;
    }

    // A device that lists no usable Z format cannot draw: refuse it rather
    // than make a Z buffer of an unset format.
    bool haveZ = false;
    for (const os::TPixelFormat& f : dd.EnumerateZBufferFormats(mDeviceDesc.guid)) {
        // The first listed plain Z format with at least 16 depth bits is the one used.
        if (f.flags == os::kFormatZBuffer && std::popcount(f.depthMask) >= 16) {
            mZBufferFormat = f;
            haveZ = true;
            break;
        }
    }
    if (!haveZ) {
        LogMessage("TDXContext::Create failed! No Z-buffer format of at least 16 bits.");
        return false;
    }

    // A hardware device keeps its Z buffer in video memory and a software device keeps it in
    // system memory.
    const uint32_t zcaps = os::kCapsZBuffer | (mHardwareDevice ? uint32_t(os::kCapsVideoMemory)
                                                               : uint32_t(os::kCapsSystemMemory));
    std::unique_ptr<CDisplaySurface> zbuffer;
    os::TResult r = mDisplay.CreateOffscreenSurface(zbuffer, w, h, &mZBufferFormat, &zcaps);
    if (os::Failed(r)) {
        if (!fullScreen && r == os::kResultOutOfVideoMemory)
            mWindowedOutOfVideoMemory = true;
        LogDxError(r, kModule, __LINE__);
        return false;
    }
    const std::shared_ptr<os::TSurface>& back = mDisplay.GetBackBuffer();
    // A failed attach is only logged, and creation continues.
    CheckDx(back->AddAttachedSurface(zbuffer->GetSurface()), kModule, __LINE__);

    r = dd.CreateDevice(mDeviceDesc.guid, back, mDevice);
    if (os::Failed(r)) {
        // Sets mBackBufferInVideoMemory, which the next windowed creation passes on to the
        // display.
        if (r == os::kResultSurfaceNotInVideoMemory) {
            mBackBufferInVideoMemory = true;
        } else if (r == os::kResultNoPaletteAttached) {
            mDesktopColours = 32;
        } else {
            LogDxError(r, kModule, __LINE__);
        }
        return false;
    }
    // A new device: the cursor forgets its old position and background.
    if (mCursor)
        mCursor->Reset();

    const os::TDeviceCaps& caps = mDevice->GetCaps();
    // When textures are too small, the device is released and the desktop mode restored before
    // returning.
    if (caps.maxTextureWidth < kMinTextureSide || caps.maxTextureHeight < kMinTextureSide) {
        LogMessage("TDXContext::Create - context does not support 1024x1024 textures! Failing!");
        ReleaseDevice();
        return false;
    }

    const os::TDeviceIdentifier id = dd.GetDeviceIdentifier();
    uint32_t g[4];
    // The identifier's first 16 bytes are printed as four 32-bit words, and the driver version as
    // its high and low halves.
    std::memcpy(g, id.guid.data(), sizeof(g));
    LogMessage("%s",
               TString::Format("Device identifier:  \n  Driver: '%s'\n  Description: '%s'\n  Version: %x:%x\n"
                               "  Vendor ID: %x (%d)\n  Device ID: %x (%d)\n  SubSys:  : %x (%d)\n"
                               "  Revision:  %x (%d)\n  GUID:      %x:%x:%x:%x\n",
                               id.driver.c_str(), id.description.c_str(), unsigned(id.driverVersion >> 32),
                               unsigned(id.driverVersion & 0xFFFFFFFFu), id.vendorId, int(id.vendorId),
                               id.deviceId, int(id.deviceId), id.subSysId, int(id.subSysId), id.revision,
                               int(id.revision), g[0], g[1], g[2], g[3])
                   .CStr());

    bool retry16 = false;
    ApplyChipWorkarounds(bitsPerPixel, retry16);
    // The retry passes 16 bits, so the bitsPerPixel > 16 test in ApplyChipWorkarounds cannot ask
    // again: there is at most one retry. The retry's CreateLocked releases this device first.
    if (retry16)
        return CreateLocked(window, fullScreen, width, height, 16, flags);

    // The presenter is attached only after a successful creation.
    mPresenter->SetWindow(host.GetNativeWindow());
    mPresenter->Attach(dd);
    return true;
}

bool TDXContext::ChooseDevice()
{
    // A hosted context accepts software devices as well as hardware ones.
    const bool hosted = GetRendererHost().IsHosted();
    const uint32_t depth = DepthMaskFor(mDisplayMode.bitsPerPixel);
    bool chosen = false;
    mDeviceDesc = os::TDeviceCaps{};
    mDeviceDesc.name.clear();
    // Each device must render at the current display depth and support Gouraud RGB shading. A
    // later match replaces an earlier one, except that a hardware device with transform and
    // lighting stops the search. In a hosted context, a hardware device without it followed by a
    // software device leaves the software one chosen, with mHardwareDevice false.
    for (const os::TDeviceCaps& d : mDirect3D->EnumerateDevices()) {
        const bool hardware = (d.devCaps & os::kDevCapsHwRasterization) != 0;
        if (!(hardware || hosted) || !(d.renderDepths & depth) ||
            !(d.shadeCaps & os::kShadeCapsColorGouraudRgb))
            continue;
        mDeviceDesc = d;
        mHardwareDevice = hardware;
        chosen = true;
        if (hardware && (d.devCaps & os::kDevCapsHwTransformAndLight))
            break;
    }
    return chosen;
}

void TDXContext::ApplyChipWorkarounds(int32_t bitsPerPixel, bool& retry16)
{
    const std::string description = mDisplay.GetDirectDraw()->GetDeviceIdentifier().description;
    // The setting is set when the description holds the vendor string and any one of the listed
    // models.
    if (description.find("Intel") != std::string::npos) {
        for (const char* model : kBrokenIndexedModels) {
            if (description.find(model) != std::string::npos) {
                SetSetting("brokenindexedverts", "1");
                break;
            }
        }
    }
    // Without a renderer, the renderer flags and the 16-bit retry are skipped.
    if (!mRenderer)
        return;
    if (description == kExpandIndexedAdapter)
        mRenderer->SetAdapterFlag();
    TRendererHost& host = GetRendererHost();
    // Every condition must hold, including a depth above 16 bits, which keeps the retry from
    // repeating.
    if (IsEnabled("largevramusage") && mRenderer->HasAdapterFlag() && IsWindowsVistaOrLater() &&
        !host.HasPqOption() && !host.IsHosted() && bitsPerPixel > 16) {
        // Not remembered in the display file: this chip only needs it here.
        mRenderer->SetLowMemoryVideo(true);
        retry16 = true;
    }
}

os::TResult TDXContext::Present()
{
    std::lock_guard<os::TTimedMutex> lock(GetMouseMutex());
    mDisplay.RefreshWindowRect();
    const std::shared_ptr<os::TSurface> back = mDisplay.GetBackBuffer();
    if (mCursor && back) {
        // If the pointer's surfaces cannot be prepared, this present is skipped entirely yet
        // reported as success.
        if (!mCursor->PrepareSurfaces())
            return os::kResultOk;
        mCursor->DrawInto(*back);
    }
    // A windowed present with vsync waits for the start of the vertical blank.
    if (mDisplay.IsWindowed() && mVSync && mDisplay.GetDirectDraw())
        mDisplay.GetDirectDraw()->WaitForVerticalBlank(os::kWaitBlankBegin);
    const os::TResult r = mDisplay.PresentFrame();
    // In a window, the pointer is taken back out of the back buffer after presenting, leaving the
    // scene without it for the next frame.
    if (mDisplay.IsWindowed() && mCursor && back)
        mCursor->RestoreBackground(*back);
    return r;
}

os::TResult TDXContext::PresentIfDirty()
{
    return mPresenter->PresentIfDirty();
}

os::TTimedMutex& TDXContext::GetMouseMutex()
{
    return mPresenter->GetMouseMutex();
}

uint32_t TDXContext::GetPresentCount() const
{
    return mPresenter->GetPresentCount();
}

bool TDXContext::CopyFrontToBack()
{
    // In a window the back buffer is left as it is, and that counts as success.
    if (mDisplay.IsWindowed())
        return true;
    std::lock_guard<os::TTimedMutex> lock(GetMouseMutex());
    const std::shared_ptr<os::TSurface>& front = mDisplay.GetFrontBuffer();
    const std::shared_ptr<os::TSurface>& back = mDisplay.GetBackBuffer();
    if (!front || !back)
        return false;
    if (CheckDx(back->BltFast(0, 0, front.get(), nullptr, os::kBltWait), kModule, __LINE__))
        return false;
    // The copied frame can hold the pointer drawn at the last present; putting the saved
    // background back removes it.
    if (mCursor)
        mCursor->RestoreBackground(*back);
    return true;
}

os::TResult TDXContext::ClearZBuffer(uint32_t flags)
{
    // With no device yet, the pointer error is returned without logging.
    if (!mDevice)
        return os::kResultPointer;
    // Clears with depth 1.0 and the caller's flags. The result is logged on failure and returned
    // either way.
    const os::TResult r = mDevice->Clear(0, nullptr, flags, 0, 1.0f);
    CheckDx(r, kModule, __LINE__);
    return r;
}
