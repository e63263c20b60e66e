#pragma once
// Where the running executable lies: the installation's folder, the only
// place native modules and bundled assets are taken from.

#include <string>

namespace os {

// Absolute path of the running executable (/proc/self/exe); empty when it
// cannot be read.
std::string ExecutablePath();
// Its folder with a trailing '/'; empty when the path cannot be read.
std::string ExecutableFolder();

} // namespace os
