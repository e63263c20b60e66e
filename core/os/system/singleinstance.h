#pragma once
// One running copy per installation. The first copy holds an advisory lock
// on "<name>.lock" and listens on the local socket "<name>.sock", both in a
// per-user folder; a later copy finds the lock taken, asks the first copy
// through the socket to come to the front, and should then end.
//
// Only connections from the same user count as requests.

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

namespace os {

class TSingleInstance {
public:
    enum class TResult {
        kFirst,        // this copy holds the lock
        kOtherRunning, // another copy holds it and has been asked to come forward
        kFailed,       // no lock could be had (folder missing, ...); nothing is enforced
    };

    TSingleInstance() = default;
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // `folder` must exist; `name` is a plain file-name stem (see MakeName).
    TResult Acquire(const std::string& folder, const std::string& name);

    // First copy only, main thread: true for each waiting request to come to
    // the front. Never blocks.
    bool TakeRaiseRequest();

    // First copy only: from now on a thread of its own takes the requests
    // as they come and calls WakeMainLoop for each, so the main loop need
    // not look at the socket until one is waiting. False when there is no
    // socket or no thread could be started (then TakeRaiseRequest keeps
    // looking at the socket itself).
    bool WatchRequests();

    // A file-name-safe name for an executable path: its base name (letters,
    // digits, '.', '_' and '-' kept, at most 32 characters) and a hash of
    // the whole path, so copies in different folders run side by side.
    static std::string MakeName(std::string_view executablePath);

    // $XDG_RUNTIME_DIR when it is an absolute path, else `fallback` (the
    // user's data folder).
    static std::string DefaultFolder(const std::string& fallback);

private:
    // Accepts every waiting connection; true for each from this user.
    bool AcceptRequest();
    void Watch();

    int mLockFd = -1;
    // Ends the watcher: written to on destruction.
    int mStopPipe[2] = {-1, -1};
    std::thread mWatcher;
    std::atomic<int> mWatchedRequests{0};
    int mListenFd = -1;
    std::string mSocketPath;
};

} // namespace os
