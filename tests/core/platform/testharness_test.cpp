#include "core/platform/testharness.h"

#include "core/os/system/clock.h"
#include "core/os/system/oslog.h"
#include "core/os/window/messages.h"
#include "core/os/window/windowregistry.h"
#include "core/platform/displayhandler.h"
#include "core/platform/harnessapi.h"
#include "core/platform/windowservice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh installation-like folder; the harness module is copied into it
// under its installed name.
class TestHarnessTest : public testing::Test {
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() /
                  ("hm_harness_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "assets");
        os::SetFailureSink([this](const std::string& line) { mLines.push_back(line); });
    }
    void TearDown() override
    {
        os::SetFailureSink({});
        fs::remove_all(mFolder);
    }
    std::string Assets() const { return (mFolder / "assets").string() + "/"; }
    void Install(const char* module, const fs::path& where)
    {
        fs::copy_file(module, where, fs::copy_options::overwrite_existing);
    }

    fs::path mFolder;
    std::vector<std::string> mLines;
};

TEST_F(TestHarnessTest, WithoutAUsableModuleTheCommandLineStaysAndNothingIsLogged)
{
    const char* const original = "game.exe --multiple";
    const char* commandLine = original;
    LoadTestHarness(&commandLine, Assets());
    EXPECT_EQ(commandLine, original);

    // A module without the hook, and one beside the assets folder instead
    // of in it, are not used.
    Install(HM_TEST_HARNESS_NOHOOK, mFolder / "assets" / "qzHarness.dll");
    LoadTestHarness(&commandLine, Assets());
    EXPECT_EQ(commandLine, original);
    fs::remove(mFolder / "assets" / "qzHarness.dll");
    Install(HM_TEST_HARNESS, mFolder / "qzHarness.dll");
    fs::create_symlink(mFolder / "qzHarness.dll", mFolder / "assets" / "qzHarness.dll");
    LoadTestHarness(&commandLine, Assets());
    EXPECT_EQ(commandLine, original);
    EXPECT_EQ(GetTestHarnessWindow(), 0u);
    QuitTestHarness(); // no window: nothing happens
    ASSERT_EQ(mLines.size(), 1u); // the refused link
    EXPECT_NE(mLines[0].find("outside"), std::string::npos);
}

TEST_F(TestHarnessTest, TheHookReplacesTheCommandLineAndItsWindowIsToldToQuit)
{
    std::vector<os::TMessage> posted;
    os::TWindowRegistration harnessWindow(
        "harness", [&](const os::TMessage& message) {
            posted.push_back(message);
            return true;
        },
        0x4242);
    Install(HM_TEST_HARNESS, mFolder / "assets" / "qzHarness.dll");
    const char* commandLine = "game.exe";
    LoadTestHarness(&commandLine, Assets());
    EXPECT_STREQ(commandLine, "replaced by the harness");
    EXPECT_EQ(GetTestHarnessWindow(), 0x4242u);

    QuitTestHarness();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, os::kWmQuit);
    EXPECT_EQ(posted[0].window, 0x4242u);
    // Told once.
    QuitTestHarness();
    EXPECT_EQ(posted.size(), 1u);
}

TEST(WindowClassNameTest, ComesFromTheLowerCasedPathWithoutSeparators)
{
    EXPECT_EQ(MakeWindowClassName("/opt/Games/Hollowmere/hollowmere"), "optgameshollowmerehollowmere_WNDCLASS");
    EXPECT_EQ(MakeWindowClassName("c:/a b/x.exe"), "ca bx.exe_WNDCLASS");
    EXPECT_EQ(MakeWindowClassName(""), "_WNDCLASS");
}

// Answers for the main thread's side of the harness's questions.
class TFakeDisplay : public TDisplayHandler {
public:
    bool CheckDevice() override { return true; }
    void Restore() override {}
    bool IsFullScreen() const override { return false; }
    bool SetFullScreen(bool) override { return false; }
    void GetMousePosition(int& x, int& y) override { x = y = 0; }
    void ResetWorkingCount() override {}
    bool SaveFrontBuffer(const char* path) override
    {
        saved = path;
        return std::strstr(path, "bad") == nullptr;
    }
    std::string saved;
};

class TFakeWindows : public TWindowService {
public:
    void Invalidate() override {}
    bool IsSuspended() const override { return false; }
    bool SetUtf8Mode(bool) override { return false; }
    void SetScreenSize(int, int) override {}
    bool IsInputBlocked() const override { return false; }
    void CancelMovie() override {}
    bool IsWindowShown(const char* name) const override { return std::strcmp(name, "menu") == 0; }
};

