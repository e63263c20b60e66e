/*
 * Drives TPlatformImpl through a scripted event source and a fake clock, checking how
 * Windows-style messages and window changes become engine events. Tests post messages to the
 * platform's queue or script input on the fake source, then drain GetNextEvent with Events() and
 * compare each event as formatted by Str. The fake clock, installed by TScopedClock, moves only
 * when a test advances it or the platform sleeps, so timing checks are exact. Frame tasks show
 * when idle passes run and how long they sleep, and a fake display covers device loss, pointer
 * position and full-screen toggling.
 */
#include "core/platform/platformimpl.h"

#include "core/os/system/clock.h"
#include "core/os/system/mainloopwake.h"
#include "core/os/window/fakeeventsource.h"
#include "core/os/window/messagequeue.h"
#include "core/platform/animtask.h"
#include "core/platform/displayhandler.h"
#include "core/platform/event.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/task.h"
#include "core/windows/windowmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fields are joined as type, key, x, y, flags; every expected string in these tests follows that
// order.
std::string Str(const TEvent& e)
{
    return std::to_string(e.type) + " " + std::to_string(e.key) + " " + std::to_string(e.x) + " " +
           std::to_string(e.y) + " " + std::to_string(e.flags);
}

// A display handler that can be lost and switched to full screen.
class TFakeDisplay : public TDisplayHandler {
public:
    // Reports the device lost while mLost is set, counts Restore calls, and sets mFullScreen on
    // request so Alt+Enter can be seen flipping it.
    bool CheckDevice() override { return !mLost; }
    void Restore() override { ++mRestores; }
    bool IsFullScreen() const override { return mFullScreen; }
    bool SetFullScreen(bool fullScreen) override
    {
        mFullScreen = fullScreen;
        return true;
    }
    void GetMousePosition(int& x, int& y) override
    {
        // A fixed answer, so a test can tell the handler's position from the mouse message's own
        // coordinates (11,22 against 1,1).
        x = 11;
        y = 22;
    }
    void ResetWorkingCount() override {}
    bool mLost = false;
    bool mFullScreen = false;
    int mRestores = 0;
};

// The platform over a scripted event source and a fake clock, with no
// facade: the game state and the portal host are absent.
class EventPump : public testing::Test {
protected:
    void SetUp() override { Start(false); }
    void TearDown() override
    {
        // The platform is destroyed before the global settings map is cleared.
        mImpl.reset();
        SettingsMap().clear();
    }
    void Start(bool unicode)
    {
        // The old platform goes before settings change, and utf8mode is set before the new one is
        // constructed; eventSource points at mSource so scripted input reaches it.
        mImpl.reset();
        SettingsMap().clear();
        if (unicode)
            SetSetting("utf8mode", "1");
        TPlatformImpl::TOptions options;
        options.allowMultiple = true;
        options.eventSource = &mSource;
        mImpl = std::make_unique<TPlatformImpl>(options);
        ASSERT_TRUE(mImpl->CreateMainWindow());
        Events(); // the first call's delay and whatever showing the window did
    }
    os::TMessageQueue& Queue() { return *mImpl->GetMessageQueue(); }
    // Idle passes sleep until the next timed work: a task due in every pass
    // keeps each to the 1 ms that timings counted in idle passes assume.
    void KeepIdlePassesShort()
    {
        struct TEveryPass : TTask {
            // Due on every pass and answering true, so the list keeps it for the whole test.
            bool IsReady(int pass) override { return pass == kTaskPassDue; }
            bool DoTask() override { return true; }
        };
        mImpl->GetFrameTaskList()->Add(new TEveryPass());
    }
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        ASSERT_TRUE(Queue().PostMessage(os::kMainWindowHandle, message, wParam, lParam));
    }
    // Every event until two idle passes in a row: the window procedure
    // records changes while the queue reads its input, so they come out on
    // the calls after the idle pass that read them.
    std::vector<std::string> Events()
    {
        std::vector<std::string> events;
        bool idle = false;
        // The 200-call cap turns a platform that never goes idle into a test failure rather than a
        // hang.
        for (int i = 0; i < 200; ++i) {
            TEvent event;
            event.type = 0;
            mImpl->GetNextEvent(event);
            // A redraw marks an idle pass; two in a row end the drain, while any other event
            // resets the count and is recorded.
            if (event.type == kEventRedraw) {
                if (idle)
                    return events;
                idle = true;
                continue;
            }
            idle = false;
            events.push_back(Str(event));
        }
        ADD_FAILURE() << "no idle event";
        return events;
    }

    os::TFakeClock mClock{5000};
    os::TScopedClock mScopedClock{mClock};
    os::TFakeEventSource mSource;
    std::unique_ptr<TPlatformImpl> mImpl;
};

