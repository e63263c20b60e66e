#pragma once
// The main thread's message queue: raw input from an event source becomes
// window messages with the codes and parameters a desktop window procedure
// expects.
//
// Two kinds of delivery, as on the desktop. Notifications (sizing,
// position, activation, mouse activation, close request, destruction,
// display change, capture change) are "sent": they go straight to the
// installed window procedure while the queue reads its input, and are
// never returned by PeekMessage. Input, characters, hover and leave, and
// messages posted by the program are "posted": PeekMessage returns them in
// arrival order; the caller dispatches them. When nothing is posted, a
// pending quit comes first, then a pending repaint, then a due timer.
//
// Characters come from the queue itself, right after the key-down that
// made them: the control characters 8, 9, 13, 27 and Ctrl+letter (1..26)
// from keys, everything else from the system's text input. No separate
// translation step is needed. While Alt is held (without Ctrl) keys and
// characters arrive as their system variants.
//
// Key state (KeyState) follows the messages as they are taken from the
// queue; mouse key-state words are made when the input arrives.
//
// Hover and leave are synthesised: TrackHover asks for one kWmMouseHover
// once the pointer has rested inside the window for the hover time within
// the hover rectangle; TrackLeave asks for one kWmMouseLeave when it leaves.
//
// Everything is main-thread only except PostMessage and PostQuitMessage.

#include "core/os/window/eventsource.h"
#include "core/os/window/messages.h"

#include <atomic>
#include <bitset>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace os {

class TMessageQueue {
public:
    // Receives sent messages and dispatched ones. The result is the window
    // procedure's answer; the queue ignores it. Without a procedure, sent
    // messages are dropped.
    using TWindowProc = std::function<intptr_t(const TMessage&)>;

    // Pointer must rest this long for a hover (the desktop default).
    static constexpr uint32_t kHoverTimeMs = 400;
    // ... within a square this wide, centred where it came to rest.
    static constexpr int kHoverRectSize = 4;
    // A press this soon after the window gained focus counts as the click
    // that activated it.
    static constexpr uint32_t kActivationClickMs = 250;
    // Shortest timer period; shorter requests are raised to it.
    static constexpr uint32_t kMinTimerMs = 10;
    // Posted messages waiting at most; beyond it posts fail and input is
    // dropped, so a loop that stops reading cannot grow the queue forever.
    static constexpr size_t kMaxPosted = 10000;

    // The source is not owned and must outlive the queue.
    explicit TMessageQueue(TEventSource& source);
    TMessageQueue(const TMessageQueue&) = delete;
    TMessageQueue& operator=(const TMessageQueue&) = delete;

    void SetWindowProc(TWindowProc proc);
    // Calls the window procedure with `message`; 0 without one.
    intptr_t DispatchMessage(const TMessage& message);

    // Takes the next message, optionally only one whose code lies in
    // [first, last] (both 0: any). False when there is none.
    bool PeekMessage(TMessage& out, uint32_t first = 0, uint32_t last = 0);

    // Waits at most `timeoutMs` for a message. With `wakeOnInput` false it
    // simply sleeps the whole time (a wait with no wake mask); with it true,
    // any input that arrives (posted or only sent to the window procedure),
    // a due timer or hover, or an Interrupt ends the wait. True when a
    // message is waiting at the end.
    bool MsgWait(uint32_t timeoutMs, bool wakeOnInput);
    // Any thread. Ends the current waking MsgWait, or the next one at once.
    void Interrupt();

    // Any thread. Appends a posted message and wakes a waiting MsgWait.
    // False when the queue is full.
    bool PostMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Any thread. A kWmQuit with `exitCode` as first parameter comes once the
    // posted messages have been taken.
    void PostQuitMessage(int exitCode);

    // Marks the window as needing a repaint: one kWmPaint comes when nothing
    // else is posted; taking it validates the window.
    void Invalidate();

    // A kWmTimer with `id` as first parameter every `periodMs` (at least
    // kMinTimerMs). Setting an existing id restarts it.
    void SetTimer(uintptr_t id, uint32_t periodMs);
    // False when there was no such timer.
    bool KillTimer(uintptr_t id);

