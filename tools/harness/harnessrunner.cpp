#include "tools/harness/harnessrunner.h"

#include "core/os/display/presenter.h"
#include "core/os/window/messages.h"
#include "tools/harness/findplanner.h"
#include "tools/harness/solvers.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace harness {
namespace {

// How long one question may wait for the main thread, and how often a
// waiting step looks again.
constexpr uint32_t kAskMs = 10000;
constexpr uint32_t kPollMs = 10;
// How long the program may take over the few frames a step waits for
// between its moves before the harness takes it to have stopped. Generous:
// one frame may load a scene, and a sanitizer build on a loaded machine
// takes seconds over that.
constexpr uint32_t kFramesMs = 30000;
// Frames between a plan's moves and the next look at the game, so that
// the game has taken the moves in.
constexpr uint64_t kSettleFrames = 3;
// Frames between two presses of Enter in a conversation: a line shows
// whole on the first.
constexpr uint64_t kTalkFrames = 10;
// Frames without a conversation after which one is taken to be over.
constexpr uint64_t kTalkGapFrames = 30;
// The window a conversation shows while it runs.
constexpr const char* kConversation = "convBg";
// A click repeated this often without the scene changing finds nothing.
constexpr int kMostRepeats = 3;
// Frames between the move to a point and the press there. A move arms
// the window's watch for the pointer leaving; as the system's pointer is
// not over the window, the program hears at once that it left, and that
// news must come before the press, not between the press and the release,
// where it would cancel the press.
constexpr uint64_t kPointerFrames = 2;
// Frames drawn anew before a capture, and how long to wait for them.
constexpr uint64_t kRedrawFrames = 2;
constexpr uint32_t kRedrawMs = 2000;
// Frames a window must stay ready for input before "wait_ready" trusts it.
constexpr uint64_t kSteadyFrames = 30;
// "press": frames to wait for the window a click should show, and how
// many clicks it makes in all.
constexpr uint64_t kPressFrames = 60;
constexpr int kPressTries = 3;
// Frames drawn after a key with Alt held before the next step: a display
// switch is over once the program draws whole frames again.
constexpr uint64_t kChordFrames = 30;

intptr_t PackPoint(int x, int y)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(x & 0xFFFF));
}

// Decodes one UTF-8 sequence at `i`; U+FFFD for a malformed one.
uint32_t NextCodePoint(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i++);
    int more = 0;
    uint32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF5) {
        more = 3;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        more = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        more = 1;
        code = lead & 0x1F;
    } else if (lead >= 0x80) {
        return 0xFFFD;
    }
    for (int k = 0; k < more; ++k) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (byte(i++) & 0x3F);
    }
    return code;
}

} // namespace

THarnessRunner::THarnessRunner(THarnessTarget& target, std::string outputFolder)
    : mTarget(target), mOutputFolder(std::move(outputFolder))
{
}

bool THarnessRunner::Run(const std::vector<TStep>& steps)
{
    mFailure.clear();
    for (const TStep& step : steps) {
        mLine = step.line;
        if (mStop)
            return Fail("the program ended first");
        if (!RunStep(step))
            return false;
    }
    return true;
}

bool THarnessRunner::Fail(const std::string& why)
{
    mFailure = "line " + std::to_string(mLine) + ": " + why;
    return false;
}

template <typename TReady> bool THarnessRunner::WaitFor(uint32_t timeoutMs, TReady ready)
{
    const uint64_t end = mTarget.NowMs() + timeoutMs;
    while (!mStop) {
        if (ready())
            return true;
        if (mTarget.NowMs() >= end)
            return false;
        mTarget.Pause(kPollMs);
    }
    return false;
}

bool THarnessRunner::AskNumber(const std::string& request, uint64_t& value)
{
    std::string reply;
    if (!mTarget.Ask(request, reply, kAskMs))
        return false;
    const auto result = std::from_chars(reply.data(), reply.data() + reply.size(), value);
    return result.ec == std::errc();
}

bool THarnessRunner::AskFlag(const std::string& request, bool& flag)
{
    std::string reply;
    if (!mTarget.Ask(request, reply, kAskMs))
        return false;
    flag = reply == "1";
    return true;
}

bool THarnessRunner::IsShown(const std::string& name, bool& shown)
{
    return AskFlag("shown " + name, shown);
}

