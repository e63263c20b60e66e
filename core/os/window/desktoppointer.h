#pragma once
// Where the pointer is on the desktop, asked of the window system itself.
// SDL only knows what its events told it (and on X11 keeps its first answer
// to a global query until raw input arrives), which is stale once a window
// moves under a pointer that does not. Internal to the window layer.

namespace os {

// True and the desktop position on X11; false elsewhere (Wayland, the
// headless drivers) or when the display cannot be reached.
bool ReadDesktopPointer(int& x, int& y);

// False only on an X server without a window manager (no
// _NET_SUPPORTING_WM_CHECK on the root window): there nobody acts on a
// window's request to go full screen. True elsewhere and when unsure.
bool DesktopHasWindowManager();

} // namespace os
