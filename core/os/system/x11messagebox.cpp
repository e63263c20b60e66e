// The box is one plain top-level window on a connection of its own: the
// lines of text, and under them the "OK" button drawn as the default one.
// It is centred on the screen, marked as a dialog for a window manager,
// and asks for the keyboard focus itself once it is mapped, which is what
// lets Enter and Escape reach it on a server without a window manager (the
// server's focus then follows the pointer, which may be anywhere). A key
// answers when it goes up after it went down in the box, so a key still
// held from the terminal that started the program answers nothing.
//
// The box runs in a child process of its own. Xlib cannot go on with a
// connection whose server has gone: its I/O error ends the process, and
// handing control back from inside Xlib would leave a display that no
// call may touch again. So the child shows the box and ends with it,
// however that comes: an answer, the server lost, or a fault in Xlib; the
// caller, which never touches the box's connection, goes on as after an
// answer. The child tells it through a pipe that the box could be made,
// and it ends with _exit only: the program's exit handlers belong to the
// caller. The child is forked from a threaded program: a lock another
// thread held at the fork stays held in it, and Xlib takes its global
// ones while it connects. So the caller waits a bounded time for the word
// that the box is up, and gives up on a child that stays silent.
//
// A line is cut where the box (never wider than the screen) ends: Xlib
// aborts on a string longer than its requests carry, and measuring all of
// it would cost for nothing.

#include "core/os/system/x11messagebox.h"

#include "core/os/system/oslog.h"
#include "core/os/system/unicode.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>

namespace os {
namespace {

constexpr int kMargin = 16;
constexpr int kLineGap = 2;
constexpr int kButtonPadX = 28;
constexpr int kButtonPadY = 6;
constexpr int kMinWidth = 280;
constexpr const char* kButtonText = "OK";
// How long the box may take to come up: Xlib's connection and its font,
// a few round trips, long ones on a remote display.
constexpr int kStartLimitMs = 15000;
int gStartLimitMs = kStartLimitMs;

struct TDisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Errors of the box's own connection are answered here, not by Xlib's
// default handler, which ends the process: asking for the focus fails when
// a window manager has not yet shown the window, and that is no reason to
// stop. Errors of other connections go on to the handler that was there.
Display* gBoxDisplay = nullptr;
int (*gOuterHandler)(Display*, XErrorEvent*) = nullptr;

int OnBoxError(Display* display, XErrorEvent* error)
{
    if (display == gBoxDisplay)
        return 0;
    return gOuterHandler ? gOuterHandler(display, error) : 0;
}

class TErrorTrap {
public:
    explicit TErrorTrap(Display* display) : mDisplay(display)
    {
        gBoxDisplay = display;
        gOuterHandler = XSetErrorHandler(&OnBoxError);
    }
    ~TErrorTrap()
    {
        // Errors still on their way belong to the box too.
        XSync(mDisplay, False);
        XSetErrorHandler(gOuterHandler);
        gOuterHandler = nullptr;
        gBoxDisplay = nullptr;
    }
    TErrorTrap(const TErrorTrap&) = delete;
    TErrorTrap& operator=(const TErrorTrap&) = delete;

private:
    Display* mDisplay;
};

// Xlib's end of a lost server, in the box's process: quiet (the message is
// on standard error already) and past the caller's exit handlers.
int OnServerLost(Display*)
{
    _exit(1);
}

// A text in the font's cells, as far as `room` pixels show it: the glyph
// that crosses the edge is the last. A font of more than 256 glyphs (ISO
// 10646) is indexed by row and column, a smaller one linearly, where
// anything past Latin-1 becomes '?'. No more cells than pixels, so glyphs
// without width cannot make the line long either.
std::vector<XChar2b> ToCells(const std::string& text, XFontStruct* font, int room)
{
    const bool wide = font->max_byte1 > 0;
    std::vector<XChar2b> cells;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    int width = 0;
    for (size_t at = 0; at < text.size() && width < room && cells.size() < size_t(room);) {
        size_t used = 1;
        uint32_t code = DecodeUtf8Sequence(bytes + at, text.size() - at, used);
        at += used;
        if (code > (wide ? 0xFFFFu : 0xFFu))
            code = '?';
        cells.push_back(
            XChar2b{static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)});
        width += XTextWidth16(font, &cells.back(), 1);
    }
    return cells;
}

class TBox {
public:
    TBox(Display* display, XFontStruct* font, const std::string& title, const std::vector<std::string>& lines)
        : mDisplay(display), mFont(font)
    {
        const int screen = DefaultScreen(display);
        // Screen sizes are 16-bit in the protocol, and so are the text's
        // coordinates.
        const int screenWidth = std::clamp(DisplayWidth(display, screen), 1, 32767);
        const int room = std::max(screenWidth - kMargin, 1);
        for (const std::string& line : lines)
            mLines.push_back(ToCells(line, font, room));
        mButton = ToCells(kButtonText, font, room);
        mLineHeight = font->ascent + font->descent + kLineGap;
        int textWidth = 0;
        for (const std::vector<XChar2b>& line : mLines)
            textWidth = std::max(textWidth, Width(line));
        mButtonWidth = Width(mButton) + 2 * kButtonPadX;
        mButtonHeight = font->ascent + font->descent + 2 * kButtonPadY;
        mWidth = std::min(std::max(textWidth + 2 * kMargin, kMinWidth), screenWidth);
        mHeight = kMargin + int(mLines.size()) * mLineHeight + kMargin + mButtonHeight + kMargin;
        mButtonX = (mWidth - mButtonWidth) / 2;
        mButtonY = mHeight - kMargin - mButtonHeight;
        Create(title, (DisplayWidth(display, screen) - mWidth) / 2,
               (DisplayHeight(display, screen) - mHeight) / 2);
    }
    ~TBox()
    {
        if (mGc)
            XFreeGC(mDisplay, mGc);
        if (mWindow)
            XDestroyWindow(mDisplay, mWindow);
        XFlush(mDisplay);
    }
    TBox(const TBox&) = delete;
    TBox& operator=(const TBox&) = delete;

