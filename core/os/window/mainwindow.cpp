#include "core/os/window/mainwindow.h"

#include "core/os/system/oslog.h"
#include "core/os/window/cursor.h"
#include "core/os/window/desktoppointer.h"
#include "core/os/window/messagequeue.h"
#include "core/os/window/windowregistry.h"
#include "core/os/window/x11windowwatch.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace os {
namespace {

SDL_Window* Sdl(TNativeWindow* window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

bool IsSet(const char* value)
{
    return value && *value;
}

// Without a display SDL quietly falls back to a driver that draws nowhere;
// a game in it would run unseen for ever. Such a driver counts only when
// it was asked for (headless runs, tests): `asked` is SDL_VIDEODRIVER as
// the user set it, empty when unset.
bool IsUnaskedHeadlessDriver(const std::string& asked)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0))
        return false;
    return asked.empty() || !SDL_strcasestr(asked.c_str(), driver);
}

// Wayland's client library finds its compositor through a socket handed
// over, an absolute WAYLAND_DISPLAY, or a socket in XDG_RUNTIME_DIR.
// Without any of them it cannot connect, and when asked anyway it prints a
// line about XDG_RUNTIME_DIR that sends a player without a display the
// wrong way.
bool WaylandCanConnect()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return IsSet(std::getenv("WAYLAND_SOCKET")) || (wayland && wayland[0] == '/') ||
           (runtime && runtime[0] == '/');
}

// Every video driver SDL has but Wayland, in SDL's own order, as a list
// for SDL_HINT_VIDEODRIVER.
std::string DriversWithoutWayland()
{
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!driver || SDL_strcasecmp(driver, "wayland") == 0)
            continue;
        if (!list.empty())
            list += ',';
        list += driver;
    }
    return list;
}

// The user's words for a start without a display: which variables name
// one, and that nothing answered there.
std::string NoDisplayReason()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!IsSet(x11) && !IsSet(wayland))
        return "there is no display to open it on (neither DISPLAY for X11 nor WAYLAND_DISPLAY for Wayland "
               "is set)";
    std::string named;
    if (IsSet(x11))
        named = std::string("DISPLAY=") + x11;
    if (IsSet(wayland))
        named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return "there is no display to open it on (nothing answers at " + named + ")";
}

} // namespace

TMainWindow::TMainWindow(TMessageQueue& queue) : mQueue(queue), mHasWindowManager(DesktopHasWindowManager)
{
}

TMainWindow::~TMainWindow()
{
    mRegistration.reset();
    if (mWindow) {
        mWatch->BeforeDelete();
        SDL_DestroyWindow(Sdl(mWindow));
    }
    if (mVideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    mWatch.reset();
}

TNativeWindow* TMainWindow::GetNativeWindow() const
{
    return mWindow;
}

bool TMainWindow::Create(std::string_view title, int x, int y, int width, int height,
                         std::string_view className)
{
    mFailureReason.clear();
    if (mWindow) {
        ReportFailure("Main window: already created");
        return false;
    }
    if (width < 1 || height < 1) {
        ReportFailure("Main window: bad size %dx%d", width, height);
        return false;
    }
    // Closing the window is a request the game answers; SDL must not turn
    // it into a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (!mVideoStarted) {
        if (!mWatch)
            mWatch = std::make_unique<TX11WindowWatch>();
        const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        const std::string asked = hint ? hint : "";
        const bool choose = asked.empty() && !WaylandCanConnect();
        if (choose)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, DriversWithoutWayland().c_str());
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (choose)
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!started) {
            ReportFailure("Main window: no video: %s", SDL_GetError());
            mFailureReason = asked.empty() ? NoDisplayReason() : std::string("no video: ") + SDL_GetError();
            return false;
        }
        if (IsUnaskedHeadlessDriver(asked)) {
            ReportFailure("Main window: no display to show it on (video driver '%s')",
                          SDL_GetCurrentVideoDriver());
            mFailureReason = NoDisplayReason();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        mVideoStarted = true;
    }
    const std::string text(title);
    mWindow = reinterpret_cast<TNativeWindow*>(
        SDL_CreateWindow(text.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN));
    if (!mWindow) {
        ReportFailure("Main window: cannot create: %s", SDL_GetError());
        mFailureReason = std::string("the system refused it: ") + SDL_GetError();
        return false;
    }
    mWatch->Watch(Sdl(mWindow));
    NotePlacement();
    if (!className.empty())
        mRegistration = std::make_unique<TWindowRegistration>(std::string(className), MakeQueuePoster(mQueue),
                                                              kMainWindowHandle);
    return true;
}