struct TRequestCase {
    const char* request;
    int answered;
    const char* reply;
};

TEST(HarnessRequestTest, QuestionsAreAnsweredOnTheServicingThread)
{
    const TRequestCase cases[] = {
        {"shown menu", 1, "1"},
        {"shown options", 1, "0"},
        {"capture /tmp/shot.png", 1, "ok"},
        {"capture /tmp/bad.png", 1, "failed"},
        {"capture", 1, "failed"},
        {"unknown", 0, ""},
    };
    TFakeDisplay display;
    TFakeWindows windows;
    for (const TRequestCase& c : cases) {
        std::atomic<bool> done{false};
        int answered = -1;
        char reply[8] = "x";
        std::thread asker([&] {
            answered = HmHarnessRequest(c.request, reply, sizeof reply, 10000);
            done = true;
        });
        while (!done)
            ServiceTestHarness(&display, &windows, nullptr);
        asker.join();
        EXPECT_EQ(answered, c.answered) << c.request;
        EXPECT_STREQ(reply, c.reply) << c.request;
    }
    EXPECT_EQ(display.saved, "/tmp/bad.png");
}

// A text window "mod" and the frames drawn, as a test sets them.
class TFakeTextWindows : public TFakeWindows {
public:
    int GetDrawnFrames() const override { return drawn; }
    bool GetWindowState(const char* name, std::string& state) const override
    {
        if (std::strcmp(name, "mod") != 0)
            return false;
        state = text;
        return true;
    }
    std::string text;
    int drawn = 0;
};

// The reply to `request`, answered by passes of the main loop.
std::string AskServiced(const char* request, TDisplayHandler& display, TWindowService& windows)
{
    std::atomic<bool> done{false};
    char reply[16] = "";
    std::thread asker([&] {
        HmHarnessRequest(request, reply, sizeof reply, 10000);
        done = true;
    });
    while (!done)
        ServiceTestHarness(&display, &windows, nullptr);
    asker.join();
    return reply;
}

// An armed capture is made by the main loop itself, at its first pass after
// a frame drawn while the window's text holds the words: the frame drawn
// before it came may not show it. A text that went and came back waits
// for a frame drawn since.
TEST(HarnessRequestTest, AnArmedCaptureIsMadeOnceAFrameShowsTheText)
{
    TFakeDisplay display;
    TFakeTextWindows windows;
    EXPECT_EQ(AskServiced("arm /tmp/bonus.png\nmod\n+15", display, windows), "ok");
    const struct {
        const char* text;
        int drawn;
        const char* armed;
    } passes[] = {
        {"", 1, "1"}, {"+15", 1, "1"}, {"", 2, "1"}, {"+15", 2, "1"}, {"+15 s", 3, "0"},
    };
    for (const auto& pass : passes) {
        windows.text = pass.text;
        windows.drawn = pass.drawn;
        ServiceTestHarness(&display, &windows, nullptr);
        EXPECT_EQ(AskServiced("armed", display, windows), pass.armed) << pass.text << " " << pass.drawn;
        EXPECT_EQ(display.saved, pass.armed[0] == '0' ? "/tmp/bonus.png" : "")
            << pass.text << " " << pass.drawn;
    }
    windows.drawn = 9;
    ServiceTestHarness(&display, &windows, nullptr);
    EXPECT_EQ(display.saved, "/tmp/bonus.png");
    EXPECT_EQ(AskServiced("armed", display, windows), "0") << "made once";

    EXPECT_EQ(AskServiced("arm /tmp/bad.png\nmod\n+15", display, windows), "ok");
    ServiceTestHarness(&display, &windows, nullptr);
    windows.drawn = 10;
    ServiceTestHarness(&display, &windows, nullptr);
    EXPECT_EQ(AskServiced("armed", display, windows), "failed") << "the capture could not be saved";

    for (const char* bad : {"arm /tmp/x.png\nmod", "arm /tmp/x.png\n\n+15", "arm \nmod\n+15", "arm"}) {
        EXPECT_EQ(AskServiced(bad, display, windows), "failed") << bad;
        EXPECT_EQ(AskServiced("armed", display, windows), "0") << bad;
    }
}

