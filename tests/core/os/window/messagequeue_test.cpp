/*
 * Checks how platform input becomes desktop-style window messages. The key map turns SDL scan and
 * key codes into virtual keys. The queue orders posted, quit, paint and timer messages, sends
 * window notifications straight to the window procedure, and handles capture, hover, leave, timed
 * waits and posts from other threads. Most tests push scripted events into a fake source, advance
 * a fake clock and then call PeekMessage or MsgWait, which read the source. Sent messages are
 * recorded by the window procedure and posted ones are pulled with PeekMessage, so each test can
 * check both streams.
 */
#include "core/os/window/messagequeue.h"

#include "core/os/system/clock.h"
#include "core/os/window/fakeeventsource.h"
#include "core/os/window/keymap.h"
#include "core/os/window/sdlinput.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace os;

// A queue over a scripted source and a fake clock; the window procedure
// records every sent message.
class MessageQueueTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so mClock exists before mScoped is given it and
    // mSource exists before mQueue is built on it; reordering the fields would hand each an
    // unbuilt object.
    MessageQueueTest() : mScoped(mClock), mQueue(mSource)
    {
        // The procedure answers 0 to every message, and the recorded copies let tests compare what
        // was sent apart from what was posted.
        mQueue.SetWindowProc([this](const TMessage& m) {
            mSent.push_back(m);
            return 0;
        });
        // With the origin at 100, 50, later tests turn client points into desktop points by adding
        // it, so the client point (10, 20) becomes (110, 70).
        mQueue.SetWindowPlacement(100, 50, 480, 360);
    }

    // The loop ends at the first PeekMessage that finds nothing, so one call both translates the
    // pending source events and empties the queue.
    std::vector<TMessage> Drain()
    {
        std::vector<TMessage> out;
        TMessage m;
        while (mQueue.PeekMessage(m))
            out.push_back(m);
        return out;
    }

    // Posted messages as {code, first parameter} pairs.
    std::vector<std::pair<uint32_t, uintptr_t>> DrainCodes()
    {
        std::vector<std::pair<uint32_t, uintptr_t>> out;
        for (const TMessage& m : Drain())
            out.emplace_back(m.message, m.wParam);
        return out;
    }

    // The codes come in the order the window procedure received them.
    std::vector<uint32_t> SentCodes() const
    {
        std::vector<uint32_t> out;
        for (const TMessage& m : mSent)
            out.push_back(m.message);
        return out;
    }

    // Tests compare only differences of TimeGetTime, so the starting value of 1000 is never
    // asserted.
    TFakeClock mClock{1000};
    TScopedClock mScoped;
    TFakeEventSource mSource;
    TMessageQueue mQueue;
    std::vector<TMessage> mSent;
};

// Each row checks the virtual key, scan code and extended flag produced from a scan code and a
// layout key code. Letters follow the layout's key code and other keys keep their physical
// position. Grey navigation keys, keypad Enter and divide, and right Ctrl and Alt are extended.
// Both sides of a modifier give the generic key. Unmapped keys and scan codes below zero or at
// SDL_NUM_SCANCODES give all zeros.
TEST(OsKeyMap, PhysicalKeysGiveVirtualKeysScanCodesAndTheExtendedBit)
{
    struct Case {
        int scancode;
        SDL_Keycode keycode;
        int vk;
        uint8_t scan;
        bool extended;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 'A', 0x1E, false},
        {SDL_SCANCODE_Q, SDLK_a, 'A', 0x10, false}, // AZERTY: the layout's letter, the physical scan code
        {SDL_SCANCODE_2, SDLK_2, '2', 0x03, false},
        {SDL_SCANCODE_2, 233, '2', 0x03, false}, // a layout whose key is not a digit keeps the position
        {SDL_SCANCODE_UP, SDLK_UP, kVkUp, 0x48, true},
        {SDL_SCANCODE_INSERT, SDLK_INSERT, kVkInsert, 0x52, true},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, kVkDelete, 0x53, true},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kVkPrior, 0x49, true},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, kVkReturn, 0x1C, false},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kVkReturn, 0x1C, true},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, kVkNumpad0 + 7, 0x47, false},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, kVkDivide, 0x35, true},
        {SDL_SCANCODE_KP_COMMA, SDLK_KP_COMMA, kVkSeparator, 0x7E, false},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, kVkControl, 0x1D, true},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kVkShift, 0x2A, false},
        {SDL_SCANCODE_RALT, SDLK_RALT, kVkMenu, 0x38, true},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, kVkOem1, 0x27, false},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, kVkOemPlus, 0x0D, false},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, kVkOem3, 0x29, false},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, kVkOem7, 0x28, false},
        {SDL_SCANCODE_F10, SDLK_F10, kVkF10, 0x44, false},
        {SDL_SCANCODE_F12, SDLK_F12, kVkF1 + 11, 0x58, false},
        {SDL_SCANCODE_MUTE, SDLK_MUTE, 0, 0, false},
        {-5, 0, 0, 0, false},
        {SDL_NUM_SCANCODES, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const TVirtualKey key = VirtualKeyFromSdl(c.scancode, c.keycode);
        EXPECT_EQ(key.vk, c.vk) << "scancode " << c.scancode;
        EXPECT_EQ(key.scan, c.scan) << "scancode " << c.scancode;
        EXPECT_EQ(key.extended, c.extended) << "scancode " << c.scancode;
    }
}