void TMainWindow::SetTitle(std::string_view title)
{
    if (!mWindow)
        return;
    const std::string text(title);
    SDL_SetWindowTitle(Sdl(mWindow), text.c_str());
}

std::string TMainWindow::GetTitle() const
{
    return mWindow ? std::string(SDL_GetWindowTitle(Sdl(mWindow))) : std::string();
}

bool TMainWindow::SetClientSize(int width, int height)
{
    if (!mWindow || width < 1 || height < 1)
        return false;
    if (mCovering) {
        mWindowedWidth = width;
        mWindowedHeight = height;
        return true;
    }
    SDL_SetWindowSize(Sdl(mWindow), width, height);
    NotePlacement();
    return true;
}

void TMainWindow::GetClientSize(int& width, int& height) const
{
    width = 0;
    height = 0;
    if (mWindow)
        SDL_GetWindowSize(Sdl(mWindow), &width, &height);
}

void TMainWindow::GetPosition(int& x, int& y) const
{
    x = 0;
    y = 0;
    if (mWindow)
        SDL_GetWindowPosition(Sdl(mWindow), &x, &y);
}

bool TMainWindow::SetFullScreen(bool fullScreen)
{
    if (!mWindow)
        return false;
    SDL_Window* window = Sdl(mWindow);
    if (!fullScreen && mCovering) {
        mCovering = false;
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, mWindowedWidth, mWindowedHeight);
        SDL_SetWindowPosition(window, mWindowedX, mWindowedY);
        NotePlacement();
        return true;
    }
    if (fullScreen && !(mHasWindowManager && mHasWindowManager())) {
        // SDL would mark the window full screen and scale into a surface of
        // the display's size while the window itself keeps its size, so
        // only its top-left corner would show. Nobody is there to refuse a
        // window covering the display instead.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) != 0)
            return false;
        if (!mCovering) {
            GetPosition(mWindowedX, mWindowedY);
            GetClientSize(mWindowedWidth, mWindowedHeight);
        }
        mCovering = true;
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        NotePlacement();
        return true;
    }
    if (SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    NotePlacement();
    return true;
}

bool TMainWindow::IsFullScreen() const
{
    return mWindow && (mCovering || (SDL_GetWindowFlags(Sdl(mWindow)) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                        SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void TMainWindow::SetPosition(int x, int y)
{
    if (!mWindow)
        return;
    if (mCovering) {
        mWindowedX = x;
        mWindowedY = y;
        return;
    }
    SDL_SetWindowPosition(Sdl(mWindow), x, y);
    NotePlacement();
}

void TMainWindow::Show()
{
    if (!mWindow)
        return;
    SDL_ShowWindow(Sdl(mWindow));
    mQueue.Invalidate();
}

void TMainWindow::Raise()
{
    if (!mWindow)
        return;
    if (IsMinimized())
        SDL_RestoreWindow(Sdl(mWindow));
    SDL_ShowWindow(Sdl(mWindow));
    SDL_RaiseWindow(Sdl(mWindow));
}

void TMainWindow::TakeFocus()
{
    // Drivers without focus control (offscreen, dummy) refuse; nothing to do then.
    if (mWindow && IsVisible() && !IsMinimized())
        SDL_SetWindowInputFocus(Sdl(mWindow));
}

void TMainWindow::Minimize()
{
    if (mWindow)
        SDL_MinimizeWindow(Sdl(mWindow));
}

bool TMainWindow::IsVisible() const
{
    return mWindow && (SDL_GetWindowFlags(Sdl(mWindow)) & SDL_WINDOW_SHOWN) != 0;
}

bool TMainWindow::IsMinimized() const
{
    return mWindow && (SDL_GetWindowFlags(Sdl(mWindow)) & SDL_WINDOW_MINIMIZED) != 0;
}

bool TMainWindow::IsForeground() const
{
    return mWindow && (SDL_GetWindowFlags(Sdl(mWindow)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void TMainWindow::SetCursor(const TCursor* cursor)
{
    if (!mWindow)
        return;
    SDL_Cursor* sdlCursor =
        cursor ? reinterpret_cast<SDL_Cursor*>(cursor->GetNativeCursor()) : SDL_GetDefaultCursor();
    if (sdlCursor)
        SDL_SetCursor(sdlCursor);
}

void TMainWindow::ShowCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void TMainWindow::NotePlacement()
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    GetPosition(x, y);
    GetClientSize(width, height);
    mQueue.SetWindowPlacement(x, y, width, height);
}

} // namespace os
