#pragma once
// Carries out a parsed script against a running program: input goes to the
// main window as posted messages, questions go to the program's main thread
// between frames (frames, captures, shown windows). The target is an
// interface so the steps can be tested without a program.

#include "tools/harness/harnessscript.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace harness {

class THarnessTarget {
public:
    virtual ~THarnessTarget() = default;
    // The main window's handle; 0 while there is none.
    virtual uint32_t FindMainWindow() = 0;
    virtual bool Post(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // A question for the program; false when unanswered within `timeoutMs`.
    virtual bool Ask(const std::string& request, std::string& reply, uint32_t timeoutMs) = 0;
    // A text file of the program's assets folder (a scene's manifest);
    // false when it cannot be read.
    virtual bool ReadAsset(const std::string& path, std::string& text) = 0;
    // Real time, for the runner's own waiting.
    virtual uint64_t NowMs() = 0;
    virtual void Pause(uint32_t ms) = 0;
};

class THarnessRunner {
public:
    // Captures are written below `outputFolder` (ending in '/').
    THarnessRunner(THarnessTarget& target, std::string outputFolder);

    // Runs every step in order; false at the first that fails, with
    // GetFailure telling which and why. RequestStop makes a waiting step
    // fail at once (the program is ending).
    bool Run(const std::vector<TStep>& steps);
    void RequestStop() { mStop = true; }
    const std::string& GetFailure() const { return mFailure; }

private:
    bool RunStep(const TStep& step);
    bool Fail(const std::string& why);
    // Polls `ready` until it holds or `timeoutMs` passes.
    template <typename TReady> bool WaitFor(uint32_t timeoutMs, TReady ready);
    bool AskNumber(const std::string& request, uint64_t& value);
    // A yes-or-no question ("1" is yes).
    bool AskFlag(const std::string& request, bool& flag);
    bool IsShown(const std::string& name, bool& shown);
    // Shown in the top modal window (see "wait_ready").
    bool IsReady(const std::string& name, bool& ready);
    // The window's state description; `exists` false when there is none.
    bool ReadState(const std::string& name, std::string& state, bool& exists);
    // `passed`: how many went by, also when it fails.
    bool WaitFrames(uint64_t count, uint32_t timeoutMs, uint64_t& passed);
    // `turns` right clicks while the piece is held.
    bool Drag(int x1, int y1, int x2, int y2, int turns);
    // Plays the game window the step names: reads its state, has
    // `planner` (state, plan, error) plan the next moves, makes them, and
    // again until it is solved or gone after our moves.
    template <typename TPlanner> bool Play(const TStep& step, TPlanner planner);
    bool Solve(const TStep& step);
    // A hidden-object scene by its manifest's points.
    bool Find(const TStep& step);
    // Clicks until the window named shows.
    bool Press(const TStep& step);
    // A conversation moved on to its end; with a name, only while that
    // level window shows.
    bool Talk(const TStep& step);
    // Down, the control keys' character, up.
    bool PostKey(uintptr_t vk);
    // Down and up with Alt held, then until whole frames are drawn again
    // (fails the step when none are).
    bool PostAltKey(uintptr_t vk, uint32_t timeoutMs);
    // Asks how display pixels (the script's) map to client pixels (the
    // posts'); unscaled when the program does not say.
    void ReadScale();
    bool PostMouse(uint32_t message, uintptr_t keys, int x, int y);
    // Moves there, lets the program take the move in, then presses and
    // releases `button` (left or right).
    bool ClickAt(int x, int y, bool right = false);
    bool PostText(const std::string& utf8);

    THarnessTarget& mTarget;
    std::string mOutputFolder;
    std::atomic<bool> mStop{false};
    uint32_t mWindow = 0;
    std::string mFailure;
    int mLine = 0;
    // The last "capture_when" or "capture_after" step.
    TStep mArmed;
    int mScale[4] = {1, 1, 1, 1}; // display width, height; client width, height
};

} // namespace harness
