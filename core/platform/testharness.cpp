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
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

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
// harness's next question comes round, as the program runs on meanwhile.
// Main thread only.
struct TArmedCapture {
    std::string path;
    std::string window;
    std::string words;
    bool armed = false;
    bool failed = false;
    // Frames drawn when the text was first seen holding the words; -1
    // while it does not.
    int heldAt = -1;
};
TArmedCapture gArmed;

// "PATH\nNAME\nWORDS", none of them empty.
bool Arm(const std::string& argument)
{
    gArmed = TArmedCapture();
    const size_t first = argument.find('\n');
    const size_t second = first == std::string::npos ? first : argument.find('\n', first + 1);
    if (second == std::string::npos || first == 0 || second == first + 1 || second + 1 == argument.size())
        return false;
    gArmed.path = argument.substr(0, first);
    gArmed.window = argument.substr(first + 1, second - first - 1);
    gArmed.words = argument.substr(second + 1);
    gArmed.armed = true;
    return true;
}

// Saves the front buffer once a frame drawn after the armed window's text
// came to hold the words has been shown; the frame drawn before may not
// show them yet.
void TakeArmedCapture(TDisplayHandler* display, TWindowService* windows)
{
    if (!gArmed.armed || !windows)
        return;
    std::string state;
    if (!windows->GetWindowState(gArmed.window.c_str(), state) ||
        state.find(gArmed.words) == std::string::npos) {
        gArmed.heldAt = -1;
        return;
    }
    const int drawn = windows->GetDrawnFrames();
    if (gArmed.heldAt < 0)
        gArmed.heldAt = drawn;
    if (drawn <= gArmed.heldAt)
        return;
    gArmed.armed = false;
    gArmed.failed = !display || !display->SaveFrontBuffer(gArmed.path.c_str());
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
    if (verb == "armed")
        return gArmed.armed ? "1" : gArmed.failed ? "failed" : "0";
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
    TakeArmedCapture(display, windows);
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
