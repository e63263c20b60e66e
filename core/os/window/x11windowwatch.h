#pragma once
// The main window's life on an X server where SDL does not follow it:
// another client may destroy the window (a "close window" tool, a task
// manager), and SDL neither tells that nor stops making requests on it.
// Each of those requests fails, and Xlib's default answer to a failed
// request ends the process from inside it, before the game could save.
//
// While a watch lives, failed requests on the watched window, and once it
// is known to be gone every failed request, are answered quietly (the
// first one logged); the others go on to the handler that was there
// before. And the X event that reports the watched window destroyed is
// recognised among SDL's system events, which the watch asks SDL to pass
// on.
//
// SDL puts its own handler over the one it finds when its video starts,
// hands errors on to that one, and puts it back just before it closes its
// connection, whose last requests (the window's own destruction among
// them) fail then. So the watch starts before SDL's video and ends after
// it. Handlers are called on the thread whose request failed (SDL wakes
// its event wait from any thread that posts an event); ours touches only
// atomics and, once, the log. One watch at a time, as there is one main
// window. Internal to the window layer.

union SDL_Event;
struct SDL_Window;

namespace os {

class TX11WindowWatch {
public:
    // Installs the error handler.
    TX11WindowWatch();
    // Puts back the handler found at construction and forgets the window.
    ~TX11WindowWatch();
    TX11WindowWatch(const TX11WindowWatch&) = delete;
    TX11WindowWatch& operator=(const TX11WindowWatch&) = delete;

    // Watches `window` from now on when SDL shows it through X11 (other
    // drivers: nothing).
    void Watch(SDL_Window* window);

    // Whether `event` is SDL's system event for the watched window's
    // destruction. Main thread.
    static bool IsDestroyed(const SDL_Event& event);

    // Main thread, right before SDL deletes the watched window. SDL hides a
    // window it takes for shown before it deletes it, and then waits for
    // the server's word that the window is unmapped. A destroyed window
    // sends none, and SDL's look at whether it is mapped reads the answer
    // of a query that failed. So for a window that is gone, that word is
    // put in SDL's queue first; unread, it goes with the connection.
    void BeforeDelete();
};

} // namespace os
