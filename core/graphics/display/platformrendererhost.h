#pragma once
// The renderer's host over the running platform: the facade and its
// implementation, the main window, the asset registry and the window
// manager. GetRendererHost answers with it while a platform exists and no
// other host was installed.
//
// The external parent window is the host given by "-wnd=" (a socket
// stand-in): it exists while the host is connected. The overlay text is
// drawn by the installed overlay text drawer (nothing without one). Full screen is the desktop full
// screen of the main window, the display's picture scaled to fit.

#include "core/graphics/display/rendererhost.h"

class TPlatformRendererHost : public TRendererHost {
public:
    bool HasPqOption() override;
    bool IsZylomMode() override;
    bool IsHosted() override;
    bool IsHostedTestWindow() override;
    bool HasExternalParent() override;
    bool ExternalParentExists() override;
    float GetDisplayScale() override;
    bool IsAppActive() override;
    bool IsForeground() override;
    bool IsSuspendedFullScreen() override;
    SDL_Window* GetSdlWindow() override;
    uint32_t GetWindowHandle() override;
    void SetWindowMode(bool fullScreen, int width, int height, bool child) override;
    void GetWindowPosition(int& x, int& y) override;
    void GetClientSize(int& width, int& height) override;
    void CenterWindow() override;
    void ShowWindow(bool activate) override;
    void PostQuit(int code) override;
    void Sleep(uint32_t ms) override;
    void SetDisplayChanged() override;
    size_t GetAssetCount() override;
    void ReleaseAllAssets() override;
    void RestoreAllAssets() override;
    void RunTextureListeners() override;
    void ApplyCursor() override;
    void SetDefaultCursor() override;
    bool HasWindowManager() override;
    bool IsWindowManagerSuspended() override;
    void InvalidateWindows() override;
    void GetRootSize(int& width, int& height) override;
    void DrawOverlayText(const TString& text) override;
};

// The platform host while a platform exists, else null.
TRendererHost* GetPlatformRendererHost();