using TList = std::vector<std::string>;

TEST_F(EventPump, MessagesMapToEvents)
{
    // MakeLParam packs x = -5 and y = 40, which reappear as x and y in each mouse event.
    const intptr_t at = os::MakeLParam(-5, 40);
    const uintptr_t vkA = 'A';
    struct {
        const char* what;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        // Expected Str of the first event. In the wheel cases the delta sits in the high part of
        // wParam and the modifier bits in the low part: +120 gives key 6, zero or -120 gives 7,
        // and kMkShift there sets flags 1.
        const char* event;
    } const cases[] = {
        {"move", os::kWmMouseMove, 0, at, "8 0 -5 40 0"},
        {"left down with shift", os::kWmLButtonDown, os::kMkShift, at, "5 0 -5 40 1"},
        {"left up", os::kWmLButtonUp, os::kMkShift, at, "7 0 -5 40 0"},
        {"right down with control", os::kWmRButtonDown, os::kMkControl, at, "6 1 -5 40 2"},
        {"right up", os::kWmRButtonUp, os::kMkControl, at, "6 0 -5 40 0"},
        {"middle down", os::kWmMButtonDown, 0, at, "6 3 -5 40 0"},
        {"middle up", os::kWmMButtonUp, 0, at, "6 2 -5 40 0"},
        {"first extra", os::kWmXButtonDown, os::kMkXButton1, at, "6 4 -5 40 0"},
        {"second extra", os::kWmXButtonDown, os::kMkXButton2, at, "6 5 -5 40 0"},
        {"extra without button bits", os::kWmXButtonDown, 0, at, "2 0 0 0 0"},
        {"wheel forward", os::kWmMouseWheel, static_cast<uintptr_t>(os::MakeLParam(0, 120)), at,
         "6 6 -5 40 0"},
        {"wheel zero", os::kWmMouseWheel, 0, at, "6 7 -5 40 0"},
        {"wheel back with shift", os::kWmMouseWheel,
         static_cast<uintptr_t>(os::MakeLParam(os::kMkShift, -120)), at, "6 7 -5 40 1"},
        {"hover", os::kWmMouseHover, 0, at, "10 0 -5 40 0"},
        {"key up left", os::kWmKeyUp, os::kVkLeft, 0, "12 -126 0 0 0"},
        {"keypad 5", os::kWmKeyDown, os::kVkNumpad0 + 5, 0, "11 53 0 0 0"},
        {"apostrophe", os::kWmKeyDown, os::kVkOem7, 0, "11 39 0 0 0"},
        {"extended delete", os::kWmKeyDown, os::kVkDelete, os::kKeyExtendedBit, "11 -1 0 0 8"},
        {"insert alone", os::kWmKeyDown, os::kVkInsert, os::kKeyExtendedBit, "2 0 0 0 0"},
        {"alt+a", os::kWmSysKeyDown, vkA, os::kKeyAltContextBit, "11 65 0 0 4"},
        {"alt+keypad 5 keeps the raw key", os::kWmSysKeyDown, os::kVkNumpad0 + 5, os::kKeyAltContextBit,
         "11 101 0 0 4"},
        {"system key without alt", os::kWmSysKeyDown, os::kVkF10, 0, "11 121 0 0 0"},
        {"alt+f1", os::kWmSysKeyDown, os::kVkF1, os::kKeyAltContextBit, "2 0 0 0 0"},
        {"alt+enter without a display", os::kWmSysKeyDown, os::kVkReturn, os::kKeyAltContextBit,
         "19 0 0 0 0"},
        {"character", os::kWmChar, 'a', 0, "13 97 0 0 0"},
        {"control character", os::kWmChar, 3, 0, "13 3 0 0 0"},
        {"timer", os::kWmTimer, 0, 0, "2 0 0 0 0"},
        {"user message", os::kWmUser, 4, 0, "2 0 0 0 0"},
    };
    for (const auto& c : cases) {
        Post(c.message, c.wParam, c.lParam);
        const TList events = Events();
        ASSERT_FALSE(events.empty()) << c.what;
        // Only the first event after each post is compared; the rest of the drain is ignored.
        EXPECT_EQ(events.front(), c.event) << c.what;
    }
}