// With the third argument false, the keypad digits and period give navigation keys while keypad
// plus stays the add key.
TEST(OsKeyMap, WithoutNumLockTheKeypadNavigates)
{
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_KP_0, kVkInsert}, {SDL_SCANCODE_KP_1, kVkEnd},         {SDL_SCANCODE_KP_2, kVkDown},
        {SDL_SCANCODE_KP_3, kVkNext},   {SDL_SCANCODE_KP_4, kVkLeft},        {SDL_SCANCODE_KP_5, kVkClear},
        {SDL_SCANCODE_KP_6, kVkRight},  {SDL_SCANCODE_KP_7, kVkHome},        {SDL_SCANCODE_KP_8, kVkUp},
        {SDL_SCANCODE_KP_9, kVkPrior},  {SDL_SCANCODE_KP_PERIOD, kVkDelete}, {SDL_SCANCODE_KP_PLUS, kVkAdd},
        {SDL_SCANCODE_Q, 'A'}, // letters still follow the layout (AZERTY here)
    };
    for (const auto& [scancode, vk] : cases) {
        // Only the Q row needs a layout key code; the keypad rows pass SDLK_UNKNOWN, so their
        // result comes from the scan code alone.
        const TVirtualKey key =
            VirtualKeyFromSdl(scancode, scancode == SDL_SCANCODE_Q ? SDLK_a : SDLK_UNKNOWN, false);
        EXPECT_EQ(key.vk, vk) << scancode;
        // Unlike the grey navigation keys, these are not extended.
        EXPECT_FALSE(key.extended) << scancode;
    }
    // The SDL source reads Num Lock from the event itself.
    SDL_Event sdl{};
    sdl.type = SDL_KEYDOWN;
    sdl.key.keysym.scancode = SDL_SCANCODE_KP_8;
    // The event has no Num Lock modifier, so keypad 8 reaches the queue as Up with the extended
    // bit clear.
    sdl.key.keysym.mod = KMOD_NONE;
    TInputEvent event;
    ASSERT_TRUE(InputEventFromSdl(sdl, event));
    TFakeEventSource source;
    TMessageQueue queue(source);
    source.Push(event);
    TMessage m;
    ASSERT_TRUE(queue.PeekMessage(m));
    EXPECT_EQ(m.wParam, static_cast<uintptr_t>(kVkUp));
    EXPECT_EQ(m.lParam & kKeyExtendedBit, 0);
}