bool THarnessRunner::IsReady(const std::string& name, bool& ready)
{
    return AskFlag("ready " + name, ready);
}

bool THarnessRunner::ReadState(const std::string& name, std::string& state, bool& exists)
{
    std::string reply;
    if (!mTarget.Ask("state " + name, reply, kAskMs))
        return false;
    exists = !reply.empty() && reply[0] == '=';
    state = exists ? reply.substr(1) : std::string();
    return true;
}

bool THarnessRunner::WaitFrames(uint64_t count, uint32_t timeoutMs, uint64_t& passed)
{
    passed = 0;
    uint64_t start = 0;
    if (!AskNumber("frames", start))
        return false;
    uint64_t now = start;
    const bool done = WaitFor(timeoutMs, [&] { return AskNumber("frames", now) && now >= start + count; });
    passed = now - start;
    return done;
}

bool THarnessRunner::Drag(int x1, int y1, int x2, int y2, int turns)
{
    // In steps, as a hand moves: a game may follow the pointer frame by frame.
    constexpr int kSteps = 8;
    uint64_t passed = 0;
    if (!PostMouse(os::kWmMouseMove, 0, x1, y1) || !WaitFrames(kPointerFrames, kFramesMs, passed) ||
        !PostMouse(os::kWmLButtonDown, os::kMkLButton, x1, y1))
        return false;
    for (int i = 0; i < turns; ++i) {
        if (!PostMouse(os::kWmRButtonDown, os::kMkLButton | os::kMkRButton, x1, y1) ||
            !PostMouse(os::kWmRButtonUp, os::kMkLButton, x1, y1))
            return false;
    }
    for (int i = 1; i <= kSteps; ++i) {
        if (!PostMouse(os::kWmMouseMove, os::kMkLButton, x1 + (x2 - x1) * i / kSteps,
                       y1 + (y2 - y1) * i / kSteps))
            return false;
    }
    return PostMouse(os::kWmLButtonUp, 0, x2, y2);
}

template <typename TPlanner> bool THarnessRunner::Play(const TStep& step, TPlanner planner)
{
    const uint64_t end = mTarget.NowMs() + step.timeoutMs;
    bool moved = false;
    int made = 0;
    std::string lastError = "the game was not finished in time";
    while (!mStop && mTarget.NowMs() < end) {
        std::string state;
        bool exists = false;
        if (!ReadState(step.text, state, exists))
            return Fail("the program did not answer");
        if (!exists) {
            // Gone after our moves: the level completed and moved on.
            if (moved)
                return true;
            mTarget.Pause(kPollMs);
            continue;
        }
        ReadScale();
        TPlan plan;
        if (!planner(state, plan, lastError))
            return Fail("\"" + step.text + "\": " + lastError);
        if (plan.solved)
            return true;
        if (plan.popup && !PostKey(os::kVkReturn))
            return Fail("the post failed");
        for (const TMove& move : plan.moves) {
            if (step.moves > 0 && made >= step.moves)
                break;
            const bool posted =
                move.drag ? Drag(move.x, move.y, move.x2, move.y2, move.turns) : ClickAt(move.x, move.y);
            if (!posted)
                return Fail("the post failed");
            moved = true;
            ++made;
        }
        uint64_t passed = 0;
        if (!WaitFrames(plan.popup ? kTalkFrames : kSettleFrames, kFramesMs, passed))
            return Fail("frames stopped while playing");
        // The moves asked for are made; the game plays on.
        if (step.moves > 0 && made >= step.moves)
            return true;
    }
    return Fail("\"" + step.text + "\": " + lastError);
}

bool THarnessRunner::Solve(const TStep& step)
{
    return Play(step, [](const std::string& state, TPlan& plan, std::string& error) {
        return PlanMoves(state, plan, error);
    });
}