TEST_F(EventPump, KeysAndCharactersFromTheKeyboard)
{
    struct {
        const char* what;
        std::vector<std::pair<int, bool>> keys; // virtual key, down
        TList events;
    } const cases[] = {
        {"insert alone", {{os::kVkInsert, true}}, {"2 0 0 0 0"}},
        {"shift+insert", {{os::kVkLShift, true}, {os::kVkInsert, true}}, {"11 16 0 0 1", "11 -124 0 0 9"}},
        {"ctrl+c", {{os::kVkLControl, true}, {'C', true}}, {"11 17 0 0 2", "11 67 0 0 2", "13 3 0 0 0"}},
        {"escape",
         {{os::kVkEscape, true}, {os::kVkEscape, false}},
         {"11 27 0 0 0", "13 27 0 0 0", "12 27 0 0 0"}},
        {"alt+a", {{os::kVkLMenu, true}, {'A', true}}, {"11 18 0 0 4", "11 65 0 0 4"}},
        {"alt+shift+a",
         {{os::kVkLShift, true}, {os::kVkLMenu, true}, {'A', true}},
         {"11 16 0 0 1", "11 18 0 0 5", "11 65 0 0 5"}},
    };
    for (const auto& c : cases) {
        // Keys go through the fake source as if typed, so the platform derives modifiers itself.
        // Shift sets flag 1, control 2, alt 4, alt with shift 5, and shift+insert reports 9,
        // shift's 1 plus the 8 an extended delete also carries.
        for (const auto& [scan, down] : c.keys) {
            if (down)
                mSource.KeyDown(scan);
            else
                mSource.KeyUp(scan);
        }
        EXPECT_EQ(Events(), c.events) << c.what;
        // Let go of everything between cases.
        for (int scan : {os::kVkLShift, os::kVkLControl, os::kVkLMenu})
            mSource.KeyUp(scan);
        // Draining here keeps the releases' events out of the next case.
        Events();
    }
}

TEST_F(EventPump, UnicodeCharactersJoinSurrogatePairs)
{
    // Rebuilds the platform under utf8mode so text arrives as whole code points: the four-byte
    // sequence yields one event carrying 128512, and a low surrogate posted alone yields no
    // character event.
    Start(true);
    mSource.Text("\xF0\x9F\x98\x80"); // U+1F600
    mSource.Text("\xC3\xA9");
    EXPECT_EQ(Events(), (TList{"2 0 0 0 0", "14 128512 0 0 0", "14 233 0 0 0"}));
    Post(os::kWmChar, 0xDC00, 0); // a low half alone
    EXPECT_EQ(Events(), (TList{"2 0 0 0 0"}));
}

TEST_F(EventPump, PressesJustAfterAnActivatingClickAreIgnored)
{
    // With idle passes held to 1 ms, each drain costs only a few milliseconds of fake time, so the
    // 400 ms window is measured almost wholly by Advance.
    KeepIdlePassesShort();
    mSource.Window(os::TWindowChange::kFocusGained);
    mSource.Button(os::TMouseButton::kLeft, true, 10, 10);
    EXPECT_EQ(Events(), (TList{"2 0 0 0 0"})); // the activating click itself
    // Ten presses 30 ms apart end 300 ms after the click, inside the window, so each one is held
    // back.
    for (int i = 0; i < 10; ++i) {
        mClock.Advance(30);
        Post(os::kWmRButtonDown, 0, os::MakeLParam(1, 2));
    }
    EXPECT_EQ(Events(), TList(10, "2 0 0 0 0"));
    // A release is never held back and ends the suppression.
    Post(os::kWmLButtonUp, 0, os::MakeLParam(1, 2));
    Post(os::kWmRButtonDown, 0, os::MakeLParam(1, 2));
    EXPECT_EQ(Events(), (TList{"7 0 1 2 0", "6 1 1 2 0"}));
}

