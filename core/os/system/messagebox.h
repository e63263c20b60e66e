#pragma once
// A message for the user when nothing else can show it: a system dialog
// when there is a display, a line on standard error otherwise.

#include <string_view>

namespace os {

enum class TMessageBoxKind { kInformation, kWarning, kError };

// Blocks until the user closes the dialog. True when a dialog was shown,
// false when the message went to standard error instead.
bool ShowMessageBox(std::string_view title, std::string_view text, TMessageBoxKind kind);

} // namespace os
