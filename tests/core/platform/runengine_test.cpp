/*
 * Drives RunEngine end to end in a headless sandbox. The checks cover the journal of start-up and
 * shutdown steps, the settings parsed from the command line, the folders chosen, and how the game
 * talks to a host over a socket. Each test stores its game body in gGameBody, and RunEngine calls
 * GameMainForTest, which forwards to it, so the body runs against the live platform. The fixture
 * sends the engine's step journal into gSteps and refills the name settings before every Run.
 * Tests expecting the process to end use EXPECT_EXIT, and their bodies call exit(3), so a run that
 * reached the game would show a wrong code.
 */
#include "core/platform/runengine.h"

#include "core/os/host/hostchannel.h"
#include "core/os/system/clock.h"
#include "core/os/system/datafolders.h"
#include "core/os/system/exepath.h"
#include "core/os/system/singleinstance.h"
#include "core/os/system/urlopener.h"
#include "core/os/window/fakeeventsource.h"
#include "core/os/window/messagequeue.h"
#include "core/os/window/messages.h"
#include "core/platform/gamestate.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/settings.h"
#include "core/services/portal/portal.h"
#include "core/windows/windowmanager.h"
#include "tests/core/platform/enginesandbox.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Filled by Journal in the order RunEngine reports its steps. SetUp clears it once per test, so a
// test that runs the engine several times sees the journals appended.
std::vector<std::string> gSteps;
// The body the current test wants run inside the engine. TearDown resets it so no later run calls
// a lambda that holds references to a finished test's locals.
std::function<void(TPlatform*, const char*)> gGameBody;

void Journal(const char* step)
{
    gSteps.push_back(step);
}

// Stands in for the game's entry point handed to RunEngine. It always answers 0, so any other exit
// status comes from the engine itself.
int GameMainForTest(TPlatform* platform, const char* commandLine)
{
    gGameBody(platform, commandLine);
    return 0;
}

// Runs the engine headless: a scratch data home, a scripted event source,
// a fake clock, and the journal of start-up and shutdown steps.
class RunEngineTest : public testing::Test, protected hmtest::TEngineSandbox {
protected:
    // The seed test at the end of this file expects the clock to read 100 when the engine starts.
    // The sandbox is given that value here.
    RunEngineTest() : TEngineSandbox("runengine", 100) {}
    void SetUp() override
    {
        // Every folder the tests check is built on mRoot, so an empty root stops the test before
        // the engine runs.
        ASSERT_FALSE(mRoot.empty());
        gSteps.clear();
        // Installed before any Run so the first step, "managers", is captured. TearDown removes it
        // again.
        SetEngineJournal(&Journal);
    }
    void TearDown() override
    {
        SetEngineJournal(nullptr);
        gGameBody = nullptr;
    }
    // The exit status RunEngine answers.
    int Run(const char* commandLine)
    {
        // The shutdown test shows RunEngine leaves this map empty, so each run needs its names
        // again. Publisher and game name make the user folder, e.g. mRoot/data/Testers/Testgame.
        SettingsMap().clear();
        SetSetting("gamename", "Testgame");
        SetSetting("publisher", "Testers");
        return RunEngine(nullptr, nullptr, commandLine, 1, &GameMainForTest, false);
    }
    // The game's loop: ends at quit, quits on a close request.
    static void Loop(TPlatform* platform, std::vector<int>* types = nullptr)
    {
        TEvent event;
        // Bounded at 1000 events, so a run that never delivers a quit fails the test instead of
        // hanging.
        for (int i = 0; i < 1000; ++i) {
            platform->GetEvent(event);
            // Showing the window asks for repaints; those are not the point.
            if (types && event.type != kEventRedraw && event.type != kEventPaint)
                types->push_back(event.type);
            // A close request is answered with Quit(0), and the resulting kEventQuit ends the loop
            // on a later pass. That is why the shutdown test sees close and then quit.
            if (event.type == kEventQuit)
                return;
            if (event.type == kEventClose)
                platform->Quit(0);
            // Every other event still reaches the window manager, as it would in a game's own
            // loop.
            GetWindowManager()->HandleEvent(event);
        }
        ADD_FAILURE() << "no quit";
    }
    // The user data folder the engine derives from the publisher and game name that Run sets.
    std::string UserFolder() const { return mRoot + "/data/Testers/Testgame"; }
};

