// The message box on an X server without a window manager (an Xvfb of the
// test's own): the line is on standard error while the box is still up,
// the box has the keyboard focus wherever the pointer is, and Enter or
// Escape answers it; texts far wider than any screen show and answer
// alike, and a server that goes away while the box shows ends the box as
// an answer would. Each box is shown by a child process, so a box that
// ends the process cannot take the test program with it. Skipped where
// Xvfb is not installed.

#include "core/os/system/messagebox.h"
#include "core/os/system/x11messagebox.h"
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Hollowmere";
constexpr const char* kText = "The game's data is damaged.";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The viewable top-level window of that name, or 0.
Window FindShown(Display* display, const char* name)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &title) && title && std::strcmp(title, name) == 0 &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        if (title)
            XFree(title);
    }
    if (children)
        XFree(children);
    return found;
}

// A key pressed and let go where the keyboard goes: the window with the
// focus.
void TypeKey(Display* display, KeySym symbol)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = focus;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display, symbol);
        XSendEvent(display, InputFocus, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

// The exit status of a box's process that saw ShowMessageBox answer false;
// Xlib's own end of a process is status 1.
constexpr int kNothingShown = 3;

// A process showing the box on `server` with its standard error in
// `errors`, waited on for 10 s at each step and killed with the test
// however the test ends.
class TBoxProcess {
public:
    // `startLimit`: how long the box may take to come up, in ms (0: as the
    // program has it).
    TBoxProcess(const std::string& server, const std::string& text, const std::filesystem::path& errors,
                int startLimit = 0)
    {
        mPid = fork();
        if (mPid == 0) {
            // A box left waiting by a test that ended goes with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            os::SetX11MessageBoxStartLimit(startLimit);
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            setenv("DISPLAY", server.c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            _exit(os::ShowMessageBox(kTitle, text, os::TMessageBoxKind::kError) ? 0 : kNothingShown);
        }
    }
    ~TBoxProcess()
    {
        if (mPid > 0 && !mEnded) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    TBoxProcess(const TBoxProcess&) = delete;
    TBoxProcess& operator=(const TBoxProcess&) = delete;

    bool Started() const { return mPid > 0; }

    // Until the box is viewable with the keyboard focus; false when the
    // process ended first.
    bool WaitShown(Display* display, Window& box, Window& focus)
    {
        int revert = 0;
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            if (Ended())
                return false;
            box = FindShown(display, kTitle);
            XGetInputFocus(display, &focus, &revert);
            if (box != 0 && focus == box)
                break;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // Until the process ends; false when it is still running.
    bool WaitEnded()
    {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             !Ended() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(20ms);
        return mEnded;
    }

    // Status as waitpid gives it, once ended.
    int ExitStatus() const { return mStatus; }

private:
    bool Ended()
    {
        if (!mEnded && waitpid(mPid, &mStatus, WNOHANG) == mPid)
            mEnded = true;
        return mEnded;
    }

    pid_t mPid = -1;
    bool mEnded = false;
    int mStatus = 0;
};

struct TDisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using TDisplayPtr = std::unique_ptr<Display, TDisplayClose>;

std::filesystem::path ErrorsFile()
{
    return std::filesystem::temp_directory_path() / ("hm_messagebox_" + std::to_string(getpid()) + ".txt");
}

std::string ExitOf(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

TEST(OsMessageBox, OnXWithoutAWindowManagerItSaysSoFirstAndEnterOrEscapeAnswer)
{
    hmtest::TXvfb server;
    if (server.Name().empty())
        GTEST_SKIP() << "no Xvfb";
    const TDisplayPtr connection(XOpenDisplay(server.Name().c_str()));
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    const std::filesystem::path errors = ErrorsFile();
    for (const KeySym key : {XK_Return, XK_Escape}) {
        SCOPED_TRACE(XKeysymToString(key));
        // The pointer far from the box, where the focus would follow it.
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 0, 0);
        XSync(display, False);
        TBoxProcess child(server.Name(), kText, errors);
        ASSERT_TRUE(child.Started());
        Window box = 0;
        Window focus = 0;
        ASSERT_TRUE(child.WaitShown(display, box, focus))
            << "no box waited for an answer (" << ExitOf(child.ExitStatus()) << "): " << ReadFile(errors);
        EXPECT_NE(box, 0u);
        EXPECT_EQ(focus, box) << "the box has no keyboard focus";
        EXPECT_EQ(ReadFile(errors), std::string(kTitle) + ": " + kText + "\n")
            << "not said before the answer";

        TypeKey(display, key);
        EXPECT_TRUE(child.WaitEnded()) << "the key did not answer the box";
        EXPECT_EQ(ExitOf(child.ExitStatus()), ExitOf(0)) << "the box was not shown";
    }
    std::filesystem::remove(errors);
}

// Lines the box cannot show whole: it shows what fits, and Enter answers.
TEST(OsMessageBox, LinesWiderThanAnyScreenShowWhatFitsAndEnterAnswers)
{
    hmtest::TXvfb server;
    if (server.Name().empty())
        GTEST_SKIP() << "no Xvfb";
    const TDisplayPtr connection(XOpenDisplay(server.Name().c_str()));
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    const std::filesystem::path errors = ErrorsFile();
    std::string accented;
    for (int i = 0; i < (256 << 10); ++i)
        accented += "\xC3\xA9";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"256 Ki characters without a blank", std::string(256 << 10, 'x')},
        {"256 Ki bytes of invalid UTF-8", std::string(256 << 10, '\xFF')},
        {"256 Ki two-byte characters", accented},
        {"a long line between short ones", "first\n" + std::string(300 << 10, 'y') + "\nlast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBoxProcess child(server.Name(), c.text, errors);
        ASSERT_TRUE(child.Started());
        Window box = 0;
        Window focus = 0;
        if (!child.WaitShown(display, box, focus)) {
            ADD_FAILURE() << "no box waited for an answer (" << ExitOf(child.ExitStatus()) << ")";
            continue;
        }
        EXPECT_EQ(focus, box) << "the box has no keyboard focus";
        XWindowAttributes attributes;
        if (box && XGetWindowAttributes(display, box, &attributes)) {
            EXPECT_LE(attributes.width, DisplayWidth(display, DefaultScreen(display)));
        }
        TypeKey(display, XK_Return);
        EXPECT_TRUE(child.WaitEnded()) << "Enter did not answer the box";
        EXPECT_EQ(ExitOf(child.ExitStatus()), ExitOf(0));
    }
    std::filesystem::remove(errors);
}

// A server that takes connections and never answers them, as one whose
// process is stopped does: Xlib waits for it without end. It listens where
// Xlib looks first for a local display, in the abstract socket namespace,
// so it needs no file.
class TSilentServer {
public:
    TSilentServer()
    {
        for (int number = 4000; number < 4100 && mName.empty(); ++number) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, path.data(), path.size());
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0) {
                mFd = fd;
                mName = ":" + std::to_string(number);
            } else {
                close(fd);
            }
        }
    }
    ~TSilentServer()
    {
        if (mFd >= 0)
            close(mFd);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    // Empty when no free display number was found.
    const std::string& Name() const { return mName; }

private:
    int mFd = -1;
    std::string mName;
};

// A box whose process blocks before the box is up (here in Xlib, talking to
// a server that never answers; as well on a lock another thread held when
// the process was forked): its caller gives up on it and goes on, the
// message said.
TEST(OsMessageBox, ABoxThatNeverComesUpLeavesItsCallerGoingOn)
{
    TSilentServer server;
    ASSERT_FALSE(server.Name().empty()) << "no free display number";
    const std::filesystem::path errors = ErrorsFile();
    TBoxProcess child(server.Name(), kText, errors, 300);
    ASSERT_TRUE(child.Started());
    EXPECT_TRUE(child.WaitEnded()) << "the caller waits for a box that never comes up";
    EXPECT_EQ(ExitOf(child.ExitStatus()), "exit status " + std::to_string(kNothingShown));
    EXPECT_EQ(ReadFile(errors), std::string(kTitle) + ": " + kText + "\n");
    std::filesystem::remove(errors);
}

// The server gone while the box shows: the box's caller goes on as after
// an answer, the message said before.
TEST(OsMessageBox, AServerThatGoesAwayEndsTheBoxAsAnAnswer)
{
    const std::filesystem::path errors = ErrorsFile();
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        hmtest::TXvfb server;
        if (server.Name().empty())
            GTEST_SKIP() << "no Xvfb";
        TDisplayPtr display(XOpenDisplay(server.Name().c_str()));
        ASSERT_NE(display, nullptr);
        TBoxProcess child(server.Name(), kText, errors);
        ASSERT_TRUE(child.Started());
        Window box = 0;
        Window focus = 0;
        const bool shown = child.WaitShown(display.get(), box, focus);
        // This connection goes first: losing the server would end the test.
        display.reset();
        ASSERT_TRUE(shown) << "no box waited for an answer (" << ExitOf(child.ExitStatus()) << ")";
        ASSERT_NE(box, 0u);

        server.End(signal);
        EXPECT_TRUE(child.WaitEnded()) << "the box outlived its server";
        EXPECT_EQ(ExitOf(child.ExitStatus()), ExitOf(0));
        EXPECT_EQ(ReadFile(errors).rfind(std::string(kTitle) + ": " + kText + "\n", 0), 0u)
            << ReadFile(errors);
    }
    std::filesystem::remove(errors);
}

} // namespace