TEST_F(EventPump, SuppressionEndsAfter400Milliseconds)
{
    KeepIdlePassesShort();
    mSource.Window(os::TWindowChange::kFocusGained);
    mSource.Button(os::TMouseButton::kLeft, true, 10, 10);
    Events(); // a few milliseconds of idle waits
    // 390 ms plus the few 1 ms idle passes stays under 400, so this wheel is held back; ten more
    // crosses the limit and the next wheel gets through.
    mClock.Advance(390);
    Post(os::kWmMouseWheel, 0, 0);
    EXPECT_EQ(Events(), (TList{"2 0 0 0 0"}));
    mClock.Advance(10);
    Post(os::kWmMouseWheel, 0, 0);
    EXPECT_EQ(Events(), (TList{"6 7 0 0 0"}));
}

TEST_F(EventPump, PendingChangesComeOutInTheirOrder)
{
    mSource.Window(os::TWindowChange::kFocusGained);
    // Draining after focus is gained clears those events, so only the minimise and close show
    // below.
    Events();
    // Minimising: the sizing and the application activation both report,
    // sizing first; then the close request.
    mSource.Window(os::TWindowChange::kMinimized);
    mSource.Window(os::TWindowChange::kClose);
    EXPECT_EQ(Events(), (TList{"18 0 0 0 0", "18 0 0 0 0", "3 0 0 0 0"}));
    // IsMinimized follows the window change once the drain has read it.
    EXPECT_TRUE(mImpl->IsMinimized());
    mSource.Window(os::TWindowChange::kRestored);
    const TList restored = Events();
    EXPECT_FALSE(mImpl->IsMinimized());
    // The repaint message read with the input comes first; then the pending
    // flags in their order: sizing activation, repaint, application.
    EXPECT_EQ(restored, (TList{"15 0 0 0 0", "18 1 0 0 0", "15 0 0 0 0", "18 1 0 0 0"}));
}

TEST_F(EventPump, DeactivationUndoneBeforeTheNextCallIsNotReported)
{
    // Both changes are queued before any GetNextEvent, so the platform reads them in one go.
    mSource.Window(os::TWindowChange::kMinimized);
    mSource.Window(os::TWindowChange::kRestored);
    const TList events = Events();
    // The sizing source cancelled out; only the application activation and
    // the repaint remain.
    EXPECT_EQ(std::count(events.begin(), events.end(), "18 1 0 0 0"), 1) << testing::PrintToString(events);
    EXPECT_EQ(std::count(events.begin(), events.end(), "18 0 0 0 0"), 0);
}

TEST_F(EventPump, PointerLeavingIsReportedOnce)
{
    mSource.Window(os::TWindowChange::kPointerEntered);
    // After the pointer enters, the move reports its position; after it leaves, the drain holds a
    // single leave event.
    mSource.MouseMove(5, 6);
    EXPECT_EQ(Events(), (TList{"8 0 5 6 0"}));
    mSource.Window(os::TWindowChange::kPointerLeft);
    EXPECT_EQ(Events(), (TList{"2 0 0 0 0", "9 0 0 0 0"}));
}

