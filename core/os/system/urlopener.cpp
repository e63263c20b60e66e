/*
 * Opens a web link by running a browser program with the link as its one argument. OpenUrl checks
 * the scheme with IsWebUrl and builds the argument list. It then hands the list to the launcher
 * set through SetProgramLauncher or, when none is set, to SpawnDetached. SpawnDetached starts the
 * program with posix_spawnp and leaves a detached thread to reap it.
 */
#include "core/os/system/urlopener.h"

#include "core/os/system/oslog.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Passed to posix_spawnp so the browser inherits this process's environment.
extern char** environ;

namespace os {
namespace {

std::mutex gLauncherMutex;
TProgramLauncher gLauncher;

bool SpawnDetached(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0] and returns its error number rather than setting
    // errno, hence strerror(rc).
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        ReportFailure("Cannot start %s: %s", args[0].c_str(), strerror(rc));
        return false;
    }
    // The browser may run for as long as it likes; a small reaper collects
    // its exit so no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// Only `text` is folded to lower case, so `prefix` must already be lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool IsWebUrl(std::string_view url)
{
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (StartsWithNoCase(url, scheme) && url.size() > scheme.size())
            return true;
    }
    return false;
}

bool OpenUrl(std::string_view url, std::string_view program)
{
    if (!IsWebUrl(url)) {
        ReportFailure("Not opening a link that is not http or https: %.200s", std::string(url).c_str());
        return false;
    }
    const std::vector<std::string> argv{program.empty() ? std::string("xdg-open") : std::string(program),
                                        std::string(url)};
    TProgramLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(gLauncherMutex);
        // Copied under the lock so the launcher runs without holding the mutex, and a concurrent
        // SetProgramLauncher cannot replace it during the call.
        launcher = gLauncher;
    }
    return launcher ? launcher(argv) : SpawnDetached(argv);
}

void SetProgramLauncher(TProgramLauncher launcher)
{
    std::lock_guard<std::mutex> lock(gLauncherMutex);
    gLauncher = std::move(launcher);
}

} // namespace os
