/*
 * Implements the renderer host over the running platform singleton. Most methods look up the
 * platform, its implementation, the main window, the asset manager or the window service anew on
 * each call. When that object is absent they do nothing or answer a fixed fallback: active,
 * foreground, scale 1, zero sizes, handle 1. The main window counts only once it has been created.
 */
#include "core/graphics/display/platformrendererhost.h"

#include "core/graphics/display/renderer.h"
#include "core/os/window/mainwindow.h"
#include "core/platform/assetmanager.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/platformservices.h"
#include "core/platform/tasklist.h"
#include "core/platform/windowservice.h"

namespace {

// Null when no platform instance exists.
TPlatformImpl* Impl()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetImpl() : nullptr;
}

// A window that exists but is not yet created is treated as absent.
os::TMainWindow* Window()
{
    TPlatformImpl* impl = Impl();
    os::TMainWindow* window = impl ? impl->GetMainWindow() : nullptr;
    return window && window->IsCreated() ? window : nullptr;
}

} // namespace

// One host for the process, handed out only while a platform instance exists.
TRendererHost* GetPlatformRendererHost()
{
    static TPlatformRendererHost host;
    return TPlatform::GetInstance() ? &host : nullptr;
}

bool TPlatformRendererHost::HasPqOption()
{
    return ::HasPqOption();
}

bool TPlatformRendererHost::IsZylomMode()
{
    return PlatformIsZylomMode();
}

bool TPlatformRendererHost::IsHosted()
{
    TPlatformImpl* impl = Impl();
    return impl && impl->IsHosted();
}

bool TPlatformRendererHost::IsHostedTestWindow()
{
    TPlatformImpl* impl = Impl();
    return impl && impl->IsHostedTestWindow();
}

bool TPlatformRendererHost::HasExternalParent()
{
    TPlatformImpl* impl = Impl();
    return impl && impl->HasExternalParent();
}

bool TPlatformRendererHost::ExternalParentExists()
{
    TPlatformImpl* impl = Impl();
    return impl && impl->ExternalParentExists();
}

float TPlatformRendererHost::GetDisplayScale()
{
    // Starts at 1 so the answer stays 1 when no implementation fills it in.
    float scale = 1.0f;
    if (TPlatformImpl* impl = Impl())
        impl->GetDisplayScale(scale);
    return scale;
}

bool TPlatformRendererHost::IsAppActive()
{
    TPlatformImpl* impl = Impl();
    // With no implementation the application counts as active, so SetDisplay and Restore go ahead.
    return !impl || impl->IsAppActive();
}

bool TPlatformRendererHost::IsForeground()
{
    TPlatform* platform = TPlatform::GetInstance();
    return !platform || platform->IsForeground();
}

bool TPlatformRendererHost::IsSuspendedFullScreen()
{
    TPlatformImpl* impl = Impl();
    TRenderer* renderer = GetRenderer();
    // Only a minimized window over a full-screen renderer counts; callers then sleep and retry
    // instead of touching the display.
    return impl && impl->IsMinimized() && renderer && renderer->IsFullScreen();
}

SDL_Window* TPlatformRendererHost::GetSdlWindow()
{
    os::TMainWindow* window = Window();
    return window ? window->GetSdlWindow() : nullptr;
}

uint32_t TPlatformRendererHost::GetWindowHandle()
{
    os::TMainWindow* window = Window();
    // Falls back to handle 1 when there is no created window.
    return window ? window->GetHandle() : 1;
}

void TPlatformRendererHost::SetWindowMode(bool fullScreen, int width, int height, bool child)
{
    os::TMainWindow* window = Window();
    // A child display leaves the main window alone.
    if (!window || child)
        return;
    // The display keeps its own size; desktop full screen scales it up.
    if (!fullScreen)
        window->SetFullScreen(false);
    // The size is set after the window has left full screen, so it applies to the plain window.
    window->SetClientSize(width, height);
    // If desktop full screen cannot be entered, the sized window is moved to the top-left corner
    // instead.
    if (fullScreen && !window->SetFullScreen(true))
        window->SetPosition(0, 0);
}

void TPlatformRendererHost::GetWindowPosition(int& x, int& y)
{
    x = y = 0;
    if (os::TMainWindow* window = Window())
        window->GetPosition(x, y);
}

