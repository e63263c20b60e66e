#include "core/platform/testharness.h"

#include "core/os/system/clock.h"
#include "core/os/system/diskpaths.h"
#include "core/os/system/exepath.h"
#include "core/os/system/module.h"
#include "core/os/window/mainwindow.h"
#include "core/os/window/messages.h"
#include "core/os/window/windowregistry.h"
#include "core/platform/displayhandler.h"
#include "core/platform/harnessapi.h"
#include "core/platform/windowservice.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr const char* kHarnessFile = "qzHarness.dll";

std::unique_ptr<os::TModule> gModule;
std::atomic<uint32_t> gHarnessWindow{0};
std::atomic<uint32_t> gFrames{0};

// One request at a time travels to the main thread and back; a caller that
// gives up leaves its answer to be dropped.
struct TRequestSlot {
    std::mutex mutex;
    std::condition_variable changed;
    bool busy = false;    // a caller owns the slot
    bool waiting = false; // the request waits for the main thread
    bool answered = false;
    uint64_t serial = 0; // of the current request
    std::string request;
    std::string reply;
};
TRequestSlot gSlot;

// A capture the harness armed, made by the main thread itself: a text that
// shows for a moment (a bonus beside the countdown) may be gone before the
// harness's next question comes round, as the program runs on meanwhile;
// and a moment some time after a text showed is the program's own time,
// not the harness's. Main thread only.
struct TArmedCapture {
    std::string path;
    std::string window;
    std::string words;
    // 0: the first frame that shows the words. Otherwise the first frame
    // drawn this long after they were first seen, whatever shows then.
    uint32_t afterMs = 0;
    // Frames drawn when the text was first seen holding the words (when
    // the delay ran out, for a delayed capture); -1 while it does not.
    int heldAt = -1;
    bool seen = false;
    uint32_t seenAt = 0; // clock time the words were first seen
};
std::vector<TArmedCapture> gArmed;
bool gArmedFailed = false;

// "PATH\nNAME\nWORDS", none of them empty.
bool ReadArmed(const std::string& argument, TArmedCapture& capture)
{
    const size_t first = argument.find('\n');
    const size_t second = first == std::string::npos ? first : argument.find('\n', first + 1);
    if (second == std::string::npos || first == 0 || second == first + 1 || second + 1 == argument.size())
        return false;
    capture.path = argument.substr(0, first);
    capture.window = argument.substr(first + 1, second - first - 1);
    capture.words = argument.substr(second + 1);
    return true;
}

// Drops every capture armed before, then arms this one.
bool Arm(const std::string& argument)
{
    gArmed.clear();
    gArmedFailed = false;
    TArmedCapture capture;
    if (!ReadArmed(argument, capture))
        return false;
    gArmed.push_back(capture);
    return true;
}

// "MS PATH\nNAME\nWORDS" with MS from 1 to 600000; the captures armed
// before stay armed.
bool ArmAfter(const std::string& argument)
{
    const size_t blank = argument.find(' ');
    if (blank == std::string::npos)
        return false;
    uint32_t ms = 0;
    const char* end = argument.data() + blank;
    const auto result = std::from_chars(argument.data(), end, ms);
    TArmedCapture capture;
    if (result.ec != std::errc() || result.ptr != end || ms == 0 || ms > 600000 ||
        !ReadArmed(argument.substr(blank + 1), capture))
        return false;
    capture.afterMs = ms;
    gArmed.push_back(capture);
    return true;
}

// Whether the capture's frame has come: for a plain capture, a frame drawn
// after the armed window's text came to hold the words (the frame drawn
// before may not show them yet); for a delayed one, a frame drawn after
// the delay since the words were first seen ran out.
bool ArmedFrameCame(TArmedCapture& capture, TWindowService& windows)
{
    std::string state;
    const bool holds = windows.GetWindowState(capture.window.c_str(), state) &&
                       state.find(capture.words) != std::string::npos;
    const int drawn = windows.GetDrawnFrames();
    if (capture.afterMs == 0) {
        if (!holds) {
            capture.heldAt = -1;
            return false;
        }
        if (capture.heldAt < 0)
            capture.heldAt = drawn;
        return drawn > capture.heldAt;
    }
    const uint32_t now = os::TimeGetTime();
    if (!capture.seen) {
        if (!holds)
            return false;
        capture.seen = true;
        capture.seenAt = now;
    }
    if (now - capture.seenAt < capture.afterMs)
        return false;
    if (capture.heldAt < 0)
        capture.heldAt = drawn;
    return drawn > capture.heldAt;
}

// Saves the front buffer for each armed capture whose frame has come.
void TakeArmedCaptures(TDisplayHandler* display, TWindowService* windows)
{
    if (gArmed.empty() || !windows)
        return;
    for (auto it = gArmed.begin(); it != gArmed.end();) {
        if (!ArmedFrameCame(*it, *windows)) {
            ++it;
            continue;
        }
        if (!display || !display->SaveFrontBuffer(it->path.c_str()))
            gArmedFailed = true;
        it = gArmed.erase(it);
    }
}

// The harness's clock: time moves only as the program sleeps. The sleeper
// still gives up its time slice, so the other threads keep going.
class THarnessClock : public os::TClockSource {
public:
    explicit THarnessClock(uint32_t start) : mNow(start) {}
    uint32_t NowMs() override { return mNow.load(); }
    void SleepMs(uint32_t ms) override
    {
        mNow.fetch_add(ms);
        std::this_thread::yield();
    }

private:
    std::atomic<uint32_t> mNow;
};

