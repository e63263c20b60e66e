/*
 * Owns the renderer singleton and drives its display's life cycle. SetDisplay tears down and
 * recreates the device through the TDXContext, and CreationFailed moves between windowed and full
 * screen when creation fails. MarkBroken, CheckDevice and TPlatformData::Restore handle a display
 * that was lost. OnOutOfVideoMemory switches to 16-bit low-memory video and saves that choice in
 * the display settings file, which the constructor reads back. The mouse cursor is reached through
 * an atomic pointer and guarded by the context's mouse mutex and the display-ready flag. Render
 * options are kept as flags in TPlatformData.
 */
#include "core/graphics/display/renderer.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/dxerror.h"
#include "core/graphics/cursor/mousecursor.h"
#include "core/graphics/display/rendererhost.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/texture.h"
#include "core/graphics/textures/textureaccess.h"
#include "core/os/display/display.h"
#include "core/os/display/pngfile.h"
#include "core/os/display/presenter.h"
#include "core/platform/file.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/platformtime.h"
#include "core/platform/settings.h"
#include "core/platform/xmlnode.h"

namespace {

// Holds a Settings element with LowMemoryVideo; ReadDisplaySettings reads it and
// OnOutOfVideoMemory rewrites it.
constexpr const char* kDisplayFile = "common:display.xml";
// Minimum gap between marks made through MarkBrokenThrottled.
constexpr uint32_t kBrokenThrottleMs = 250;
constexpr const char* kSystemCursorImage = "__systemcursor__.png";

// Set by the constructor and cleared by the destructor of the one renderer.
TRenderer* gRenderer = nullptr;

using TBoxIcon = TRendererHost::TBoxIcon;

// The texts below are shown by SetDisplay when a needed switch to full screen is refused, and by
// CreationFailed when it falls back between modes.
constexpr const char* kTextOutOfMemory =
    "You cannot run this application at your current screen resolution or bit depth (out of memory). Change "
    "your display settings and run again. Closing other applications might also help.";
constexpr const char* kTextPalettised =
    "You cannot run this application when your video mode is 8 bits or less. "
    "Change your display settings and run again.";
constexpr const char* kTextResolution =
    "You cannot run this application at your current screen resolution. Change your display settings and run "
    "again.";
constexpr const char* kTextReconfiguring =
    "Your video card doesn't have enough memory in the current mode. Changing to another mode. This setting "
    "will be saved so you won't see this box again. This will take less than a minute. Press OK to continue.";
constexpr const char* kTextTooFewColours =
    "DirectX requires that you have your screen set to 256 color mode or higher for any DirectX application "
    "to "
    "run. Please go to your control panel and select 256 color mode or install new video drivers to run this "
    "game. Exiting.";
constexpr const char* kTextFallbackPalettised =
    "Cannot run in 256 color mode or lower in a window. Switching to full screen.";
constexpr const char* kTextFallbackSize = "Cannot run in a window when your desktop is set to 800x600 or "
                                          "lower resolution. Switching to full screen.";
constexpr const char* kTextFallbackMemory =
    "Cannot run in a window: Insufficient video memory. Switching to full screen.";
constexpr const char* kTextFallbackFailed =
    "Failed to initialize window. Please try running the game again. If that doesn't help, try changing the "
    "screen resolution and color depth. If that fails, then your video card does not support this game.";
constexpr const char* kTextFullScreenFailed =
    "Failed to initialize full screen mode. Your video card is not supported. Trying to run in a window.";
constexpr const char* kTextWindowedFailed = "Failed to initialize windowed mode. Trying full screen.";

// Positive integers count as on; zero and negative values count as off.
bool OptionOn(const TString& value)
{
    return value.ToInt() > 0;
}

// Clears a flag on every way out of a scope.
struct TFlagGuard {
    bool& flag;
    ~TFlagGuard() { flag = false; }
};

} // namespace

