#include "core/os/system/atomicfile.h"

#include "core/os/system/clock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AtomicFile : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/hm_atomic_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        mTarget = (mFolder / "saved.dat").string();
    }
    void TearDown() override { fs::remove_all(mFolder); }

    std::string Read() const
    {
        std::ifstream in(mTarget, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mFolder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path mFolder;
    std::string mTarget;
};

// A temporary file left by a save that was killed is taken over (and its
// old bytes dropped) by the next save.
TEST_F(AtomicFile, ALeftoverTemporaryFileIsReusedNotKept)
{
    std::ofstream(mTarget + ".tmp", std::ios::binary) << std::string(5000, 'k');
    ASSERT_TRUE(os::ReplaceFileAtomically(mTarget, "new", 3));
    EXPECT_EQ(Read(), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.dat"});
}

// Writers of one target in one process (and so with one process id) take
// turns: the file is always one writer's whole text.
TEST_F(AtomicFile, ConcurrentWritersNeverMixTheirBytes)
{
    constexpr int kWriters = 4;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([this, w] {
            const std::string text(64 * 1024, char('a' + w));
            for (int i = 0; i < 25; ++i)
                EXPECT_TRUE(os::ReplaceFileAtomically(mTarget, text.data(), text.size()));
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    const std::string text = Read();
    ASSERT_EQ(text.size(), 64u * 1024);
    EXPECT_EQ(text, std::string(text.size(), text[0]));
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.dat"});
}

// A writer that holds the turn and never lets go (stopped, hung) makes a
// save fail after the wait, not block for ever; the target keeps its old
// bytes, the holder's temporary file stays, and once the turn is free again
// a save goes through. The holder is a second open file description of the
// temporary file, whose lock conflicts with the writer's own even in one
// process.
TEST_F(AtomicFile, ATurnNeverGivenBackFailsTheSaveAfterTheWait)
{
    ASSERT_TRUE(os::ReplaceFileAtomically(mTarget, "old", 3));
    const int holder = open((mTarget + ".tmp").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    os::TFakeClock clock(4000000000u); // wraps during the wait
    bool saved = true;
    {
        os::TScopedClock scoped(clock);
        auto save =
            std::async(std::launch::async, [this] { return os::ReplaceFileAtomically(mTarget, "new", 3); });
        // Only a guard against a save that never returns: the fake clock
        // makes the wait itself instant.
        if (save.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the save still waits for the turn";
            flock(holder, LOCK_UN);
        }
        saved = save.get();
    }
    const uint32_t waited = clock.NowMs() - 4000000000u;
    EXPECT_FALSE(saved);
    EXPECT_GE(waited, os::kAtomicFileLockWaitMs);
    EXPECT_LT(waited, os::kAtomicFileLockWaitMs + 100);
    EXPECT_EQ(Read(), "old");
    EXPECT_TRUE(fs::exists(mTarget + ".tmp"));

    close(holder);
    ASSERT_TRUE(os::ReplaceFileAtomically(mTarget, "new", 3));
    EXPECT_EQ(Read(), "new");
}

} // namespace