// Key strokes in, posted messages out, characters right after their key.
TEST_F(MessageQueueTest, KeysAndCharactersArriveInKeyDownCharacterOrder)
{
    using Steps = std::function<void(TFakeEventSource&)>;
    using Codes = std::vector<std::pair<uint32_t, uintptr_t>>;
    // Each case is a script run against a fresh source, paired with the ordered codes and first
    // parameters it must post.
    struct Case {
        const char* name;
        Steps steps;
        Codes expected;
    };
    // Backspace, tab, enter and escape post a character (8, 9, 13, 27) after their key down. With
    // Ctrl held, C gives 3, Z gives 26, Enter gives 10 and Backspace gives 127. Alt turns key
    // downs and characters into their system forms. Releasing Alt after another key is a plain key
    // up, but a lone Alt stays a system key up. F10 alone is a system key, and a key code of 0
    // posts nothing.
    const Case cases[] = {
        {"backspace",
         [](auto& s) {
             s.KeyDown(kVkBack);
             s.KeyUp(kVkBack);
         },
         {{kWmKeyDown, kVkBack}, {kWmChar, 8}, {kWmKeyUp, kVkBack}}},
        {"tab", [](auto& s) { s.KeyDown(kVkTab); }, {{kWmKeyDown, kVkTab}, {kWmChar, 9}}},
        {"enter", [](auto& s) { s.KeyDown(kVkReturn); }, {{kWmKeyDown, kVkReturn}, {kWmChar, 13}}},
        {"keypad enter",
         [](auto& s) { s.KeyDown(kVkReturn, true); },
         {{kWmKeyDown, kVkReturn}, {kWmChar, 13}}},
        {"escape", [](auto& s) { s.KeyDown(kVkEscape); }, {{kWmKeyDown, kVkEscape}, {kWmChar, 27}}},
        {"letter then its text",
         [](auto& s) {
             s.KeyDown('A');
             s.Text("a");
             s.KeyUp('A');
         },
         {{kWmKeyDown, 'A'}, {kWmChar, 'a'}, {kWmKeyUp, 'A'}}},
        {"ctrl+c",
         [](auto& s) {
             s.KeyDown(kVkLControl);
             s.KeyDown('C');
             s.KeyUp('C');
             s.KeyUp(kVkLControl);
         },
         {{kWmKeyDown, kVkControl},
          {kWmKeyDown, 'C'},
          {kWmChar, 3},
          {kWmKeyUp, 'C'},
          {kWmKeyUp, kVkControl}}},
        {"ctrl+z and ctrl+enter",
         [](auto& s) {
             s.KeyDown(kVkRControl);
             s.KeyDown('Z');
             s.KeyDown(kVkReturn);
             s.KeyDown(kVkBack);
         },
         {{kWmKeyDown, kVkControl},
          {kWmKeyDown, 'Z'},
          {kWmChar, 26},
          {kWmKeyDown, kVkReturn},
          {kWmChar, 10},
          {kWmKeyDown, kVkBack},
          {kWmChar, 127}}},
        {"key repeat repeats the character",
         [](auto& s) {
             s.KeyDown(kVkBack);
             // The third argument marks a repeat, which posts the key down and its character a
             // second time.
             s.KeyDown(kVkBack, false, true);
         },
         {{kWmKeyDown, kVkBack}, {kWmChar, 8}, {kWmKeyDown, kVkBack}, {kWmChar, 8}}},
        {"alt+a is a system key",
         [](auto& s) {
             s.KeyDown(kVkLMenu);
             s.KeyDown('A');
             s.Text("a");
             s.KeyUp('A');
             s.KeyUp(kVkLMenu);
         },
         {{kWmSysKeyDown, kVkMenu},
          {kWmSysKeyDown, 'A'},
          {kWmSysChar, 'a'},
          {kWmSysKeyUp, 'A'},
          {kWmKeyUp, kVkMenu}}},
        {"lone alt",
         [](auto& s) {
             s.KeyDown(kVkLMenu);
             s.KeyUp(kVkLMenu);
         },
         {{kWmSysKeyDown, kVkMenu}, {kWmSysKeyUp, kVkMenu}}},
        {"alt+enter",
         [](auto& s) {
             s.KeyDown(kVkRMenu);
             s.KeyDown(kVkReturn);
         },
         {{kWmSysKeyDown, kVkMenu}, {kWmSysKeyDown, kVkReturn}, {kWmSysChar, 13}}},
        {"ctrl+alt text is ordinary",
         [](auto& s) {
             s.KeyDown(kVkLControl);
             s.KeyDown(kVkRMenu);
             s.KeyDown('E');
             // With Ctrl also held the text is ordinary rather than system text, and it arrives as
             // '?', like the single-byte cases of the text test below.
             s.Text("\xE2\x82\xAC");
         },
         {{kWmKeyDown, kVkControl}, {kWmSysKeyDown, kVkMenu}, {kWmSysKeyDown, 'E'}, {kWmChar, '?'}}},
        {"f10 alone",
         [](auto& s) {
             s.KeyDown(kVkF10);
             s.KeyUp(kVkF10);
         },
         {{kWmSysKeyDown, kVkF10}, {kWmSysKeyUp, kVkF10}}},
        {"keys without a code", [](auto& s) { s.KeyDown(0); }, {}},
    };
    // Every case gets its own source and queue so held modifiers cannot leak into the next script;
    // the fixture's window procedure is not attached to them.
    for (const Case& c : cases) {
        TFakeEventSource source;
        TMessageQueue queue(source);
        c.steps(source);
        std::vector<std::pair<uint32_t, uintptr_t>> got;
        TMessage m;
        while (queue.PeekMessage(m))
            got.emplace_back(m.message, m.wParam);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// A key's lParam holds a repeat count of 1 in the low word and the scan code from bit 16 (Left is
// 0x4B). Grey keys add the extended bit, a repeat and a release add the previous-state bit, and a
// release also adds the transition bit. A key pressed while Alt is held carries the Alt context
// bit, comes as a system key down, and is addressed to the main window.
TEST_F(MessageQueueTest, KeyDataCarriesScanCodeExtendedContextAndTransitionBits)
{
    mSource.KeyDown(kVkLeft);
    mSource.KeyDown(kVkLeft, true, true);
    mSource.KeyUp(kVkLeft);
    mSource.KeyDown(kVkLMenu);
    mSource.KeyDown('X');
    const auto m = Drain();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].lParam, 1 | (0x4B << 16) | kKeyExtendedBit);
    EXPECT_EQ(m[1].lParam, 1 | (0x4B << 16) | kKeyExtendedBit | kKeyPreviousStateBit);
    EXPECT_EQ(m[2].lParam, 1 | (0x4B << 16) | kKeyExtendedBit | kKeyPreviousStateBit | kKeyTransitionBit);
    // m[3] is the Alt press itself; only the X press after it is checked here.
    EXPECT_EQ(m[4].message, kWmSysKeyDown);
    EXPECT_EQ(m[4].lParam, 1 | (0x2D << 16) | kKeyAltContextBit);
    EXPECT_EQ(m[4].window, kMainWindowHandle);
}

