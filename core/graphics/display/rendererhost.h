#pragma once
// What the display handler needs from the platform, the main window, the
// asset registry and the window manager. TPlatformRendererHost answers over
// the running platform; tests install a fake with SetRendererHost. Without
// either, this base class answers: active, in front, not hosted, no assets,
// no window manager, message boxes through the OS layer, exits through
// std::exit.

#include "core/platform/tstring.h"

#include <cstddef>
#include <cstdint>

struct SDL_Window;

class TRendererHost {
public:
    enum class TBoxIcon { kNone, kExclamation, kError };

    virtual ~TRendererHost() = default;

    // Command line: "-pq=" present; the Zylom portal flag.
    virtual bool HasPqOption() { return false; }
    virtual bool IsZylomMode() { return false; }
    // Hosted in another program's window; whether an external parent window
    // was given and whether it still exists.
    virtual bool IsHosted() { return false; }
    virtual bool IsHostedTestWindow() { return false; }
    virtual bool HasExternalParent() { return false; }
    virtual bool ExternalParentExists() { return false; }
    // Hosted display scale (client width of the host over the display width).
    virtual float GetDisplayScale() { return 1.0f; }

    // The application is active (and its window shown); the main window has
    // the input focus; a full-screen window sits minimised.
    virtual bool IsAppActive() { return true; }
    virtual bool IsForeground() { return true; }
    virtual bool IsSuspendedFullScreen() { return false; }

    // The main window, for presenting (null presents nowhere) and for the
    // display's cooperative level.
    virtual SDL_Window* GetSdlWindow() { return nullptr; }
    virtual uint32_t GetWindowHandle() { return 1; }
    // Puts the main window in its full-screen form (desktop full screen with
    // the picture scaled) or its windowed form with a client area of
    // width x height. `child`: the window belongs to a host window and keeps
    // its size and style.
    virtual void SetWindowMode(bool fullScreen, int width, int height, bool child) {}
    // Top-left corner of the window on the desktop; windowed displays placed
    // at (0, 0) are centred on their monitor.
    virtual void GetWindowPosition(int& x, int& y) { x = y = 0; }
    // Client size of the main window; 0 x 0 when it shows the display at its
    // own size.
    virtual void GetClientSize(int& width, int& height) { width = height = 0; }
    virtual void CenterWindow() {}
    virtual void ShowWindow(bool activate) {}

    virtual void ShowMessageBox(const char* caption, const char* text, TBoxIcon icon);
    // Ends the process. Fakes record the code and return; callers return at
    // once after it.
    virtual void ExitProcess(int code);
    virtual void PostQuit(int code) {}
    virtual void Sleep(uint32_t ms);
    // The event pump reports the display change once.
    virtual void SetDisplayChanged() {}

    // Asset registry: live assets, release and restore of their device data.
    virtual size_t GetAssetCount() { return 0; }
    virtual void ReleaseAllAssets() {}
    virtual void RestoreAllAssets() {}
    // The platform's after-restore task list.
    virtual void RunTextureListeners() {}
    // Pointer images: apply the stored ones again; fall back on the built-in
    // one (empty image, hot spot (2, 2), normal kind).
    virtual void ApplyCursor() {}
    virtual void SetDefaultCursor() {}

    // Window manager: exists, suspended (a movie covers the game), redraw
    // everything, root window size, and the debug overlay's text drawn at
    // the top-left corner in red inside the current 2D block.
    virtual bool HasWindowManager() { return false; }
    virtual bool IsWindowManagerSuspended() { return false; }
    virtual void InvalidateWindows() {}
    virtual void GetRootSize(int& width, int& height) { width = height = 0; }
    virtual void DrawOverlayText(const TString& text) {}
};

// Draws the debug overlay's text (markup) at the top-left corner of the
// current viewport, inside the current 2D block. Text layout lives above
// graphics, so its library installs this; null removes it.
using TOverlayTextDrawer = void (*)(const TString& text);
void SetOverlayTextDrawer(TOverlayTextDrawer drawer);
TOverlayTextDrawer GetOverlayTextDrawer();

// The installed host, else the running platform's (platformrendererhost.h),
// else the base-class host.
TRendererHost& GetRendererHost();
// Null restores the base-class host. Not owned.
void SetRendererHost(TRendererHost* host);
