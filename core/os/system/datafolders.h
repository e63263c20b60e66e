#pragma once
// Where per-user, all-users and desktop folders live on this system (XDG).
// Both data folders lie under the data home: the engine appends
// "<publisher>/<game>" or "<publisher>/common/<game>" itself.

#include <string>

namespace os {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// Empty when neither can be had. No trailing separator.
std::string DataHomeFolder();

// $XDG_DESKTOP_DIR when absolute, else $HOME/Desktop. Empty without a home.
std::string DesktopFolder();

} // namespace os
