/*
 * Exercises the guard that lets only one copy of a program run per name in a folder. The first
 * Acquire takes the name and listens on a socket named after it. A later Acquire with the same
 * folder and name reports kOtherRunning and leaves one raise request. The first copy collects that
 * request with TakeRaiseRequest, or, once WatchRequests is on, hears of it through the main loop
 * wake hook. Destroying the first copy removes the socket and frees the name.
 */
#include "core/os/system/singleinstance.h"

#include "core/os/system/clock.h"
#include "core/os/system/mainloopwake.h"
#include "core/os/system/oslog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

namespace {

using os::TSingleInstance;
using TResult = TSingleInstance::TResult;
namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/hm_single_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }
    void TearDown() override { fs::remove_all(mFolder); }

    std::string mFolder;
    // Retries of a second copy must not make the test wait.
    os::TFakeClock mClock;
    // Declared after mClock, so it is built after the clock it refers to and removed before it.
    os::TScopedClock mScoped{mClock};
};

TEST_F(SingleInstanceTest, ASecondCopyAsksTheFirstToComeForward)
{
    auto first = std::make_unique<TSingleInstance>();
    ASSERT_EQ(first->Acquire(mFolder, "game-1"), TResult::kFirst);
    EXPECT_FALSE(first->TakeRaiseRequest());

    struct stat info {};
    ASSERT_EQ(stat((mFolder + "/game-1.sock").c_str(), &info), 0);
    // Masking with 077 keeps the group and other permission bits, and none may be set.
    EXPECT_EQ(info.st_mode & 077, 0u) << "the socket is the user's own";

    {
        TSingleInstance second;
        EXPECT_EQ(second.Acquire(mFolder, "game-1"), TResult::kOtherRunning);
    }
    EXPECT_TRUE(first->TakeRaiseRequest());
    EXPECT_FALSE(first->TakeRaiseRequest()) << "one request per second copy";

    // Another installation runs beside it.
    TSingleInstance other;
    EXPECT_EQ(other.Acquire(mFolder, "game-2"), TResult::kFirst);

    first.reset();
    EXPECT_FALSE(fs::exists(mFolder + "/game-1.sock"));
    TSingleInstance next;
    EXPECT_EQ(next.Acquire(mFolder, "game-1"), TResult::kFirst) << "the lock went with the first copy";
}

// Watched, the socket needs no looking at: each request wakes the main
// loop, which then finds exactly one request per second copy.
TEST_F(SingleInstanceTest, AWatchedSocketWakesTheMainLoopForEachRequest)
{
    EXPECT_FALSE(TSingleInstance().WatchRequests()) << "no lock taken, no socket";
    TSingleInstance first;
    ASSERT_EQ(first.Acquire(mFolder, "game"), TResult::kFirst);
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    // The hook may run on the watcher's thread, so the count is kept under the mutex and the
    // waiting test is notified.
    os::SetMainLoopWake([&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++wakes;
        woken.notify_all();
    });
    ASSERT_TRUE(first.WatchRequests());
    EXPECT_FALSE(first.TakeRaiseRequest());
    for (int copy = 1; copy <= 2; ++copy) {
        TSingleInstance second;
        EXPECT_EQ(second.Acquire(mFolder, "game"), TResult::kOtherRunning);
        std::unique_lock<std::mutex> lock(mutex);
        // Only a guard against a hang: the wake comes as soon as the
        // watcher has taken the request.
        ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(30), [&] { return wakes == copy; }));
    }
    // Both requests were stored as they arrived, and each TakeRaiseRequest returns one of them.
    EXPECT_TRUE(first.TakeRaiseRequest());
    EXPECT_TRUE(first.TakeRaiseRequest());
    EXPECT_FALSE(first.TakeRaiseRequest()) << "one request per second copy";
    os::SetMainLoopWake({});
}

TEST_F(SingleInstanceTest, StaleSocketIsReplacedAndBadPlacesFail)
{
    // A plain file stands where the socket goes; Acquire is expected to replace it and still serve
    // a second copy.
    std::ofstream(mFolder + "/game.sock") << "left over";
    TSingleInstance first;
    ASSERT_EQ(first.Acquire(mFolder, "game"), TResult::kFirst);
    TSingleInstance second;
    EXPECT_EQ(second.Acquire(mFolder, "game"), TResult::kOtherRunning);
    EXPECT_TRUE(first.TakeRaiseRequest());

    std::vector<std::string> failures;
    // Each of the three bad Acquires below writes one failure line: a missing folder, a name that
    // climbs out, and an empty folder.
    os::SetFailureSink([&](const std::string& line) { failures.push_back(line); });
    TSingleInstance a;
    EXPECT_EQ(a.Acquire(mFolder + "/missing", "game"), TResult::kFailed);
    TSingleInstance b;
    EXPECT_EQ(b.Acquire(mFolder, "../game"), TResult::kFailed);
    TSingleInstance c;
    EXPECT_EQ(c.Acquire("", "game"), TResult::kFailed);
    os::SetFailureSink(nullptr);
    EXPECT_EQ(failures.size(), 3u);
}

TEST_F(SingleInstanceTest, TooLongASocketPathStillGuardsTheInstance)
{
    // A hundred-character folder makes the socket path longer than a Unix socket address can hold,
    // yet a second copy is still turned away.
    const std::string deep = mFolder + "/" + std::string(100, 'd');
    fs::create_directory(deep);
    TSingleInstance first;
    ASSERT_EQ(first.Acquire(deep, "game"), TResult::kFirst);
    EXPECT_FALSE(first.TakeRaiseRequest());
    TSingleInstance second;
    EXPECT_EQ(second.Acquire(deep, "game"), TResult::kOtherRunning);
}

TEST(SingleInstanceName, NamesAreSafeAndDifferPerPath)
{
    const std::string a = TSingleInstance::MakeName("/opt/games/Hollowmere/hollowmere");
    const std::string b = TSingleInstance::MakeName("/home/ann/hollowmere/hollowmere");
    EXPECT_EQ(a.rfind("hollowmere-", 0), 0u);
    // A name is the stem, a dash and sixteen more characters, and the same path gives the same
    // name.
    EXPECT_EQ(a.size(), std::string("hollowmere-").size() + 16);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, TSingleInstance::MakeName("/opt/games/Hollowmere/hollowmere"));

    struct Case {
        const char* path;
        const char* stem;
    };
    // Expected stems: only some characters of the last path part survive, a leading dot gets app
    // in front, and the empty path gives app alone.
    const Case cases[] = {
        {"/x/my game!", "mygame-"}, {"/x/.hidden", "app.hidden-"}, {"/x/../..", "app..-"}, {"", "app-"},
        {"/x/ünï", "n-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSingleInstance::MakeName(c.path).rfind(c.stem, 0), 0u) << c.path;
    // A 200-character last part is cut to a 32-character stem, followed by the dash and the
    // sixteen characters.
    EXPECT_EQ(TSingleInstance::MakeName("/" + std::string(200, 'x')).size(), 32u + 1 + 16);
}

TEST(SingleInstanceName, RuntimeFolderWhenAbsoluteElseTheFallback)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string keep = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(TSingleInstance::DefaultFolder("/data"), "/run/user/1000");
    setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_EQ(TSingleInstance::DefaultFolder("/data"), "/data");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(TSingleInstance::DefaultFolder("/data"), "/data");
    if (saved)
        setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

} // namespace
