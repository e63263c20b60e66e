#pragma once
// Window messages as the engine's window procedure and event pump expect
// them: the classic desktop message codes, parameter layouts, virtual-key
// codes and flag bits. These are our own constants with the well-known
// values, so engine code written against them reads like the original.

#include <cstdint>

namespace os {

// The main window's handle value in messages. Thread messages (quit, posts
// without a window) carry 0; a capture change to "some other window"
// names 0 as well.
constexpr uint32_t kMainWindowHandle = 1;

// Where a window is and how big, for position-change messages. Minimised
// windows sit at about -32000, -32000.
struct TWindowPos {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    uint32_t flags = 0; // kSwp* bits: what did not change
};

struct TMessage {
    uint32_t window = 0;  // kMainWindowHandle or 0
    uint32_t message = 0; // kWm* code
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0; // os::TimeGetTime when the message was made
    TWindowPos pos;    // kWmWindowPosChanged only
};

// Message codes.
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmActivateApp = 0x001C;
constexpr uint32_t kWmMouseActivate = 0x0021;
constexpr uint32_t kWmWindowPosChanged = 0x0047;
constexpr uint32_t kWmDisplayChange = 0x007E;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmSysKeyDown = 0x0104;
constexpr uint32_t kWmSysKeyUp = 0x0105;
constexpr uint32_t kWmSysChar = 0x0106;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmRButtonUp = 0x0205;
constexpr uint32_t kWmMButtonDown = 0x0207;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmXButtonDown = 0x020B;
constexpr uint32_t kWmXButtonUp = 0x020C;
constexpr uint32_t kWmCaptureChanged = 0x0215;
constexpr uint32_t kWmMouseHover = 0x02A1;
constexpr uint32_t kWmMouseLeave = 0x02A3;
constexpr uint32_t kWmUser = 0x0400;

// kWmSize first parameter.
constexpr uintptr_t kSizeRestored = 0;
constexpr uintptr_t kSizeMinimized = 1;
constexpr uintptr_t kSizeMaximized = 2;

// TWindowPos::flags.
constexpr uint32_t kSwpNoSize = 0x0001;
constexpr uint32_t kSwpNoMove = 0x0002;

// Hit-test code in the low word of kWmMouseActivate's second parameter.
constexpr intptr_t kHtClient = 1;

// Key-state word of mouse messages (low word of the first parameter).
constexpr uintptr_t kMkLButton = 0x0001;
constexpr uintptr_t kMkRButton = 0x0002;
constexpr uintptr_t kMkShift = 0x0004;
constexpr uintptr_t kMkControl = 0x0008;
constexpr uintptr_t kMkMButton = 0x0010;
constexpr uintptr_t kMkXButton1 = 0x0020;
constexpr uintptr_t kMkXButton2 = 0x0040;

// High word of the first parameter of the extra-button messages.
constexpr uintptr_t kXButton1 = 1;
constexpr uintptr_t kXButton2 = 2;

// One wheel notch.
constexpr int kWheelDelta = 120;

// Key data (second parameter of key and character messages).
constexpr intptr_t kKeyExtendedBit = intptr_t{1} << 24;
constexpr intptr_t kKeyAltContextBit = intptr_t{1} << 29;
constexpr intptr_t kKeyPreviousStateBit = intptr_t{1} << 30;
constexpr intptr_t kKeyTransitionBit = intptr_t{1} << 31;

// Virtual-key codes the layer produces. Letters and digits are their
// upper-case ASCII codes ('A'..'Z', '0'..'9').
constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkClear = 0x0C;
constexpr int kVkReturn = 0x0D;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkMenu = 0x12; // Alt
constexpr int kVkPause = 0x13;
constexpr int kVkCapital = 0x14;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkPrior = 0x21;
constexpr int kVkNext = 0x22;
constexpr int kVkEnd = 0x23;
constexpr int kVkHome = 0x24;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkSnapshot = 0x2C;
constexpr int kVkInsert = 0x2D;
constexpr int kVkDelete = 0x2E;
constexpr int kVkLWin = 0x5B;
constexpr int kVkRWin = 0x5C;
constexpr int kVkApps = 0x5D;
constexpr int kVkNumpad0 = 0x60;
constexpr int kVkMultiply = 0x6A;
constexpr int kVkAdd = 0x6B;
constexpr int kVkSeparator = 0x6C;
constexpr int kVkSubtract = 0x6D;
constexpr int kVkDecimal = 0x6E;
constexpr int kVkDivide = 0x6F;
constexpr int kVkF1 = 0x70; // F1..F24 are consecutive
constexpr int kVkF10 = 0x79;
constexpr int kVkNumLock = 0x90;
constexpr int kVkScroll = 0x91;
constexpr int kVkLShift = 0xA0;
constexpr int kVkRShift = 0xA1;
constexpr int kVkLControl = 0xA2;
constexpr int kVkRControl = 0xA3;
constexpr int kVkLMenu = 0xA4;
constexpr int kVkRMenu = 0xA5;
constexpr int kVkOem1 = 0xBA;      // ;:
constexpr int kVkOemPlus = 0xBB;   // =+
constexpr int kVkOemComma = 0xBC;  // ,<
constexpr int kVkOemMinus = 0xBD;  // -_
constexpr int kVkOemPeriod = 0xBE; // .>
constexpr int kVkOem2 = 0xBF;      // /?
constexpr int kVkOem3 = 0xC0;      // `~
constexpr int kVkOem4 = 0xDB;      // [{
constexpr int kVkOem5 = 0xDC;      // \|
constexpr int kVkOem6 = 0xDD;      // ]}
constexpr int kVkOem7 = 0xDE;      // '"
constexpr int kVkOem102 = 0xE2;    // the extra key left of Z on ISO keyboards

// Parameter packing as the classic macros do it.
constexpr intptr_t MakeLParam(int low, int high)
{
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
constexpr int LowWordSigned(intptr_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}
constexpr int HighWordSigned(intptr_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF));
}

} // namespace os
