#include "core/os/system/atomicfile.h"

#include "core/os/system/oslog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace os {
namespace {

bool WriteAll(int fd, const void* bytes, size_t count)
{
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = write(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        count -= size_t(n);
    }
    return true;
}

// The rename is only durable once the folder entry is on the disk too.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

bool ReplaceFileAtomically(const std::string& path, const void* bytes, size_t count)
{
    if (path.empty() || (count > 0 && !bytes))
        return false;
    // One temporary name per process, so two writers never share one.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        ReportFailure("Cannot write %s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = WriteAll(fd, bytes, count) && fsync(fd) == 0;
    const int error = errno;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) {
        SyncFolderOf(path);
        return true;
    }
    ReportFailure("Cannot replace %s: %s", path.c_str(), std::strerror(ok ? errno : error));
    unlink(temporary.c_str());
    return false;
}

} // namespace os
