#include "core/os/window/messages.h"
#include "tools/harness/harnessrunner.h"
#include "tools/harness/harnessscript.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace harness;

struct TParseCase {
    const char* source;
    const char* error; // empty: parses
};

TEST(HarnessScriptTest, AcceptsTheStepsAndNamesTheBadLine)
{
    const TParseCase cases[] = {
        {"seed 100000\nwait_main\n# comment\n\n  wait_frames 3\nclick 10 20\nclick 1 2 right\n", ""},
        {"wait_shown menu 500\nassert_shown menu\nassert_hidden options\ncapture a.png\nclose\r\n", ""},
        {"key enter\nkey f12\nkey q\nkey 7\ntype Ada Lovelace\n", ""},
        {"jump 1\n", "line 1: unknown step \"jump\""},
        {"wait_main\nmove 1\n", "line 2: \"move\" needs 2 numbers from 0 to 32767"},
        {"move -1 5\n", "line 1: \"move\" needs 2 numbers from 0 to 32767"},
        {"move 40000 5\n", "line 1: \"move\" needs 2 numbers from 0 to 32767"},
        {"click 1 2 left\n", "line 1: unexpected \"left\""},
        {"wait_shown menu 0\n", "line 1: unexpected \"0\""},
        {"wait_shown menu 10 more\n", "line 1: unexpected \"more\""},
        {"assert_shown\n", "line 1: \"assert_shown\" needs a name"},
        {"key f13\n", "line 1: unknown key \"f13\""},
        {"close now\n", "line 1: unexpected \"now\""},
        {"wait_main\nseed 3\n", "line 2: \"seed\" must come first"},
        {"seed 0\n", "line 1: \"seed\" needs a start time from 1 to 600000 ms"},
        {"seed\n", "line 1: \"seed\" needs a start time from 1 to 600000 ms"},
    };
    for (const TParseCase& c : cases) {
        std::vector<TStep> steps;
        std::string error;
        EXPECT_EQ(ParseScript(c.source, steps, error), c.error[0] == '\0') << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

TEST(HarnessScriptTest, StepsCarryTheirArguments)
{
    std::vector<TStep> steps;
    std::string error;
    ASSERT_TRUE(ParseScript("click 3 4 right\ntype  two words \nkey escape\nwait_shown menu 250\n", steps, error));
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_TRUE(steps[0].right);
    EXPECT_EQ(steps[0].x, 3);
    EXPECT_EQ(steps[0].y, 4);
    EXPECT_EQ(steps[1].text, "two words ");
    EXPECT_EQ(steps[2].x, os::kVkEscape);
    EXPECT_EQ(steps[3].text, "menu");
    EXPECT_EQ(steps[3].timeoutMs, 250u);
    EXPECT_EQ(steps[3].line, 4);
}

// A program stand-in: a main window appears after a few looks, frames move
// on by one a question, and "menu" is shown.
class TFakeTarget : public THarnessTarget {
public:
    uint32_t FindMainWindow() override { return ++mLooks >= 3 ? 1 : 0; }
    bool Post(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        posted.push_back({window, message, wParam, lParam});
        return acceptPosts;
    }
    bool Ask(const std::string& request, std::string& reply, uint32_t) override
    {
        asked.push_back(request);
        if (request == "frames")
            reply = std::to_string(frames += framesMoving ? 1 : 0);
        else if (request.rfind("shown ", 0) == 0)
            reply = request == "shown menu" ? "1" : "0";
        else if (request.rfind("capture ", 0) == 0)
            reply = "ok";
        else
            return false;
        return true;
    }
    uint64_t NowMs() override { return mNow; }
    void Pause(uint32_t ms) override { mNow += ms; }

    struct TPost {
        uint32_t window;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const TPost&) const = default;
    };
    std::vector<TPost> posted;
    std::vector<std::string> asked;
    bool acceptPosts = true;
    bool framesMoving = true;
    uint64_t frames = 0;

private:
    int mLooks = 0;
    uint64_t mNow = 0;
};

bool RunScript(TFakeTarget& target, const std::string& source, std::string& failure)
{
    std::vector<TStep> steps;
    std::string error;
    if (!ParseScript(source, steps, error)) {
        failure = error;
        return false;
    }
    THarnessRunner runner(target, "/out/");
    const bool passed = runner.Run(steps);
    failure = runner.GetFailure();
    return passed;
}

TEST(HarnessRunnerTest, InputBecomesTheMessagesOfMouseKeyboardAndText)
{
    TFakeTarget target;
    std::string failure;
    ASSERT_TRUE(RunScript(target,
                          "wait_main\nclick 10 20\nclick 300 5 right\nkey enter\nkey left\n"
                          "type A\xC3\xA9\xF0\x9F\x98\x80\nclose\n",
                          failure))
        << failure;
    using P = TFakeTarget::TPost;
    const intptr_t at1020 = (20 << 16) | 10;
    const intptr_t at3005 = (5 << 16) | 300;
    const std::vector<P> expected = {
        {1, os::kWmMouseMove, 0, at1020},
        {1, os::kWmLButtonDown, os::kMkLButton, at1020},
        {1, os::kWmLButtonUp, 0, at1020},
        {1, os::kWmMouseMove, 0, at3005},
        {1, os::kWmRButtonDown, os::kMkRButton, at3005},
        {1, os::kWmRButtonUp, 0, at3005},
        {1, os::kWmKeyDown, os::kVkReturn, 1},
        {1, os::kWmChar, 13, 1},
        {1, os::kWmKeyUp, os::kVkReturn, static_cast<intptr_t>(0xC0000001u)},
        {1, os::kWmKeyDown, os::kVkLeft, 1},
        {1, os::kWmKeyUp, os::kVkLeft, static_cast<intptr_t>(0xC0000001u)},
        {1, os::kWmChar, 'A', 1},
        {1, os::kWmChar, 0xE9, 1},
        {1, os::kWmChar, 0xD83D, 1},
        {1, os::kWmChar, 0xDE00, 1},
        {1, os::kWmClose, 0, 0},
    };
    EXPECT_EQ(target.posted, expected);
}

TEST(HarnessRunnerTest, QuestionsWaitsAndCapturesGoToTheProgram)
{
    TFakeTarget target;
    std::string failure;
    ASSERT_TRUE(RunScript(target, "wait_main\nwait_frames 5\nwait_shown menu\nassert_shown menu\n"
                                  "assert_hidden options\ncapture start.png\n",
                          failure))
        << failure;
    EXPECT_GE(target.frames, 6u);
    EXPECT_EQ(target.asked.back(), "capture /out/start.png");
}

struct TFailCase {
    const char* source;
    const char* failure;
};

TEST(HarnessRunnerTest, FailuresNameTheLineAndStopTheRun)
{
    const TFailCase cases[] = {
        {"click 1 1\n", "line 1: no main window yet (wait_main first)"},
        {"wait_main\nwait_shown options 100\nclose\n", "line 2: \"options\" was not shown"},
        {"wait_main\nassert_shown options\n", "line 2: \"options\" is not shown"},
        {"wait_main\nassert_hidden menu\n", "line 2: \"menu\" is shown"},
        {"wait_main\nwait_frames 2 \n", "line 2: frames stopped at 0"},
        {"wait_main\nmove 1 1\n", "line 2: the post failed"},
    };
    for (const TFailCase& c : cases) {
        TFakeTarget target;
        target.framesMoving = false;
        target.acceptPosts = false;
        std::string failure;
        EXPECT_FALSE(RunScript(target, c.source, failure)) << c.source;
        EXPECT_EQ(failure, c.failure) << c.source;
        // Nothing after the failing step ran.
        for (const auto& post : target.posted)
            EXPECT_NE(post.message, os::kWmClose) << c.source;
    }
}

TEST(HarnessRunnerTest, AStopEndsAWaitingRun)
{
    TFakeTarget target;
    std::vector<TStep> steps;
    std::string error;
    ASSERT_TRUE(ParseScript("wait_main\n", steps, error));
    THarnessRunner runner(target, "/out/");
    runner.RequestStop();
    EXPECT_FALSE(runner.Run(steps));
    EXPECT_EQ(runner.GetFailure(), "line 1: the program ended first");
}

} // namespace
