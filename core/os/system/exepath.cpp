/*
 * Finds the running executable by reading the /proc/self/exe link, and derives its folder from
 * that path.
 */
#include "core/os/system/exepath.h"

#include <unistd.h>

#include <vector>

namespace os {

std::string ExecutablePath()
{
    // readlink does not report truncation, so grow until the text fits.
    for (size_t size = 256; size <= 65536; size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // A length equal to the buffer may mean the text was cut off, so the buffer doubles from
        // 256 up to 65536 bytes before giving up.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
    }
    return {};
}

std::string ExecutableFolder()
{
    const std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // The trailing slash is kept: /opt/game/bin/game gives /opt/game/bin/.
    return path.substr(0, slash + 1);
}

} // namespace os