// The installation key names whose players the preferences show. A game
// that names its installation keeps it wherever it runs from; without one,
// the executable's folder names it.
TEST_F(RunEngineTest, AnInstallationKeyTheGameNamedIsKept)
{
    // Each case runs the engine once. With no name the key is expected to be the executable's
    // folder; with a name it is the name itself.
    const struct {
        const char* named;
        std::string expected;
    } cases[] = {
        {nullptr, os::ExecutableFolder()},
        {"Testgame", "Testgame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named ? c.named : "none");
        std::string seen;
        // Read while the engine is up, because the settings are gone once RunEngine returns.
        gGameBody = [&](TPlatform*, const char*) { seen = GetConfig("installkey", "-").CStr(); };
        SettingsMap().clear();
        SetSetting("gamename", "Testgame");
        SetSetting("publisher", "Testers");
        if (c.named)
            SetSetting("installkey", c.named);
        // Every run that should reach the game passes --multiple. The single-instance test is the
        // one run without it.
        EXPECT_EQ(RunEngine(nullptr, nullptr, "--multiple", 1, &GameMainForTest, false), 0);
        EXPECT_EQ(seen, c.expected);
    }
}

// SIGTERM and SIGINT end the game's loop with a quit at once: no close
// request, no question waiting for an answer.
TEST_F(RunEngineTest, AStopSignalEndsTheLoopWithAQuit)
{
    // The signal is raised inside the body, after the engine is running. The first event the loop
    // records, ignoring repaints, must then be the quit.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::vector<int> types;
        gGameBody = [&](TPlatform* platform, const char*) {
            std::raise(signal);
            Loop(platform, &types);
        };
        EXPECT_EQ(Run("--multiple"), 0);
        EXPECT_EQ(types, std::vector<int>{kEventQuit});
    }
}

