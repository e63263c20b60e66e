#pragma once
// The raw input record an event source hands the message queue: one system
// event in the OS layer's own terms. SDL's queue is turned into these by
// the SDL source; the test fake builds them directly, so both feed the same
// translation into window messages.

#include <cstdint>

namespace os {

// A key as desktop key messages carry it.
struct TVirtualKey {
    int vk = 0;       // 0: the key has no virtual-key code here
    uint8_t scan = 0; // set-1 make code
    bool extended = false;
};

enum class TInputKind : uint8_t {
    kNone,
    kQuit,           // the session or a signal asks the program to end
    kWindow,         // see TWindowChange
    kDisplayChanged, // a screen was added, removed or changed
    kKeyDown,
    kKeyUp,
    kText,
    kMotion,
    kButtonDown,
    kButtonUp,
    kWheel,
};

enum class TWindowChange : uint8_t {
    kOther,
    kShown,
    kExposed,
    kMoved,       // x, y: the client area's new top-left on the desktop
    kSizeChanged, // x, y: the new client width and height
    kMinimized,
    kMaximized,
    kRestored,
    kPointerEntered,
    kPointerLeft,
    kFocusGained,
    kFocusLost,
    kClose,
    kDestroyed, // another program destroyed the window
};

enum class TMouseButton : uint8_t { kNone, kLeft, kMiddle, kRight, kX1, kX2 };

struct TInputEvent {
    static constexpr int kMaxText = 31;

    TInputKind kind = TInputKind::kNone;
    TWindowChange change = TWindowChange::kOther;
    // kWindow: as TWindowChange says; kMotion, kButtonDown, kButtonUp: the
    // pointer in client coordinates.
    int32_t x = 0;
    int32_t y = 0;
    TMouseButton button = TMouseButton::kNone;
    // kWheel: notches turned away from the user (negative: towards), with
    // any "natural scrolling" inversion already undone.
    int32_t wheel = 0;
    // kKeyDown, kKeyUp: the key; a key without a code (vk 0) is ignored.
    TVirtualKey key;
    bool repeat = false;
    // kText: UTF-8, at most kMaxText bytes, zero-terminated.
    char text[kMaxText + 1] = {};
};

} // namespace os
