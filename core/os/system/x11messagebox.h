#pragma once
// The message box on an X display, drawn with Xlib in the server's own
// "fixed" font: it shows wherever an X server runs, with or without a
// window manager and without the fonts a toolkit's dialog asks for, and it
// takes the keyboard itself, since without a window manager nobody hands
// it the focus. Internal to the OS layer (messagebox.cpp). Main thread
// only.

#include <string>
#include <vector>

namespace os {

// Shows `lines` (UTF-8, one text line each, cut where the box ends) under
// `title` with an "OK" button and blocks until the user answers: Enter,
// Escape, the button or the window's close box; a server that goes away
// meanwhile ends the box as an answer does. The box runs in a child
// process that ends with the program. False, with nothing shown, when
// DISPLAY names no X server that answers or the server has no font to
// draw with (or no process could be started for the box), or when the box
// is not up within 15 s: its process, forked from a threaded program, may
// block for good on a lock another thread held at the fork (or on a server
// that never answers), and is then ended. Once the box is up, the wait is
// the user's.
bool ShowX11MessageBox(const std::string& title, const std::vector<std::string>& lines);

// Test hook: the limit above in milliseconds; 0 restores it.
void SetX11MessageBoxStartLimit(int milliseconds);

} // namespace os