TEST_F(RunEngineTest, StartsUpRunsTheGameAndShutsDownInOrder)
{
    struct TSeen {
        bool platform = false;
        std::string a, b, cheat, stringTest, url, cmdline, userDir, commonDir, loadBroadcast, sessionReady;
        std::string utf8Init, gameName;
        std::vector<int> types;
    } seen;
    gGameBody = [&](TPlatform* platform, const char* commandLine) {
        // True only if the platform passed in is the singleton, and the window manager and sound
        // service already exist when the game starts.
        seen.platform = TPlatform::GetInstance() == platform && GetWindowManager() != nullptr &&
                        platform->GetSoundService() != nullptr;
        seen.a = GetConfig("a", "-").CStr();
        seen.b = GetConfig("b", "-").CStr();
        seen.cheat = GetConfig("cheatcode", "-").CStr();
        seen.stringTest = GetConfig("stringtest", "-").CStr();
        seen.url = GetConfig("downloadurl", "-").CStr();
        seen.utf8Init = GetConfig("utf8modeinit", "-").CStr();
        seen.gameName = GetConfig("gamename", "-").CStr();
        TGameState* state = TGameState::GetInstance();
        seen.cmdline = state->GetState("cmdline").CStr();
        seen.userDir = state->GetState("userdatadir").CStr();
        seen.commonDir = state->GetState("commondatadir").CStr();
        // Scripts a close of the main window through the fake event source. Loop then answers it
        // with a quit.
        mSource.Window(os::TWindowChange::kClose);
        Loop(platform, &seen.types);
        // Read after the loop, while the game state still exists. A plain run leaves both at "0".
        seen.loadBroadcast = state->GetState("loadbroadcast").CStr();
        seen.sessionReady = state->GetState("sessionready").CStr();
    };
    // options=a=1&b=2 splits into settings a and b, --cheat 1234 becomes cheatcode, and the bare
    // --stringtest becomes stringtest=1. -url= sets downloadurl, and the whole string is also kept
    // unchanged as the cmdline state.
    const char* commandLine = "--multiple options=a=1&b=2 -x --cheat 1234 --stringtest -url=http://x/y";
    Run(commandLine);

    // The cursor thread stops before the window manager it reads goes.
    EXPECT_EQ(gSteps, (std::vector<std::string>{
                          "managers",       "cursorthread", "datafolders",   "log",        "platform",
                          "settings.xml",   "filesystem",   "stringtables",  "gamestate",  "mainwindow",
                          "sound",          "options",      "gamestates",    "gamemain",   "~cursorthread",
                          "~windowmanager", "~frametasks",  "~soundmanager", "~gamestate", "~stringtables",
                          "~assetmanager",  "~window",      "~platformimpl", "~settings",  "done"}));
    EXPECT_TRUE(seen.platform);
    EXPECT_EQ(seen.a, "1");
    EXPECT_EQ(seen.b, "2");
    EXPECT_EQ(seen.cheat, "1234");
    EXPECT_EQ(seen.stringTest, "1");
    EXPECT_EQ(seen.url, "http://x/y");
    // The empty string rather than "-" shows utf8modeinit is stored, with an empty value.
    EXPECT_EQ(seen.utf8Init, "");
    EXPECT_EQ(seen.gameName, "Testgame");
    EXPECT_EQ(seen.cmdline, commandLine);
    EXPECT_EQ(seen.userDir, UserFolder());
    // The common folder puts "common" between the publisher and the game name.
    EXPECT_EQ(seen.commonDir, mRoot + "/data/Testers/common/Testgame");
    EXPECT_EQ(seen.loadBroadcast, "0");
    EXPECT_EQ(seen.sessionReady, "0");
    EXPECT_EQ(seen.types, (std::vector<int>{kEventClose, kEventQuit}));

    // Everything is gone afterwards.
    EXPECT_EQ(TPlatform::GetInstance(), nullptr);
    EXPECT_EQ(GetWindowManager(), nullptr);
    EXPECT_EQ(TGameState::PeekInstance(), nullptr);
    // While the engine ran, GetTimer moved with the clock; after shutdown it must read 0.
    EXPECT_EQ(GetTimer(), 0u);
    EXPECT_TRUE(SettingsMap().empty());

    // An unhosted run writes its log into the user folder. The hosted test checks that no log
    // appears there.
    std::ifstream log(UserFolder() + "/logfile.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find(": Testgame, version "), std::string::npos) << text.str();
}

TEST_F(RunEngineTest, FirstEventWaitsAndHandlersCanHoldTheGame)
{
    // QueryPause answers true for its first 99 calls, so it would hold the game. Yet the quit is
    // returned after a single ask.
    struct THold : TGameStateHandler {
        bool SetState(const char*, const char*) override { return false; }
        bool QueryPause() override { return ++mAsked < 100; }
        int mAsked = 0;
    };
    uint32_t before = 0;
    uint32_t after = 0;
    std::vector<int> types;
    gGameBody = [&](TPlatform* platform, const char*) {
        before = os::TimeGetTime();
        TEvent event;
        platform->GetEvent(event);
        after = os::TimeGetTime();
        auto hold = std::make_unique<THold>();
        THold* raw = hold.get();
        TGameState::GetInstance()->AddHandler(std::move(hold));
        platform->Quit(0);
        platform->GetEvent(event);
        types.push_back(event.type);
        types.push_back(raw->mAsked); // quit came through while held
    };
    Run("--multiple");
    // The very first GetEvent waits at least 500 ms on the clock before it returns.
    EXPECT_GE(after - before, 500u);
    // The vector mixes an event type and a count: the quit, then the number of QueryPause calls
    // made before it.
    EXPECT_EQ(types, (std::vector<int>{kEventQuit, 1}));
}

// A hold sleeps until something can end it rather than looking again every
// millisecond: over a held second of the clock the pump asks only a few
// times, and the game goes on once the hold ends.
TEST_F(RunEngineTest, AHeldGameWaitsInsteadOfSpinning)
{
    struct THold : TGameStateHandler {
        explicit THold(uint32_t until) : mUntil(until) {}
        bool SetState(const char*, const char*) override { return false; }
        bool QueryPause() override
        {
            ++mAsked;
            // The signed difference keeps the test right across a 32-bit clock wrap. For example,
            // with mUntil 0x100 and the clock at 0xFFFFFF00, the difference is -512, so the game
            // is still held.
            return int32_t(os::TimeGetTime() - mUntil) < 0;
        }
        uint32_t mUntil;
        int mAsked = 0;
    };
    int asked = 0;
    uint32_t held = 0;
    int type = -1;
    gGameBody = [&](TPlatform* platform, const char*) {
        TEvent event;
        platform->GetEvent(event);
        const uint32_t start = os::TimeGetTime();
        // The hold ends 1000 ms after the first event was taken.
        auto hold = std::make_unique<THold>(start + 1000);
        THold* raw = hold.get();
        TGameState::GetInstance()->AddHandler(std::move(hold));
        platform->GetEvent(event);
        held = os::TimeGetTime() - start;
        asked = raw->mAsked;
        type = event.type;
    };
    Run("--multiple");
    EXPECT_GE(held, 1000u);
    // Fewer than 100 asks over a held second shows the pump sleeps between asks instead of
    // checking every millisecond.
    EXPECT_LT(asked, 100);
    // The event that ends the wait is an ordinary one, not a quit, so the game carries on.
    EXPECT_NE(type, kEventQuit);
}

TEST_F(RunEngineTest, TimerAndFullScreenThroughTheHost)
{
    struct {
        uint32_t startTime = 1;
        bool set = false;
        bool full = false;
        bool fullBefore = true;
        std::vector<int> toggles;
    } seen;
    gGameBody = [&](TPlatform* platform, const char*) {
        uint32_t start = GetTimer();
        // Advancing the sandbox clock by 250 must move GetTimer by exactly 250.
        mClock.Advance(250);
        seen.startTime = GetTimer() - start;
        seen.fullBefore = platform->IsFullScreen();
        // With -pq=1 on the command line, SetFullScreen reports success, and IsFullScreen then
        // agrees with it.
        seen.set = platform->SetFullScreen(true);
        seen.full = platform->IsFullScreen();
        // Alt+Enter reports the state the host was asked for.
        for (int i = 0; i < 2; ++i) {
            // Alt+Enter, posted as a system key-down of Return with the Alt context bit set.
            platform->GetImpl()->GetMessageQueue()->PostMessage(os::kMainWindowHandle, os::kWmSysKeyDown,
                                                                os::kVkReturn, os::kKeyAltContextBit);
            TEvent event;
            // Skips unrelated events until a toggle or a redraw arrives. A redraw first is
            // recorded as -1.
            do
                platform->GetEvent(event);
            while (event.type != kEventToggleFullscreen && event.type != kEventRedraw);
            // The key carries the requested state. Starting in full screen, the first press gives
            // 0 and the second gives 1.
            seen.toggles.push_back(event.type == kEventToggleFullscreen ? event.key : -1);
        }
    };
    Run("--multiple -pq=1");
    EXPECT_EQ(seen.startTime, 250u);
    EXPECT_FALSE(seen.fullBefore);
    EXPECT_TRUE(seen.set);
    EXPECT_TRUE(seen.full);
    EXPECT_EQ(seen.toggles, (std::vector<int>{0, 1}));
}

TEST_F(RunEngineTest, HostedRunKeepsTheInstallationFoldersAndWritesNoLog)
{
    std::vector<std::vector<std::string>> launched;
    // Records the program launches OpenUrl makes instead of performing them, and reports each as
    // successful.
    os::SetProgramLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    std::string userDir;
    std::vector<bool> opened;
    gGameBody = [&](TPlatform* platform, const char*) {
        userDir = TGameState::GetInstance()->GetState("userdatadir").CStr();
        // The https URL with a space goes to the launcher as one argument after the -host=
        // program. The file: URL is refused, and nothing is launched for it.
        opened.push_back(platform->OpenUrl("https://example.org/a b"));
        opened.push_back(platform->OpenUrl("file:///etc/passwd"));
    };
    // --axtest with -host= makes the run hosted. The user data folder becomes the executable's
    // folder, and no log file is written.
    Run("--multiple --axtest -host=firefox");
    os::SetProgramLauncher(nullptr);
    std::string exeFolder = os::ExecutableFolder();
    // ExecutableFolder ends in a separator that the userdatadir state lacks, so the separator is
    // dropped before comparing.
    exeFolder.pop_back();
    EXPECT_EQ(userDir, exeFolder);
    EXPECT_FALSE(fs::exists(UserFolder() + "/logfile.txt"));
    EXPECT_EQ(opened, (std::vector<bool>{true, false}));
    EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"firefox", "https://example.org/a b"}}));
}

