// The game as a process: started with an environment of its own in a data
// home of its own, sent a signal or its window destroyed, and waited for.
// These look at what only a whole program shows: its exit status, what it
// leaves in the data folder and whether the single-instance lock is free
// again afterwards.

#include "core/platform/prefsdb.h"
#include "core/platform/settings.h"
#include "game/shell/gamemain.h"
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(90);
constexpr auto kEndTimeout = std::chrono::seconds(60);

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class TProgramRun {
public:
    // A fresh data home below the test's working folder.
    explicit TProgramRun(const std::string& name) : mHome(fs::absolute("program-" + name))
    {
        fs::remove_all(mHome);
        fs::create_directories(mHome);
    }
    ~TProgramRun()
    {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }

    const fs::path& Home() const { return mHome; }
    fs::path DataFolder() const { return mHome / "Fennick Works" / "Hollowmere"; }

    // Starts the program with the test's environment, changed by `set`
    // (an empty value removes the variable). Standard error goes to a file.
    void Start(const std::map<std::string, std::string>& set)
    {
        std::map<std::string, std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text(*entry);
            const size_t equals = text.find('=');
            if (equals != std::string::npos)
                env[text.substr(0, equals)] = text.substr(equals + 1);
        }
        env["XDG_DATA_HOME"] = mHome.string();
        env["XDG_RUNTIME_DIR"] = mHome.string();
        env["SDL_AUDIODRIVER"] = "dummy";
        for (const auto& [key, value] : set) {
            if (value.empty())
                env.erase(key);
            else
                env[key] = value;
        }
        std::vector<std::string> strings;
        for (const auto& [key, value] : env)
            strings.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (std::string& s : strings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        const std::string errors = (mHome / "stderr.txt").string();
        mPid = fork();
        ASSERT_GE(mPid, 0);
        if (mPid == 0) {
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                dup2(fd, 2);
            char program[] = HM_PROGRAM;
            char* argv[] = {program, nullptr};
            execve(program, argv, envp.data());
            _exit(127);
        }
    }

    // Waits until the game has made its player profile and listens for the
    // stop signals; false when it ended or took too long.
    bool WaitUntilPlaying()
    {
        const auto until = std::chrono::steady_clock::now() + kStartTimeout;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(mPid, &mStatus, WNOHANG) == mPid) {
                mPid = 0;
                return false;
            }
            if (fs::exists(DataFolder() / "prefsdb.dat") && CatchesStopSignals()) {
                // Give the loop a moment to run, so the signal meets the game
                // and not its start.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void Signal(int signal) { kill(mPid, signal); }
    pid_t Pid() const { return mPid; }

    // The exit status; -1 when it did not end in time (then it is killed),
    // 128 + n when signal n ended it.
    int WaitForEnd()
    {
        if (mPid <= 0)
            return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : 128 + WTERMSIG(mStatus);
        const auto until = std::chrono::steady_clock::now() + kEndTimeout;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(mPid, &mStatus, WNOHANG) == mPid) {
                mPid = 0;
                return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : 128 + WTERMSIG(mStatus);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = 0;
        return -1;
    }

    std::string Errors() const { return ReadFile(mHome / "stderr.txt"); }

    // Whether every single-instance lock in the home can be taken now.
    bool LocksAreFree() const
    {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(mHome)) {
            if (entry.path().extension() != ".lock")
                continue;
            const int fd = open(entry.path().c_str(), O_RDWR);
            if (fd < 0)
                return false;
            const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
            close(fd);
            if (!free)
                return false;
        }
        return true;
    }

private:
    // The handlers are in place once the process catches both signals.
    bool CatchesStopSignals() const
    {
        std::ifstream status("/proc/" + std::to_string(mPid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) != 0)
                continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            const unsigned long long wanted = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1));
            return (caught & wanted) == wanted;
        }
        return false;
    }

    fs::path mHome;
    pid_t mPid = 0;
    int mStatus = 0;
};

// A player as a first start would leave one, written before the game runs.
void WritePlayer(const fs::path& dataFolder, const char* name)
{
    fs::create_directories(dataFolder);
    SettingsMap().clear();
    ConfigureEngineSettings();
    {
        TPrefsDB prefs(true, TString((dataFolder / "prefsdb.dat").c_str()));
        prefs.SetString("name", name, 0, true);
        prefs.SetInt("curuser", 0, -1, true);
    }
    SettingsMap().clear();
}

TString ReadPlayer(const fs::path& dataFolder)
{
    SettingsMap().clear();
    ConfigureEngineSettings();
    TString name;
    {
        TPrefsDB prefs(false, TString((dataFolder / "prefsdb.dat").c_str()));
        if (prefs.GetInt("curuser", -1, -1) == 0)
            name = prefs.GetString("name", "", 0);
    }
    SettingsMap().clear();
    return name;
}