// Creates the renderer only once; later calls return the same instance.
TRenderer* CreateRenderer()
{
    if (!gRenderer)
        gRenderer = new TRenderer();
    return gRenderer;
}

TRenderer* GetRenderer()
{
    return gRenderer;
}

// The destructor clears gRenderer, so a later CreateRenderer makes a new one.
void DestroyRenderer()
{
    TRenderer* renderer = gRenderer;
    delete renderer;
}

int GetMemoryUsed()
{
    return 0;
}

int GetMaxMemoryUsed()
{
    return 0;
}

TRenderer::TRenderer()
{
    // Published first: the context reports chip flags to the instance.
    gRenderer = this;
    // Made before ReadDisplaySettings, which writes into it.
    mData = std::make_unique<TPlatformData>(this);
    ReadDisplaySettings();
    // Set before the renderer existed, the setting waited for it.
    SetVSync(GetConfig("vsync", "0").ToInt() != 0);
    // Registers this renderer as the platform's display handler once its data and settings exist.
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->GetImpl()->SetDisplayHandler(this);
}

TRenderer::~TRenderer()
{
    // Off the platform first: its cursor thread then no longer draws here.
    if (TPlatform* platform = TPlatform::GetInstance()) {
        if (platform->GetImpl()->GetDisplayHandler() == this)
            platform->GetImpl()->SetDisplayHandler(nullptr);
    }
    // The pointer draws through this renderer's context.
    mCursor.store(nullptr);
    RemoveMouseCursor();
    // The display data, and with it the device and context, go only after the cursor was removed.
    mData.reset();
    if (gRenderer == this)
        gRenderer = nullptr;
}

// With the pq option, a missing file or no Settings element, low-memory video stays off.
void TRenderer::ReadDisplaySettings()
{
    if (GetRendererHost().HasPqOption() || !FileExists(kDisplayFile))
        return;
    TXmlNode root;
    root.ParseFile(kDisplayFile);
    const TXmlNode* settings = root.FindChild("Settings");
    if (!settings)
        return;
    mData->mLowMemoryVideo = settings->GetAttribute("LowMemoryVideo").ToInt() != 0;
    if (mData->mLowMemoryVideo)
        LogMessage("Low memory video card setting enabled!");
}

// True only when not broken and all three interfaces exist. A missing interface marks the display
// broken only once, so mBrokenTime keeps the time of the first failure.
bool TRenderer::CheckDevice()
{
    TPlatformData& d = *mData;
    if (!d.mBroken && d.mDirectDraw && d.mDirect3D && d.mDevice)
        return true;
    if (!d.mBroken)
        MarkBroken();
    return false;
}

void TRenderer::Restore()
{
    mData->Restore();
}

void TRenderer::GetMousePosition(int& x, int& y)
{
    x = mMouseX;
    y = mMouseY;
}

void TRenderer::GetWindowSize(int& width, int& height, bool& fullScreen) const
{
    width = mData->mScreenRect.right - mData->mScreenRect.left;
    height = mData->mScreenRect.bottom - mData->mScreenRect.top;
    fullScreen = mData->mFullScreen;
}

void TRenderer::UpdateDesktopMode()
{
    mData->mContext->UpdateDesktop();
}

// The persistent dxbroken setting goes to 1 here and back to 0 in SetDisplay and in Restore's
// in-place path.
void TRenderer::MarkBroken()
{
    mData->mBrokenTime = GetPlatformTime();
    mData->mBroken = true;
    SetSetting("dxbroken", "1");
}

void TRenderer::MarkBrokenThrottled()
{
    // A zero time means never marked. Example: marked at 1000 ms, a call at 1200 ms does nothing
    // and one at 1300 ms marks again.
    if (mData->mBrokenTime == 0 || GetPlatformTime() - mData->mBrokenTime > kBrokenThrottleMs)
        MarkBroken();
}