bool THarnessRunner::Find(const TStep& step)
{
    std::string picture;
    std::string manifest;
    std::string lastState;
    int repeats = 0;
    return Play(step, [&](const std::string& state, TPlan& plan, std::string& error) {
        if (const std::string wanted = PictureOf(state); wanted != picture) {
            picture = wanted;
            if (!mTarget.ReadAsset(ManifestOf(picture), manifest)) {
                error = "no manifest " + ManifestOf(picture);
                return false;
            }
        }
        if (!PlanFind(state, manifest, plan, error))
            return false;
        if (plan.moves.empty())
            return true;
        // The same click on an unchanged scene again and again: the point
        // finds nothing.
        repeats = state == lastState ? repeats + 1 : 0;
        lastState = state;
        if (repeats >= kMostRepeats) {
            error = "a click at " + std::to_string(plan.moves.front().x) + " " +
                    std::to_string(plan.moves.front().y) + " finds nothing";
            return false;
        }
        return true;
    });
}

bool THarnessRunner::Press(const TStep& step)
{
    bool shown = false;
    for (int attempt = 0; attempt < kPressTries && !mStop; ++attempt) {
        // The window's scale as it is now: a press may be the first step
        // that points, and the display may have switched between tries.
        ReadScale();
        if (!ClickAt(step.x, step.y))
            return Fail("the post failed");
        uint64_t start = 0;
        uint64_t now = 0;
        if (!AskNumber("frames", start))
            return Fail("the program did not answer");
        const auto answered = [&] {
            return (IsShown(step.text, shown) && shown) ||
                   (AskNumber("frames", now) && now >= start + kPressFrames);
        };
        if (!WaitFor(step.timeoutMs, answered))
            return Fail("frames stopped after the click");
        if (shown)
            return true;
    }
    return Fail("\"" + step.text + "\" did not show after " + std::to_string(kPressTries) + " clicks");
}

bool THarnessRunner::Talk(const TStep& step)
{
    bool shown = false;
    if (!WaitFor(step.timeoutMs, [&] { return IsShown(kConversation, shown) && shown; }))
        return Fail("no conversation showed");
    const uint64_t end = mTarget.NowMs() + step.timeoutMs;
    while (!mStop && mTarget.NowMs() < end) {
        if (!IsShown(kConversation, shown))
            return Fail("the program did not answer");
        uint64_t passed = 0;
        if (!shown) {
            // A level may run two conversations one after the other: over
            // once none follows a while later.
            if (!WaitFrames(kTalkGapFrames, kFramesMs, passed) || !IsShown(kConversation, shown))
                return Fail("the program did not answer");
            if (!shown)
                return true;
        }
        // The frames waited for pass at the program's pace, not ours: by
        // the time we look again its level may have ended and the next
        // one's conversation begun. That one is not ours to move on.
        bool level = true;
        if (!step.text.empty() && !IsShown(step.text, level))
            return Fail("the program did not answer");
        if (!level)
            return true;
        if (!PostKey(os::kVkReturn) || !WaitFrames(kTalkFrames, kFramesMs, passed))
            return Fail("the conversation stopped");
    }
    return Fail("the conversation did not end in time");
}

bool THarnessRunner::PostKey(uintptr_t vk)
{
    // A posted key makes no character of itself; the control keys bring
    // theirs as the keyboard would.
    const bool control = vk == os::kVkReturn || vk == os::kVkEscape || vk == os::kVkTab || vk == os::kVkBack;
    return mTarget.Post(mWindow, os::kWmKeyDown, vk, 1) &&
           (!control || mTarget.Post(mWindow, os::kWmChar, vk, 1)) &&
           mTarget.Post(mWindow, os::kWmKeyUp, vk, static_cast<intptr_t>(0xC0000001u));
}

bool THarnessRunner::PostAltKey(uintptr_t vk, uint32_t timeoutMs)
{
    // With Alt held the keys come as system keys, with their context bit.
    uint64_t drawn = 0;
    uint64_t now = 0;
    if (!AskNumber("drawn", drawn))
        return Fail("the program did not answer");
    const intptr_t alt = os::kKeyAltContextBit;
    if (!mTarget.Post(mWindow, os::kWmSysKeyDown, vk, alt | 1) ||
        !mTarget.Post(mWindow, os::kWmSysKeyUp, vk, alt | static_cast<intptr_t>(0xC0000001u)))
        return Fail("the post failed");
    if (!WaitFor(timeoutMs, [&] { return AskNumber("drawn", now) && now >= drawn + kChordFrames; }))
        return Fail("no frame was drawn after the keys (" + std::to_string(now - drawn) + ")");
    return true;
}

