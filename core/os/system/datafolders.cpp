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

} // namespace

std::string DataHomeFolder()
{
    std::string dir = AbsoluteEnv("XDG_DATA_HOME");
    if (dir.empty()) {
        const std::string home = AbsoluteEnv("HOME");
        if (home.empty())
            return {};
        dir = StripSlash(home) + "/.local/share";
    }
    return StripSlash(dir);
}

std::string DesktopFolder()
{
    std::string dir = AbsoluteEnv("XDG_DESKTOP_DIR");
    if (dir.empty()) {
        const std::string home = AbsoluteEnv("HOME");
        if (home.empty())
            return {};
        dir = StripSlash(home) + "/Desktop";
    }
    return StripSlash(dir);
}

} // namespace os