bool TRenderer::SetFullScreen(bool fullScreen)
{
    TPlatformData& d = *mData;
    int width = 0, height = 0;
    bool current = false;
    GetWindowSize(width, height, current);
    // Before the first display there is no size to switch at.
    if (width <= 0 || height <= 0) {
        LogMessage("TRenderer::SetFullScreen: no display yet");
        return false;
    }
    // Leaving full screen is refused in the cases that would make SetDisplay force full screen: a
    // palettised desktop, a window larger than the desktop, no video memory for a window, or
    // low-memory video.
    if (!fullScreen) {
        const TDXContext& ctx = *d.mContext;
        if (ctx.GetDesktopColours() != -1 || ctx.WindowExceedsDesktop(width, height) ||
            ctx.IsWindowedOutOfVideoMemory() || d.mLowMemoryVideo)
            return false;
    }
    // Neither forced nor quiet, so an unchanged mode returns at once inside SetDisplay.
    SetDisplay(width, height, fullScreen, false, false, false);
    return true;
}

void TRenderer::SetDisplay(int width, int height, bool fullScreen, bool force, bool quiet, bool child)
{
    TPlatformData& d = *mData;
    TDXContext& ctx = *d.mContext;
    TRendererHost& host = GetRendererHost();
    // Cleared before anything else so the cursor stops drawing while the display changes.
    d.mDisplayReady = false;
    // Held for the whole call, so cursor drawing and SaveFrontBuffer wait until the display is
    // rebuilt.
    std::lock_guard<os::TTimedMutex> lock(ctx.GetMouseMutex());
    // A nested call only waits 50 ms and leaves the display not ready.
    if (d.mInSetDisplay) {
        host.Sleep(50);
        return;
    }
    d.mInSetDisplay = true;
    {
        TFlagGuard guard{d.mInSetDisplay};
        // A display that cannot stay windowed goes full screen, unless that
        // is refused (an external parent, the pq option): then the user is
        // told and the process ends. False when it ended.
        const auto forceFullScreen = [&](bool refused, const char* text, const char* reason) {
            if (refused) {
                host.ShowMessageBox("Error", text, TBoxIcon::kExclamation);
                host.ExitProcess(-1);
                return false;
            }
            LogMessage("SetDisplay Forcing Fullscreen (%s)", reason);
            fullScreen = true;
            return true;
        };

        // Zylom mode always runs windowed and suppresses the failure messages that honour quiet.
        if (host.IsZylomMode()) {
            fullScreen = false;
            quiet = true;
        }
        if (host.IsSuspendedFullScreen()) {
            host.Sleep(100);
            return;
        }
        // Low-memory video cannot stay windowed.
        if (d.mLowMemoryVideo && !forceFullScreen(host.HasPqOption(), kTextOutOfMemory, "MEMORY"))
            return;
        const bool active = host.IsAppActive();
        // An inactive application changes the display only when forced.
        if (!active && !force)
            return;

        const bool parent = host.HasExternalParent();
        // A hosted display clips to the external parent's window and is made as its child when
        // windowed. A lost parent ends the process.
        if (host.IsHosted() && !host.IsHostedTestWindow()) {
            if (parent) {
                if (!host.ExternalParentExists()) {
                    LogMessage("Error: mExternalWindowParent is lost, exiting!");
                    host.ExitProcess(-1);
                    return;
                }
                if (!fullScreen)
                    child = true;
                ctx.SetClipperWindow(host.GetWindowHandle());
            } else {
                ctx.SetClipperWindow(0);
            }
        }
        if (d.mFatal) {
            host.ExitProcess(-1);
            return;
        }
        d.mWorkingCount = 0;

        // A desktop colour count other than -1 marks a palettised desktop, which cannot show a
        // window.
        if (!fullScreen && ctx.GetDesktopColours() != -1 &&
            !forceFullScreen(parent, kTextPalettised, "PALLETTED"))
            return;
        // Same mode and size without force keeps the current device and only marks it ready again.
        if (fullScreen == d.mFullScreen && width == d.mScreenRect.right - d.mScreenRect.left &&
            height == d.mScreenRect.bottom - d.mScreenRect.top && !force) {
            d.mDisplayReady = true;
            return;
        }
        if (!fullScreen) {
            if (!host.HasPqOption()) {
                // The window is checked at its scaled size; 800x600 at scale 1.5 is tested as
                // 1200x900.
                const float scale = host.GetDisplayScale();
                if (ctx.WindowExceedsDesktop(int(float(width) * scale), int(float(height) * scale)) &&
                    !forceFullScreen(parent, kTextResolution, "SMALL"))
                    return;
            }
            if (!fullScreen && ctx.IsWindowedOutOfVideoMemory() &&
                !forceFullScreen(parent, kTextOutOfMemory, "MEMORY"))
                return;
        }

        // Assets are released before the device they live on is dropped.
        host.ReleaseAllAssets();
        host.SetDisplayChanged();

        d.mFullScreen = fullScreen;
        // All four rectangles restart as the full new screen.
        d.mViewport = d.mScreenRect = d.mTargetViewport = d.mClipRect = TRect(0, 0, width, height);
        d.mDirectDraw.reset();
        d.mDirect3D.reset();
        d.mDevice.reset();
        d.mScreenTarget.reset();
        d.mBroken = false;
        SetSetting("dxbroken", "0");
        ctx.ReleaseDevice();

        // Shown once, after OnOutOfVideoMemory asked for the change.
        if (d.mReconfigurePending)
            host.ShowMessageBox("Reconfiguring", kTextReconfiguring, TBoxIcon::kExclamation);
        d.mReconfigurePending = false;

        // Low-memory video asks for 16 bits per pixel, otherwise 32.
        const int bpp = d.mLowMemoryVideo ? 16 : 32;
        int flags =
            (child ? TDXContext::kCreateChild : 0) | (d.mHintAntialias ? TDXContext::kCreateAntialias : 0);
        bool created = ctx.Create(host.GetWindowHandle(), fullScreen, width, height, bpp, flags);
        // A failure with antialiasing retries once without it and turns both antialias options off
        // for good. The loop cannot run twice because the flag is cleared.
        while (!created && (flags & TDXContext::kCreateAntialias)) {
            d.mAntialias = false;
            d.mHintAntialias = false;
            flags &= ~TDXContext::kCreateAntialias;
            created = ctx.Create(host.GetWindowHandle(), fullScreen, width, height, bpp, flags);
        }
        if (!created) {
            // Cleared early so the SetDisplay calls made by CreationFailed are not refused as
            // nested.
            d.mInSetDisplay = false;
            CreationFailed(width, height, fullScreen, quiet);
            return;
        }

        // A success ends any fallback attempt, so a later failure may fall back again.
        d.mFallbackTried = false;
        if (!child) {
            int x = 0, y = 0;
            host.GetWindowPosition(x, y);
            // A window still at the origin is centred; a moved one keeps its place.
            if (x == 0 && y == 0 && !fullScreen)
                host.CenterWindow();
            host.ShowWindow(fullScreen);
        }

        d.mDirectDraw = ctx.GetDirectDraw();
        d.mDirect3D = ctx.GetDirect3D();
        d.mDevice = ctx.GetDevice();
        // The device caps set flags that stay set: separate texture memories, no specular Gouraud,
        // and square textures when required or when the aspect ratio limit is below 64.
        const os::TDeviceCaps& caps = d.mDevice->GetCaps();
        if (caps.devCaps & os::kDevCapsSeparateTextureMemories)
            d.mSeparateTextureMemory = true;
        if (!(caps.shadeCaps & os::kShadeCapsSpecularGouraudRgb))
            d.mNoSpecularGouraud = true;
        if ((caps.textureCaps & os::kTexCapsSquareOnly) || caps.maxTextureAspectRatio < 64)
            d.mSquareTexturesOnly = true;

        d.mScreenTarget = d.mDevice->GetRenderTarget();
        ApplyInitialState();
        if (TTextureAccess* access = GetTextureAccess())
            access->OnDisplayCreated();

        // Presents once when assets exist and a window manager runs unsuspended.
        if (host.GetAssetCount() > 0 && host.HasWindowManager() && !host.IsWindowManagerSuspended())
            ctx.Present();

        // A device missing an interface is marked broken and left for Restore.
        if (!CheckDevice())
            return;
        SetWorldTransform(TMat4());
        SetViewTransform(TMat4());
        SetPerspective(0.1f, 1000.0f, 0.7853982f, 0.0f);
        SetAmbientLight(TColor(1, 1, 1, 1));
        os::TMaterial material;
        material.diffuse = {1, 1, 1, 1};
        material.ambient = {0.5f, 0.5f, 0.5f, 1};
        material.specular = {1, 1, 1, 1};
        material.emissive = {0, 0, 0, 1};
        material.power = 1;
        SetMaterial(material);

        // The default pointer is set only on the first display that gets this far in the process.
        static bool defaultCursorSet = false;
        if (!defaultCursorSet) {
            defaultCursorSet = true;
            host.SetDefaultCursor();
        }
        RestoreAssets();
        host.InvalidateWindows();

        if (fullScreen)
            d.mWasFullScreen = true;
        // The monitor frequency goes to the settings, and the depth feeds GetRenderOption for
        // 16bitmode.
        SetSetting("monitorfrequency", TString::Format("%u", d.mDirectDraw->GetMonitorFrequency()));
        d.mDisplayBpp = int(ctx.GetDisplayMode().bitsPerPixel);
        d.mDisplayReady = true;
    }
}

