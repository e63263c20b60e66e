#include "core/os/system/atomicfile.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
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

} // namespace
