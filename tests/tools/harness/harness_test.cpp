/*
 * Tests the scripted UI harness in three layers. ParseScript turns script text into TSteps and
 * rejects bad lines with line-numbered messages. THarnessRunner plays those steps against a
 * THarnessTarget, here TFakeTarget and fakes derived from it that model a tile game, a
 * hidden-object scene and a level change; the fakes record posted window messages, answer text
 * questions, and advance a clock only when the runner pauses. PlanMoves and PlanFind turn a game's
 * state text into moves. CheckLayoutLine checks where a text colour lies within a synthetic
 * capture.
 */
#include "core/os/window/messages.h"
#include "tools/harness/capturelayout.h"
#include "tools/harness/findplanner.h"
#include "tools/harness/harnessrunner.h"
#include "tools/harness/harnessscript.h"
#include "tools/harness/solvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace harness;

// One parse case: the source must parse exactly when error is empty, and the parser's error text
// must equal error, so a successful parse must leave it empty.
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
        {"wait_hidden menu 30\nwait_text welcome Hello, Ada\nassert_text name Ada\nsolve squares\ndrag 1 2 3 "
         "4\n",
         ""},
        {"wait_text welcome\n", "line 1: \"wait_text\" needs a text"},
        {"assert_text\n", "line 1: \"assert_text\" needs a name"},
        {"drag 1 2 3\n", "line 1: \"drag\" needs 4 numbers from 0 to 32767"},
        {"solve squares 0\n", "line 1: unexpected \"0\""},
        {"find study\nfind study 5000\ntalk\ntalk 3000\n", ""},
        {"press 1 2 menu\npress 1 2 menu 500\n", ""},
        {"press 1 2\n", "line 1: \"press\" needs a name"},
        {"find\n", "line 1: \"find\" needs a name"},
        {"talk soon\n", "line 1: unexpected \"soon\""},
        {"talk_in study\ntalk_in study 3000\n", ""},
        {"talk_in\n", "line 1: \"talk_in\" needs a name"},
        {"key alt+enter\nkey alt+f1\nsolve_some 3 jigsaw\nfind_some 2 study 5000\n", ""},
        {"key alt+\n", "line 1: unknown key \"alt+\""},
        {"key alt+nothing\n", "line 1: unknown key \"alt+nothing\""},
        {"key ctrl+enter\n", "line 1: unknown key \"ctrl+enter\""},
        {"solve_some 0 jigsaw\n", "line 1: \"solve_some\" needs a number of moves from 1 to 32767"},
        {"find_some study\n", "line 1: \"find_some\" needs 1 numbers from 0 to 32767"},
        {"find_some 2\n", "line 1: \"find_some\" needs a name"},
        {"capture_when bonus.png mod +15\nwait_capture\nwait_capture 500\n", ""},
        {"capture_when bonus.png mod\n", "line 1: \"capture_when\" needs a text"},
        {"capture_when bonus.png\n", "line 1: \"capture_when\" needs a file and a window name"},
        {"capture_when\n", "line 1: \"capture_when\" needs a file and a window name"},
        {"wait_capture soon\n", "line 1: unexpected \"soon\""},
        {"capture_after 500 print.png mod +30\ncapture_after 32767 gone.png mod +30\nwait_capture\n", ""},
        {"capture_after 0 print.png mod +30\n", "line 1: \"capture_after\" needs a delay from 1 to 32767 ms"},
        {"capture_after print.png mod +30\n", "line 1: \"capture_after\" needs 1 numbers from 0 to 32767"},
        {"capture_after 500 print.png mod\n", "line 1: \"capture_after\" needs a text"},
    };
    for (const TParseCase& c : cases) {
        std::vector<TStep> steps;
        std::string error;
        // c.error[0] == '\0' turns the empty-message convention into the expected return value of
        // ParseScript.
        EXPECT_EQ(ParseScript(c.source, steps, error), c.error[0] == '\0') << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

// Text arguments lose only the single blank that separates them from the step: "type  two words "
// keeps "two words ", trailing blank included, and a window name is followed by its words with
// their inner spacing.
TEST(HarnessScriptTest, StepsCarryTheirArguments)
{
    std::vector<TStep> steps;
    std::string error;
    ASSERT_TRUE(ParseScript("click 3 4 right\ntype  two words \nkey escape\nwait_shown menu 250\n"
                            "assert_text welcome  Hello, Ada \ndrag 1 2 3 4\nsolve pairs\n"
                            "capture_when bonus.png mod  +15 s\n",
                            steps, error));
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_TRUE(steps[0].right);
    EXPECT_EQ(steps[0].x, 3);
    EXPECT_EQ(steps[0].y, 4);
    EXPECT_EQ(steps[1].text, "two words ");
    EXPECT_EQ(steps[2].x, os::kVkEscape);
    EXPECT_EQ(steps[3].text, "menu");
    EXPECT_EQ(steps[3].timeoutMs, 250u);
    // line is 1-based and counts every source line, so the fourth line gives 4.
    EXPECT_EQ(steps[3].line, 4);
    EXPECT_EQ(steps[4].text, "welcome");
    EXPECT_EQ(steps[4].expected, "Hello, Ada ");
    EXPECT_EQ(steps[5].x2, 3);
    EXPECT_EQ(steps[5].y2, 4);
    EXPECT_EQ(steps[6].timeoutMs, 120000u); // a whole game takes longer than one wait
    EXPECT_EQ(steps[7].kind, TStepKind::kCaptureWhen);
    EXPECT_EQ(steps[7].text, "bonus.png");
    EXPECT_EQ(steps[7].window, "mod");
    EXPECT_EQ(steps[7].expected, "+15 s");
}

// An Alt chord gets a 60000 ms timeout and a plain key 20000 ms. solve_some puts its count in
// moves and leaves x at 0. find_some does the same and keeps its own timeout. A plain find leaves
// moves at 0.
TEST(HarnessScriptTest, ChordsAndPartPlaysCarryTheirArguments)
{
    std::vector<TStep> steps;
    std::string error;
    ASSERT_TRUE(ParseScript("key alt+enter\nkey enter\nsolve_some 3 jigsaw\nfind_some 2 study 900\nfind study\n",
                            steps, error));
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_TRUE(steps[0].alt);
    EXPECT_EQ(steps[0].x, os::kVkReturn);
    EXPECT_EQ(steps[0].timeoutMs, 60000u);
    EXPECT_FALSE(steps[1].alt);
    EXPECT_EQ(steps[1].timeoutMs, 20000u);
    EXPECT_EQ(steps[2].kind, TStepKind::kSolve);
    EXPECT_EQ(steps[2].moves, 3);
    EXPECT_EQ(steps[2].text, "jigsaw");
    EXPECT_EQ(steps[2].x, 0);
    EXPECT_EQ(steps[3].kind, TStepKind::kFind);
    EXPECT_EQ(steps[3].moves, 2);
    EXPECT_EQ(steps[3].timeoutMs, 900u);
    EXPECT_EQ(steps[4].moves, 0);
}

// A program stand-in: a main window appears after a few looks, frames move
// on by one a question, and "menu" is shown.
class TFakeTarget : public THarnessTarget {
public:
    // Returns 0 for the first two calls and window 1 from the third on, so wait_main has to look
    // repeatedly; every expected post below goes to window 1.
    uint32_t FindMainWindow() override { return ++mLooks >= 3 ? 1 : 0; }
    // Every post is recorded, even one the fake refuses; acceptPosts decides what the runner is
    // told.
    bool Post(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        posted.push_back({window, message, wParam, lParam});
        return acceptPosts;
    }
    // Returns false for any request it does not know. Known requests get a reply and true.
    bool Ask(const std::string& request, std::string& reply, uint32_t) override
    {
        asked.push_back(request);
        // With frameEveryMs set, the frame count follows the clock: at 12000 ms and 5000 ms a
        // frame it reads 2. When framesMoving is false it repeats the last value.
        if (request == "frames" && frameEveryMs != 0)
            reply = std::to_string(frames = framesMoving ? mNow / frameEveryMs : frames);
        else if (request == "frames")
            reply = std::to_string(frames += framesMoving ? 1 : 0);
        else if (request == "drawn")
            reply = std::to_string(drawn += drawnMoving ? 1 : 0);
        else if (request.rfind("shown ", 0) == 0)
            reply = request == "shown menu" ? "1" : "0";
        else if (request.rfind("capture ", 0) == 0 || request == "redraw")
            reply = "ok";
        else if (request == "size" && !size.empty())
            reply = size;
        else if (request.rfind("state ", 0) == 0)
            reply = request == "state welcome" ? "=Hello, Ada" : "none";
        else if (request.rfind("arm ", 0) == 0 || request.rfind("arm_after ", 0) == 0)
            reply = "ok";
        else if (request == "armed")
            reply = armedLooks-- > 0 ? "1" : armedFinally;
        else
            return false;
        return true;
    }
    // Serves files from the assets map; a path not in it reads as missing.
    bool ReadAsset(const std::string& path, std::string& text) override
    {
        const auto found = assets.find(path);
        if (found == assets.end())
            return false;
        text = found->second;
        return true;
    }
    // Time moves only through Pause, so waits and timeouts cost no real time.
    uint64_t NowMs() override { return mNow; }
    void Pause(uint32_t ms) override { mNow += ms; }

    struct TPost {
        uint32_t window;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        // Defaulted equality lets a whole list of posts be compared at once.
        bool operator==(const TPost&) const = default;
    };
    std::vector<TPost> posted;
    std::vector<std::string> asked;
    bool acceptPosts = true;
    bool framesMoving = true;
    bool drawnMoving = true;
    uint64_t frames = 0;
    // Frames move on with the time instead, one per this many ms (a
    // program slowed down by a loaded machine); 0: one a question.
    uint64_t frameEveryMs = 0;
    uint64_t drawn = 0;
    std::string size; // the "size" reply; none when empty
    // An armed capture waits for this many questions, then answers this.
    int armedLooks = 0;
    // The answer once armedLooks runs out; "0" by default.
    std::string armedFinally = "0";
    std::map<std::string, std::string> assets;

private:
    // Counts FindMainWindow calls.
    int mLooks = 0;
    // Simulated milliseconds, advanced only by Pause.
    uint64_t mNow = 0;
};

// A parse error becomes the failure without running anything. Otherwise the steps run with "/out/"
// as the output folder, which capture requests use as their path prefix.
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
    // lParam packs a point with y in the high 16 bits and x in the low 16: y 20 and x 10 give
    // 1310730.
    const intptr_t at1020 = (20 << 16) | 10;
    const intptr_t at3005 = (5 << 16) | 300;
    // A click is a move, a button down with its button flag, and a button up. Enter posts a
    // character 13 between its key down and key up; the left arrow posts none. Typed UTF-8 becomes
    // one character message per UTF-16 unit, so a four-byte character arrives as a surrogate pair.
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

// Alt+Enter comes as system keys with Alt's context bit and no character;
// the step waits for whole frames drawn after it, and fails when none are
// (a display switch that left the program unable to draw).
TEST(HarnessRunnerTest, AnAltChordPostsSystemKeysAndWaitsForFramesDrawn)
{
    TFakeTarget target;
    std::string failure;
    ASSERT_TRUE(RunScript(target, "wait_main\nkey alt+enter\n", failure)) << failure;
    using P = TFakeTarget::TPost;
    const intptr_t alt = os::kKeyAltContextBit;
    const std::vector<P> expected = {
        {1, os::kWmSysKeyDown, os::kVkReturn, alt | 1},
        {1, os::kWmSysKeyUp, os::kVkReturn, alt | static_cast<intptr_t>(0xC0000001u)},
    };
    EXPECT_EQ(target.posted, expected);
    // drawn advances by one per question, so at least 30 drawn questions were answered after the
    // keys.
    EXPECT_GE(target.drawn, 30u);

    TFakeTarget stuck;
    stuck.drawnMoving = false;
    EXPECT_FALSE(RunScript(stuck, "wait_main\nkey alt+enter\nclose\n", failure));
    EXPECT_EQ(failure, "line 2: no frame was drawn after the keys (0)");
    EXPECT_EQ(stuck.posted.size(), 2u) << "nothing after the failing step";
}

TEST(HarnessRunnerTest, PointsGoInClientPixelsOfAScaledWindow)
{
    // A full-screen window twice the display's size, and one a little
    // smaller than it: the program scales the posted point back onto the
    // display pixel the script names.
    struct TScaleCase {
        const char* size;
        intptr_t at;
    };
    // The size reply gives two sizes, display first; a reply that cannot be read leaves points
    // unscaled. For 1920 x 1080 the smaller ratio is 1080 / 600 = 1.8, the scaled width is 1440,
    // and the bars are (1920 − 1440) / 2 = 240 wide.
    const TScaleCase cases[] = {
        {"800 600 1600 1200", (40 << 16) | 20},
        {"800 600 1024 768", (26 << 16) | 13}, // 12.8, 25.6 up: 10.15, 20.3 back
        {"800 600 800 600", (20 << 16) | 10},
        {"800 600 1920 1080", (36 << 16) | (240 + 18)}, // between bars 240 wide: 18, 36 up
        {"800 600 1280 1024", ((32 + 32) << 16) | 16},  // bars 32 high above and below
        {"garbled", (20 << 16) | 10},
    };
    // Every step that points, also a press that comes before any other
    // pointer step.
    for (const char* step : {"move 10 20", "click 10 20", "press 10 20 menu", "drag 10 20 10 20"}) {
        // A fresh target for each pair, so the window size is asked before the first pointer step.
        for (const TScaleCase& c : cases) {
            TFakeTarget target;
            target.size = c.size;
            std::string failure;
            ASSERT_TRUE(RunScript(target, std::string("wait_main\n") + step + "\n", failure)) << failure;
            ASSERT_FALSE(target.posted.empty());
            // Every post of the step carries the scaled point, not only the first.
            for (const auto& post : target.posted)
                EXPECT_EQ(post.lParam, c.at) << step << " on " << c.size;
        }
    }
}

TEST(HarnessRunnerTest, QuestionsWaitsAndCapturesGoToTheProgram)
{
    TFakeTarget target;
    std::string failure;
    ASSERT_TRUE(RunScript(target,
                          "wait_main\nwait_frames 5\nwait_shown menu\nassert_shown menu\n"
                          "assert_hidden options\nwait_hidden options\nwait_text welcome Ada\n"
                          "assert_text welcome Hello\ncapture start.png\n",
                          failure))
        << failure;
    // The fake counts one frame per frames question, so the count reaching 6 shows the runner kept
    // asking through the five-frame wait.
    EXPECT_GE(target.frames, 6u);
    // The capture step is the last request, and its path is the output folder plus the file name.
    EXPECT_EQ(target.asked.back(), "capture /out/start.png");
}

// "capture_when" hands the program the capture to make when the window's
// text holds the words, and goes on; "wait_capture" waits until the
// program has made it, and fails when it was not made in time or not
// saved.
TEST(HarnessRunnerTest, ArmedCapturesAreMadeByTheProgramAndWaitedFor)
{
    // looks is how many armed questions answer "1" before finally is given. The failure is
    // expected to be empty when the run passes.
    const struct {
        const char* source;
        int looks;
        const char* finally;
        const char* failure; // empty: passes
    } cases[] = {
        {"wait_main\ncapture_when bonus.png mod +15\nclick 1 2\nwait_capture\n", 3, "0", ""},
        {"wait_main\ncapture_when bonus.png mod +15\nwait_capture 100\n", 1000, "0",
         "line 3: capture bonus.png: \"mod\" did not show \"+15\""},
        {"wait_main\ncapture_when bonus.png mod +15\nwait_capture\n", 2, "failed",
         "line 3: capture bonus.png failed"},
        {"wait_main\nwait_capture\n", 0, "0", "line 2: no capture is armed (capture_when first)"},
    };
    for (const auto& c : cases) {
        TFakeTarget target;
        target.armedLooks = c.looks;
        target.armedFinally = c.finally;
        std::string failure;
        EXPECT_EQ(RunScript(target, c.source, failure), c.failure[0] == '\0') << c.source;
        EXPECT_EQ(failure, c.failure) << c.source;
    }
    // The request names the file in the output folder, the window and the
    // words, blanks and all.
    TFakeTarget target;
    std::string failure;
    ASSERT_TRUE(
        RunScript(target, "wait_main\ncapture_when bonus.png mod  Time: +15\nwait_capture\n", failure))
        << failure;
    // The arm request has three lines: the path in the output folder, the window name, and the
    // words. The two blanks after "mod" separate the arguments and are not part of the words.
    EXPECT_NE(std::find(target.asked.begin(), target.asked.end(), "arm /out/bonus.png\nmod\nTime: +15"),
              target.asked.end());
}

// "capture_after" hands the program a capture to make some time after the
// window's text held the words; several wait together for "wait_capture",
// which names what it waited for when it gives up.
TEST(HarnessRunnerTest, DelayedCapturesAreArmedWithTheirTimeAndWaitedFor)
{
    TFakeTarget target;
    target.armedLooks = 2;
    std::string failure;
    ASSERT_TRUE(RunScript(target,
                          "wait_main\ncapture_after 500 early.png mod +30\ncapture_after 3500 gone.png mod +30\n"
                          "click 1 2\nwait_capture\n",
                          failure))
        << failure;
    // Position of a request in the asked list, or the list's size when it was never asked.
    const auto asked = [&](const std::string& request) {
        return std::find(target.asked.begin(), target.asked.end(), request) - target.asked.begin();
    };
    const auto early = asked("arm_after 500 /out/early.png\nmod\n+30");
    const auto gone = asked("arm_after 3500 /out/gone.png\nmod\n+30");
    ASSERT_LT(size_t(gone), target.asked.size());
    // Both captures are armed in script order and before the first armed question, so one
    // wait_capture covers both.
    EXPECT_LT(early, gone);
    EXPECT_LT(gone, asked("armed"));

    TFakeTarget late;
    late.armedLooks = 1000;
    EXPECT_FALSE(RunScript(late, "wait_main\ncapture_after 500 early.png mod +30\nwait_capture 100\n", failure));
    // When the wait gives up, the failure names the first capture still pending, with its delay.
    EXPECT_EQ(failure,
              "line 3: capture early.png: \"mod\" did not show \"+30\", or no frame came 500 ms after it did");
}

struct TFailCase {
    const char* source;
    const char* failure;
};

TEST(HarnessRunnerTest, FailuresNameTheLineAndStopTheRun)
{
    // Posts are refused and frames never move for every case, so each step that depends on them
    // fails at its own line. A state of "none" reads as a window that does not exist.
    const TFailCase cases[] = {
        {"click 1 1\n", "line 1: no main window yet (wait_main first)"},
        {"wait_main\nwait_shown options 100\nclose\n", "line 2: \"options\" was not shown"},
        {"wait_main\nassert_shown options\n", "line 2: \"options\" is not shown"},
        {"wait_main\nassert_hidden menu\n", "line 2: \"menu\" is shown"},
        {"wait_main\nwait_frames 2 \n", "line 2: frames stopped at 0"},
        {"wait_main\nmove 1 1\n", "line 2: the post failed"},
        {"wait_main\nassert_text welcome Ada Lovelace\n",
         "line 2: \"welcome\" reads \"Hello, Ada\", not \"Ada Lovelace\""},
        {"wait_main\nassert_text title x\n", "line 2: \"title\" does not exist, not \"x\""},
        {"wait_main\nwait_text welcome Bob\n", "line 2: \"welcome\" reads \"Hello, Ada\", not \"Bob\""},
    };
    for (const TFailCase& c : cases) {
        TFakeTarget target;
        // Frames stopped and posts refused, so any step that posts or waits for frames fails at
        // once.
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

// A program that draws slowly, as one does on a loaded machine, is still
// followed between the moves; only one whose frames stop fails.
TEST(HarnessRunnerTest, SlowFramesAreWaitedForAndStoppedOnesFail)
{
    for (const bool moving : {true, false}) {
        TFakeTarget target;
        // Frames advance only as the runner pauses, one per 5000 simulated ms, so the runner must
        // wait between the clicks.
        target.frameEveryMs = 5000;
        target.framesMoving = moving;
        std::string failure;
        EXPECT_EQ(RunScript(target, "wait_main\nclick 10 20\nclick 30 40\n", failure), moving) << failure;
        if (!moving) {
            // A program whose frames never move fails at the first click with this message.
            EXPECT_EQ(failure, "line 2: the post failed");
        }
    }
}

// "press" clicks again while the window it waits for does not show, a
// few times, and says so when it never does.
TEST(HarnessRunnerTest, PressClicksAgainUntilTheWindowShows)
{
    // Counts left-button downs, that is, clicks made.
    const auto downs = [](const TFakeTarget& target) {
        return std::count_if(target.posted.begin(), target.posted.end(),
                             [](const auto& post) { return post.message == os::kWmLButtonDown; });
    };
    TFakeTarget shows;
    std::string failure;
    EXPECT_TRUE(RunScript(shows, "wait_main\npress 5 6 menu\n", failure)) << failure;
    // "menu" shows at once, so one click is enough.
    EXPECT_EQ(downs(shows), 1);
    TFakeTarget never;
    EXPECT_FALSE(RunScript(never, "wait_main\npress 5 6 options\n", failure));
    EXPECT_EQ(failure, "line 2: \"options\" did not show after 3 clicks");
    // "options" never shows, so press gives up after exactly three clicks.
    EXPECT_EQ(downs(never), 3);
}

TEST(HarnessRunnerTest, AStopEndsAWaitingRun)
{
    TFakeTarget target;
    std::vector<TStep> steps;
    std::string error;
    ASSERT_TRUE(ParseScript("wait_main\n", steps, error));
    THarnessRunner runner(target, "/out/");
    // A stop requested before Run makes even the first wait_main fail.
    runner.RequestStop();
    EXPECT_FALSE(runner.Run(steps));
    EXPECT_EQ(runner.GetFailure(), "line 1: the program ended first");
}

// A tile game played by the harness: clicks on the cells of a board go to
// rules like the game's, and the board is described as the game does.
class TFakeTileGame : public TFakeTarget {
public:
    // The board is kSide by kSide cells; a cell's index is x * kSide + y.
    static constexpr int kSide = 3;

    // `cells[x * kSide + y]`: the home cell of the tile there, -1 empty.
    TFakeTileGame(bool sliding, std::vector<int> cells) : mSliding(sliding), mCells(std::move(cells)) {}

    // A left-button down is applied to the board before the post is recorded; lParam's low 16 bits
    // are x and its high 16 bits are y.
    bool Post(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        if (message == os::kWmLButtonDown)
            OnClick(int(lParam & 0xFFFF), int(lParam >> 16));
        return TFakeTarget::Post(window, message, wParam, lParam);
    }
    // Only "state game" is answered here. The reply starts with "=", names the game, gives a
    // solved flag, then one line per cell: "empty x y", or "tile x y homeX homeY px py". For
    // example, cell 5 with home 7 gives "tile 1 2 2 1 150 300".
    bool Ask(const std::string& request, std::string& reply, uint32_t timeoutMs) override
    {
        if (request != "state game")
            return TFakeTarget::Ask(request, reply, timeoutMs);
        reply = std::string("=") + (mSliding ? "squares" : "flipsaw") + "\nsolved " +
                (IsSolved() ? "1" : "0") + "\n";
        for (int cell = 0; cell < kSide * kSide; ++cell) {
            const int home = mCells[size_t(cell)];
            const std::string at = std::to_string(cell / kSide) + " " + std::to_string(cell % kSide);
            if (home < 0)
                reply += "empty " + at + "\n";
            else
                reply += "tile " + at + " " + std::to_string(home / kSide) + " " +
                         std::to_string(home % kSide) + " " + std::to_string(Px(cell)) + " " +
                         std::to_string(Py(cell)) + "\n";
        }
        return true;
    }

    // Empty cells are ignored; each tile must sit in its home cell.
    bool IsSolved() const
    {
        for (int cell = 0; cell < kSide * kSide; ++cell) {
            if (mCells[size_t(cell)] >= 0 && mCells[size_t(cell)] != cell)
                return false;
        }
        return true;
    }
    // Every left-button down counts, including clicks that miss the board or hit an empty cell.
    int clicks = 0;

private:
    // The pixel centre of a cell: column x at 100 + 50x and row y at 200 + 50y.
    static int Px(int cell) { return 100 + 50 * (cell / kSide); }
    static int Py(int cell) { return 200 + 50 * (cell % kSide); }

    // A click counts only when it lands exactly on a cell's centre pixel.
    void OnClick(int x, int y)
    {
        ++clicks;
        int cell = -1;
        for (int c = 0; c < kSide * kSide; ++c) {
            if (Px(c) == x && Py(c) == y)
                cell = c;
        }
        // A click off the board or on the empty cell changes nothing.
        if (cell < 0 || mCells[size_t(cell)] < 0)
            return;
        if (mSliding) {
            // Sliding: the tile moves into the empty cell one step away, measured as the sum of
            // the column and row distances.
            for (int other = 0; other < kSide * kSide; ++other) {
                const int apart =
                    std::abs(other / kSide - cell / kSide) + std::abs(other % kSide - cell % kSide);
                if (mCells[size_t(other)] < 0 && apart == 1)
                    std::swap(mCells[size_t(other)], mCells[size_t(cell)]);
            }
        } else if (mFirst < 0) {
            mFirst = cell;
        } else {
            std::swap(mCells[size_t(mFirst)], mCells[size_t(cell)]);
            mFirst = -1;
        }
    }

    bool mSliding;
    std::vector<int> mCells;
    // The cell marked by the first click of a swap, or -1 when none is marked.
    int mFirst = -1;
};

struct TSolveCase {
    bool sliding;
    std::vector<int> cells;
    // An upper bound on clicks that the solver may use.
    int mostClicks; // the shortest way's clicks
};

TEST(HarnessSolverTest, SolveMakesTheMovesThatFinishTheBoard)
{
    // Reversing 0 to 8 takes four swaps (0↔8, 1↔7, 2↔6, 3↔5) at two clicks each, which makes 8. A
    // three-cycle of tiles 0, 1 and 2 takes two swaps, which makes 4.
    const TSolveCase cases[] = {
        {true, {0, 1, 2, 3, 4, 5, 6, 7, -1}, 0},
        {true, {0, 1, 2, 3, 4, 5, 6, -1, 7}, 1},
        // The classic hard position: 31 slides at the least.
        {true, {7, 5, 3, 4, 0, 6, 1, 2, -1}, 31},
        {false, {8, 7, 6, 5, 4, 3, 2, 1, 0}, 8},
        {false, {1, 2, 0, 3, 4, 5, 6, 7, 8}, 4},
    };
    for (const TSolveCase& c : cases) {
        TFakeTileGame game(c.sliding, c.cells);
        std::string failure;
        EXPECT_TRUE(RunScript(game, "wait_main\nsolve game\n", failure)) << failure;
        EXPECT_TRUE(game.IsSolved());
        EXPECT_LE(game.clicks, c.mostClicks);
    }
}

struct TPlanCase {
    const char* state;
    const char* error; // empty: plans
    // The expected moves. A move whose first field is true carries a second point, as in the keys
    // and jigsaw cases, and the jigsaw's turn count lands in the last field.
    std::vector<TMove> moves;
};

TEST(HarnessSolverTest, PlansTheNextMovesOrSaysWhyNot)
{
    const TMove click1{false, 10, 11, 0, 0};
    const TMove click2{false, 20, 21, 0, 0};
    // In gridrotate, a tile's third number is how many clicks it gets: 2 at 10 11, 1 at 20 21,
    // none at 30 31. A solved or busy state plans nothing and is not an error.
    const TPlanCase cases[] = {
        {"gridrotate\nsolved 0\ntile 0 0 2 10 11\ntile 0 1 0 30 31\ntile 1 0 1 20 21\n",
         "",
         {click1, click1, click2}},
        {"pairs\nsolved 0\ncard 0 moon 1 5 5\ncard 1 sun 0 10 11\ncard 2 moon 1 6 6\ncard 3 sun 0 20 21\n",
         "",
         {click1, click2}},
        // A mismatched card left up: its twin is next.
        {"pairs\nsolved 0\ncard 0 moon 1 5 5\ncard 1 moon 0 10 11\ncard 2 sun 1 6 6\ncard 3 sun 1 7 7\n",
         "",
         {click1}},
        {"keys\nsolved 0\ncard 0 iron 1 5 5\ncard 1 brass 0 10 11\nkeyhole iron 1 1\nkeyhole brass 300 200\n",
         "",
         {{true, 10, 11, 300, 200, 0}}},
        {"jigsaw\nsolved 0\npiece p1 10 11 300 200\nturn p1 3\npiece p2 50 50 51 49\n",
         "",
         {{true, 10, 11, 300, 200, 3}}},
        {"keys\nsolved 0\ncard 0 iron 0 5 5\nkeyhole brass 1 1\n", "no keyhole for the key \"iron\"", {}},
        // In number order, wherever the cards lie.
        {"keys\nsolved 0\ncard 0 key3 0 5 5\ncard 1 key1 1 6 6\ncard 2 key2 0 10 11\nkeyhole key2 300 200\n"
         "keyhole key3 1 1\n",
         "",
         {{true, 10, 11, 300, 200, 0}}},
        {"spotdiff\nsolved 0\ndiff d1a 1 5 5\ndiff d1b 0 10 11\ndiff d2a 0 20 21\n", "", {click1}},
        {"squares\nsolved 1\n", "", {}},
        {"squares\nsolved 0\nbusy 1\ntile 0 0 0 0 1 1\n", "", {}},
        {"", "the window describes no game", {}},
        {"chess\nsolved 0\n", "no solver for \"chess\"", {}},
        {"pairs\nsolved 0\ncard 0 moon 1\n", "line 3 of the state: \"card 0 moon 1\"", {}},
        {"flipsaw\nsolved 0\ntile 0 0 0 0 1 1 9\n", "line 3 of the state: \"tile 0 0 0 0 1 1 9\"", {}},
        {"flipsaw\nsolved 0\ntile 0 0 99 0 1 1\n", "a tile lies outside the board", {}},
        {"flipsaw\nsolved 0\ntile 0 0 1 0 1 1\n", "no tile lies in the home cell of another", {}},
        {"squares\nsolved 0\ntile 0 0 0 0 1 1\n", "a sliding board needs one empty cell", {}},
        // Two tiles swapped on a 2 x 1 strip with its gap: no slide brings them home.
        {"squares\nsolved 0\ntile 0 0 1 0 1 1\ntile 1 0 0 0 2 2\nempty 2 0\n",
         "no way to slide the board home",
         {}},
        {"spotdiff\nsolved 0\ndiff d1a 1 5 5\n", "every difference is found, yet the game is not solved", {}},
    };
    for (const TPlanCase& c : cases) {
        TPlan plan;
        std::string error;
        EXPECT_EQ(PlanMoves(c.state, plan, error), c.error[0] == '\0') << c.state;
        EXPECT_EQ(error, c.error) << c.state;
        // Moves are compared in every case, so a failed plan must leave its moves empty.
        EXPECT_TRUE(plan.moves == c.moves) << c.state;
    }
}

// A hidden-object scene as the game describes it: a conversation over it
// first, then a key whose popup wants Enter, a chest that needs the key
// and is listed first, and a cup. A click finds the object whose manifest
// point it hits, and a chest clicked before the key is found stays.
class TFakeScene : public TFakeTarget {
public:
    // Each line is a name and two points. A scene object matches by the first point, and the click
    // goes to the second point shifted by the scene's origin. The background's second point is -1
    // -1.
    static constexpr const char* kManifest = "Background 400 300 -1 -1\n"
                                             "scn1-pick-chest-req-key 700 550 701 551\n"
                                             "scn1-pick-cup 367 272 367 270\n"
                                             "scn1-inv-key 78 558 79 559\n"
                                             "scn1-hint-star 490 49 490 49\n";
    // The manifest sits beside the scene's picture, under the path ManifestOf derives from it.
    TFakeScene() { assets["find/study/study.objects"] = kManifest; }

    bool Post(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        // While talking, each Enter takes one line off the conversation; otherwise it closes the
        // popup.
        if (message == os::kWmKeyDown && wParam == os::kVkReturn) {
            ++enters;
            if (talking > 0)
                --talking;
            else
                popup = false;
        }
        // Clicks count only when no conversation or popup shows. The origin (10, 20) is subtracted
        // to get the point in the scene's own coordinates.
        if (message == os::kWmLButtonDown && talking == 0 && !popup) {
            const int x = int(lParam & 0xFFFF) - 10;
            const int y = int(lParam >> 16) - 20;
            // The chest is found only once the key has been found; an earlier click on it just
            // counts a try.
            if (x == 701 && y == 551 && keyFound)
                chestFound = true;
            else if (x == 79 && y == 559)
                keyFound = popup = true;
            else if (x == 367 && y == 270)
                cupFound = true;
            else if (x == 701 && y == 551)
                ++chestTries;
        }
        return TFakeTarget::Post(window, message, wParam, lParam);
    }
    bool Ask(const std::string& request, std::string& reply, uint32_t timeoutMs) override
    {
        if (request == "shown convBg") {
            reply = talking > 0 ? "1" : "0";
            return true;
        }
        if (request != "state study")
            return TFakeTarget::Ask(request, reply, timeoutMs);
        // With the chest and the cup found, the scene answers "none", as if the level were gone.
        if (chestFound && cupFound) {
            reply = "none";
            return true;
        }
        // The popup line shows while a conversation or popup is up. Objects are listed as "object
        // x y flag", with the chest flagged 1 and listed first. The cup is listed a pixel off its
        // manifest point.
        reply = std::string("=hidden\nsolved 0\n") + (talking > 0 || popup ? "popup 1\n" : "") +
                "picture find/study/study.psd\norigin 10 20\n";
        if (!chestFound)
            reply += "object 700 550 1\n";
        if (!cupFound)
            reply += "object 368 272 0\n";
        if (!keyFound)
            reply += "object 78 558 0\n";
        return true;
    }

    int talking = 0;
    bool popup = false;
    bool keyFound = false;
    bool cupFound = false;
    bool chestFound = false;
    int chestTries = 0;
    int enters = 0;
};

// The run is talk, then find.
TEST(HarnessFindTest, FindsEveryObjectByTheManifestAndMovesPopupsOn)
{
    TFakeScene scene;
    scene.talking = 2;
    std::string failure;
    ASSERT_TRUE(RunScript(scene, "wait_main\ntalk\nfind study\n", failure)) << failure;
    EXPECT_TRUE(scene.keyFound && scene.cupFound && scene.chestFound);
    // What needs an item comes last; the key's popup took one Enter.
    EXPECT_EQ(scene.chestTries, 0);
    // Two Enters for the conversation and one for the key's popup.
    EXPECT_EQ(scene.enters, 3);
}

// A part of the scene, then the rest: "find_some" stops after its clicks
// and the scene plays on.
TEST(HarnessFindTest, FindSomeStopsAfterItsClicks)
{
    TFakeScene scene;
    std::string failure;
    // One click goes to the cup, the first unflagged object; the key and the chest are left.
    ASSERT_TRUE(RunScript(scene, "wait_main\nfind_some 1 study\n", failure)) << failure;
    EXPECT_TRUE(scene.cupFound);
    EXPECT_FALSE(scene.keyFound);
    EXPECT_FALSE(scene.chestFound);
    // The same scene plays on in a new run, where the rest is found.
    ASSERT_TRUE(RunScript(scene, "wait_main\nfind_some 1 study\nfind study\n", failure)) << failure;
    EXPECT_TRUE(scene.keyFound && scene.chestFound);
}

TEST(HarnessFindTest, FailsOnAMissingManifestOrAPointThatFindsNothing)
{
    TFakeScene noManifest;
    noManifest.assets.clear();
    std::string failure;
    EXPECT_FALSE(RunScript(noManifest, "wait_main\nfind study\n", failure));
    // The manifest path in the message is derived from the scene's name.
    EXPECT_EQ(failure, "line 2: \"study\": no manifest find/study/study.objects");

    // The cup's layer point misses it: the same click is not made forever.
    TFakeScene missing;
    missing.assets["find/study/study.objects"] = "scn1-pick-cup 367 272 5 5\nscn1-inv-key 78 558 79 559\n"
                                                 "scn1-pick-chest-req-key 700 550 701 551\n";
    EXPECT_FALSE(RunScript(missing, "wait_main\nfind study\n", failure));
    // The cup's click point is 5 5 plus the origin, 15 25. No object answers there, so find stops
    // instead of clicking again.
    EXPECT_EQ(failure, "line 2: \"study\": a click at 15 25 finds nothing");

    TFakeScene quiet;
    // No conversation ever shows, so talk fails once its 500 ms run out.
    EXPECT_FALSE(RunScript(quiet, "wait_main\ntalk 500\n", failure));
    EXPECT_EQ(failure, "line 2: no conversation showed");
}

// A level's closing words, then at once the next level's opening words,
// its own level gone: the program runs ahead of the harness's looks, so
// the next conversation may already show when the harness looks for the
// end of the first.
class TFakeLevelChange : public TFakeTarget {
public:
    bool Post(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        // Each Enter goes to the closing words first and to the opening words only after them.
        if (message == os::kWmKeyDown && wParam == os::kVkReturn) {
            if (closing > 0)
                --closing;
            else if (opening > 0)
                --opening;
        }
        return TFakeTarget::Post(window, message, wParam, lParam);
    }
    bool Ask(const std::string& request, std::string& reply, uint32_t timeoutMs) override
    {
        // The conversation background shows while either conversation lasts, but "study" shows
        // only during the closing words.
        if (request == "shown convBg")
            reply = closing > 0 || opening > 0 ? "1" : "0";
        else if (request == "shown study")
            reply = closing > 0 ? "1" : "0";
        else
            return TFakeTarget::Ask(request, reply, timeoutMs);
        return true;
    }
    int closing = 2; // Enters left in the study's closing words
    int opening = 2; // and in the next level's opening words
};

TEST(HarnessTalkTest, TalkInMovesOnOnlyItsOwnLevelsConversation)
{
    TFakeLevelChange own;
    std::string failure;
    // talk_in study stops once "study" is no longer shown, even though another conversation still
    // shows.
    ASSERT_TRUE(RunScript(own, "wait_main\ntalk_in study\n", failure)) << failure;
    EXPECT_EQ(own.closing, 0);
    EXPECT_EQ(own.opening, 2) << "the next level's words are left for the next step";
    // A plain talk then moves on the next level's opening words.
    ASSERT_TRUE(RunScript(own, "wait_main\ntalk\n", failure)) << failure;
    EXPECT_EQ(own.opening, 0);
}

TEST(HarnessFindTest, PlansOneClickOrSaysWhyNot)
{
    const std::string manifest = TFakeScene::kManifest;
    // Each click is the manifest's second point plus the origin: the cup's 367 270 becomes 377
    // 290, and the chest's 701 551 becomes 711 571.
    const TMove cup{false, 377, 290, 0, 0};
    const TMove chest{false, 711, 571, 0, 0};
    // The chest at 701 549 still matches its manifest point 700 550, a pixel away. The
    // background's point and a spot at 10 10 match nothing, and a popup or a busy game plans no
    // click.
    const TPlanCase cases[] = {
        {"hidden\nsolved 0\npicture a.psd\norigin 10 20\nobject 700 550 1\nobject 367 272 0\n", "", {cup}},
        {"hidden\nsolved 0\norigin 10 20\nobject 701 549 1\n", "", {chest}},
        {"hidden\nsolved 1\n", "", {}},
        {"hidden\nsolved 0\npopup 1\nobject 367 272 0\n", "", {}},
        {"hidden\nsolved 0\nbusy 1\nobject 367 272 0\n", "", {}},
        {"squares\nsolved 0\n", "the window is no hidden-object scene", {}},
        {"hidden\nsolved 0\nobject 367\n", "line 3 of the state: \"object 367\"", {}},
        {"hidden\nsolved 0\n", "nothing is left to find, yet the level is not complete", {}},
        {"hidden\nsolved 0\nobject 400 300 0\n", "the manifest has no point for the object at 400 300", {}},
        {"hidden\nsolved 0\nobject 10 10 0\n", "the manifest has no point for the object at 10 10", {}},
    };
    for (const TPlanCase& c : cases) {
        TPlan plan;
        std::string error;
        EXPECT_EQ(PlanFind(c.state, manifest, plan, error), c.error[0] == '\0') << c.state;
        EXPECT_EQ(error, c.error) << c.state;
        EXPECT_TRUE(plan.moves == c.moves) << c.state;
    }
    // The picture path is read from the state's picture line.
    EXPECT_EQ(PictureOf("hidden\npicture find/off_boards1/off_boards2.psd\n"),
              "find/off_boards1/off_boards2.psd");
    // The last extension gives way to ".objects", and a path without one gets it appended; a dot
    // in a folder name, as in "v1.0", is left alone.
    EXPECT_EQ(ManifestOf("find/off_boards1/off_boards2.psd"), "find/off_boards1/off_boards2.objects");
    EXPECT_EQ(ManifestOf("find/v1.0/scene"), "find/v1.0/scene.objects");
}

// A text on a ground that darkens row by row, as a scene's wall does:
// letters of the text's colour with soft edges (half blends) at their
// sides, 40 x 16 in all.
TCapture TextOnGround()
{
    // The capture is 40 x 16 ARGB pixels stored row by row.
    TCapture capture;
    capture.width = 40;
    capture.height = 16;
    for (uint32_t row = 0; row < 16; ++row) {
        // The ground's red channel rises by 4 a row from 100; green stays at 60 and blue at 40.
        // Row 0 is 643c28 and row 15 is a03c28.
        const uint32_t ground = ((100 + 4 * row) << 16) | (60 << 8) | 40;
        for (uint32_t column = 0; column < 40; ++column)
            capture.argb.push_back(0xFF000000 | ground);
    }
    // Averages two colours channel by channel over RGB; alpha is left for the caller to set.
    const auto blend = [](uint32_t a, uint32_t b) {
        uint32_t mixed = 0;
        for (int shift : {0, 8, 16})
            mixed |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
        return mixed;
    };
    // Text occupies rows 5 to 10.
    for (uint32_t row = 5; row <= 10; ++row) {
        uint32_t* line = &capture.argb[row * 40];
        // From column 10, the step is 3 after any column whose remainder mod 4 is 1, else 1. Text
        // therefore lands on columns 10–13, 16–17, 20–21 and 24–25 of each row, and the gaps keep
        // the ground.
        for (uint32_t column = 10; column <= 25; column += (column % 4 == 1 ? 3 : 1))
            line[column] = 0xFFF0E6C8;
        // Columns 9 and 26 become half text, half ground: the soft edges.
        line[9] = 0xFF000000 | blend(line[9], 0xF0E6C8);
        line[26] = 0xFF000000 | blend(line[26], 0xF0E6C8);
    }
    return capture;
}

struct TClearCase {
    const char* line;
    bool covered;    // a dark plate lies over the text's right half
    const char* why; // empty: holds
};

// Each case gets a fresh capture. A covered one has a dark plate over rows 3 to 8 and columns 20
// to 23, 24 pixels in all, whose first pixel is at 20 3.
template <size_t N> void ExpectClearCases(const TClearCase (&cases)[N])
{
    for (const TClearCase& c : cases) {
        TCapture capture = TextOnGround();
        if (c.covered) {
            for (uint32_t row = 3; row <= 8; ++row)
                for (uint32_t column = 20; column <= 23; ++column)
                    capture.argb[row * 40 + column] = 0xFF0A1014;
        }
        std::string why;
        EXPECT_EQ(CheckLayoutLine(capture, c.line, why), c.why[0] == '\0') << c.line;
        EXPECT_EQ(why, c.why) << c.line;
    }
}

TEST(CaptureLayoutTest, AClearTextStandsAloneWholeInItsRegion)
{
    // The line reads as a region's x, y, width and height, a colour and a final number; without
    // that number the line is rejected. A region starting at column 12 cuts through the text's
    // column 12. Columns 28 to 37 hold no text. A region from 30 that is 12 wide runs past the
    // 40-pixel picture.
    const TClearCase cases[] = {
        {"clear sign 2 2 36 12 f0e6c8 4", false, ""},
        // Something over the text is neither the text nor its ground.
        {"clear sign 2 2 36 12 f0e6c8 4", true,
         "sign: 24 pixels are neither the text nor its ground, the first 0a1014 at 20 3"},
        // A text moved partly out of its place reaches the region's edge.
        {"clear sign 12 2 26 12 f0e6c8 4", false, "sign: the text reaches the edge at 12 5"},
        {"clear sign 28 2 10 12 f0e6c8 4", false, "sign: no text of f0e6c8 (0 pixels)"},
        {"clear sign 30 2 12 12 f0e6c8 4", false, "sign: not inside the picture"},
        {"clear sign 2 2 36 12 f0e6c8", false, "bad clear line"},
    };
    ExpectClearCases(cases);
}

// The text's letters cover rows 5 to 10 of 16: halfway down the whole
// picture, and within a row of it in a region one row shorter.
TEST(CaptureLayoutTest, AMiddleTextStandsHalfwayDownItsRegion)
{
    // The text covers rows 5 to 10. A region of rows 1 to 15 leaves 4 rows above and 5 below,
    // within a row, so it holds. Rows 2 to 15 leave 3 above and 5 below, and rows 0 to 12 leave 5
    // above and 2 below, so both fail.
    const TClearCase cases[] = {
        {"middle sign 2 0 36 16 f0e6c8 4", false, ""},
        {"middle sign 2 1 36 15 f0e6c8 4", false, ""},
        {"middle sign 2 2 36 14 f0e6c8 4", false, "sign: 3 rows above the text, 5 below"},
        {"middle sign 2 0 36 13 f0e6c8 4", false, "sign: 5 rows above the text, 2 below"},
        // In the middle, but not alone.
        {"middle sign 2 0 36 16 f0e6c8 4", true,
         "sign: 24 pixels are neither the text nor its ground, the first 0a1014 at 20 3"},
        {"middle sign 2 0 36 16 f0e6c8", false, "bad middle line"},
    };
    ExpectClearCases(cases);
}

} // namespace