// A delayed capture is made by the main loop at its first pass after a
// frame drawn once its time, on the program's clock, has passed since the
// window's text was first seen holding the words, whether or not it still
// does. A few wait at once; a plain capture armed after them drops them.
TEST(HarnessRequestTest, DelayedCapturesFollowTheTextByTheProgramsClock)
{
    os::TFakeClock clock(5000);
    os::TScopedClock scoped(clock);
    TFakeDisplay display;
    TFakeTextWindows windows;
    EXPECT_EQ(AskServiced("arm_after 500 /tmp/early.png\nmod\n+30", display, windows), "ok");
    EXPECT_EQ(AskServiced("arm_after 1500 /tmp/late.png\nmod\n+30", display, windows), "ok");
    const struct {
        uint32_t now;
        const char* text;
        int drawn;
        const char* saved; // the last capture made
        const char* armed;
    } passes[] = {
        // No time counts before the words are seen.
        {9000, "", 1, "", "1"},
        {9000, "+30", 1, "", "1"},
        // Frames before the time are not taken.
        {9499, "+30", 2, "", "1"},
        // The time has come, the words have gone: the next frame drawn.
        {9500, "", 2, "", "1"},
        {9600, "", 3, "/tmp/early.png", "1"},
        {10500, "+30", 3, "/tmp/early.png", "1"},
        {10600, "", 4, "/tmp/late.png", "0"},
    };
    for (const auto& pass : passes) {
        clock.Set(pass.now);
        windows.text = pass.text;
        windows.drawn = pass.drawn;
        ServiceTestHarness(&display, &windows, nullptr);
        EXPECT_EQ(display.saved, pass.saved) << pass.now;
        EXPECT_EQ(AskServiced("armed", display, windows), pass.armed) << pass.now;
    }

    display.saved.clear();
    EXPECT_EQ(AskServiced("arm_after 100 /tmp/dropped.png\nmod\n+30", display, windows), "ok");
    EXPECT_EQ(AskServiced("arm /tmp/plain.png\nmod\n+15", display, windows), "ok");
    for (const int drawn : {5, 6, 7}) {
        clock.Advance(1000);
        windows.text = "+15 +30";
        windows.drawn = drawn;
        ServiceTestHarness(&display, &windows, nullptr);
    }
    EXPECT_EQ(display.saved, "/tmp/plain.png");
    EXPECT_EQ(AskServiced("armed", display, windows), "0");

    for (const char* bad : {"arm_after 0 /tmp/x.png\nmod\n+30", "arm_after 600001 /tmp/x.png\nmod\n+30",
                            "arm_after 5x /tmp/x.png\nmod\n+30", "arm_after /tmp/x.png\nmod\n+30",
                            "arm_after 500 /tmp/x.png\nmod", "arm_after 500", "arm_after"}) {
        EXPECT_EQ(AskServiced(bad, display, windows), "failed") << bad;
        EXPECT_EQ(AskServiced("armed", display, windows), "0") << bad;
    }
}

TEST(HarnessRequestTest, FramesCountIdlePassesAndUnservicedQuestionsTimeOut)
{
    char before[32];
    char after[32];
    ASSERT_EQ(HmHarnessRequest("frames", before, sizeof before, 0), 1);
    for (int i = 0; i < 3; ++i)
        ServiceTestHarness(nullptr, nullptr, nullptr);
    ASSERT_EQ(HmHarnessRequest("frames", after, sizeof after, 0), 1);
    EXPECT_EQ(std::stoul(after) - std::stoul(before), 3u);

    char reply[4] = "x";
    EXPECT_EQ(HmHarnessRequest("shown menu", reply, sizeof reply, 20), 0);
    EXPECT_STREQ(reply, "");
    // Its late answer does not go to the next question.
    std::thread late([] { ServiceTestHarness(nullptr, nullptr, nullptr); });
    late.join();
    std::atomic<bool> done{false};
    std::thread asker([&] {
        EXPECT_EQ(HmHarnessRequest("shown menu", reply, sizeof reply, 10000), 1);
        done = true;
    });
    TFakeWindows windows;
    while (!done)
        ServiceTestHarness(nullptr, &windows, nullptr);
    asker.join();
    EXPECT_STREQ(reply, "1");
    EXPECT_EQ(HmHarnessRequest(nullptr, reply, sizeof reply, 0), 0);
    EXPECT_EQ(HmHarnessRequest("frames", reply, 0, 0), 0);
}

} // namespace
