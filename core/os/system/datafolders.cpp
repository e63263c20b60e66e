#include "core/os/system/datafolders.h"

#include <cstdlib>

namespace os {

namespace {

std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return value;
    return {};
}

std::string StripSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// $`variable` when it is an absolute path, else `underHome` below $HOME;
// empty when neither can be had. No trailing separator.
std::string EnvOrHomeFolder(const char* variable, const char* underHome)
{
    std::string dir = AbsoluteEnv(variable);
    if (dir.empty()) {
        const std::string home = AbsoluteEnv("HOME");
        if (home.empty())
            return {};
        dir = StripSlash(home) + underHome;
    }
    return StripSlash(dir);
}

} // namespace

std::string DataHomeFolder()
{
    return EnvOrHomeFolder("XDG_DATA_HOME", "/.local/share");
}

std::string DesktopFolder()
{
    return EnvOrHomeFolder("XDG_DESKTOP_DIR", "/Desktop");
}

} // namespace os
