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
//   wait_hidden NAME [MS]   until no window of that name is shown
//   wait_ready NAME [MS]    until a window of that name is shown in the
//                           top modal window, where input goes (no fade or
//                           popup over it), and still is some frames later
//   wait_text NAME TEXT     until the text (label) of the window of that
//                           name holds TEXT (the rest of the line)
//   move X Y                pointer to X, Y (client pixels)
//   click X Y [right]       move there, press and release
//   press X Y NAME [MS]     clicks there until a window of that name shows
//                           (again after a while without it, a few times)
//   drag X1 Y1 X2 Y2        press at X1 Y1, move in steps to X2 Y2, release
//   key NAME                key down and up (enter, escape, tab, backspace,
//                           space, left, right, up, down, home, end, delete,
//                           f1..f12, a letter or digit)
//   key alt+NAME            the key with Alt held (alt+enter switches the
//                           display), then until the program has drawn
//                           whole frames again
//   type TEXT               the characters of TEXT, one message each
//   capture FILE            the front buffer as a PNG (relative to the
//                           output folder)
//   capture_when FILE NAME TEXT
//                           arms a capture that the program makes itself,
//                           of the first frame shown while the text of the
//                           window of that name holds TEXT (the rest of the
//                           line): a text that shows for a moment only, as
//                           the program runs on between two steps; the
//                           script goes on at once
//   capture_after MS FILE NAME TEXT
//                           arms a capture that the program makes itself,
//                           of the first frame drawn MS ms (1 to 32767, the
//                           program's clock) or more after the text of the
//                           window NAME first held TEXT, whatever it holds
//                           by then: a moment some time after something
//                           showed, while the program runs on at its own
//                           pace; several may wait at once (a
//                           "capture_when" drops them)
//   wait_capture [MS]       until the armed captures have been made
//   assert_shown NAME       fails unless a window of that name is shown
//   assert_hidden NAME      fails if one is
//   assert_text NAME TEXT   fails unless that window's text holds TEXT
//   solve NAME [MS]         plays the mini-game window of that name to the
//                           end: reads its board, makes the moves a solver
//                           computes from it, and again, until it is solved
//   find NAME [MS]          finds every object the hidden-object scene of
//                           that name still lists: clicks the point the
//                           scene's manifest ("<picture>.objects" in the
//                           assets folder) gives for each, and moves a
//                           conversation or the key item's popup on with
//                           Enter, until the level is complete
//   solve_some N NAME [MS]  as "solve", but stops after N moves (clicks or
//                           drags) while the game plays on
//   find_some N NAME [MS]   as "find", but stops after N clicks
//   talk [MS]               until a conversation shows, then Enter until it
//                           has ended (and no other follows it soon)
//   talk_in NAME [MS]       as "talk", for the conversation of the level
//                           window NAME: one that shows once NAME has gone
//                           is the next level's, and is left to the next
//                           step (the program may have run far ahead
//                           while the harness waited)
//   close                   asks the main window to close, as its frame does
//
// Timeouts default to 20 seconds of real time ("solve" and "find": 120
// seconds; a key with Alt held: 60 seconds).

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

enum class TStepKind {
    kSeed,
    kWaitMain,
    kWaitFrames,
    kWaitShown,
    kWaitHidden,
    kWaitReady,
    kWaitText,
    kMove,
    kClick,
    kPress,
    kDrag,
    kKey,
    kType,
    kCapture,
    kCaptureWhen,
    kCaptureAfter,
    kWaitCapture,
    kAssertShown,
    kAssertHidden,
    kAssertText,
    kSolve,
    kFind,
    kTalk,
    kClose,
};

struct TStep {
    TStepKind kind = TStepKind::kClose;
    int line = 0;
    std::string text;     // name, file or typed text
    std::string expected; // the text a window's text must hold
    std::string window;   // "capture_when", "capture_after": the window whose text it waits for
    int x = 0;            // also the count, key code or delay
    int y = 0;
    int x2 = 0; // where a drag ends
    int y2 = 0;
    uint32_t seed = 0; // the fake clock's start
    bool right = false;
    bool alt = false; // a key with Alt held
    int moves = 0;    // "solve" and "find": the moves to make, 0 for all
    uint32_t timeoutMs = 20000;
};

// Parses `source`; false with `error` naming the line when a step is
// unknown, lacks an argument or has one out of range.
bool ParseScript(const std::string& source, std::vector<TStep>& steps, std::string& error);

// The virtual-key code of a key name; 0 when unknown. "alt+" before the
// name sets `alt` (when given) and is no part of the name.
int KeyCodeOf(const std::string& name, bool* alt = nullptr);

} // namespace harness
