#pragma once
// One running copy per installation. The first copy holds an advisory lock
// on "<name>.lock" and listens on the local socket "<name>.sock", both in a
// per-user folder; a later copy finds the lock taken, asks the first copy
// through the socket to come to the front, and should then end.
//
// Only connections from the same user count as requests.

#include <string>
#include <string_view>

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

    // A file-name-safe name for an executable path: its base name (letters,
    // digits, '.', '_' and '-' kept, at most 32 characters) and a hash of
    // the whole path, so copies in different folders run side by side.
    static std::string MakeName(std::string_view executablePath);

    // $XDG_RUNTIME_DIR when it is an absolute path, else `fallback` (the
    // user's data folder).
    static std::string DefaultFolder(const std::string& fallback);

private:
    int mLockFd = -1;
    int mListenFd = -1;
    std::string mSocketPath;
};

} // namespace os