void THarnessRunner::ReadScale()
{
    std::string reply;
    int values[4] = {0, 0, 0, 0};
    if (!mTarget.Ask("size", reply, kAskMs))
        return;
    const char* at = reply.data();
    const char* end = at + reply.size();
    for (int& value : values) {
        while (at < end && *at == ' ')
            ++at;
        const auto result = std::from_chars(at, end, value);
        if (result.ec != std::errc() || value <= 0)
            return;
        at = result.ptr;
    }
    std::copy(std::begin(values), std::end(values), std::begin(mScale));
}

bool THarnessRunner::PostMouse(uint32_t message, uintptr_t keys, int x, int y)
{
    // The program shows its display letterboxed in a window of another
    // shape. Rounded up, so the program's own mapping back lands on the
    // pixel.
    const os::TPixelRect fit = os::FitPicture(mScale[0], mScale[1], mScale[2], mScale[3]);
    const auto toClient = [](int value, int display, int from, int length) {
        return from + int((int64_t(value) * length + display - 1) / display);
    };
    return mTarget.Post(mWindow, message, keys,
                        PackPoint(toClient(x, mScale[0], fit.left, fit.right - fit.left),
                                  toClient(y, mScale[1], fit.top, fit.bottom - fit.top)));
}

bool THarnessRunner::ClickAt(int x, int y, bool right)
{
    const uint32_t down = right ? os::kWmRButtonDown : os::kWmLButtonDown;
    const uint32_t up = right ? os::kWmRButtonUp : os::kWmLButtonUp;
    const uintptr_t button = right ? os::kMkRButton : os::kMkLButton;
    uint64_t passed = 0;
    return PostMouse(os::kWmMouseMove, 0, x, y) && WaitFrames(kPointerFrames, kFramesMs, passed) &&
           PostMouse(down, button, x, y) && PostMouse(up, 0, x, y);
}

bool THarnessRunner::PostText(const std::string& utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t code = NextCodePoint(utf8, i);
        if (code < 0x10000) {
            if (!mTarget.Post(mWindow, os::kWmChar, code, 1))
                return false;
            continue;
        }
        const uint32_t rest = code - 0x10000;
        if (!mTarget.Post(mWindow, os::kWmChar, 0xD800 + (rest >> 10), 1) ||
            !mTarget.Post(mWindow, os::kWmChar, 0xDC00 + (rest & 0x3FF), 1))
            return false;
    }
    return true;
}