// KeyState is negative while a key is down. Left and right shift are tracked apart, and the
// generic shift reads as down while either side is.
TEST_F(MessageQueueTest, KeyStateFollowsTakenMessagesAndKeepsSidesApart)
{
    mSource.KeyDown(kVkLShift);
    mSource.KeyDown(kVkRShift);
    mSource.KeyUp(kVkLShift);
    mSource.KeyUp(kVkRShift);
    TMessage m;
    ASSERT_TRUE(mQueue.PeekMessage(m));
    // Only the first key-down has been taken, though all four have arrived.
    EXPECT_LT(mQueue.KeyState(kVkShift), 0);
    EXPECT_EQ(mQueue.KeyState(kVkControl), 0);
    // These two takes deliver the right shift down and then the left shift up.
    ASSERT_TRUE(mQueue.PeekMessage(m));
    ASSERT_TRUE(mQueue.PeekMessage(m));
    EXPECT_LT(mQueue.KeyState(kVkShift), 0) << "the right shift is still down";
    EXPECT_EQ(mQueue.KeyState(kVkLShift), 0);
    ASSERT_TRUE(mQueue.PeekMessage(m));
    EXPECT_EQ(mQueue.KeyState(kVkShift), 0);
    // Codes outside the key table, such as -1 and 4096, read as up rather than failing.
    EXPECT_EQ(mQueue.KeyState(-1), 0);
    EXPECT_EQ(mQueue.KeyState(4096), 0);
}

// In single-byte mode, text in Latin-1 range gives its byte and anything else gives '?'. In
// Unicode mode, code points above 0xFFFF split into a surrogate pair and control characters such
// as 0x01 and 0x7F are dropped.
TEST_F(MessageQueueTest, TextBecomesLatin1BytesOrUtf16Units)
{
    struct Case {
        bool unicode;
        const char* text;
        std::vector<uintptr_t> units;
    };
    const Case cases[] = {
        {false, "a\xC3\xA9", {'a', 0xE9}},
        {false, "\xE2\x82\xAC", {'?'}},
        {false, "\xF0\x9F\x98\x80", {'?'}},
        {true, "\xE2\x82\xAC", {0x20AC}},
        {true, "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        // Malformed bytes become one replacement each and spare what follows.
        {true, "\xC3x", {0xFFFD, 'x'}},
        {true, "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {true, "\xF0\x9F\x98", {0xFFFD, 0xFFFD, 0xFFFD}},
        {true, "a\x01\x7F", {'a'}},
    };
    for (const Case& c : cases) {
        // The mode is switched on the shared fixture queue before each case, and every unit must
        // arrive as a plain character message.
        mQueue.SetUnicode(c.unicode);
        mSource.Text(c.text);
        std::vector<uintptr_t> got;
        for (const auto& [code, unit] : DrainCodes()) {
            EXPECT_EQ(code, kWmChar);
            got.push_back(unit);
        }
        EXPECT_EQ(got, c.units) << c.text;
    }
}

// lParam carries the client position as two signed 16-bit words. wParam carries the held buttons
// and Shift as flags, and an X button also puts its own number in the high word. A move before any
// button or Shift is held reports wParam 0, and a press of a button with no desktop code posts
// nothing.
TEST_F(MessageQueueTest, MouseMessagesCarryPositionKeyStateAndButtons)
{
    mSource.Window(TWindowChange::kFocusGained);
    mClock.Advance(1000);
    mSource.MouseMove(5, 6);
    mSource.MouseMove(7, -3); // unread moves collapse into the latest
    mSource.KeyDown(kVkLShift);
    mSource.Button(TMouseButton::kLeft, true, 10, 20);
    mSource.MouseMove(11, 21);
    mSource.Button(TMouseButton::kLeft, false, 11, 21);
    mSource.Button(TMouseButton::kRight, true, 1, 2);
    // This release has no press before it and is still posted, with wParam showing the right
    // button as held.
    mSource.Button(TMouseButton::kMiddle, false, 1, 2);
    mSource.Button(TMouseButton::kX2, true, 3, 4);
    mSource.Button(TMouseButton::kX2, false, 3, 4);
    mSource.Button(TMouseButton::kNone, true, 3, 4); // no button the desktop knows
    const auto m = Drain();
    struct Expect {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    const Expect expected[] = {
        {kWmMouseMove, 0, MakeLParam(7, -3)},
        {kWmKeyDown, kVkShift, 1 | (0x2A << 16)},
        {kWmLButtonDown, kMkLButton | kMkShift, MakeLParam(10, 20)},
        {kWmMouseMove, kMkLButton | kMkShift, MakeLParam(11, 21)},
        {kWmLButtonUp, kMkShift, MakeLParam(11, 21)},
        {kWmRButtonDown, kMkRButton | kMkShift, MakeLParam(1, 2)},
        {kWmMButtonUp, kMkRButton | kMkShift, MakeLParam(1, 2)},
        {kWmXButtonDown, kMkRButton | kMkShift | kMkXButton2 | (kXButton2 << 16), MakeLParam(3, 4)},
        {kWmXButtonUp, kMkRButton | kMkShift | (kXButton2 << 16), MakeLParam(3, 4)},
    };
    ASSERT_EQ(m.size(), std::size(expected));
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].message, expected[i].message) << i;
        EXPECT_EQ(m[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(m[i].lParam, expected[i].lParam) << i;
    }
    // Both words read back as signed, so the negative y survives packing.
    EXPECT_EQ(LowWordSigned(m[0].lParam), 7);
    EXPECT_EQ(HighWordSigned(m[0].lParam), -3);
}

// Each notch is 120 in the signed high word of wParam, and a zero delta posts nothing. The y of
// 100000 is capped at 32760, which is 273 notches, the largest multiple of 120 that fits a signed
// 16-bit word. The position is in desktop coordinates: client (10, 20) plus origin (100, 50) gives
// (110, 70).
TEST_F(MessageQueueTest, WheelGivesSignedNotchesInDesktopCoordinates)
{
    struct Case {
        int y;
        bool flipped;
        int delta; // 0: no message
    };
    const Case cases[] = {
        {1, false, 120}, {-2, false, -240}, {1, true, -120}, {0, false, 0}, {100000, false, 32760}};
    // The wheel reports the last known pointer position, so one move is made first and its message
    // discarded.
    mSource.MouseMove(10, 20);
    Drain();
    for (const Case& c : cases) {
        // Through the SDL source, which undoes "natural scrolling".
        SDL_Event sdl{};
        sdl.type = SDL_MOUSEWHEEL;
        sdl.wheel.y = c.y;
        sdl.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        TInputEvent event;
        ASSERT_TRUE(InputEventFromSdl(sdl, event));
        mSource.Push(event);
        const auto m = Drain();
        if (c.delta == 0) {
            EXPECT_TRUE(m.empty());
            continue;
        }
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].message, kWmMouseWheel);
        EXPECT_EQ(HighWordSigned(static_cast<intptr_t>(m[0].wParam)), c.delta) << c.y;
        EXPECT_EQ(m[0].lParam, MakeLParam(110, 70));
    }
}