void TPlatformRendererHost::GetClientSize(int& width, int& height)
{
    width = height = 0;
    if (os::TMainWindow* window = Window())
        window->GetClientSize(width, height);
}

void TPlatformRendererHost::CenterWindow()
{
    os::TMainWindow* window = Window();
    TRenderer* renderer = GetRenderer();
    if (!window || !renderer)
        return;
    // Example: an 800x600 client on a 1920x1080 desktop is placed at (560, 240).
    int w = 0, h = 0;
    window->GetClientSize(w, h);
    const TDXContext& ctx = renderer->GetContext();
    // A window larger than the desktop stays where it is.
    if (w > ctx.GetDesktopWidth() || h > ctx.GetDesktopHeight())
        return;
    window->SetPosition((ctx.GetDesktopWidth() - w) / 2, (ctx.GetDesktopHeight() - h) / 2);
}

void TPlatformRendererHost::ShowWindow(bool activate)
{
    if (os::TMainWindow* window = Window()) {
        // Activating raises the window; otherwise it is only shown. SetDisplay activates for full
        // screen.
        if (activate)
            window->Raise();
        else
            window->Show();
    }
}

void TPlatformRendererHost::PostQuit(int code)
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->Quit(code);
}

void TPlatformRendererHost::Sleep(uint32_t ms)
{
    // Without a platform the base class sleep is used.
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->Sleep(ms);
    else
        TRendererHost::Sleep(ms);
}

void TPlatformRendererHost::SetDisplayChanged()
{
    if (TPlatformImpl* impl = Impl())
        impl->SetDisplayChanged();
}

size_t TPlatformRendererHost::GetAssetCount()
{
    TPlatform* platform = TPlatform::GetInstance();
    TAssetManager* assets = platform ? platform->GetAssetManager() : nullptr;
    return assets ? assets->GetAssetCount() : 0;
}

void TPlatformRendererHost::ReleaseAllAssets()
{
    TPlatform* platform = TPlatform::GetInstance();
    if (TAssetManager* assets = platform ? platform->GetAssetManager() : nullptr)
        assets->ReleaseAll();
}

void TPlatformRendererHost::RestoreAllAssets()
{
    TPlatform* platform = TPlatform::GetInstance();
    if (TAssetManager* assets = platform ? platform->GetAssetManager() : nullptr)
        assets->RestoreAll();
}

void TPlatformRendererHost::RunTextureListeners()
{
    if (TPlatform* platform = TPlatform::GetInstance())
        RunTasks(*platform->GetTextureListeners(), 0);
}

void TPlatformRendererHost::ApplyCursor()
{
    if (TPlatformImpl* impl = Impl())
        impl->ApplyCursor();
}

void TPlatformRendererHost::SetDefaultCursor()
{
    // The built-in pointer, its tip two pixels in.
    if (TPlatformImpl* impl = Impl())
        impl->SetCursor(nullptr, 2, 2, false);
}

bool TPlatformRendererHost::HasWindowManager()
{
    TPlatform* platform = TPlatform::GetInstance();
    // A window manager exists when the platform has a window service.
    return platform && platform->GetWindowService();
}

bool TPlatformRendererHost::IsWindowManagerSuspended()
{
    TPlatform* platform = TPlatform::GetInstance();
    TWindowService* manager = platform ? platform->GetWindowService() : nullptr;
    return manager && manager->IsSuspended();
}

void TPlatformRendererHost::InvalidateWindows()
{
    TPlatform* platform = TPlatform::GetInstance();
    if (TWindowService* manager = platform ? platform->GetWindowService() : nullptr)
        manager->Invalidate();
}

void TPlatformRendererHost::GetRootSize(int& width, int& height)
{
    // The root window is sized to the display.
    bool full = false;
    // The full-screen flag is dropped, so only the renderer's screen size is answered, zero
    // without a renderer.
    width = height = 0;
    if (TRenderer* renderer = GetRenderer())
        renderer->GetWindowSize(width, height, full);
}

void TPlatformRendererHost::DrawOverlayText(const TString& text)
{
    // Does nothing unless an overlay text drawer is installed.
    if (TOverlayTextDrawer drawer = GetOverlayTextDrawer())
        drawer(text);
}
