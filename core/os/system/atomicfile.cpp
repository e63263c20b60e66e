#include "core/os/system/atomicfile.h"

#include "core/os/system/clock.h"
#include "core/os/system/oslog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

// Between two tries for a lock another writer holds.
constexpr uint32_t kLockPollMs = 5;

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

// Takes the lock, polling, until kAtomicFileLockWaitMs have passed since
// `start`. Another writer that is stopped or hung keeps its lock for ever,
// and the saves that wait on it run on the game's main thread.
bool TakeLock(int fd, uint32_t start)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        const int error = errno;
        if (error != EINTR) {
            if (error != EWOULDBLOCK || TimeGetTime() - start >= kAtomicFileLockWaitMs) {
                errno = error;
                return false;
            }
            SleepMs(kLockPollMs);
        }
    }
}

// Opens the temporary file and takes its lock. A writer that waited for the
// lock may find that the file it opened has meanwhile been renamed into the
// target; it then opens the name again, within the same time limit.
int OpenLocked(const std::string& temporary)
{
    const uint32_t start = TimeGetTime();
    for (;;) {
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        const bool locked = TakeLock(fd, start);
        struct stat held {};
        struct stat named {};
        if (locked && fstat(fd, &held) == 0 && stat(temporary.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        const int error = errno;
        close(fd);
        if (!locked) {
            errno = error;
            return -1;
        }
    }
}

} // namespace

bool ReplaceFileAtomically(const std::string& path, const void* bytes, size_t count)
{
    if (path.empty() || (count > 0 && !bytes))
        return false;
    // One temporary name per target: a save killed midway leaves it behind,
    // and the next save takes it over instead of leaving another. Writers
    // of one target take turns on it through its lock, held until the
    // rename is done.
    const std::string temporary = path + ".tmp";
    const int fd = OpenLocked(temporary);
    if (fd < 0) {
        // The target is untouched, and so is the temporary file: it is the
        // other writer's.
        if (errno == EWOULDBLOCK)
            ReportFailure("Cannot write %s: another writer has held it for %u ms", temporary.c_str(),
                          unsigned(kAtomicFileLockWaitMs));
        else
            ReportFailure("Cannot write %s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = ftruncate(fd, 0) == 0 && WriteAll(fd, bytes, count) && fsync(fd) == 0;
    const int error = errno;
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) {
        close(fd);
        SyncFolderOf(path);
        return true;
    }
    ReportFailure("Cannot replace %s: %s", path.c_str(), std::strerror(written ? errno : error));
    unlink(temporary.c_str());
    close(fd);
    return false;
}

} // namespace os
