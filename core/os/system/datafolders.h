#pragma once
// Where per-user, all-users and desktop folders live on this system (XDG).
// The engine appends its publisher and game folder names itself.

#include <string>

namespace os {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// Empty when neither can be had. No trailing separator.
std::string DataHomeFolder();

// The all-users counterpart: the data home's "<publisher>/common/<game>" is
// formed by the caller, so this is the same base folder.
inline std::string CommonDataHomeFolder()
{
    return DataHomeFolder();
}

// $XDG_DESKTOP_DIR when absolute, else $HOME/Desktop. Empty without a home.
std::string DesktopFolder();

} // namespace os