    // Until the user answers.
    void Run()
    {
        KeyCode held = 0;
        bool pressed = false;
        for (;;) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0)
                    Draw();
                break;
            case MapNotify:
                XSetInputFocus(mDisplay, mWindow, RevertToPointerRoot, CurrentTime);
                XSync(mDisplay, False);
                break;
            case KeyPress:
                if (IsAnswerKey(event.xkey))
                    held = static_cast<KeyCode>(event.xkey.keycode);
                break;
            case KeyRelease:
                if (held != 0 && event.xkey.keycode == held)
                    return;
                break;
            case ButtonPress:
                pressed = event.xbutton.button == Button1 && InButton(event.xbutton.x, event.xbutton.y);
                break;
            case ButtonRelease:
                if (pressed && event.xbutton.button == Button1 && InButton(event.xbutton.x, event.xbutton.y))
                    return;
                pressed = false;
                break;
            case ClientMessage:
                if (static_cast<Atom>(event.xclient.data.l[0]) == mDeleteWindow)
                    return;
                break;
            default:
                break;
            }
        }
    }

private:
    int Width(const std::vector<XChar2b>& cells) const
    {
        return XTextWidth16(mFont, cells.data(), int(cells.size()));
    }

    bool InButton(int x, int y) const
    {
        return x >= mButtonX && x < mButtonX + mButtonWidth && y >= mButtonY && y < mButtonY + mButtonHeight;
    }

    static bool IsAnswerKey(XKeyEvent& key)
    {
        const KeySym symbol = XLookupKeysym(&key, 0);
        return symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_Escape;
    }

    void Create(const std::string& title, int x, int y)
    {
        const int screen = DefaultScreen(mDisplay);
        const Window root = RootWindow(mDisplay, screen);
        mWindow = XCreateSimpleWindow(mDisplay, root, x, y, unsigned(mWidth), unsigned(mHeight), 0,
                                      BlackPixel(mDisplay, screen), WhitePixel(mDisplay, screen));
        XSelectInput(mDisplay, mWindow,
                     ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                         StructureNotifyMask);

        // The title as the window manager shows it: Latin-1 in WM_NAME for
        // the oldest ones, UTF-8 in _NET_WM_NAME.
        XStoreName(mDisplay, mWindow, title.c_str());
        const Atom utf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
        XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_NAME", False), utf8, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        int(title.size()));
        const Atom dialog = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
        mDeleteWindow = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(mDisplay, mWindow, &mDeleteWindow, 1);

        // Placed and sized as made, and not resizable.
        XSizeHints size{};
        size.flags = PPosition | PSize | PMinSize | PMaxSize;
        size.x = x;
        size.y = y;
        size.width = size.min_width = size.max_width = mWidth;
        size.height = size.min_height = size.max_height = mHeight;
        XSetWMNormalHints(mDisplay, mWindow, &size);
        XWMHints hints{};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = NormalState;
        XSetWMHints(mDisplay, mWindow, &hints);

        mGc = XCreateGC(mDisplay, mWindow, 0, nullptr);
        XSetFont(mDisplay, mGc, mFont->fid);
        XSetForeground(mDisplay, mGc, BlackPixel(mDisplay, screen));
        XMapRaised(mDisplay, mWindow);
    }

    void Draw()
    {
        XClearWindow(mDisplay, mWindow);
        int baseline = kMargin + mFont->ascent;
        for (const std::vector<XChar2b>& line : mLines) {
            XDrawString16(mDisplay, mWindow, mGc, kMargin, baseline, line.data(), int(line.size()));
            baseline += mLineHeight;
        }
        // The default button: a second frame inside the first.
        XDrawRectangle(mDisplay, mWindow, mGc, mButtonX, mButtonY, unsigned(mButtonWidth - 1),
                       unsigned(mButtonHeight - 1));
        XDrawRectangle(mDisplay, mWindow, mGc, mButtonX + 2, mButtonY + 2, unsigned(mButtonWidth - 5),
                       unsigned(mButtonHeight - 5));
        XDrawString16(mDisplay, mWindow, mGc, mButtonX + kButtonPadX, mButtonY + kButtonPadY + mFont->ascent,
                      mButton.data(), int(mButton.size()));
        XFlush(mDisplay);
    }

    Display* mDisplay;
    XFontStruct* mFont;
    std::vector<std::vector<XChar2b>> mLines;
    std::vector<XChar2b> mButton;
    Window mWindow = 0;
    GC mGc = nullptr;
    Atom mDeleteWindow = None;
    int mLineHeight = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mButtonX = 0;
    int mButtonY = 0;
    int mButtonWidth = 0;
    int mButtonHeight = 0;
};