std::string Answer(const std::string& request, TDisplayHandler* display, TWindowService* windows,
                   const os::TMainWindow* window)
{
    const size_t blank = request.find(' ');
    const std::string verb = request.substr(0, blank);
    const std::string argument = blank == std::string::npos ? std::string() : request.substr(blank + 1);
    if (verb == "size") {
        // The display's size and the window's client size: input goes in
        // client pixels, which a full-screen window scales to the display.
        int width = 0, height = 0, clientWidth = 0, clientHeight = 0;
        bool fullScreen = false;
        if (display)
            display->GetWindowSize(width, height, fullScreen);
        if (window)
            window->GetClientSize(clientWidth, clientHeight);
        return std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(clientWidth) +
               " " + std::to_string(clientHeight);
    }
    if (verb == "capture")
        return display && !argument.empty() && display->SaveFrontBuffer(argument.c_str()) ? "ok" : "failed";
    if (verb == "arm")
        return Arm(argument) ? "ok" : "failed";
    if (verb == "arm_after")
        return ArmAfter(argument) ? "ok" : "failed";
    if (verb == "armed")
        return !gArmed.empty() ? "1" : gArmedFailed ? "failed" : "0";
    if (verb == "shown")
        return windows && windows->IsWindowShown(argument.c_str()) ? "1" : "0";
    if (verb == "redraw") {
        // The whole screen drawn anew by the next frames, as a capture
        // must show what the windows are now.
        if (windows)
            windows->Invalidate();
        return "ok";
    }
    if (verb == "drawn")
        return std::to_string(windows ? windows->GetDrawnFrames() : 0);
    if (verb == "ready")
        return windows && windows->IsWindowReady(argument.c_str()) ? "1" : "0";
    if (verb == "state") {
        // A window with nothing to tell still answers, as an empty line.
        std::string state;
        if (!windows || !windows->GetWindowState(argument.c_str(), state))
            return "none";
        return "=" + state;
    }
    return {};
}

} // namespace

void LoadTestHarness(const char** commandLine)
{
    const std::string exeFolder = os::ExecutableFolder();
    if (!exeFolder.empty())
        LoadTestHarness(commandLine, exeFolder + "assets/");
}

void LoadTestHarness(const char** commandLine, const std::string& folder)
{
    if (gModule || folder.empty())
        return;
    // An absent harness is the normal case and stays silent.
    const std::string path = folder + kHarnessFile;
    if (!os::CanRead(path))
        return;
    auto module = os::TModule::Load(path, folder);
    if (!module)
        return;
    auto hook = reinterpret_cast<THmTestHook>(module->GetSymbol("TestHook"));
    if (!hook)
        return;
    gModule = std::move(module);
    gHarnessWindow = hook(commandLine);
}

void QuitTestHarness()
{
    const uint32_t window = gHarnessWindow.exchange(0);
    if (window != 0)
        os::PostMessage(window, os::kWmQuit, 0, 0);
}

uint32_t GetTestHarnessWindow()
{
    return gHarnessWindow;
}

void ServiceTestHarness(TDisplayHandler* display, TWindowService* windows, const os::TMainWindow* window)
{
    gFrames.fetch_add(1);
    TakeArmedCaptures(display, windows);
    std::string request;
    uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(gSlot.mutex);
        if (!gSlot.waiting)
            return;
        request = gSlot.request;
        serial = gSlot.serial;
    }
    std::string reply = Answer(request, display, windows, window);
    {
        std::lock_guard<std::mutex> lock(gSlot.mutex);
        if (serial != gSlot.serial || !gSlot.waiting)
            return; // its caller gave up
        gSlot.waiting = false;
        gSlot.answered = true;
        gSlot.reply = std::move(reply);
    }
    gSlot.changed.notify_all();
}

std::string MakeWindowClassName(const std::string& executablePath)
{
    std::string name;
    for (const char c : executablePath) {
        if (c != '/' && c != ':')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name + "_WNDCLASS";
}

extern "C" {

void HmUseFakeClock(uint32_t startMs)
{
    // Lives to the end of the process: other threads may read the clock
    // until then.
    static THarnessClock* clock = new THarnessClock(startMs);
    os::SetClockSource(clock);
}

int HmHarnessRequest(const char* request, char* reply, int replySize, uint32_t timeoutMs)
{
    if (!request || !reply || replySize < 1)
        return 0;
    reply[0] = '\0';
    const std::string text(request);
    std::string answer;
    if (text == "frames") {
        answer = std::to_string(gFrames.load());
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::unique_lock<std::mutex> lock(gSlot.mutex);
        if (!gSlot.changed.wait_until(lock, deadline, [] { return !gSlot.busy; }))
            return 0;
        gSlot.busy = true;
        gSlot.waiting = true;
        gSlot.answered = false;
        ++gSlot.serial;
        gSlot.request = text;
        const bool answered = gSlot.changed.wait_until(lock, deadline, [] { return gSlot.answered; });
        gSlot.waiting = false;
        gSlot.busy = false;
        answer = answered ? gSlot.reply : std::string();
        lock.unlock();
        gSlot.changed.notify_all();
        if (!answered)
            return 0;
    }
    if (answer.empty())
        return 0;
    const size_t length = std::min(answer.size(), static_cast<size_t>(replySize - 1));
    std::memcpy(reply, answer.data(), length);
    reply[length] = '\0';
    return 1;
}

} // extern "C"