bool THarnessRunner::RunStep(const TStep& step)
{
    if (step.kind == TStepKind::kSeed)
        return true; // taken before the program started
    if (step.kind == TStepKind::kWaitMain) {
        if (!WaitFor(step.timeoutMs, [this] { return (mWindow = mTarget.FindMainWindow()) != 0; }))
            return Fail("no main window");
        return true;
    }
    if (mWindow == 0)
        return Fail("no main window yet (wait_main first)");

    if (step.kind == TStepKind::kMove || step.kind == TStepKind::kClick || step.kind == TStepKind::kDrag)
        ReadScale();
    switch (step.kind) {
    case TStepKind::kWaitFrames: {
        uint64_t passed = 0;
        return WaitFrames(uint64_t(step.x), step.timeoutMs, passed) ||
               Fail("frames stopped at " + std::to_string(passed));
    }
    case TStepKind::kWaitShown: {
        bool shown = false;
        if (!WaitFor(step.timeoutMs, [&] { return IsShown(step.text, shown) && shown; }))
            return Fail("\"" + step.text + "\" was not shown");
        return true;
    }
    case TStepKind::kWaitReady: {
        // Ready, and still ready some frames later: a level opens under
        // its fade-in a frame or two after it shows.
        bool ready = false;
        const auto steady = [&] {
            uint64_t passed = 0;
            return IsReady(step.text, ready) && ready && WaitFrames(kSteadyFrames, kFramesMs, passed) &&
                   IsReady(step.text, ready) && ready;
        };
        if (!WaitFor(step.timeoutMs, steady))
            return Fail("\"" + step.text + "\" was not ready for input");
        return true;
    }
    case TStepKind::kWaitHidden: {
        bool shown = true;
        if (!WaitFor(step.timeoutMs, [&] { return IsShown(step.text, shown) && !shown; }))
            return Fail("\"" + step.text + "\" stayed shown");
        return true;
    }
    case TStepKind::kWaitText:
    case TStepKind::kAssertText: {
        std::string state;
        bool exists = false;
        const auto holds = [&] {
            return ReadState(step.text, state, exists) && exists &&
                   state.find(step.expected) != std::string::npos;
        };
        const bool found = step.kind == TStepKind::kWaitText ? WaitFor(step.timeoutMs, holds) : holds();
        if (!found)
            return Fail("\"" + step.text + "\" " + (exists ? "reads \"" + state + "\"" : "does not exist") +
                        ", not \"" + step.expected + "\"");
        return true;
    }
    case TStepKind::kDrag:
        return Drag(step.x, step.y, step.x2, step.y2, 0) || Fail("the post failed");
    case TStepKind::kSolve:
        return Solve(step);
    case TStepKind::kAssertShown:
    case TStepKind::kAssertHidden: {
        bool shown = false;
        if (!IsShown(step.text, shown))
            return Fail("the program did not answer");
        if (shown != (step.kind == TStepKind::kAssertShown))
            return Fail("\"" + step.text + (shown ? "\" is shown" : "\" is not shown"));
        return true;
    }
    case TStepKind::kMove:
        return PostMouse(os::kWmMouseMove, 0, step.x, step.y) || Fail("the post failed");
    case TStepKind::kClick:
        return ClickAt(step.x, step.y, step.right) || Fail("the post failed");
    case TStepKind::kPress:
        return Press(step);
    case TStepKind::kKey:
        return step.alt ? PostAltKey(static_cast<uintptr_t>(step.x), step.timeoutMs)
                        : PostKey(static_cast<uintptr_t>(step.x)) || Fail("the post failed");
    case TStepKind::kFind:
        return Find(step);
    case TStepKind::kTalk:
        return Talk(step);
    case TStepKind::kType:
        return PostText(step.text) || Fail("the post failed");
    case TStepKind::kCapture: {
        // Drawn anew first: the screen is redrawn only where it changed,
        // and at its own pace. Two whole frames after the request (the
        // first may have begun before it), unless none comes for a while:
        // a screen where no time passes draws nothing new.
        std::string reply;
        uint64_t drawn = 0;
        uint64_t now = 0;
        if (!AskNumber("drawn", drawn) || !mTarget.Ask("redraw", reply, kAskMs))
            return Fail("capture " + step.text + ": no redraw");
        WaitFor(kRedrawMs, [&] { return AskNumber("drawn", now) && now >= drawn + kRedrawFrames; });
        if (!mTarget.Ask("capture " + mOutputFolder + step.text, reply, kAskMs) || reply != "ok")
            return Fail("capture " + step.text + " failed");
        return true;
    }
    case TStepKind::kCaptureWhen:
    case TStepKind::kCaptureAfter: {
        std::string reply;
        mArmed = step;
        const std::string verb =
            step.kind == TStepKind::kCaptureAfter ? "arm_after " + std::to_string(step.x) + " " : "arm ";
        if (!mTarget.Ask(verb + mOutputFolder + step.text + "\n" + step.window + "\n" + step.expected, reply,
                         kAskMs) ||
            reply != "ok")
            return Fail("capture " + step.text + " could not be armed");
        return true;
    }
    case TStepKind::kWaitCapture: {
        std::string reply;
        if (mArmed.text.empty())
            return Fail("no capture is armed (capture_when first)");
        const bool over =
            WaitFor(step.timeoutMs, [&] { return mTarget.Ask("armed", reply, kAskMs) && reply != "1"; });
        if (over && reply == "0")
            return true;
        if (over)
            return Fail("capture " + mArmed.text + " failed");
        const std::string shown = "\"" + mArmed.window + "\" did not show \"" + mArmed.expected + "\"";
        return Fail("capture " + mArmed.text + ": " +
                    (mArmed.kind == TStepKind::kCaptureAfter
                         ? shown + ", or no frame came " + std::to_string(mArmed.x) + " ms after it did"
                         : shown));
    }
    case TStepKind::kClose:
        return mTarget.Post(mWindow, os::kWmClose, 0, 0) || Fail("the post failed");
    default:
        return true;
    }
}

} // namespace harness