TEST_F(RunEngineTest, WorkFolderScaleAndWindowMessages)
{
    const std::string work = mRoot + "/my work";
    fs::create_directories(work);
    std::string folder;
    std::string message;
    float scale = 0.0f;
    gGameBody = [&](TPlatform* platform, const char*) {
        folder = fs::current_path().string();
        // A user window message with wParam 42. Its wParam must show up as the windowmessage state
        // within the next few events.
        platform->GetImpl()->GetMessageQueue()->PostMessage(os::kMainWindowHandle, os::kWmUser, 42, 0);
        TEvent event;
        for (int i = 0; i < 5; ++i)
            platform->GetEvent(event);
        message = TGameState::GetInstance()->GetState("windowmessage").CStr();
        // No display exists yet to take "vsync": the reaction waits for it.
        SetSetting("vsync", "1");
        SetSetting("viewportscale", "1.5");
        // The viewportscale written while running is read back here as the display scale, 1.5.
        platform->GetImpl()->GetDisplayScale(scale);
    };
    // The work folder contains a space, so it is quoted inside -wd=. The engine must strip the
    // quotes and make that folder current.
    Run(("--multiple -wd=\"" + work + "\" -x").c_str());
    EXPECT_EQ(folder, work);
    EXPECT_EQ(message, "42");
    EXPECT_FLOAT_EQ(scale, 1.5f);
}

