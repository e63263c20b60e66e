// The message box on an X server without a window manager (an Xvfb of the
// test's own): the line is on standard error while the box is still up,
// the box has the keyboard focus wherever the pointer is, and Enter or
// Escape answers it. Skipped where Xvfb is not installed.

#include "core/os/system/messagebox.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Hollowmere";
constexpr const char* kText = "The game's data is damaged.";

// An X server on a free display number, ended with the test however the
// test ends: a check that aborts the program or a timeout's SIGKILL skips
// the destructor, and the server would stay behind.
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
    ~TXvfb()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    // Empty when no server started.
    const std::string& Name() const { return mName; }

private:
    pid_t mPid = 0;
    std::string mName;
};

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

TEST(OsMessageBox, OnXWithoutAWindowManagerItSaysSoFirstAndEnterOrEscapeAnswer)
{
    TXvfb server;
    if (server.Name().empty())
        GTEST_SKIP() << "no Xvfb";
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    const std::filesystem::path errors =
        std::filesystem::temp_directory_path() / ("hm_messagebox_" + std::to_string(getpid()) + ".txt");
    for (const KeySym key : {XK_Return, XK_Escape}) {
        SCOPED_TRACE(XKeysymToString(key));
        // The pointer far from the box, where the focus would follow it.
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 0, 0);
        XSync(display, False);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A box left waiting by a test that ended goes with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            setenv("DISPLAY", server.Name().c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            _exit(os::ShowMessageBox(kTitle, kText, os::TMessageBoxKind::kError) ? 0 : 1);
        }
        Window box = 0;
        Window focus = 0;
        int revert = 0;
        int status = 0;
        bool ended = false;
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            if (waitpid(child, &status, WNOHANG) == child) {
                ended = true;
                break;
            }
            box = FindShown(display, kTitle);
            XGetInputFocus(display, &focus, &revert);
            if (box != 0 && focus == box)
                break;
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_FALSE(ended) << "no box was shown: " << ReadFile(errors);
        EXPECT_NE(box, 0u);
        EXPECT_EQ(focus, box) << "the box has no keyboard focus";
        EXPECT_EQ(ReadFile(errors), std::string(kTitle) + ": " + kText + "\n")
            << "not said before the answer";

        TypeKey(display, key);
        for (auto until = std::chrono::steady_clock::now() + 10s;
             !ended && std::chrono::steady_clock::now() < until;) {
            ended = waitpid(child, &status, WNOHANG) == child;
            std::this_thread::sleep_for(20ms);
        }
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_TRUE(ended) << "the key did not answer the box";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the box was not shown";
    }
    XCloseDisplay(display);
    std::filesystem::remove(errors);
}

} // namespace
