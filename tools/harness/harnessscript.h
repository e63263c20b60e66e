#pragma once
// The harness's input script: one step a line, words split at blanks, '#'
// starts a comment line. The last word of "type" runs to the end of the
// line, blanks included.
//
//   seed MS                 fake clock from MS, 1 to 600000 (first step only; the run
//                           then repeats exactly as far as the program's
//                           own threads allow)
//   wait_main [MS]          until the main window exists
//   wait_frames N           until N more idle passes of the main loop ran
//   wait_shown NAME [MS]    until a window of that name is shown
//   move X Y                pointer to X, Y (client pixels)
//   click X Y [right]       move there, press and release
//   key NAME                key down and up (enter, escape, tab, backspace,
//                           space, left, right, up, down, home, end, delete,
//                           f1..f12, a letter or digit)
//   type TEXT               the characters of TEXT, one message each
//   capture FILE            the front buffer as a PNG (relative to the
//                           output folder)
//   assert_shown NAME       fails unless a window of that name is shown
//   assert_hidden NAME      fails if one is
//   close                   asks the main window to close, as its frame does
//
// Timeouts default to 20 seconds of real time.

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

enum class TStepKind {
    kSeed,
    kWaitMain,
    kWaitFrames,
    kWaitShown,
    kMove,
    kClick,
    kKey,
    kType,
    kCapture,
    kAssertShown,
    kAssertHidden,
    kClose,
};

struct TStep {
    TStepKind kind = TStepKind::kClose;
    int line = 0;
    std::string text; // name, file or typed text
    int x = 0;        // also the count or key code
    int y = 0;
    uint32_t seed = 0; // the fake clock's start
    bool right = false;
    uint32_t timeoutMs = 20000;
};

// Parses `source`; false with `error` naming the line when a step is
// unknown, lacks an argument or has one out of range.
bool ParseScript(const std::string& source, std::vector<TStep>& steps, std::string& error);

// The virtual-key code of a key name; 0 when unknown.
int KeyCodeOf(const std::string& name);

} // namespace harness