// SIGTERM (a logout, `kill`) and SIGINT (Ctrl+C in a terminal) end the
// running game at once, as a confirmed quit does: status 0, the player's
// preferences saved and readable, nothing left half-written, the lock free.
TEST(Program, AStopSignalEndsTheGameCleanly)
{
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"sigterm", SIGTERM}, {"sigint", SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramRun run(c.name);
        WritePlayer(run.DataFolder(), "Ada");
        run.Start({{"SDL_VIDEODRIVER", "offscreen"}});
        ASSERT_TRUE(run.WaitUntilPlaying()) << run.Errors();
        run.Signal(c.signal);
        EXPECT_EQ(run.WaitForEnd(), 0) << run.Errors();
        EXPECT_STREQ(ReadPlayer(run.DataFolder()).CStr(), "Ada");
        EXPECT_FALSE(fs::exists(run.DataFolder() / "prefsdb.dat-journal"));
        const std::string log = ReadFile(run.DataFolder() / "logfile.txt");
        EXPECT_NE(log.find("Signal " + std::to_string(c.signal) + ": the game ends"), std::string::npos)
            << log;
        EXPECT_TRUE(run.LocksAreFree());
    }
}

struct TDisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The shown top-level window of process `pid` (SDL names its process on
// its windows), or 0.
Window FindShownWindowOf(Display* display, pid_t pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (pidAtom == None ||
        !XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XWindowAttributes attributes;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && format == 32 && items == 1 && *reinterpret_cast<unsigned long*>(data) == unsigned(pid) &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

// Another X client destroys the game's window, as a "close window" tool
// does: the game ends as after a confirmed quit (status 0, the player's
// preferences saved on the way out, nothing left half-written, the lock
// free, the reason in the log), and no X error is said or ends it. On an
// X server of the test's own, without a window manager; skipped only where
// Xvfb is not installed.
TEST(Program, AWindowDestroyedByAnotherClientEndsTheGameCleanly)
{
    if (!hmtest::TXvfb::IsInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    hmtest::TXvfb server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    TProgramRun run("destroyed");
    WritePlayer(run.DataFolder(), "Ada");
    // A sanitizer build reports the system D-Bus library's own allocation,
    // which SDL's X11 video opens; nothing of ours.
    std::ofstream(run.Home() / "lsan.supp") << "leak:libdbus-1.so\n";
    run.Start({{"SDL_VIDEODRIVER", "x11"},
               {"DISPLAY", server.Name()},
               {"WAYLAND_DISPLAY", ""},
               {"WAYLAND_SOCKET", ""},
               {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" + (run.Home() / "lsan.supp").string()}});
    ASSERT_TRUE(run.WaitUntilPlaying()) << run.Errors();
    const std::unique_ptr<Display, TDisplayClose> other(XOpenDisplay(server.Name().c_str()));
    ASSERT_TRUE(other);
    Window window = 0;
    for (int i = 0; i < 200 && !(window = FindShownWindowOf(other.get(), run.Pid())); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(window, 0u) << "the game shows no window";
    const fs::path prefs = run.DataFolder() / "prefsdb.dat";
    const fs::file_time_type before = fs::last_write_time(prefs);

    XDestroyWindow(other.get(), window);
    XSync(other.get(), False);

    EXPECT_EQ(run.WaitForEnd(), 0) << run.Errors();
    EXPECT_EQ(run.Errors().find("X Error"), std::string::npos) << run.Errors();
    EXPECT_GT(fs::last_write_time(prefs), before) << "the preferences are saved on the way out";
    EXPECT_STREQ(ReadPlayer(run.DataFolder()).CStr(), "Ada");
    EXPECT_FALSE(fs::exists(run.DataFolder() / "prefsdb.dat-journal"));
    const std::string log = ReadFile(run.DataFolder() / "logfile.txt");
    EXPECT_NE(log.find("The main window was destroyed: the game ends"), std::string::npos) << log;
    EXPECT_TRUE(run.LocksAreFree());
}

// No display (no DISPLAY, no Wayland, or a DISPLAY where nothing answers;
// SDL left to choose its video driver): the game says so on standard
// error, naming the variables that would name one, and ends with a failure
// status, instead of running unseen and holding the single-instance lock.
// Nothing is said first about XDG_RUNTIME_DIR, which Wayland's library
// complains of when asked without one.
TEST(Program, WithoutADisplayItSaysSoAndEnds)
{
    const struct {
        const char* name;
        const char* display;
        bool runtimeFolder;
        const char* says;
    } cases[] = {
        {"nodisplay", "", true, "(neither DISPLAY for X11 nor WAYLAND_DISPLAY for Wayland is set)"},
        {"noruntime", "", false, "(neither DISPLAY for X11 nor WAYLAND_DISPLAY for Wayland is set)"},
        {"nobodythere", ":1999", false, "(nothing answers at DISPLAY=:1999)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramRun run(c.name);
        std::map<std::string, std::string> env = {
            {"SDL_VIDEODRIVER", ""}, {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", ""}, {"WAYLAND_SOCKET", ""}};
        if (!c.runtimeFolder)
            env["XDG_RUNTIME_DIR"] = "";
        // A sanitizer build reports the system D-Bus library's own
        // allocation, which SDL's X11 video opens; nothing of ours.
        std::ofstream(run.Home() / "lsan.supp") << "leak:libdbus-1.so\n";
        env["LSAN_OPTIONS"] = "print_suppressions=0:suppressions=" + (run.Home() / "lsan.supp").string();
        run.Start(env);
        const int status = run.WaitForEnd();
        EXPECT_TRUE(status > 0 && status < 128) << status; // -1: still running
        EXPECT_EQ(
            run.Errors(),
            std::string("Error: The game window could not be created: there is no display to open it on ") +
                c.says + ".\n");
        EXPECT_TRUE(run.LocksAreFree());
    }
}

} // namespace
