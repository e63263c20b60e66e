#pragma once
// An X server of the test's own (Xvfb, 800x600, no window manager) on a
// free display number, ended with the test however the test ends: a check
// that aborts the program or a timeout's SIGKILL skips the destructor, and
// the server would stay behind.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace hmtest {

class TXvfb {
public:
    TXvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0",
                              "800x600x24", "-nolisten",  "tcp",      nullptr};
        const pid_t test = getpid();
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != test)
                _exit(127);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, 2);
            execvp("Xvfb", const_cast<char* const*>(argv));
            _exit(127);
        }
        close(fds[1]);
        if (mPid < 0) {
            mPid = 0;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it takes connections;
        // one that could not start writes nothing.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            mName = ":" + number;
    }
    ~TXvfb() { End(SIGTERM); }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    // Whether an Xvfb program is on the PATH at all.
    static bool IsInstalled()
    {
        const char* path = std::getenv("PATH");
        std::string_view rest = path ? path : "";
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::filesystem::path folder(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            if (!folder.empty() && access((folder / "Xvfb").c_str(), X_OK) == 0)
                return true;
        }
        return false;
    }

    // Empty when no server started.
    const std::string& Name() const { return mName; }

    // The server ends at `signal` (SIGTERM as at a shutdown, SIGKILL as
    // when it crashes) and is waited for.
    void End(int signal)
    {
        if (mPid > 0) {
            kill(mPid, signal);
            waitpid(mPid, nullptr, 0);
            mPid = 0;
        }
    }

private:
    pid_t mPid = 0;
    std::string mName;
};

} // namespace hmtest