// Setting the capture twice still leaves a single capture to release, and the release sends
// exactly one capture-changed message. Losing focus while captured ends the capture, and that
// notice is sent between the two activation messages.
TEST_F(MessageQueueTest, CaptureIsHeldUntilReleasedOrFocusIsLost)
{
    mQueue.ReleaseCapture();
    EXPECT_TRUE(mSent.empty()) << "nothing to release";
    mQueue.SetCapture();
    mQueue.SetCapture();
    EXPECT_TRUE(mSource.IsCaptured());
    EXPECT_TRUE(mQueue.HasCapture());
    mQueue.ReleaseCapture();
    EXPECT_FALSE(mSource.IsCaptured());
    ASSERT_EQ(SentCodes(), std::vector<uint32_t>{kWmCaptureChanged});
    EXPECT_EQ(mSent[0].lParam, 0) << "no window has the capture now";

    mSent.clear();
    mSource.Window(TWindowChange::kFocusGained);
    Drain();
    mQueue.SetCapture();
    mSource.Window(TWindowChange::kFocusLost);
    Drain();
    EXPECT_EQ(SentCodes(), (std::vector<uint32_t>{kWmActivateApp, kWmCaptureChanged, kWmActivateApp}));
    EXPECT_FALSE(mQueue.HasCapture());
}

// A press sends a mouse-activate message first when the window had no focus, or when focus arrived
// at most kActivationClickMs earlier. The message carries the main window handle in wParam, and in
// lParam 1 in the low word and the press's code in the high word. The window procedure receives
// notifications for every scripted event at the first PeekMessage, even though only the first
// press has been taken.
TEST_F(MessageQueueTest, ClicksThatActivateTheWindowAreAnnouncedFirst)
{
    struct Case {
        const char* name;
        bool focusFirst;
        uint32_t delayMs;
        bool activates;
    };
    const Case cases[] = {
        {"press on an unfocused window", false, 0, true},
        {"press just after focus arrived", true, TMessageQueue::kActivationClickMs, true},
        {"press long after focus arrived", true, TMessageQueue::kActivationClickMs + 1, false},
    };
    for (const Case& c : cases) {
        TFakeEventSource source;
        TMessageQueue queue(source);
        std::vector<uint32_t> sent;
        queue.SetWindowProc([&](const TMessage& m) {
            if (m.message == kWmMouseActivate) {
                EXPECT_EQ(m.wParam, kMainWindowHandle);
                EXPECT_EQ(m.lParam, MakeLParam(1, kWmRButtonDown));
            }
            sent.push_back(m.message);
            return 0;
        });
        if (c.focusFirst) {
            source.Window(TWindowChange::kFocusGained);
            TMessage m;
            queue.PeekMessage(m);
        }
        // The per-case queue measures this delay on the fixture's clock, so advancing it here sets
        // how long after the focus gain the press comes.
        mClock.Advance(c.delayMs);
        source.Button(TMouseButton::kRight, true, 1, 1);
        source.Button(TMouseButton::kRight, false, 1, 1);
        // In the focus-first cases this gain repeats a focus the window already has and sends
        // nothing, as two gains in the notification test send one activation.
        source.Window(TWindowChange::kFocusGained);
        source.Button(TMouseButton::kRight, true, 1, 1);
        TMessage m;
        ASSERT_TRUE(queue.PeekMessage(m)) << c.name;
        // The press itself is still queued when the activation is sent.
        EXPECT_EQ(m.message, kWmRButtonDown) << c.name;
        std::vector<uint32_t> expected;
        if (c.focusFirst)
            expected.push_back(kWmActivateApp);
        if (c.activates)
            expected.push_back(kWmMouseActivate);
        if (!c.focusFirst)
            expected.push_back(kWmActivateApp);
        EXPECT_EQ(sent, expected) << c.name << ": only the first press activates";
    }
}

