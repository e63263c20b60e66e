#pragma once
// A message for the user when nothing else can show it: a line on standard
// error, then a dialog when there is a display.

#include <string_view>

namespace os {

enum class TMessageBoxKind { kInformation, kWarning, kError };

// Writes "title: text" to standard error first, so a terminal (or a
// `timeout` around the program) has it at once, then shows the dialog and
// blocks until the user closes it: Enter, Escape or its button answer it,
// with or without a window manager, and a display that goes away while it
// shows ends it as an answer does. True when a dialog was shown, false
// when standard error was all (no display, or a headless video driver).
bool ShowMessageBox(std::string_view title, std::string_view text, TMessageBoxKind kind);

} // namespace os
