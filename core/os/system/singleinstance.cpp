/*
 * Keeps one copy of a program running per name. Acquire takes a non-blocking flock on a lock file.
 * The copy that gets the lock binds a private Unix socket beside it. A copy that finds the lock
 * taken connects to that socket, sends one request line and reports kOtherRunning. The first copy
 * learns of requests in one of two ways: TakeRaiseRequest accepts them straight from the
 * non-blocking socket, or, after WatchRequests, a thread accepts them, counts them in an atomic
 * and wakes the main loop.
 */
#include "core/os/system/singleinstance.h"

#include "core/os/system/clock.h"
#include "core/os/system/mainloopwake.h"
#include "core/os/system/oslog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace os {
namespace {

// The first copy may be between taking the lock and listening.
constexpr int kConnectAttempts = 20;
// With 20 attempts 50 ms apart, a newcomer waits about one second in all for the first copy to
// start listening.
constexpr uint32_t kConnectRetryMs = 50;

// sun_path must also hold the terminating null, so a path as long as the array is refused. The
// structure is zeroed first, so nothing stale follows the path.
bool FillAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True only once the request bytes went out. ENOENT (no socket file yet), ECONNREFUSED (nobody
// listening yet) and EAGAIN are retried. Any other error gives up at once.
bool AskToRaise(const std::string& path)
{
    sockaddr_un address;
    if (!FillAddress(path, address))
        return false;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        // Each attempt uses a fresh socket; the one whose connect failed is closed.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            static const char kRequest[] = "raise\n";
            // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE here. The
            // size leaves out the array's terminating null.
            const bool sent = send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) > 0;
            close(fd);
            return sent;
        }
        // Saved before close, which may overwrite errno.
        const int error = errno;
        close(fd);
        if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN)
            return false;
        SleepMs(kConnectRetryMs);
    }
    return false;
}

} // namespace

// The watcher thread is stopped and joined first, because it polls the pipe and the listening
// socket that are closed below. The write to the stop pipe is retried when a signal interrupts it.
TSingleInstance::~TSingleInstance()
{
    if (mWatcher.joinable()) {
        const char stop = 0;
        while (write(mStopPipe[1], &stop, 1) < 0 && errno == EINTR) {
        }
        mWatcher.join();
    }
    for (int fd : mStopPipe) {
        if (fd >= 0)
            close(fd);
    }
    if (mListenFd >= 0) {
        close(mListenFd);
        unlink(mSocketPath.c_str());
    }
    // The lock file stays: removing it while held would let a newcomer lock
    // a fresh file beside a copy that still runs.
    if (mLockFd >= 0)
        close(mLockFd);
}

TSingleInstance::TResult TSingleInstance::Acquire(const std::string& folder, const std::string& name)
{
    // A second call on a copy that already holds the lock changes nothing.
    if (mLockFd >= 0)
        return TResult::kFirst;
    // A name containing '/' would place the files outside `folder`.
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos) {
        ReportFailure("Single instance: bad folder or name");
        return TResult::kFailed;
    }
    // For example, folder "/tmp" and name "app" give "/tmp/app.lock" and "/tmp/app.sock"; a
    // trailing slash on the folder is not doubled.
    const std::string base = folder.back() == '/' ? folder + name : folder + "/" + name;
    const std::string lockPath = base + ".lock";
    const std::string socketPath = base + ".sock";

    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        ReportFailure("Single instance: cannot open %s: %s", lockPath.c_str(), strerror(errno));
        return TResult::kFailed;
    }
    // The lock belongs to the open descriptor, so it is released when this copy closes it or ends
    // in any way. EWOULDBLOCK is the one error that means another holder.
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(lockFd);
        if (error != EWOULDBLOCK) {
            ReportFailure("Single instance: cannot lock %s: %s", lockPath.c_str(), strerror(error));
            return TResult::kFailed;
        }
        // kOtherRunning is returned even when the request went unanswered.
        if (!AskToRaise(socketPath))
            ReportFailure("Single instance: the running copy did not answer at %s", socketPath.c_str());
        return TResult::kOtherRunning;
    }
    // From here on the answer is kFirst whatever happens to the socket: the lock alone keeps other
    // copies out, and only raising is lost.
    mLockFd = lockFd;

    sockaddr_un address;
    if (!FillAddress(socketPath, address)) {
        ReportFailure("Single instance: socket path too long: %s", socketPath.c_str());
        return TResult::kFirst;
    }
    // Non-blocking, so accept returns at once when no connection is waiting, which keeps
    // TakeRaiseRequest from blocking.
    const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        ReportFailure("Single instance: no socket: %s", strerror(errno));
        return TResult::kFirst;
    }
    // Holding the lock means any socket file left here is stale.
    unlink(socketPath.c_str());
    // Created with no access for others from the start, not chmod-ed later.
    const mode_t oldMask = umask(0077);
    const int bound = bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    umask(oldMask);
    if (bound != 0 || listen(listenFd, 4) != 0) {
        ReportFailure("Single instance: cannot listen at %s: %s", socketPath.c_str(), strerror(errno));
        close(listenFd);
        return TResult::kFirst;
    }
    // Set only after a successful bind and listen, so the destructor unlinks only a socket this
    // copy made.
    mListenFd = listenFd;
    mSocketPath = socketPath;
    return TResult::kFirst;
}