// Handles a failed creation, checking in order. Too few colours ends the process. An external
// parent, a repeated full-screen failure or a background application marks the display broken. A
// windowed display with a known cause goes full screen. A second failure after a fallback is
// fatal, and otherwise the other mode is tried once.
void TRenderer::CreationFailed(int width, int height, bool fullScreen, bool quiet)
{
    TPlatformData& d = *mData;
    TDXContext& ctx = *d.mContext;
    TRendererHost& host = GetRendererHost();
    if (ctx.HasTooFewColours()) {
        if (!quiet)
            host.ShowMessageBox("Error", kTextTooFewColours, TBoxIcon::kNone);
        d.mFatal = true;
        host.ExitProcess(-1);
        return;
    }
    if (host.HasExternalParent()) {
        MarkBroken();
        return;
    }
    // A display that was full screen before waits 150 ms and stays broken for Restore instead of
    // falling back.
    if (d.mWasFullScreen && fullScreen) {
        MarkBroken();
        host.Sleep(150);
        return;
    }
    const bool active = host.IsAppActive();
    const bool foreground = host.IsForeground();
    // No fallback is taken while the application is inactive or in the background, unless a
    // fallback is already under way.
    if (!d.mFallbackTried && !(active && foreground)) {
        LogMessage("SetDisplay marking DirectX Broken: %s, %s", active ? "ACTIVE" : "INACTIVE",
                   foreground ? "FOREGROUND" : "BACKGROUND");
        MarkBroken();
        return;
    }
    if (!fullScreen) {
        const char* text = nullptr;
        if (ctx.GetDesktopColours() != -1)
            text = kTextFallbackPalettised;
        else if (ctx.WindowExceedsDesktop(width, height))
            text = kTextFallbackSize;
        else if (ctx.IsWindowedOutOfVideoMemory())
            text = kTextFallbackMemory;
        if (text) {
            if (!quiet)
                host.ShowMessageBox("Error", text, TBoxIcon::kNone);
            d.mFallbackTried = true;
            // The fallback is forced, so the full-screen attempt runs even while inactive.
            SetDisplay(width, height, true, true, false, false);
            return;
        }
    }
    // A fallback that failed again is fatal: the next SetDisplay ends the process.
    if (d.mFallbackTried) {
        LogMessage("ERROR FALLBACK FAILED");
        host.ShowMessageBox("Error", kTextFallbackFailed, TBoxIcon::kError);
        host.PostQuit(0);
        d.mFatal = true;
        return;
    }
    d.mFallbackTried = true;
    // Full screen falls back to a window before showing its message; windowed shows its message
    // first.
    if (fullScreen) {
        SetDisplay(width, height, false, true, false, false);
        if (!quiet)
            host.ShowMessageBox("Error", kTextFullScreenFailed, TBoxIcon::kNone);
    } else {
        if (!quiet)
            host.ShowMessageBox("Error", kTextWindowedFailed, TBoxIcon::kNone);
        SetDisplay(width, height, true, true, false, false);
    }
}

