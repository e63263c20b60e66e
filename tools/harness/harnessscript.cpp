/*
 * Turns the harness's script text into a list of steps. ParseScript splits the source into lines,
 * skips blank and '#' lines, and hands each line to ParseLine. ParseLine looks the first word up
 * in the verb table and then reads, in a fixed order, the leading numbers, the seed, the words,
 * the rest of the line and one optional trailing word, as that verb's entry prescribes. KeyCodeOf
 * maps a key name to a virtual-key code for "key" steps and for other callers. The first bad line
 * stops the parse, and the error names that line.
 */
#include "tools/harness/harnessscript.h"

#include "core/os/window/messages.h"

#include <array>
#include <charconv>
#include <sstream>
#include <string_view>

namespace harness {
namespace {

struct TKeyName {
    std::string_view name;
    int code;
};

// Only the named keys are listed here; f1..f12, digits and lower-case letters are worked out in
// KeyCodeOf.
constexpr std::array kKeyNames = {
    TKeyName{"enter", os::kVkReturn},   TKeyName{"escape", os::kVkEscape}, TKeyName{"tab", os::kVkTab},
    TKeyName{"backspace", os::kVkBack}, TKeyName{"space", os::kVkSpace},   TKeyName{"left", os::kVkLeft},
    TKeyName{"right", os::kVkRight},    TKeyName{"up", os::kVkUp},         TKeyName{"down", os::kVkDown},
    TKeyName{"home", os::kVkHome},      TKeyName{"end", os::kVkEnd},       TKeyName{"delete", os::kVkDelete},
};

// What follows the numbers: nothing, one word, the rest of the line, a
// word and then the rest of the line, or two words and then the rest.
enum class TText { kNone, kWord, kRest, kWordAndRest, kTwoWordsAndRest };

struct TVerb {
    std::string_view name;
    TStepKind kind;
    int numbers; // leading numeric arguments required
    TText text;
    bool optional; // an optional last word (timeout or "right")
};

// "solve" and "solve_some" share one kind, as do "find" and "find_some"; only the count of leading
// numbers tells them apart, which ParseLine relies on when it checks the move count.
constexpr std::array kVerbs = {
    TVerb{"seed", TStepKind::kSeed, 0, TText::kNone, false},
    TVerb{"wait_main", TStepKind::kWaitMain, 0, TText::kNone, true},
    TVerb{"wait_frames", TStepKind::kWaitFrames, 1, TText::kNone, false},
    TVerb{"wait_shown", TStepKind::kWaitShown, 0, TText::kWord, true},
    TVerb{"wait_hidden", TStepKind::kWaitHidden, 0, TText::kWord, true},
    TVerb{"wait_ready", TStepKind::kWaitReady, 0, TText::kWord, true},
    TVerb{"wait_text", TStepKind::kWaitText, 0, TText::kWordAndRest, false},
    TVerb{"move", TStepKind::kMove, 2, TText::kNone, false},
    TVerb{"click", TStepKind::kClick, 2, TText::kNone, true},
    TVerb{"press", TStepKind::kPress, 2, TText::kWord, true},
    TVerb{"drag", TStepKind::kDrag, 4, TText::kNone, false},
    TVerb{"key", TStepKind::kKey, 0, TText::kWord, false},
    TVerb{"type", TStepKind::kType, 0, TText::kRest, false},
    TVerb{"capture", TStepKind::kCapture, 0, TText::kWord, false},
    TVerb{"capture_when", TStepKind::kCaptureWhen, 0, TText::kTwoWordsAndRest, false},
    TVerb{"capture_after", TStepKind::kCaptureAfter, 1, TText::kTwoWordsAndRest, false},
    TVerb{"wait_capture", TStepKind::kWaitCapture, 0, TText::kNone, true},
    TVerb{"assert_shown", TStepKind::kAssertShown, 0, TText::kWord, false},
    TVerb{"assert_hidden", TStepKind::kAssertHidden, 0, TText::kWord, false},
    TVerb{"assert_text", TStepKind::kAssertText, 0, TText::kWordAndRest, false},
    TVerb{"solve", TStepKind::kSolve, 0, TText::kWord, true},
    TVerb{"find", TStepKind::kFind, 0, TText::kWord, true},
    TVerb{"solve_some", TStepKind::kSolve, 1, TText::kWord, true},
    TVerb{"find_some", TStepKind::kFind, 1, TText::kWord, true},
    TVerb{"talk", TStepKind::kTalk, 0, TText::kNone, true},
    TVerb{"talk_in", TStepKind::kTalk, 0, TText::kWord, true},
    TVerb{"close", TStepKind::kClose, 0, TText::kNone, false},
};

// A whole mini-game by the solver's moves, animations included, or a
// whole hidden-object scene.
constexpr uint32_t kSolveMs = 120000;

// A key with Alt held: until whole frames are drawn again.
constexpr uint32_t kChordMs = 60000;

// Coordinates and counts stay within what a message parameter carries.
constexpr int kLargest = 32767;

// The whole word must be consumed, so "12px" fails; "-5" parses but fails the range check, and
// from_chars rejects a leading '+'.
bool ReadNumber(const std::string& word, int& value)
{
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && value >= 0 && value <= kLargest;
}

// Milliseconds, 1 to ten minutes.
bool ReadMilliseconds(const std::string& word, uint32_t& timeout)
{
    // The timeout is written only on success, so a rejected word leaves the step's default in
    // place; "0" and "600001" both fail.
    uint32_t value = 0;
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || value == 0 || value > 600000)
        return false;
    timeout = value;
    return true;
}

// Expects a freshly built step, because unset fields keep their defaults, such as the 20-second
// timeout.
bool ParseLine(const std::string& line, TStep& step, std::string& why)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    const TVerb* found = nullptr;
    for (const TVerb& candidate : kVerbs) {
        if (candidate.name == verb)
            found = &candidate;
    }
    if (!found) {
        why = "unknown step \"" + verb + "\"";
        return false;
    }
    step.kind = found->kind;
    // This is set before the optional trailing word is read, so an explicit MS still overrides the
    // 120-second default.
    if (step.kind == TStepKind::kSolve || step.kind == TStepKind::kFind)
        step.timeoutMs = kSolveMs;
    // Four slots cover "drag", the verb with the most numbers.
    int numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < found->numbers; ++i) {
        std::string word;
        if (!(words >> word) || !ReadNumber(word, numbers[i])) {
            why = "\"" + verb + "\" needs " + std::to_string(found->numbers) + " numbers from 0 to 32767";
            return false;
        }
    }
    // ReadNumber accepts 0, so a zero delay has to be refused here.
    if (step.kind == TStepKind::kCaptureAfter && numbers[0] == 0) {
        why = "\"" + verb + "\" needs a delay from 1 to 32767 ms";
        return false;
    }
    // For "solve_some 5 board", the 5 becomes the move count and x is cleared; plain "solve"
    // leaves moves at 0, which means all.
    if (step.kind == TStepKind::kSolve || step.kind == TStepKind::kFind) {
        step.moves = numbers[0];
        if (found->numbers > 0 && step.moves == 0) {
            why = "\"" + verb + "\" needs a number of moves from 1 to 32767";
            return false;
        }
        numbers[0] = 0;
    }
    step.x = numbers[0];
    step.y = numbers[1];
    step.x2 = numbers[2];
    step.y2 = numbers[3];
    if (found->kind == TStepKind::kSeed) {
        std::string word;
        if (!(words >> word) || !ReadMilliseconds(word, step.seed)) {
            why = "\"seed\" needs a start time from 1 to 600000 ms";
            return false;
        }
    }
    // "capture_when shot.png Label Hello world" gives text "shot.png", window "Label" and expected
    // "Hello world".
    const bool twoWords = found->text == TText::kTwoWordsAndRest;
    if (found->text == TText::kWord || found->text == TText::kWordAndRest || twoWords)
        words >> step.text;
    if (twoWords)
        words >> step.window;
    if (twoWords && step.window.empty()) {
        why = "\"" + verb + "\" needs a file and a window name";
        return false;
    }
    // This catches a verb that needs a name, such as "wait_shown", when its line ends early.
    if (found->text != TText::kNone && found->text != TText::kRest && step.text.empty()) {
        why = "\"" + verb + "\" needs a name";
        return false;
    }
    if (found->text == TText::kRest || found->text == TText::kWordAndRest || twoWords) {
        std::string& rest = found->text == TText::kRest ? step.text : step.expected;
        // Leading blanks of the rest are skipped, but inner and trailing ones are kept. getline
        // also exhausts the stream, so verbs that take the rest of the line can never take an
        // extra word.
        std::getline(words >> std::ws, rest);
        if (rest.empty()) {
            why = "\"" + verb + "\" needs a text";
            return false;
        }
    }
    std::string extra;
    if (words >> extra) {
        // For "click" the only extra word allowed is "right", and it also sets step.right. For
        // other optional verbs it must be a timeout. "click 10 20 left" reports "unexpected
        // \"left\"", while "wait_main 500 x" reports the surplus "x".
        bool good = found->optional;
        if (good && found->kind == TStepKind::kClick)
            good = step.right = extra == "right";
        else if (good)
            good = ReadMilliseconds(extra, step.timeoutMs);
        std::string more;
        if (!good || words >> more) {
            why = "unexpected \"" + (good ? more : extra) + "\"";
            return false;
        }
    }
    // The key is resolved last, so the 60-second Alt timeout replaces any earlier value.
    if (found->kind == TStepKind::kKey) {
        step.x = KeyCodeOf(step.text, &step.alt);
        // A display switch makes every texture anew, which a loaded machine
        // takes its time over.
        if (step.alt)
            step.timeoutMs = kChordMs;
        // No valid key returns 0; even the digit '0' yields 48.
        if (step.x == 0) {
            why = "unknown key \"" + step.text + "\"";
            return false;
        }
    }
    return true;
}

} // namespace