TEST_F(EventPump, DisplayHandlerGivesPointerAndFullScreen)
{
    TFakeDisplay display;
    mImpl->SetDisplayHandler(&display);
    mSource.Window(os::TWindowChange::kPointerEntered);
    mSource.MouseMove(1, 1);
    EXPECT_EQ(Events(), (TList{"8 0 11 22 0"}));
    // Two Alt+Enter presses toggle full screen through the handler: key 1 as it turns on, 0 as it
    // turns off, where the case without a display gave a single 19 0.
    Post(os::kWmSysKeyDown, os::kVkReturn, os::kKeyAltContextBit);
    Post(os::kWmSysKeyDown, os::kVkReturn, os::kKeyAltContextBit);
    EXPECT_EQ(Events(), (TList{"19 1 0 0 0", "19 0 0 0 0"}));

    // With the device lost, one GetNextEvent calls Restore once and yields no input, while a
    // posted quit still arrives.
    display.mLost = true;
    TEvent event;
    mImpl->GetNextEvent(event);
    EXPECT_EQ(Str(event), "2 0 0 0 0");
    EXPECT_EQ(display.mRestores, 1);
    Queue().PostQuitMessage(0);
    mImpl->GetNextEvent(event);
    EXPECT_EQ(event.type, kEventQuit); // a lost device lets only the quit through
    // The platform holds this pointer, so it is cleared before the local display is destroyed.
    mImpl->SetDisplayHandler(nullptr);
}

TEST_F(EventPump, FullScreenWindowThatCannotComeForwardLogsOnce)
{
    char pattern[] = "/tmp/hm_front_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    OpenLog(pattern);
    TFakeDisplay display;
    display.mFullScreen = true;
    mImpl->SetDisplayHandler(&display);
    // The headless window never holds the input focus, so raising fails.
    for (int i = 0; i < 5; ++i)
        Events();
    mImpl->SetDisplayHandler(nullptr);
    OpenLog(nullptr);
    std::ifstream file(std::string(pattern) + "/logfile.txt");
    std::stringstream text;
    text << file.rdbuf();
    std::filesystem::remove_all(pattern);
    const std::string log = text.str();
    // Five drains give many chances to raise the window, yet the message must appear once: the
    // second search starts just past the first match.
    const size_t first = log.find("Error using BringWindowToTop");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("Error using BringWindowToTop", first + 1), std::string::npos);
}

TEST_F(EventPump, IdlePassRunsDueTasksOnce)
{
    struct TCounter : TTask {
        explicit TCounter(int& runs) : mRuns(runs) {}
        bool IsReady(int pass) override { return pass == kTaskPassDue; }
        // DoTask answers ++mRuns < 2. The first run gives 1 < 2, true, and the task stays; the
        // second gives 2 < 2, false, and the list deletes it, so the third GetNextEvent has
        // nothing to run.
        bool DoTask() override { return ++mRuns < 2; }
        int& mRuns;
    };
    int runs = 0;
    // The list takes ownership of the task made with new.
    mImpl->GetFrameTaskList()->Add(new TCounter(runs));
    TEvent event;
    mImpl->GetNextEvent(event);
    EXPECT_EQ(event.type, kEventRedraw);
    EXPECT_EQ(runs, 1);
    mImpl->GetNextEvent(event);
    mImpl->GetNextEvent(event);
    EXPECT_EQ(runs, 2); // answered false: deleted
}

// With nothing queued the pass sleeps until the next timed work is due, no
// longer than 50 ms (a stop signal sets only a flag, so it is seen at least
// that often), and a wake from another thread ends the sleep at once.
TEST_F(EventPump, IdlePassSleepsUntilTheNextTaskIsDue)
{
    struct TDueTask : TAnimTask {
        bool Animate() override { return true; }
    };
    const struct {
        const char* what;
        int dueIn; // -1: no task
        bool wake;
        // Fake milliseconds one idle pass should take: the due time capped at 50 (80 gives 50), at
        // least 1 for a task due now, and 0 after a wake.
        uint32_t slept;
    } cases[] = {
        {"nothing timed", -1, false, 50},
        {"a task due in 30 ms", 30, false, 30},
        {"a task due in 80 ms", 80, false, 50},
        {"a task due now still yields", 0, false, 1},
        {"a wake from another thread", 30, true, 0},
    };
    // Each case adds its own task, measures fake time across one GetNextEvent, then removes and
    // deletes the task itself, so the next case starts with none.
    for (const auto& c : cases) {
        TDueTask* task = nullptr;
        if (c.dueIn >= 0) {
            task = new TDueTask();
            task->Schedule(c.dueIn, false, true, false);
            mImpl->GetFrameTaskList()->Add(task);
        }
        if (c.wake)
            os::WakeMainLoop();
        const uint32_t start = mClock.NowMs();
        TEvent event;
        mImpl->GetNextEvent(event);
        EXPECT_EQ(event.type, kEventRedraw) << c.what;
        EXPECT_EQ(mClock.NowMs() - start, c.slept) << c.what;
        if (task) {
            ASSERT_TRUE(mImpl->GetFrameTaskList()->Remove(task));
            delete task;
        }
    }
}