// Acts once, and only with a device. It marks the display broken and asks for reconfiguration, so
// the next Restore calls SetDisplay. That call shows the reconfiguring message and creates at 16
// bits in full screen.
void TRenderer::OnOutOfVideoMemory()
{
    TPlatformData& d = *mData;
    if (d.mLowMemoryVideo || !d.mDirect3D)
        return;
    LogMessage("OutOfVideoMemory triggered!");
    d.mLowMemoryVideo = true;
    MarkBroken();
    d.mReconfigurePending = true;

    // Saves the choice so ReadDisplaySettings turns on low-memory video at the next start; a
    // failed write is only logged.
    TXmlNode settings("Settings");
    settings.SetAttribute("LowMemoryVideo", "1");
    const TString text = settings.ToString();
    TFile file;
    if (!file.Open(kDisplayFile, kFileWriteBinary) ||
        file.Write(text.CStr(), int(text.Length())) != int(text.Length()))
        LogMessage("ERROR: cannot write %s", kDisplayFile);
}

void TRenderer::FillDisplayRect(const TRect& rect, const TColor& color)
{
    TDrawState::Get()->FillRect(rect, color, nullptr);
}

void TRenderer::CalibrateTexelOffset()
{
    ::CalibrateTexelOffset();
}

void TRenderer::ResetClipRect(int width, int height)
{
    TDrawState* state = TDrawState::Get();
    // Replaces the top clip rectangle with one of the full given size.
    state->PopClipRect();
    state->PushClipRect(TRect(0, 0, width, height));
}