TEST_F(RunEngineTest, WithoutAWindowTheGameDoesNotRun)
{
    bool ran = false;
    gGameBody = [&](TPlatform*, const char*) { ran = true; };
    const std::string driver = getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "";
    // An SDL video driver name that does not exist, so the main window cannot be made.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    // Whoever started the program learns that the game never ran.
    EXPECT_EQ(Run("--multiple"), 1);
    setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    EXPECT_FALSE(ran);
    ASSERT_FALSE(gSteps.empty());
    // Start-up stops before mainwindow, but shutdown still runs to its done step.
    EXPECT_EQ(std::count(gSteps.begin(), gSteps.end(), "mainwindow"), 0);
    EXPECT_EQ(gSteps.back(), "done");
    EXPECT_EQ(TPlatform::GetInstance(), nullptr);
}

TEST_F(RunEngineTest, SecondCopyRaisesTheFirstAndEndsWithZero)
{
    const std::string home = os::DataHomeFolder();
    fs::create_directories(home);
    // Holds the single-instance lock as the first copy, using the same folder and name derived
    // from the data home and executable path.
    os::TSingleInstance first;
    ASSERT_EQ(first.Acquire(os::TSingleInstance::DefaultFolder(home),
                            os::TSingleInstance::MakeName(os::ExecutablePath())),
              os::TSingleInstance::TResult::kFirst);
    // Reaching the game would exit with 3. The second copy must end with 0 before the game is
    // reached.
    gGameBody = [](TPlatform*, const char*) { std::exit(3); };
    EXPECT_EXIT(Run(""), testing::ExitedWithCode(0), "");
    bool raised = false;
    // The raise request is polled for up to about a second, 100 tries of 10 ms each.
    for (int i = 0; i < 100 && !raised; ++i) {
        raised = first.TakeRaiseRequest();
        if (!raised)
            os::SleepMs(10);
    }
    EXPECT_TRUE(raised);
}

