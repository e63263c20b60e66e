/*
 * Tests the file log. OpenLog(folder) starts logfile.txt in that folder and keeps the previous run
 * beside it as logfile.old.txt, LogMessage writes one line of time text, ": " and the message, and
 * OpenLog(nullptr) closes it. The fixture gives every test its own folder under the gtest temp
 * dir, then closes the log and clears any file opener in TearDown, so no state carries from test
 * to test. Other cases cover escaping of control characters, the 102400-byte wrap behind a banner,
 * a refused reopen, and whole lines from several threads.
 */
#include "core/platform/failure.h"
#include "core/platform/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The time text is 24 characters; with the ": " after it, every message starts at offset 26 of its
// line.
constexpr size_t kPrefix = 26; // ctime text (24) + ": "
// Written at the wrap point when the file grows past its limit; the wrap test compares it byte for
// byte.
const std::string kBanner = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test logs into a fresh folder of its own and closes the log after.
class Log : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // Named after the test so tests do not share a folder; remove_all first drops whatever an
        // earlier run left there.
        mFolder = fs::path(testing::TempDir()) / (std::string("hmlog_") + info->name());
        fs::remove_all(mFolder);
        OpenLog(mFolder.c_str());
    }
    void TearDown() override
    {
        OpenLog(nullptr);
        // Undoes an opener a test installed, so the next test opens files the normal way.
        SetLogFileOpener(nullptr);
        fs::remove_all(mFolder);
    }
    fs::path LogFile() const { return mFolder / "logfile.txt"; }
    // The messages of the log, time prefixes stripped.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> result;
        std::string text = ReadFile(LogFile());
        size_t start = 0;
        // Splits on '\n' and drops the first kPrefix characters of each line; text after the last
        // newline is ignored.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start + kPrefix, end - start - kPrefix));
        return result;
    }

    fs::path mFolder;
};

TEST_F(Log, LineIsTheCtimeTextAColonAndTheMessage)
{
    EXPECT_EQ(GetLogFilePath().CStr(), LogFile().string());
    LogMessage("hello %d", 42);
    std::string text = ReadFile(LogFile());
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"([A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d \d{4}: hello 42\n)")))
        << text;
}

TEST(LogTime, DayHasTwoDigitsAndNamesAreEnglish)
{
    struct TCase {
        int year, month, day, hour, minute, second;
        const char* text;
    };
    const TCase cases[] = {
        {2010, 3, 4, 10, 11, 12, "Thu Mar 04 10:11:12 2010"},
        {1999, 12, 31, 23, 59, 59, "Fri Dec 31 23:59:59 1999"},
    };
    for (const TCase& c : cases) {
        std::tm when{};
        when.tm_year = c.year - 1900;
        when.tm_mon = c.month - 1;
        when.tm_mday = c.day;
        when.tm_hour = c.hour;
        when.tm_min = c.minute;
        when.tm_sec = c.second;
        // -1 lets mktime decide daylight saving itself, so the local-time round trip gives back
        // the same fields.
        when.tm_isdst = -1;
        // The first case shows the day padded with a zero to two digits.
        EXPECT_EQ(FormatLogTime(std::mktime(&when)), c.text);
    }
}

TEST_F(Log, PercentSignsExpandOnlyInTheFormat)
{
    LogMessage("%s", "100% sure %d");
    LogMessage("%d%%", 5);
    TFailure::GetInstance()->ReportMessage("raw %s");
    TFailure::GetInstance()->Report("bad", 587, "x.cpp");
    // The % signs in the argument and the "%%" of the format come out as single literal text, not
    // expanded again; TFailure's ReportMessage and Report write through the same log, Report as
    // "file(line): message".
    EXPECT_EQ(Messages(), (std::vector<std::string>{"100% sure %d", "5%", "raw %s", "x.cpp(587): bad"}));
}

// Text from outside cannot start a line of its own or hide in escape
// sequences; tabs and the line ends that close a message stay.
TEST_F(Log, ControlCharactersInsideAMessageAreEscaped)
{
    const struct {
        const char* message;
        const char* written;
    } cases[] = {
        {"HiScore User Message: hi\nThu Mar 04 10:11:12 2010: forged",
         "HiScore User Message: hi\\nThu Mar 04 10:11:12 2010: forged\n"},
        {"a\rb", "a\\rb\n"},
        {"bell\a esc\x1b[2J del\x7f", "bell\\x07 esc\\x1B[2J del\\x7F\n"},
        {"tab\tkept", "tab\tkept\n"},
        {"closing line ends stay\n", "closing line ends stay\n\n"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9\n"},
    };
    for (const auto& c : cases) {
        // Reopening moves the previous case's line to the old file, so the new file holds only
        // this case's line.
        OpenLog(mFolder.c_str());
        LogMessage("%s", c.message);
        // Line feeds and carriage returns become the two-character texts \n and \r, other control
        // bytes and DEL become \x with two upper-case hex digits, and tabs, UTF-8 bytes and a
        // final newline pass through before the log adds its own '\n'.
        EXPECT_EQ(ReadFile(LogFile()).substr(kPrefix), c.written) << c.message;
    }
}

TEST_F(Log, NothingIsWrittenWithoutAnOpenLog)
{
    OpenLog(nullptr);
    EXPECT_STREQ(GetLogFilePath().CStr(), "");
    LogMessage("dropped");
    // The file is not even created while no log is open.
    EXPECT_FALSE(fs::exists(LogFile()));
}

TEST_F(Log, OpeningStartsANewLogAndKeepsThePreviousRunsBesideIt)
{
    // Three runs: each starts empty, and only the one before it is kept
    // (after a crash, that is the log worth reading).
    LogMessage("first run");
    OpenLog(mFolder.c_str());
    // Reopening renames the current file aside, and the new file appears only with the first
    // message.
    EXPECT_FALSE(fs::exists(LogFile()));
    LogMessage("second run");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"second run"}));
    std::string old = ReadFile(mFolder / "logfile.old.txt");
    EXPECT_EQ(old.substr(kPrefix), "first run\n");

    OpenLog(mFolder.c_str());
    LogMessage("third run");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"third run"}));
    EXPECT_EQ(ReadFile(mFolder / "logfile.old.txt").substr(kPrefix), "second run\n");
}