bool TRenderer::SetMouseTexture(const std::shared_ptr<TTexture>& image, int hotX, int hotY, bool busy)
{
    // Installing the cursor publishes it through mCursor; a known pointer position is passed on
    // before the image.
    TMouseCursor* cursor = InstallMouseCursor();
    if (!cursor)
        return false;
    mCursor.store(cursor);
    if (mPointerKnown)
        cursor->SetPointerPosition(mMouseX, mMouseY);
    return cursor->SetMouseImage(image, hotX, hotY, busy);
}

void TRenderer::SetPointerPosition(int clientX, int clientY)
{
    int width = 0, height = 0, clientWidth = 0, clientHeight = 0;
    bool full = false;
    GetWindowSize(width, height, full);
    GetRendererHost().GetClientSize(clientWidth, clientHeight);
    // Lets a cursor installed later start at this position.
    mPointerKnown = true;
    mMouseX = clientX;
    mMouseY = clientY;
    // A window of another size shows the display letterboxed; the pointer
    // maps through the same fit as the picture.
    if (width > 0 && height > 0 && clientWidth > 0 && clientHeight > 0 &&
        (width != clientWidth || height != clientHeight))
        os::MapWindowToPicture(mMouseX, mMouseY, width, height, clientWidth, clientHeight);
    // The stored position is in display coordinates after any letterbox mapping.
    if (TMouseCursor* cursor = mCursor.load())
        cursor->SetPointerPosition(mMouseX, mMouseY);
}

void TRenderer::MoveMouseCursor(int clientX, int clientY)
{
    SetPointerPosition(clientX, clientY);
    TMouseCursor* cursor = mCursor.load();
    // The drawn cursor moves only once the display is ready.
    if (!cursor || !IsDisplayReady())
        return;
    cursor->UpdateScreenRect();
    cursor->MoveMouseCursor(mMouseX, mMouseY);
}