// Window changes go straight to the window procedure, and a restore also posts a paint. Minimising
// sends a position at -32000, -32000 and a minimised size notice. The source's own move to that
// spot sends nothing, and restoring sends the saved placement. A move sends only the new origin
// with kSwpNoSize. Close and Quit each send a close message, and two focus gains send one
// activation with wParam 1.
TEST_F(MessageQueueTest, WindowNotificationsAreSentNotPosted)
{
    mSource.Window(TWindowChange::kMinimized);
    mSource.Window(TWindowChange::kMoved, -32000, -32000);
    mSource.Window(TWindowChange::kRestored);
    mSource.Window(TWindowChange::kMoved, 30, 40);
    mSource.Window(TWindowChange::kClose);
    mSource.Quit();
    mSource.DisplayChanged();
    mSource.Window(TWindowChange::kFocusGained);
    mSource.Window(TWindowChange::kFocusGained);
    mSource.Window(TWindowChange::kDestroyed);
    // The desktop size is read when Drain processes the display change, so setting it after
    // DisplayChanged still shows up in that message's lParam.
    mSource.SetDesktopSize(1280, 1024);
    const auto posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, kWmPaint) << "restoring asks for a repaint";

    const std::vector<uint32_t> expected = {kWmWindowPosChanged,
                                            kWmSize,
                                            kWmWindowPosChanged,
                                            kWmSize,
                                            kWmWindowPosChanged,
                                            kWmClose,
                                            kWmClose,
                                            kWmDisplayChange,
                                            kWmActivateApp,
                                            kWmDestroy};
    ASSERT_EQ(SentCodes(), expected);
    // Minimised: far off screen, then the size notice.
    EXPECT_EQ(mSent[0].pos.x, -32000);
    EXPECT_EQ(mSent[0].pos.y, -32000);
    EXPECT_GT(mSent[0].pos.width, 0);
    EXPECT_EQ(mSent[1].wParam, kSizeMinimized);
    // Restored: where it was before (the parking spot is not remembered).
    EXPECT_EQ(mSent[2].pos.x, 100);
    EXPECT_EQ(mSent[2].pos.y, 50);
    EXPECT_EQ(mSent[2].pos.width, 480);
    EXPECT_EQ(mSent[3].wParam, kSizeRestored);
    EXPECT_EQ(mSent[3].lParam, MakeLParam(480, 360));
    EXPECT_EQ(mSent[4].pos.x, 30);
    EXPECT_EQ(mSent[4].pos.y, 40);
    EXPECT_EQ(mSent[4].pos.flags, kSwpNoSize);
    // The display change carries 32 in wParam and the desktop size in lParam.
    EXPECT_EQ(mSent[7].wParam, 32u);
    EXPECT_EQ(mSent[7].lParam, MakeLParam(1280, 1024));
    EXPECT_EQ(mSent[8].wParam, 1u);
}

// A filtered PeekMessage returns only codes in its range and leaves the rest queued. Unfiltered,
// posted messages and translated input come first in arrival order, then the quit, then a pending
// paint, then due timers, whatever order they were requested in.
TEST_F(MessageQueueTest, PostedThenQuitThenPaintThenTimer)
{
    mQueue.SetTimer(7, 100);
    mClock.Advance(100);
    mQueue.Invalidate();
    mQueue.PostQuitMessage(3);
    mQueue.PostMessage(kMainWindowHandle, kWmUser + 2, 11, 22);
    mSource.KeyDown('B');

    TMessage m;
    // A filter skips what does not match.
    ASSERT_TRUE(mQueue.PeekMessage(m, kWmQuit, kWmQuit));
    EXPECT_EQ(m.message, kWmQuit);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(mQueue.PeekMessage(m, kWmQuit, kWmQuit));
    // A new quit request after the first was taken queues again; it comes back third, after the
    // posted and key messages and ahead of paint and timer.
    mQueue.PostQuitMessage(0);

    const auto all = Drain();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].message, kWmUser + 2);
    EXPECT_EQ(all[0].wParam, 11u);
    EXPECT_EQ(all[0].lParam, 22);
    EXPECT_EQ(all[1].message, kWmKeyDown);
    EXPECT_EQ(all[2].message, kWmQuit);
    EXPECT_EQ(all[3].message, kWmPaint);
    EXPECT_EQ(all[4].message, kWmTimer);
    EXPECT_EQ(all[4].wParam, 7u);
    EXPECT_GE(mSource.GetWakeCount(), 2) << "posts wake a waiting queue";
}

