#pragma once
// The engine's input event: what the event pump hands the game loop, one
// per call, and the game loop hands the window manager.

#include <cstdint>

enum TEventType : int32_t {
    kEventRedraw = 1, // idle pass: nothing was waiting
    kEventNone = 2,
    kEventClose = 3,
    kEventQuit = 4,
    kEventMouseDown = 5,   // left button
    kEventMouseButton = 6, // other buttons and the wheel; key = button code
    kEventMouseUp = 7,
    kEventMouseMove = 8,
    kEventMouseLeave = 9,
    kEventMouseHover = 10,
    kEventKeyDown = 11,
    kEventKeyUp = 12,
    kEventChar = 13,
    kEventUnicodeChar = 14,
    kEventPaint = 15,
    kEventDisplayChanged = 17,
    kEventActivate = 18, // key 1 active, 0 inactive
    kEventToggleFullscreen = 19,
};

// Button codes of kEventMouseButton.
enum TMouseButtonCode : int32_t {
    kButtonRightUp = 0,
    kButtonRightDown = 1,
    kButtonMiddleUp = 2,
    kButtonMiddleDown = 3,
    kButtonExtra1Down = 4,
    kButtonExtra2Down = 5,
    kButtonWheelForward = 6,
    kButtonWheelBack = 7,
};

// Modifier flags.
constexpr int32_t kModShift = 1;
constexpr int32_t kModControl = 2;
constexpr int32_t kModAlt = 4;
constexpr int32_t kModExtended = 8;

// Key codes for keys without a character, shared with the text editor.
constexpr int32_t kKeyUp = -128;
constexpr int32_t kKeyDown = -127;
constexpr int32_t kKeyLeft = -126;
constexpr int32_t kKeyRight = -125;
constexpr int32_t kKeyInsert = -124;
constexpr int32_t kKeyPageUp = -123;
constexpr int32_t kKeyPageDown = -122;
constexpr int32_t kKeyDelete = -1;

struct TEvent {
    int32_t type = kEventNone;
    int32_t key = 0;
    int32_t x = 0; // pointer position, from 16-bit signed values
    int32_t y = 0;
    int32_t flags = 0;
};

// Fills all five fields; x and y keep only their low 16 bits, sign-extended.
void MakeEvent(TEvent& event, int32_t type, int32_t x = 0, int32_t y = 0, int32_t key = 0, int32_t flags = 0);

// The key code for a virtual key: the virtual-key code itself except for
// arrows, paging, Insert, Delete, the keypad and the punctuation keys.
int32_t VirtualKeyToChar(int virtualKey);

// kModShift / kModControl from a mouse message's key-state word.
int32_t MouseKeyFlags(uintptr_t keyState);
