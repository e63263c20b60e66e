#include "core/os/window/x11windowwatch.h"

#include "core/os/system/oslog.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace os {
namespace {

using TErrorHandler = int (*)(Display*, XErrorEvent*);

std::atomic<Display*> gDisplay{nullptr};
std::atomic<Window> gWindow{0};
// The watched window is known to be gone.
std::atomic<bool> gGone{false};
std::atomic<TErrorHandler> gPrevious{nullptr};
std::atomic<bool> gErrorLogged{false};

// A resource id names one resource on its server, whatever the connection:
// SDL also wakes its event wait through a second connection of its own,
// with an event sent to the window.
int OnError(Display* display, XErrorEvent* error)
{
    const Window window = gWindow.load();
    const bool onWindow = window != 0 && error->resourceid == window;
    if (onWindow && (error->error_code == BadWindow || error->error_code == BadDrawable))
        gGone.store(true);
    // Once the window is gone, SDL goes on with answers it did not get (a
    // failed query leaves its result unset, and the next request names
    // whatever was there): what fails then fails because of the window.
    if (onWindow || gGone.load()) {
        if (!gErrorLogged.exchange(true))
            ReportFailure("Main window: X error %d on request %d.%d; the window is gone or going",
                          int(error->error_code), int(error->request_code), int(error->minor_code));
        return 0;
    }
    const TErrorHandler previous = gPrevious.load();
    return previous ? previous(display, error) : 0;
}

} // namespace

TX11WindowWatch::TX11WindowWatch()
{
    gPrevious.store(XSetErrorHandler(&OnError));
}

TX11WindowWatch::~TX11WindowWatch()
{
    XSetErrorHandler(gPrevious.exchange(nullptr));
    if (gWindow.exchange(0) != 0)
        SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    gDisplay.store(nullptr);
    gGone.store(false);
    gErrorLogged.store(false);
}

void TX11WindowWatch::Watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    gDisplay.store(info.info.x11.display);
    gWindow.store(info.info.x11.window);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool TX11WindowWatch::IsDestroyed(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    const Window window = gWindow.load();
    if (window == 0 || x.type != DestroyNotify || x.xdestroywindow.window != window ||
        x.xdestroywindow.display != gDisplay.load())
        return false;
    gGone.store(true);
    return true;
}

void TX11WindowWatch::BeforeDelete()
{
    Display* display = gDisplay.load();
    const Window window = gWindow.load();
    if (!display || window == 0 || !gGone.load())
        return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.send_event = True;
    unmapped.xunmap.display = display;
    unmapped.xunmap.event = window;
    unmapped.xunmap.window = window;
    XPutBackEvent(display, &unmapped);
}

} // namespace os