void TRenderer::ResetMouseState()
{
    if (TMouseCursor* cursor = mCursor.load())
        cursor->ResetMouseState();
}

void TRenderer::EraseMouseCursor()
{
    if (TMouseCursor* cursor = mCursor.load(); cursor && IsDisplayReady())
        cursor->EraseMouseCursor();
}

void TRenderer::ShowSystemCursor(bool shown)
{
    if (TMouseCursor* cursor = InstallMouseCursor()) {
        mCursor.store(cursor);
        cursor->ShowCursor(shown);
    }
}

void TRenderer::ToggleDebugOverlay()
{
    TDrawState::Get()->ToggleDebugOverlay();
}

bool TRenderer::DrawCursor()
{
    TMouseCursor* cursor = mCursor.load();
    // Polls the cursor only while the display is ready; false without a cursor.
    return cursor && IsDisplayReady() && cursor->Poll();
}

void TRenderer::PresentIfDirty()
{
    // A failed present is logged, and an out-of-video-memory result reaches OnOutOfVideoMemory
    // through LogDxError.
    CheckDx(mData->mContext->PresentIfDirty(), "dxdisplayhandler", __LINE__);
}

uint32_t TRenderer::GetPresentCount() const
{
    // Zero when the context is gone.
    return mData->mContext ? mData->mContext->GetPresentCount() : 0;
}

bool TRenderer::SaveFrontBuffer(const char* path)
{
    // False for a null path, a display not ready, a missing front buffer or a failed write.
    if (!path || !IsDisplayReady())
        return false;
    TDXContext& ctx = GetContext();
    // The cursor thread draws the pointer into the front buffer.
    std::lock_guard<os::TTimedMutex> lock(ctx.GetMouseMutex());
    const std::shared_ptr<os::TSurface>& front = ctx.GetFrontBuffer();
    return front && os::WriteSurfacePng(*front, path);
}

std::shared_ptr<TTexture> TRenderer::GetSystemCursorImage()
{
    return TTexture::GetPlainSurface(kSystemCursorImage);
}

void TRenderer::RestoreAssets()
{
    // Assets are not restored onto a broken or incomplete device.
    if (!CheckDevice()) {
        LogMessage("RestoreAssets: DX broken");
        return;
    }
    TRendererHost& host = GetRendererHost();
    // Assets first, then texture listeners, then a window repaint.
    host.RestoreAllAssets();
    host.RunTextureListeners();
    host.InvalidateWindows();
}

void TRenderer::SetRenderOption(const TString& name, const TString& value)
{
    TPlatformData& d = *mData;
    const bool on = OptionOn(value);
    // Unknown names are ignored.
    if (name == "antialias") {
        d.mAntialias = on;
        // Without a device the setting waits for the next display creation.
        if (d.mDevice)
            SetState(os::TRenderState::Antialias, on ? 1 : 0);
        else
            mAntialiasPending = true;
    } else if (name == "hint_antialias") {
        // Takes effect at the next SetDisplay, which asks for an antialiased device.
        d.mHintAntialias = on;
    } else if (name == "new_subtractive") {
        d.mNewSubtractive = on;
    } else if (name == "new_render_blend") {
        d.mNewRenderBlend = on;
    }
}

TString TRenderer::GetRenderOption(const TString& name) const
{
    const TPlatformData& d = *mData;
    auto text = [](bool on) { return TString(on ? "1" : "0"); };
    if (name == "antialias")
        return text(d.mAntialias);
    if (name == "hint_antialias")
        return text(d.mHintAntialias);
    if (name == "new_subtractive")
        return text(d.mNewSubtractive);
    // Reports 1 for low-memory video or a 15- or 16-bit display.
    if (name == "16bitmode")
        return text(d.mLowMemoryVideo || d.mDisplayBpp == 16 || d.mDisplayBpp == 15);
    // Unknown names get an empty answer.
    return TString("");
}