TEST_F(RunEngineTest, HostHandleOfNoOpenDescriptorEndsTheProcess)
{
    gGameBody = [](TPlatform*, const char*) { std::exit(3); };
    // 1a2b is read as hex, 6699, which names no open descriptor. The process ends with 255 before
    // the game runs.
    EXPECT_EXIT(Run("-wnd=1a2b"), testing::ExitedWithCode(255), "");
}

TEST_F(RunEngineTest, PortalModesAddTheirHandlersToTheBus)
{
    size_t handlers = 0;
    gGameBody = [&](TPlatform*, const char*) { handlers = TGameState::GetInstance()->GetHandlerCount(); };
    Run("--multiple");
    // A plain run's handler count is the baseline; each case counts what its options add to it.
    const size_t plain = handlers;
    // One handler serves every mode: "-pq=" switches MSN mode on once more,
    // after the option pairs, without a second.
    const struct {
        const char* options;
        size_t added;
    } cases[] = {{"--multiple -msn -aol", 1}, {"--multiple -msn -pq=1", 1}, {"--multiple -url=x-msn", 0}};
    for (const auto& c : cases) {
        Run(c.options);
        EXPECT_EQ(handlers - plain, c.added) << c.options;
    }
    // The last run added no handler, yet MSN mode is still reported on once the runs have ended.
    EXPECT_TRUE(IsMsnMode());
}

// The host's end of the "-wnd=" socket.
class THostEnd {
public:
    // A connected pair of stream sockets. The game gets one end by descriptor number, and the test
    // keeps the other as the host.
    THostEnd()
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        mGameFd = fds[0];
        mFd = fds[1];
    }
    ~THostEnd() { Close(); }
    void Close()
    {
        if (mFd >= 0)
            close(mFd);
        mFd = -1;
    }
    std::string Option() const
    {
        char text[32];
        // The game's descriptor in hex: descriptor 12, for example, gives -wnd=c.
        std::snprintf(text, sizeof text, "-wnd=%x", mGameFd);
        return text;
    }
    void Send(uint32_t message, uint32_t wParam, int32_t lParam)
    {
        // Each message travels as one fixed-size record that THostChannel encodes.
        uint8_t record[os::THostChannel::kRecordSize];
        os::THostChannel::Encode({message, wParam, lParam}, record);
        EXPECT_EQ(write(mFd, record, sizeof record), static_cast<ssize_t>(sizeof record));
    }
    // Every record the game has sent so far.
    std::vector<std::vector<int64_t>> Received()
    {
        std::vector<std::vector<int64_t>> got;
        uint8_t record[os::THostChannel::kRecordSize];
        // Non-blocking reads collect whole records until none is waiting. A short or failed read
        // ends the loop.
        while (recv(mFd, record, sizeof record, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof record)) {
            os::THostMessage message = os::THostChannel::Decode(record);
            got.push_back({message.message, message.wParam, message.lParam});
        }
        return got;
    }

private:
    int mGameFd = -1;
    int mFd = -1;
};

