#include "core/os/window/desktoppointer.h"

#include <SDL2/SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace os {
namespace {

struct TDisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A connection of our own: SDL does not hand out its one without a window.
// Opened on first use, closed at exit.
Display* Connection()
{
    static std::unique_ptr<Display, TDisplayClose> display;
    static std::once_flag opened;
    std::call_once(opened, [] { display.reset(XOpenDisplay(nullptr)); });
    return display.get();
}

// The X connection when SDL's video runs on X11, else null.
Display* X11Connection()
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver || std::strcmp(driver, "x11") != 0)
        return nullptr;
    return Connection();
}

} // namespace

bool DesktopHasWindowManager()
{
    Display* display = X11Connection();
    if (!display)
        return true;
    // A compliant window manager keeps this property on the root window for
    // as long as it runs.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    return status != Success || count > 0;
}

bool ReadDesktopPointer(int& x, int& y)
{
    Display* display = X11Connection();
    if (!display)
        return false;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &buttons))
        return false;
    x = rootX;
    y = rootY;
    return true;
}

} // namespace os