// With the watcher running, the counter is lowered by one only while it is above zero.
// compare_exchange_weak reloads `waiting` on failure, so each counted request gives exactly one
// true.
bool TSingleInstance::TakeRaiseRequest()
{
    if (mWatcher.joinable()) {
        int waiting = mWatchedRequests.load();
        while (waiting > 0 && !mWatchedRequests.compare_exchange_weak(waiting, waiting - 1)) {
        }
        return waiting > 0;
    }
    return AcceptRequest();
}

// Other users' connections are closed and skipped, so they cannot hide a real request waiting
// behind them. The loop ends when accept fails, which on this non-blocking socket includes having
// nothing left to take. What a connection sends is never read.
bool TSingleInstance::AcceptRequest()
{
    if (mListenFd < 0)
        return false;
    for (;;) {
        const int fd = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return false;
        ucred peer{};
        socklen_t size = sizeof peer;
        const bool sameUser =
            getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
        close(fd);
        if (sameUser)
            return true;
        ReportFailure("Single instance: ignored a request from user %u", static_cast<unsigned>(peer.uid));
    }
}

// Needs a listening socket from Acquire. The pipe is made before the thread starts, so Watch finds
// both descriptors open.
bool TSingleInstance::WatchRequests()
{
    if (mWatcher.joinable())
        return true;
    if (mListenFd < 0 || pipe2(mStopPipe, O_CLOEXEC) != 0)
        return false;
    try {
        mWatcher = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        ReportFailure("Single instance: no thread to watch for requests");
        return false;
    }
    return true;
}

void TSingleInstance::Watch()
{
    // Waits without a time limit. Any event on the stop pipe ends the thread, even when requests
    // are waiting too.
    pollfd fds[2] = {{mListenFd, POLLIN, 0}, {mStopPipe[0], POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            ReportFailure("Single instance: watching for requests failed: %s", strerror(errno));
            return;
        }
        if (fds[1].revents)
            return;
        // The listening socket does not block: this takes what is waiting.
        while (AcceptRequest()) {
            // Counted before the wake, so a main loop that wakes finds the request already
            // counted.
            mWatchedRequests.fetch_add(1);
            WakeMainLoop();
        }
    }
}

// For example, "/opt/My Game/.run" keeps ".run", which becomes "app.run" so the name does not
// start with a dot. The hash adds a '-' and 16 hex digits. An empty base name becomes "app".
std::string TSingleInstance::MakeName(std::string_view executablePath)
{
    const size_t slash = executablePath.find_last_of('/');
    const std::string_view baseName =
        slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
    std::string name;
    for (char c : baseName) {
        if (name.size() == 32)
            break;
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-';
        if (keep)
            name += c;
    }
    // FNV-1a over the whole path.
    uint64_t hash = 14695981039346656037ull;
    for (char c : executablePath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    // Sixteen hex digits plus the terminating null.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    if (name.empty() || name[0] == '.')
        name.insert(0, "app");
    return name + "-" + hex;
}

// An unset or relative XDG_RUNTIME_DIR falls back to `fallback`.
std::string TSingleInstance::DefaultFolder(const std::string& fallback)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    return fallback;
}

} // namespace os
