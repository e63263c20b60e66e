#pragma once
// Text on the system clipboard, UTF-8 both ways. Needs the main window's
// video system (TMainWindow::Create); main thread only.

#include <string>
#include <string_view>

namespace os {

// False (with a failure line) when the clipboard refuses the text. Text
// with an embedded NUL is cut there, as a C string would be.
bool SetClipboardText(std::string_view text);
// "" when the clipboard holds no text or cannot be read.
std::string GetClipboardText();

} // namespace os