// The box in this process, until it is answered; `shown` hears a byte once
// the box can be made.
void ShowHere(const std::string& title, const std::vector<std::string>& lines, int shown)
{
    XSetIOErrorHandler(&OnServerLost);
    const std::unique_ptr<Display, TDisplayClose> display(XOpenDisplay(nullptr));
    if (!display)
        return;
    TErrorTrap trap(display.get());
    // "fixed" is the one font every X server has, Xvfb's built-in set too.
    XFontStruct* font = XLoadQueryFont(display.get(), "fixed");
    if (!font)
        return;
    const char byte = 1;
    if (write(shown, &byte, 1) != 1)
        return;
    {
        TBox box(display.get(), font, title, lines);
        box.Run();
    }
    XFreeFont(display.get(), font);
}

enum class TStart { kShown, kNotShown, kSilent };

// The child's word on `fd` within `limitMs`: kShown once its byte came,
// kNotShown when it closed the pipe without one (it ended), kSilent when
// the limit passed first.
TStart WaitForStart(int fd, int limitMs)
{
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(limitMs);
    pollfd ready{fd, POLLIN, 0};
    int polled = 0;
    do {
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
        polled = poll(&ready, 1, int(std::max<decltype(left)>(left, 0)));
    } while (polled < 0 && errno == EINTR);
    if (polled <= 0)
        return TStart::kSilent;
    char byte = 0;
    ssize_t got = 0;
    while ((got = read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    return got == 1 ? TStart::kShown : TStart::kNotShown;
}

} // namespace

void SetX11MessageBoxStartLimit(int milliseconds)
{
    gStartLimitMs = milliseconds > 0 ? milliseconds : kStartLimitMs;
}

bool ShowX11MessageBox(const std::string& title, const std::vector<std::string>& lines)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        ReportFailure("Cannot show the message box: %s", std::strerror(errno));
        return false;
    }
    const pid_t caller = getpid();
    const pid_t child = fork();
    if (child < 0)
        ReportFailure("Cannot show the message box: %s", std::strerror(errno));
    if (child == 0) {
        close(report[0]);
        // A box outliving its program would wait for an answer nobody needs.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == caller) {
            try {
                ShowHere(title, lines, report[1]);
            } catch (...) {
            }
        }
        _exit(0);
    }
    close(report[1]);
    bool shown = false;
    if (child > 0) {
        const TStart start = WaitForStart(report[0], gStartLimitMs);
        shown = start == TStart::kShown;
        if (start == TStart::kSilent) {
            kill(child, SIGKILL);
            ReportFailure("The message box did not come up within %d ms; going on without it", gStartLimitMs);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(report[0]);
    return shown;
}

} // namespace os