int KeyCodeOf(const std::string& chord, bool* alt)
{
    constexpr std::string_view kAlt = "alt+";
    // A bare "alt+" is not taken as a prefix, since nothing follows it; it is looked up as a name
    // and comes back 0.
    const bool withAlt = chord.size() > kAlt.size() && chord.compare(0, kAlt.size(), kAlt) == 0;
    if (alt)
        *alt = withAlt;
    const std::string name = withAlt ? chord.substr(kAlt.size()) : chord;
    for (const TKeyName& key : kKeyNames) {
        if (key.name == name)
            return key.code;
    }
    // "f10" reads 10 and returns os::kVkF1 + 9. "f0" and "f13" fall through, and because they are
    // longer than one character they end at 0.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        if (ReadNumber(name.substr(1), number) && number >= 1 && number <= 12)
            return os::kVkF1 + number - 1;
    }
    // Digits return their own character code. A lower-case letter returns its upper-case code, so
    // 'q' gives 'Q'. Upper-case input is not accepted.
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= '0' && c <= '9')
            return c;
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 'A';
    }
    return 0;
}

bool ParseScript(const std::string& source, std::vector<TStep>& steps, std::string& error)
{
    // After a failure, steps keeps only the steps parsed before the bad line.
    steps.clear();
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Strips the carriage return of CRLF files so that it does not end up inside the last word
        // or the rest of the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line is a comment only when '#' is its first non-blank character; a '#' later in the
        // line is ordinary text.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        TStep step;
        // The number counts blank and comment lines too, so it matches the line as seen in an
        // editor.
        step.line = number;
        std::string why;
        if (!ParseLine(line.substr(first), step, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        // Comment and blank lines may come before "seed"; any earlier step may not.
        if (step.kind == TStepKind::kSeed && !steps.empty()) {
            error = "line " + std::to_string(number) + ": \"seed\" must come first";
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

} // namespace harness