    // Pointer capture for the main window. Releasing (or losing) it sends
    // kWmCaptureChanged with the new owner (0: none or another window) in
    // the second parameter.
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const { return mCaptured; }

    // One-shot hover and leave requests. False when the pointer is not known
    // to be inside the window (hover only: a leave request for a pointer
    // outside posts its kWmMouseLeave at once and succeeds).
    bool TrackHover();
    bool TrackLeave();

    // Desktop-style key state as of the last message taken: bit 15 set
    // while down. kVkShift, kVkControl and kVkMenu answer for either side.
    int16_t KeyState(int vk) const;

    // Characters as UTF-16 units (true) or as single bytes of Latin-1, '?'
    // for others (false, the default).
    void SetUnicode(bool unicode) { mUnicode = unicode; }

    // The window's last known placement and client size, for synthesised
    // position messages and for telling whether the pointer is inside.
    void SetWindowPlacement(int x, int y, int width, int height);

private:
    // What the window's placement messages need to know.
    struct TPlacement {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    struct TTimer {
        uint32_t period = 0;
        uint32_t due = 0;
    };

    // Translates every waiting raw event, then posts a hover that has come
    // due; returns the time it read at.
    uint32_t ReadSource();
    void Translate(const TInputEvent& event);
    void TranslateWindowEvent(const TInputEvent& event);
    void TranslateKey(const TInputEvent& event);
    void TranslateText(const char* text, size_t size);
    void TranslateButton(const TInputEvent& event);
    void TranslateMotion(int x, int y);
    void TranslateWheel(int notches);
    // After the window appeared, moved or had the pointer enter: asks the
    // system where the pointer is, and when that is somewhere else in the
    // client area than the events said, reports it as a pointer move, as
    // the desktop does for a window placed under a pointer at rest. Events
    // may be stale: the one that says the pointer entered is measured from
    // where the window was when the system made it.
    void RecheckPointer();

    void Send(uint32_t message, uintptr_t wParam, intptr_t lParam, const TWindowPos* pos = nullptr);
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void PostChar(uint32_t message, uint32_t unit);
    void SendPlacement(bool minimised);
    // The desktop's bits per pixel (32) and size.
    void SendDisplayChange();
    void LoseCapture();
    uintptr_t MouseKeyState() const;
    bool PointerInside() const;
    void CheckHover(uint32_t now);
    bool HasDueWork(uint32_t now) const;
    uint32_t MsUntilDueWork(uint32_t now) const;
    void NoteTaken(const TMessage& message);

    TEventSource& mSource;
    TWindowProc mWindowProc;

    mutable std::mutex mPostedMutex; // guards mPosted, mQuit, mQuitCode
    std::deque<TMessage> mPosted;
    bool mQuit = false;
    int mQuitCode = 0;
    std::atomic<bool> mInterrupted{false};
    bool mInputArrived = false; // a raw event was read during MsgWait

    bool mPaintPending = false;
    std::map<uintptr_t, TTimer> mTimers;
    bool mUnicode = false;

    // Keys as taken from the queue, and as they arrive (for mouse words).
    std::bitset<256> mTakenKeys;
    std::bitset<256> mArrivedKeys;
    uint32_t mButtons = 0; // kMk* button bits as they arrive

    TPlacement mPlacement;
    bool mMinimised = false;
    int mPointerX = 0;
    int mPointerY = 0;
    bool mPointerKnown = false;
    // The window was shown, moved or entered since the last recheck.
    bool mPointerRecheck = false;
    bool mPointerInside = false;
    bool mCaptured = false;

    bool mHoverTracked = false;
    int mHoverX = 0;
    int mHoverY = 0;
    uint32_t mHoverStart = 0;
    bool mLeaveTracked = false;

    bool mAltCombined = false; // a key went down while Alt was held
    bool mHasFocus = false;
    bool mActivationClickPossible = false;
    uint32_t mFocusTime = 0;
    bool mUnfocusedPressSeen = false;
    uint32_t mUnfocusedPressTime = 0;
};

} // namespace os