TEST_F(RunEngineTest, HostedRunTalksToItsHostAndEndsWhenTheHostGoes)
{
    // With "-pq=" the host watch reports the loss; otherwise the game's
    // window goes with the host's, which quits the same way.
    for (const char* extra : {"-pq=1", ""}) {
        THostEnd host;
        std::string message;
        std::vector<std::vector<int64_t>> received;
        std::vector<int> afterLoss;
        bool closed = false;
        gGameBody = [&](TPlatform* platform, const char*) {
            host.Send(os::kWmClose, 0, 0); // not the host's to send
            host.Send(os::kWmUser, 7, 0);
            TEvent event;
            // Five events give both records time to arrive. The close record must not turn into
            // kEventClose.
            for (int i = 0; i < 5; ++i) {
                platform->GetEvent(event);
                closed = closed || event.type == kEventClose;
            }
            message = TGameState::GetInstance()->GetState("windowmessage").CStr();
            // The expected records show this request reaches the host as kWmUser with wParam 1.
            platform->GetImpl()->RequestHostFullScreen(true);
            // A kWmUser+2 message posted to the main window must reach the host unchanged,
            // negative lParam included.
            platform->GetImpl()->GetMessageQueue()->PostMessage(os::kMainWindowHandle, os::kWmUser + 2, 5,
                                                                -6);
            for (int i = 0; i < 3; ++i)
                platform->GetEvent(event);
            received = host.Received();
            // Closing the host's end is the loss. Within three events the game must see exactly
            // one quit and no close.
            host.Close();
            for (int i = 0; i < 3 && afterLoss.empty(); ++i) {
                platform->GetEvent(event);
                if (event.type == kEventQuit || event.type == kEventClose)
                    afterLoss.push_back(event.type);
            }
        };
        Run(("--multiple " + host.Option() + " " + extra).c_str());
        EXPECT_EQ(message, "7") << extra;
        EXPECT_FALSE(closed) << extra;
        EXPECT_EQ(received,
                  (std::vector<std::vector<int64_t>>{{os::kWmUser, 1, 0}, {os::kWmUser + 2, 5, -6}}))
            << extra;
        EXPECT_EQ(afterLoss, std::vector<int>{kEventQuit}) << extra;
    }
}

TEST_F(RunEngineTest, HostHandlesThatAreNoHostEndTheProcess)
{
    gGameBody = [](TPlatform*, const char*) { std::exit(3); };
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Descriptor 0, non-hex text, ffffffff and a pipe end are each refused, and the process ends
    // with 255.
    for (std::string option : {std::string("-wnd=0"), std::string("-wnd=zz"), std::string("-wnd=ffffffff"),
                               "-wnd=" + std::to_string(fds[0])})
        EXPECT_EXIT(Run(option.c_str()), testing::ExitedWithCode(255), "") << option;
    close(fds[0]);
    close(fds[1]);

    // A host that is already gone when the window is made.
    THostEnd host;
    // The host end is closed before the run, so the game's socket has no peer when the window is
    // made. The log must then record the loss.
    host.Close();
    EXPECT_EXIT(Run(("-pq=1 " + host.Option()).c_str()), testing::ExitedWithCode(255), "");
    std::ifstream log(UserFolder() + "/logfile.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Error: mExternalWindowParent is lost, exiting!"), std::string::npos);
}

} // namespace

TEST_F(RunEngineTest, TheScriptGeneratorGetsTheStartUpSeed)
{
    static unsigned int seeded = 0;
    // The services are restored after the run so the seed hook does not reach later tests.
    const TPlatformServices saved = GetPlatformServices();
    TPlatformServices services = saved;
    services.seedScriptRandom = [](unsigned int seed) { seeded = seed; };
    SetPlatformServices(services);
    gGameBody = [&](TPlatform* platform, const char*) {
        mSource.Window(os::TWindowChange::kClose);
        Loop(platform, nullptr);
    };
    // With the clock at 100, 100 × 8627 = 862700, and 862700 − 8 × 104729 = 24868 is the seed
    // expected.
    Run("--multiple");
    SetPlatformServices(saved);
    // (timeGetTime x 8627) mod 104729 with the clock at 100.
    EXPECT_EQ(seeded, (100u * 8627u) % 104729u);
}