// Once kMaxPosted messages wait, PostMessage returns false and translated key input is discarded,
// yet the quit request still gets through. The drain therefore holds the posted messages plus the
// quit and no key message.
TEST_F(MessageQueueTest, AFullQueueRefusesPostsAndDropsInputButNotQuit)
{
    for (size_t i = 0; i < TMessageQueue::kMaxPosted; ++i)
        ASSERT_TRUE(mQueue.PostMessage(0, kWmUser, i, 0));
    EXPECT_FALSE(mQueue.PostMessage(0, kWmUser, 0, 0));
    mSource.KeyDown(kVkEscape);
    mQueue.PostQuitMessage(1);
    const auto all = Drain();
    ASSERT_EQ(all.size(), TMessageQueue::kMaxPosted + 1);
    EXPECT_EQ(all.back().message, kWmQuit);
    EXPECT_TRUE(mQueue.PostMessage(0, kWmUser, 0, 0)) << "room again once read";
}

// The timer given 0 first fires 10 ms after being set, so the shortest period here is 10 ms. A
// timer's next period counts from the message taken after a stall: 249 ms later nothing is due
// yet. KillTimer reports whether the id existed.
TEST_F(MessageQueueTest, TimersFireEachPeriodWithoutPilingUp)
{
    mQueue.SetTimer(1, 250);
    mQueue.SetTimer(2, 0); // raised to the shortest period
    mClock.Advance(9);
    EXPECT_TRUE(Drain().empty());
    mClock.Advance(1);
    EXPECT_EQ(DrainCodes(), (std::vector<std::pair<uint32_t, uintptr_t>>{{kWmTimer, 2}}));
    EXPECT_TRUE(mQueue.KillTimer(2));
    EXPECT_FALSE(mQueue.KillTimer(2));
    mClock.Advance(239);
    EXPECT_TRUE(Drain().empty());
    mClock.Advance(1);
    EXPECT_EQ(DrainCodes().size(), 1u);
    mClock.Advance(10000); // a long stall gives one message, not forty
    EXPECT_EQ(DrainCodes().size(), 1u);
    mClock.Advance(249);
    EXPECT_TRUE(Drain().empty());
    mQueue.SetTimer(1, 500); // restarts from now
    mClock.Advance(499);
    EXPECT_TRUE(Drain().empty());
    mClock.Advance(1);
    EXPECT_EQ(DrainCodes().size(), 1u);
}

// TrackHover fails until the pointer position is known. It then asks for one hover message after
// 400 ms of rest, reporting the latest position. A 2-pixel move keeps the wait running, while an
// 8-pixel move restarts the full 400 ms.
TEST_F(MessageQueueTest, HoverComesOnceAfterThePointerRests)
{
    EXPECT_FALSE(mQueue.TrackHover()) << "pointer not known yet";
    mSource.MouseMove(50, 50);
    Drain();
    ASSERT_TRUE(mQueue.TrackHover());
    mClock.Advance(300);
    mSource.MouseMove(52, 48); // inside the hover square: the wait goes on
    Drain();
    mClock.Advance(100);
    auto m = Drain();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, kWmMouseHover);
    EXPECT_EQ(m[0].lParam, MakeLParam(52, 48));
    mClock.Advance(1000);
    EXPECT_TRUE(Drain().empty()) << "one hover per request";

    ASSERT_TRUE(mQueue.TrackHover());
    mClock.Advance(399);
    mSource.MouseMove(60, 48); // out of the square: the wait starts again
    Drain();
    mClock.Advance(399);
    EXPECT_TRUE(Drain().empty());
    mClock.Advance(1);
    EXPECT_EQ(Drain().size(), 1u);
}

// TrackLeave asks for one leave message when the pointer leaves. The leave also ends the pending
// hover request, so re-entering and leaving again posts nothing more.
TEST_F(MessageQueueTest, LeaveComesOnceWhenThePointerLeaves)
{
    mSource.MouseMove(5, 5);
    Drain();
    ASSERT_TRUE(mQueue.TrackLeave());
    ASSERT_TRUE(mQueue.TrackHover());
    mSource.Window(TWindowChange::kPointerLeft);
    EXPECT_EQ(DrainCodes(), (std::vector<std::pair<uint32_t, uintptr_t>>{{kWmMouseLeave, 0}}));
    mClock.Advance(1000);
    mSource.Window(TWindowChange::kPointerEntered);
    mSource.Window(TWindowChange::kPointerLeft);
    EXPECT_TRUE(Drain().empty()) << "hover ended with the leave; leave was one-shot";
    // Asking while the pointer is already out reports it at once.
    ASSERT_TRUE(mQueue.TrackLeave());
    EXPECT_EQ(DrainCodes(), (std::vector<std::pair<uint32_t, uintptr_t>>{{kWmMouseLeave, 0}}));
}