TEST_F(Log, MemoryLimitTextLeavesTheLogAlone)
{
    LogMessage("a");
    // Neither form of the __MEMORYMAX__ text reopens or closes the log, so "a" and "b" share one
    // file.
    OpenLog("__MEMORYMAX__=100000000");
    OpenLog("__MEMORYMAX__");
    LogMessage("b");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Log, CreatesOneFolderLevelOnly)
{
    fs::path deep = mFolder / "missing" / "deeper";
    OpenLog(deep.c_str());
    // Only the last folder level may be created; with two levels missing, the message is dropped
    // silently.
    LogMessage("lost"); // must neither fail loudly nor create the folders
    EXPECT_FALSE(fs::exists(mFolder / "missing"));
    OpenLog((mFolder / "missing").c_str());
    LogMessage("kept");
    EXPECT_TRUE(fs::exists(mFolder / "missing" / "logfile.txt"));
}

TEST_F(Log, WrapsAboveTheLimitBehindTheBanner)
{
    // One line that ends exactly at 102400: the next is still appended.
    std::string big(102400 - kPrefix - 1, 'x');
    // 102400 − 26 − 1 = 102373 x's; with the 26-byte prefix and the newline the file is exactly
    // 102400 bytes long.
    LogMessage("%s", big.c_str());
    ASSERT_EQ(fs::file_size(LogFile()), 102400u);
    LogMessage("at the limit");
    std::string text = ReadFile(LogFile());
    // A file at exactly the limit still takes the next line at offset 102400.
    EXPECT_EQ(text.substr(102400 + kPrefix), "at the limit\n");

    // Now past the limit: the banner goes to 51200 and the line follows it,
    // leaving the start of the run and the older tail in place.
    LogMessage("wrapped");
    LogMessage("next");
    std::string wrapped = ReadFile(LogFile());
    // The size is unchanged: the wrapped lines overwrite bytes in the middle of the file rather
    // than truncating or growing it.
    EXPECT_EQ(wrapped.size(), text.size());
    EXPECT_EQ(wrapped.substr(0, 51200), text.substr(0, 51200));
    EXPECT_EQ(wrapped.substr(51200, kBanner.size()), kBanner);
    size_t line = 51200 + kBanner.size();
    EXPECT_EQ(wrapped.substr(line + kPrefix, 8), "wrapped\n");
    EXPECT_EQ(wrapped.substr(line + kPrefix + 8 + kPrefix, 5), "next\n");
    // end is the start of the wrapped line plus two prefixes plus "wrapped\n" (8) and "next\n"
    // (5); everything after it is the older content, untouched.
    size_t end = line + 2 * kPrefix + 8 + 5;
    EXPECT_EQ(wrapped.substr(end), text.substr(end));
}

FILE* RefuseUpdate(const char* path, const char* mode)
{
    // Fails only opens in "r+" mode and lets every other mode through to fopen.
    return std::strcmp(mode, "r+") == 0 ? nullptr : std::fopen(path, mode);
}

TEST_F(Log, AFailedReopenNeverTruncatesTheLog)
{
    LogMessage("kept");
    SetLogFileOpener(&RefuseUpdate);
    // While the opener refuses "r+", this message is lost and the existing line stays.
    LogMessage("dropped");
    SetLogFileOpener(nullptr);
    LogMessage("after");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"kept", "after"}));
}

TEST_F(Log, LinesFromManyThreadsStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LogMessage("thread %d line %03d", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), size_t(kThreads * kLines));
    // next[t] holds the next expected line number per thread: every message must parse whole, and
    // each thread's lines must appear in its own order even though threads interleave.
    std::vector<int> next(kThreads, 0);
    for (const std::string& m : messages) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(m.c_str(), "thread %d line %d", &t, &i), 2) << m;
        ASSERT_TRUE(t >= 0 && t < kThreads) << m;
        EXPECT_EQ(i, next[t]++) << m;
    }
}

} // namespace
