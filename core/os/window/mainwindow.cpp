#include "core/os/window/mainwindow.h"

#include "core/os/system/oslog.h"
#include "core/os/window/cursor.h"
#include "core/os/window/messagequeue.h"
#include "core/os/window/windowregistry.h"

#include <SDL2/SDL.h>

#include <string>

namespace os {
namespace {

SDL_Window* Sdl(TNativeWindow* window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

} // namespace

TMainWindow::TMainWindow(TMessageQueue& queue) : mQueue(queue)
{
}

TMainWindow::~TMainWindow()
{
    mRegistration.reset();
    if (mWindow)
        SDL_DestroyWindow(Sdl(mWindow));
    if (mVideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TNativeWindow* TMainWindow::GetNativeWindow() const
{
    return mWindow;
}

bool TMainWindow::Create(std::string_view title, int x, int y, int width, int height,
                         std::string_view className)
{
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
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            ReportFailure("Main window: no video: %s", SDL_GetError());
            return false;
        }
        mVideoStarted = true;
    }
    const std::string text(title);
    mWindow = reinterpret_cast<TNativeWindow*>(
        SDL_CreateWindow(text.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN));
    if (!mWindow) {
        ReportFailure("Main window: cannot create: %s", SDL_GetError());
        return false;
    }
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
    if (!mWindow ||
        SDL_SetWindowFullscreen(Sdl(mWindow), fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    NotePlacement();
    return true;
}

bool TMainWindow::IsFullScreen() const
{
    return mWindow && (SDL_GetWindowFlags(Sdl(mWindow)) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                          SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void TMainWindow::SetPosition(int x, int y)
{
    if (!mWindow)
        return;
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