// MsgWait returns true when messages are waiting after the wait, as with the pending key and the
// due timer, and false when nothing was posted. Every elapsed time asserted below is how far the
// wait itself moved the fake clock.
TEST_F(MessageQueueTest, WaitingEndsForDueWorkInputOrAnInterruptOrSleepsTheWholeTimeWithoutAWakeMask)
{
    // With no wake mask the wait lasts its time even though input is there.
    mSource.KeyDown('A');
    const uint32_t before = TimeGetTime();
    EXPECT_TRUE(mQueue.MsgWait(1, false));
    EXPECT_EQ(TimeGetTime() - before, 1u);
    Drain();

    // Waking on input: a timer due within the timeout ends the wait then.
    mQueue.SetTimer(4, 30);
    const uint32_t start = TimeGetTime();
    EXPECT_TRUE(mQueue.MsgWait(1000, true));
    EXPECT_EQ(TimeGetTime() - start, 30u);
    Drain();
    EXPECT_TRUE(mQueue.KillTimer(4));
    const uint32_t idle = TimeGetTime();
    EXPECT_FALSE(mQueue.MsgWait(50, true));
    EXPECT_EQ(TimeGetTime() - idle, 50u);

    // Input that only reaches the window procedure (a focus change) ends
    // it too, with nothing posted; so does an interruption, once.
    mSource.Window(TWindowChange::kFocusLost);
    const uint32_t sent = TimeGetTime();
    EXPECT_FALSE(mQueue.MsgWait(50, true));
    // The focus loss reaches the window procedure and posts nothing, so the wait takes no time and
    // still returns false.
    EXPECT_EQ(TimeGetTime() - sent, 0u);
    const int wakes = mSource.GetWakeCount();
    mQueue.Interrupt();
    EXPECT_EQ(mSource.GetWakeCount(), wakes + 1) << "a blocked wait would not see the flag";
    const uint32_t interrupted = TimeGetTime();
    EXPECT_FALSE(mQueue.MsgWait(50, true));
    EXPECT_EQ(TimeGetTime() - interrupted, 0u);
    // The interruption was spent by the previous wait, so this one lasts its full 50 ms.
    EXPECT_FALSE(mQueue.MsgWait(50, true));
    EXPECT_EQ(TimeGetTime() - interrupted, 50u);
}

// One thread posts 500 user messages and then a quit while this thread reads, waiting up to 5 ms
// whenever nothing is queued. Every message must arrive in posting order, and none may be lost
// before the quit.
TEST_F(MessageQueueTest, MessagesPostedFromOtherThreadsKeepTheirOrder)
{
    constexpr int kCount = 500;
    std::thread poster([this] {
        for (int i = 0; i < kCount; ++i)
            mQueue.PostMessage(0, kWmUser, static_cast<uintptr_t>(i), 0);
        mQueue.PostQuitMessage(9);
    });
    int next = 0;
    bool quit = false;
    TMessage m;
    while (!quit) {
        if (!mQueue.PeekMessage(m)) {
            // The wait ends by timeout or by a post; either way the loop peeks again.
            mQueue.MsgWait(5, true);
            continue;
        }
        if (m.message == kWmQuit) {
            quit = true;
            EXPECT_EQ(m.wParam, 9u);
        } else {
            EXPECT_EQ(m.wParam, static_cast<uintptr_t>(next++));
        }
    }
    poster.join();
    EXPECT_EQ(next, kCount);
}

// A window that appears, moves or is entered: where the system says the
// pointer rests beats what the events said, and a changed place arrives as
// a move (the window sits at 100, 50 with a 480 x 360 client area).
TEST_F(MessageQueueTest, ThePointerIsReadAgainWhenTheWindowIsShownMovedOrEntered)
{
    // Keeps only the signed client positions of mouse moves from one drain.
    auto moves = [this] {
        std::vector<std::pair<int, int>> out;
        for (const TMessage& m : Drain())
            if (m.message == kWmMouseMove)
                out.emplace_back(LowWordSigned(m.lParam), HighWordSigned(m.lParam));
        return out;
    };
    using TMoves = std::vector<std::pair<int, int>>;
    mSource.Window(TWindowChange::kShown);
    EXPECT_TRUE(moves().empty()) << "the system does not say";

    mSource.SetPointerPosition(150, 80);
    mSource.Window(TWindowChange::kShown);
    // Desktop (150, 80) minus the origin (100, 50) gives client (50, 30).
    EXPECT_EQ(moves(), (TMoves{{50, 30}}));
    mSource.Window(TWindowChange::kMoved, 120, 60);
    // With the origin now at (120, 60), the same desktop pointer sits at client (30, 20).
    EXPECT_EQ(moves(), (TMoves{{30, 20}}));
    mSource.Window(TWindowChange::kMoved, 120, 60);
    EXPECT_TRUE(moves().empty()) << "the same place again is no move";
    // At origin (400, 400) the pointer at (150, 80) lies left of and above the window.
    mSource.Window(TWindowChange::kMoved, 400, 400);
    EXPECT_TRUE(moves().empty()) << "a pointer outside the window is not the window's";

    // The program places its window itself (no event comes for that).
    mQueue.SetWindowPlacement(100, 50, 480, 360);
    // Returning to origin (100, 50) reads the pointer again and reports client (50, 30).
    EXPECT_EQ(moves(), (TMoves{{50, 30}}));

    // The system measured the entering pointer from where the window was
    // before it moved: the reading after it wins.
    mSource.SetPointerPosition(160, 90);
    // The desktop point (160, 90) with the origin at (100, 50) must yield a single move at (60,
    // 40) from the entry and the move together.
    mSource.Window(TWindowChange::kPointerEntered);
    mSource.MouseMove(160, 90);
    EXPECT_EQ(moves(), (TMoves{{60, 40}}));
}

} // namespace