TEST(EventKeys, VirtualKeysMapToEngineCodes)
{
    struct {
        int vk;
        int32_t code;
    } const cases[] = {
        {os::kVkUp, kKeyUp},         {os::kVkDown, kKeyDown},
        {os::kVkLeft, kKeyLeft},     {os::kVkRight, kKeyRight},
        {os::kVkInsert, kKeyInsert}, {os::kVkPrior, kKeyPageUp},
        {os::kVkNext, kKeyPageDown}, {os::kVkDelete, kKeyDelete},
        {os::kVkNumpad0, '0'},       {os::kVkNumpad0 + 9, '9'},
        {os::kVkMultiply, '*'},      {os::kVkAdd, '+'},
        {os::kVkOemPlus, '+'},       {os::kVkSeparator, 10},
        {os::kVkSubtract, '-'},      {os::kVkOemMinus, '-'},
        {os::kVkDecimal, '.'},       {os::kVkOemPeriod, '.'},
        {os::kVkDivide, '/'},        {os::kVkOem2, '/'},
        {os::kVkOem1, ';'},          {os::kVkOemComma, ','},
        {os::kVkOem3, '`'},          {os::kVkOem4, '['},
        {os::kVkOem5, '\\'},         {os::kVkOem6, ']'},
        {os::kVkOem7, '\''},         {'A', 'A'},
        {os::kVkF1, os::kVkF1},      {os::kVkReturn, 13},
    };
    // Keypad and punctuation keys become their ASCII characters and navigation keys become engine
    // codes; letters and F1 pass through unchanged, Return gives 13 and the separator 10.
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyToChar(c.vk), c.code) << c.vk;
}

TEST(EventKeys, EventsKeepSixteenBitPositions)
{
    TEvent event;
    // Positions keep only their low 16 bits as signed values: 0x1FFFF becomes 0xFFFF, read as -1,
    // and -32769 becomes 0x7FFF, that is 32767, while the last two arguments land in key and
    // flags.
    MakeEvent(event, kEventMouseMove, 0x1FFFF, -32769, 3, 4);
    EXPECT_EQ(Str(event), "8 3 -1 32767 4");
    // Shift and control map to kModShift and kModControl; the left-button bit has no engine flag
    // and is dropped.
    EXPECT_EQ(MouseKeyFlags(os::kMkShift | os::kMkControl | os::kMkLButton), kModShift | kModControl);
}

} // namespace

TEST_F(EventPump, MouseButtonsAreDroppedWhileTheWindowManagerBlocksInput)
{
    // The cast checks that the window service is the window manager before input is blocked
    // through it.
    auto* windows = dynamic_cast<TWindowManager*>(mImpl->GetWindowService());
    ASSERT_NE(windows, nullptr);
    const intptr_t at = os::MakeLParam(1, 2);
    // While blocked, each button and wheel message yields an entry but no button event, and the
    // key release still passes; after unblocking, the same press arrives as usual.
    windows->SetInputBlocked(true);
    Post(os::kWmLButtonDown, 0, at);
    Post(os::kWmLButtonUp, 0, at);
    Post(os::kWmRButtonDown, 0, at);
    Post(os::kWmMouseWheel, static_cast<uintptr_t>(os::MakeLParam(0, 120)), at);
    Post(os::kWmKeyUp, 'A', 0);
    EXPECT_EQ(Events(), (TList{"2 0 0 0 0", "2 0 0 0 0", "2 0 0 0 0", "2 0 0 0 0", "12 65 0 0 0"}));
    windows->SetInputBlocked(false);
    Post(os::kWmLButtonDown, 0, at);
    EXPECT_EQ(Events(), (TList{"5 0 1 2 0"}));
}
