/*
 * Turns raw input records from an event source into window messages and serves them through a
 * peek, wait and post interface. ReadSource drains the source and translates each record. Window
 * changes, quit and display changes are sent at once to the window procedure, while keys, text,
 * pointer and wheel input are posted to a mutex-guarded queue that other threads may also post to.
 * PeekMessage hands out posted messages first, then a pending quit, a pending paint and due
 * timers. Key messages taken out this way update the state KeyState reports, which is kept apart
 * from the state of keys as they arrived. MsgWait sleeps on the source until work is due or input
 * arrives.
 */
#include "core/os/window/messagequeue.h"

#include "core/os/system/clock.h"
#include "core/os/system/unicode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace os {
namespace {

// Where a minimised window is reported, and its iconic size.
constexpr TWindowPos kMinimisedPos{-32000, -32000, 160, 28, 0};

// Left and right modifier keys share one virtual-key code in messages; the
// key state keeps the sides apart so releasing one Shift while the other is
// held leaves Shift down.
int SidedVk(int vk, uint8_t scan, bool extended)
{
    // Right Shift is told apart by scan code 0x36 alone, while Ctrl and Alt use the extended flag.
    // For example, kVkShift with scan 0x36 becomes kVkRShift, and with any other scan it becomes
    // kVkLShift.
    switch (vk) {
    case kVkShift:
        return scan == 0x36 ? kVkRShift : kVkLShift;
    case kVkControl:
        return extended ? kVkRControl : kVkLControl;
    case kVkMenu:
        return extended ? kVkRMenu : kVkLMenu;
    default:
        return vk;
    }
}

bool TimeReached(uint32_t now, uint32_t due)
{
    // Compares through a signed difference so the millisecond clock may wrap. With now 5 and due
    // 0xFFFFFFF0, now - due is 21, so the time counts as reached, where a plain now >= due would
    // say not.
    return static_cast<int32_t>(now - due) >= 0;
}

} // namespace

TMessageQueue::TMessageQueue(TEventSource& source) : mSource(source)
{
}

void TMessageQueue::SetWindowProc(TWindowProc proc)
{
    mWindowProc = std::move(proc);
}

intptr_t TMessageQueue::DispatchMessage(const TMessage& message)
{
    // Without a window procedure, sent messages are dropped and answer 0.
    return mWindowProc ? mWindowProc(message) : 0;
}

bool TMessageQueue::PeekMessage(TMessage& out, uint32_t first, uint32_t last)
{
    // Reading the source first means input that arrived since the last call is translated, and its
    // sent messages dispatched, before anything is chosen.
    const uint32_t now = ReadSource();
    // When first and last are both 0, any message is taken; otherwise the range is inclusive at
    // both ends.
    const bool any = first == 0 && last == 0;
    auto wanted = [&](uint32_t message) { return any || (message >= first && message <= last); };

    {
        std::unique_lock<std::mutex> lock(mPostedMutex);
        for (auto it = mPosted.begin(); it != mPosted.end(); ++it) {
            if (!wanted(it->message))
                continue;
            out = *it;
            mPosted.erase(it);
            // The lock is released before NoteTaken, which touches only the taken-key table.
            lock.unlock();
            NoteTaken(out);
            return true;
        }
        // Quit is served only after every posted message in range is gone, and once per
        // PostQuitMessage. The exit code goes through intptr_t so its sign survives in wParam.
        if (mQuit && wanted(kWmQuit)) {
            mQuit = false;
            out = TMessage{0, kWmQuit, static_cast<uintptr_t>(static_cast<intptr_t>(mQuitCode)), 0, now, {}};
            return true;
        }
    }
    // Paint and timers are made on demand rather than queued, so several Invalidate calls give one
    // paint message.
    if (mPaintPending && wanted(kWmPaint)) {
        mPaintPending = false;
        out = TMessage{kMainWindowHandle, kWmPaint, 0, 0, now, {}};
        return true;
    }
    if (wanted(kWmTimer)) {
        // Only the first due timer found is returned per call; others wait for the next call.
        for (auto& [id, timer] : mTimers) {
            if (!TimeReached(now, timer.due))
                continue;
            // Timers do not pile up: one message, then a full period again.
            timer.due = now + timer.period;
            out = TMessage{kMainWindowHandle, kWmTimer, id, 0, now, {}};
            return true;
        }
    }
    return false;
}

bool TMessageQueue::MsgWait(uint32_t timeoutMs, bool wakeOnInput)
{
    // Without wakeOnInput, the full timeout is slept whatever arrives, and the result only says
    // whether work is due.
    if (!wakeOnInput) {
        SleepMs(timeoutMs);
        return HasDueWork(ReadSource());
    }
    const uint32_t start = TimeGetTime();
    // Cleared here so that only records read during this wait count as input.
    mInputArrived = false;
    for (;;) {
        const uint32_t now = ReadSource();
        // Input that only reached the window procedure (activation, sizing)
        // leaves nothing posted but still has work for the caller.
        if (HasDueWork(now) || mInputArrived || mInterrupted.exchange(false))
            return HasDueWork(now);
        // Unsigned subtraction keeps elapsed right across a clock wrap.
        const uint32_t elapsed = now - start;
        if (elapsed >= timeoutMs)
            return false;
        // The wait is bounded by the remaining timeout and by the next timer or hover deadline,
        // and is kept at least 1 ms so WaitForEvent never gets zero.
        const uint32_t wait = std::min(timeoutMs - elapsed, MsUntilDueWork(now));
        mSource.WaitForEvent(std::max<uint32_t>(wait, 1));
    }
}

void TMessageQueue::Interrupt()
{
    // The flag is set before Wake so the woken loop sees it on its next check.
    mInterrupted.store(true);
    mSource.Wake();
}

bool TMessageQueue::PostMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard<std::mutex> lock(mPostedMutex);
        // At kMaxPosted, a post from outside is refused with false; internal posts in Post are
        // dropped silently at the same limit.
        if (mPosted.size() >= kMaxPosted)
            return false;
        mPosted.push_back(TMessage{window, message, wParam, lParam, TimeGetTime(), {}});
    }
    mSource.Wake();
    return true;
}

void TMessageQueue::PostQuitMessage(int exitCode)
{
    {
        std::lock_guard<std::mutex> lock(mPostedMutex);
        // Only the latest exit code is kept; several calls still give a single quit message.
        mQuit = true;
        mQuitCode = exitCode;
    }
    mSource.Wake();
}

void TMessageQueue::Invalidate()
{
    mPaintPending = true;
}

void TMessageQueue::SetTimer(uintptr_t id, uint32_t periodMs)
{
    // Periods below kMinTimerMs are raised to it. Setting an existing id restarts it with the new
    // period and a fresh due time.
    const uint32_t period = std::max(periodMs, kMinTimerMs);
    mTimers[id] = TTimer{period, TimeGetTime() + period};
}

bool TMessageQueue::KillTimer(uintptr_t id)
{
    return mTimers.erase(id) != 0;
}

void TMessageQueue::SetCapture()
{
    // Repeated calls reach the source only once until the capture ends.
    if (mCaptured)
        return;
    mCaptured = true;
    // Without system support the window still gets input while a button is
    // held (the system grabs the pointer for the press), so this is no error.
    mSource.CaptureMouse(true);
}

void TMessageQueue::ReleaseCapture()
{
    LoseCapture();
}

void TMessageQueue::LoseCapture()
{
    if (!mCaptured)
        return;
    mCaptured = false;
    mSource.CaptureMouse(false);
    // Sent both on ReleaseCapture and when focus loss ends the capture.
    Send(kWmCaptureChanged, 0, 0);
}

bool TMessageQueue::TrackHover()
{
    // Needs a known pointer inside the client. CheckHover then posts kWmMouseHover once the
    // pointer has stayed near one spot for kHoverTimeMs.
    if (!PointerInside())
        return false;
    mHoverTracked = true;
    mHoverX = mPointerX;
    mHoverY = mPointerY;
    mHoverStart = TimeGetTime();
    return true;
}

bool TMessageQueue::TrackLeave()
{
    // With the pointer already outside, the leave message is posted at once; otherwise it is
    // posted on the next kPointerLeft.
    if (!PointerInside()) {
        Post(kWmMouseLeave, 0, 0);
        return true;
    }
    mLeaveTracked = true;
    return true;
}

int16_t TMessageQueue::KeyState(int vk) const
{
    if (vk < 0 || vk > 255)
        return 0;
    // Reflects keys as taken out by PeekMessage, not as they arrived, so the state matches the
    // messages processed so far. The generic modifier codes combine both sides.
    bool down = mTakenKeys[static_cast<size_t>(vk)];
    if (vk == kVkShift)
        down = mTakenKeys[kVkLShift] || mTakenKeys[kVkRShift];
    else if (vk == kVkControl)
        down = mTakenKeys[kVkLControl] || mTakenKeys[kVkRControl];
    else if (vk == kVkMenu)
        down = mTakenKeys[kVkLMenu] || mTakenKeys[kVkRMenu];
    // A down key sets the high bit, which makes the signed 16-bit value negative; an up key gives
    // 0.
    return down ? static_cast<int16_t>(0x8000) : 0;
}

void TMessageQueue::SetWindowPlacement(int x, int y, int width, int height)
{
    // A move changes which desktop point lies under the client, so the pointer is looked up again
    // on the next ReadSource.
    if (x != mPlacement.x || y != mPlacement.y)
        mPointerRecheck = true;
    mPlacement = TPlacement{x, y, width, height};
}

uint32_t TMessageQueue::ReadSource()
{
    TInputEvent event;
    // Every record is translated in source order, so sent messages reach the window procedure in
    // that order within this call.
    while (mSource.Poll(event)) {
        mInputArrived = true;
        Translate(event);
    }
    // The recheck runs once, after the drain, with the placement those records left behind.
    if (mPointerRecheck) {
        mPointerRecheck = false;
        RecheckPointer();
    }
    const uint32_t now = TimeGetTime();
    CheckHover(now);
    return now;
}

void TMessageQueue::SendDisplayChange()
{
    int width = 0;
    int height = 0;
    mSource.GetDesktopSize(width, height);
    // lParam packs the desktop width and height that the source reports.
    Send(kWmDisplayChange, 32, MakeLParam(width, height));
}

void TMessageQueue::Translate(const TInputEvent& event)
{
    switch (event.kind) {
    case TInputKind::kWindow:
        TranslateWindowEvent(event);
        break;
    case TInputKind::kDisplayChanged:
        SendDisplayChange();
        break;
    case TInputKind::kQuit:
        // The session or a signal asks the program to end: the same request
        // as the close box, which the game answers in its own way.
        Send(kWmClose, 0, 0);
        break;
    case TInputKind::kKeyDown:
    case TInputKind::kKeyUp:
        TranslateKey(event);
        break;
    case TInputKind::kText:
        // strnlen bounds the scan by the buffer, even without a terminator.
        TranslateText(event.text, strnlen(event.text, sizeof event.text));
        break;
    case TInputKind::kMotion:
        TranslateMotion(event.x, event.y);
        break;
    case TInputKind::kButtonDown:
    case TInputKind::kButtonUp:
        TranslateButton(event);
        break;
    case TInputKind::kWheel:
        TranslateWheel(event.wheel);
        break;
    case TInputKind::kNone:
        break;
    }
}

void TMessageQueue::TranslateWindowEvent(const TInputEvent& event)
{
    const uint32_t now = TimeGetTime();
    switch (event.change) {
    case TWindowChange::kShown:
        // Showing reports the full placement, asks for a paint and rechecks the pointer, since the
        // window may now lie under a resting pointer.
        mMinimised = false;
        SendPlacement(false);
        Invalidate();
        mPointerRecheck = true;
        break;
    case TWindowChange::kExposed:
        Invalidate();
        break;
    case TWindowChange::kMoved: {
        // Where a minimised window is parked says nothing about where it
        // comes back.
        if (mMinimised)
            break;
        mPlacement.x = event.x;
        mPlacement.y = event.y;
        TWindowPos pos{mPlacement.x, mPlacement.y, mPlacement.width, mPlacement.height, kSwpNoSize};
        Send(kWmWindowPosChanged, 0, 0, &pos);
        mPointerRecheck = true;
        break;
    }
    case TWindowChange::kSizeChanged: {
        // The size is stored even while minimised, so a later restore reports it; only the
        // messages are held back.
        mPlacement.width = event.x;
        mPlacement.height = event.y;
        if (mMinimised)
            break;
        TWindowPos pos{mPlacement.x, mPlacement.y, mPlacement.width, mPlacement.height, kSwpNoMove};
        Send(kWmWindowPosChanged, 0, 0, &pos);
        Send(kWmSize, kSizeRestored, MakeLParam(mPlacement.width, mPlacement.height));
        break;
    }
    case TWindowChange::kMinimized:
        if (mMinimised)
            break;
        mMinimised = true;
        // Reports the parked place and iconic size from kMinimisedPos, then kWmSize with
        // kSizeMinimized and no size.
        SendPlacement(true);
        Send(kWmSize, kSizeMinimized, 0);
        break;
    case TWindowChange::kMaximized:
        Send(kWmSize, kSizeMaximized, MakeLParam(mPlacement.width, mPlacement.height));
        break;
    case TWindowChange::kRestored:
        // Only a restore from minimised re-sends the placement and asks for a paint; a restore
        // from maximised only sends kWmSize.
        if (mMinimised) {
            mMinimised = false;
            SendPlacement(false);
            Invalidate();
        }
        Send(kWmSize, kSizeRestored, MakeLParam(mPlacement.width, mPlacement.height));
        break;
    case TWindowChange::kPointerEntered:
        mPointerInside = true;
        mPointerRecheck = true;
        break;
    case TWindowChange::kPointerLeft:
        mPointerInside = false;
        mHoverTracked = false;
        if (mLeaveTracked) {
            mLeaveTracked = false;
            Post(kWmMouseLeave, 0, 0);
        }
        break;
    case TWindowChange::kFocusGained:
        if (mHasFocus)
            break;
        mHasFocus = true;
        mFocusTime = now;
        // When the click that brought the focus was seen first, it has been
        // announced already.
        mActivationClickPossible = !(mUnfocusedPressSeen && now - mUnfocusedPressTime <= kActivationClickMs);
        mUnfocusedPressSeen = false;
        Send(kWmActivateApp, 1, 0);
        break;
    case TWindowChange::kFocusLost:
        if (!mHasFocus)
            break;
        mHasFocus = false;
        mActivationClickPossible = false;
        // Losing focus also ends any capture, so kWmCaptureChanged arrives before kWmActivateApp
        // with 0.
        LoseCapture();
        Send(kWmActivateApp, 0, 0);
        break;
    case TWindowChange::kClose:
        Send(kWmClose, 0, 0);
        break;
    case TWindowChange::kDestroyed:
        Send(kWmDestroy, 0, 0);
        break;
    case TWindowChange::kOther:
        break;
    }
}

void TMessageQueue::TranslateKey(const TInputEvent& event)
{
    const TVirtualKey key = event.key;
    // Keys without a code, or with a code outside the 256-entry tables, are ignored.
    if (key.vk <= 0 || key.vk > 255)
        return;
    const bool down = event.kind == TInputKind::kKeyDown;
    const size_t sided = static_cast<size_t>(SidedVk(key.vk, key.scan, key.extended));
    // mArrivedKeys follows keys as translated, ahead of the application. It decides the Alt and
    // Ctrl context here, while mTakenKeys serves KeyState.
    const bool wasDown = mArrivedKeys[sided];
    mArrivedKeys[sided] = down;
    const bool alt = mArrivedKeys[kVkLMenu] || mArrivedKeys[kVkRMenu];
    const bool ctrl = mArrivedKeys[kVkLControl] || mArrivedKeys[kVkRControl];

    // The key data holds a repeat count of 1 in the low word and the scan code in bits 16 to 23,
    // plus flags. A release always has the previous-state and transition flags; a press has
    // previous-state when the key was already down or the source marks a repeat.
    intptr_t data = 1 | (static_cast<intptr_t>(key.scan) << 16);
    if (key.extended)
        data |= kKeyExtendedBit;
    if (alt)
        data |= kKeyAltContextBit;
    if (!down)
        data |= kKeyPreviousStateBit | kKeyTransitionBit;
    else if (wasDown || event.repeat)
        data |= kKeyPreviousStateBit;

    uint32_t message = 0;
    if (down) {
        // With Alt held every key is a system key; F10 is one on its own.
        if (key.vk != kVkMenu && alt)
            mAltCombined = true;
        else if (key.vk == kVkMenu && !wasDown)
            mAltCombined = false;
        // Another key pressed under Alt marks a combination, and a fresh Alt press clears the
        // mark. Alt's own press is a system key because its own entry is already down.
        message = alt || key.vk == kVkF10 ? kWmSysKeyDown : kWmKeyDown;
    } else if (key.vk == kVkMenu) {
        // A lone Alt press ends as a system key; after a combination the
        // release is an ordinary one.
        message = mAltCombined || alt ? kWmKeyUp : kWmSysKeyUp;
    } else {
        message = alt || key.vk == kVkF10 ? kWmSysKeyUp : kWmKeyUp;
    }
    Post(message, static_cast<uintptr_t>(key.vk), data);
    if (!down)
        return;

    // Control characters come straight after their key; printable ones come
    // from text input, which never carries control characters.
    if (ctrl && alt)
        return;
    const uint32_t charMessage = alt ? kWmSysChar : kWmChar;
    uint32_t ch = 0;
    // Ctrl with a letter gives its control code: for Ctrl+C, 'C' - 'A' + 1 = 3. Ctrl turns
    // Backspace into 127 and Return into 10, and Ctrl+Tab gives nothing.
    if (ctrl && key.vk >= 'A' && key.vk <= 'Z')
        ch = static_cast<uint32_t>(key.vk - 'A' + 1);
    else if (key.vk == kVkBack)
        ch = ctrl ? 127 : 8;
    else if (key.vk == kVkTab && !ctrl)
        ch = 9;
    else if (key.vk == kVkReturn)
        ch = ctrl ? 10 : 13;
    else if (key.vk == kVkEscape)
        ch = 27;
    // The character reuses the key's data, so it carries the same scan code and flags.
    if (ch != 0)
        Post(charMessage, ch, data);
}

void TMessageQueue::TranslateText(const char* text, size_t size)
{
    // Uses the modifier state as arrived, so text is judged against the keys translated before it
    // in the same drain.
    const bool alt = mArrivedKeys[kVkLMenu] || mArrivedKeys[kVkRMenu];
    const bool ctrl = mArrivedKeys[kVkLControl] || mArrivedKeys[kVkRControl];
    // Ctrl+Alt is how some layouts type their third-level characters: those
    // are ordinary characters, not Alt shortcuts.
    const uint32_t message = alt && !ctrl ? kWmSysChar : kWmChar;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    while (at < size) {
        size_t used = 1;
        // used is preset to 1 before each decode, and at then advances by whatever the decoder
        // leaves in it.
        const uint32_t cp = DecodeUtf8Sequence(bytes + at, size - at, used);
        at += used;
        // Control characters are dropped here, since TranslateKey produces them.
        if (cp < 0x20 || cp == 0x7F)
            continue;
        // Without mUnicode, code points above 0xFF become '?'. With it, code points from 0x10000
        // go out as two units, high surrogate first.
        if (!mUnicode) {
            PostChar(message, cp <= 0xFF ? cp : '?');
        } else if (cp >= 0x10000) {
            PostChar(message, HighSurrogate(cp));
            PostChar(message, LowSurrogate(cp));
        } else {
            PostChar(message, cp);
        }
    }
}

void TMessageQueue::TranslateMotion(int x, int y)
{
    mPointerX = x;
    mPointerY = y;
    mPointerKnown = true;
    const bool inClient =
        mPlacement.width <= 0 || (x >= 0 && y >= 0 && x < mPlacement.width && y < mPlacement.height);
    if (inClient)
        mPointerInside = true;
    // The hover countdown restarts only when the pointer moves more than half of kHoverRectSize
    // from where it started; smaller jitter keeps it running.
    if (mHoverTracked &&
        (std::abs(x - mHoverX) > kHoverRectSize / 2 || std::abs(y - mHoverY) > kHoverRectSize / 2)) {
        mHoverX = x;
        mHoverY = y;
        mHoverStart = TimeGetTime();
    }
    Post(kWmMouseMove, MouseKeyState(), MakeLParam(x, y));
}

void TMessageQueue::RecheckPointer()
{
    int x = 0;
    int y = 0;
    // The source gives desktop coordinates; subtracting the client's top-left gives client ones.
    // For example, a pointer at 500,400 with the client at 100,50 gives 400,350.
    if (mMinimised || !mSource.GetPointerPosition(x, y))
        return;
    x -= mPlacement.x;
    y -= mPlacement.y;
    const bool inside = x >= 0 && y >= 0 && x < mPlacement.width && y < mPlacement.height;
    // Nothing is posted when the pointer is outside or already known at that spot, so a recheck
    // without real change adds no motion.
    if (!inside || (mPointerKnown && x == mPointerX && y == mPointerY))
        return;
    TranslateMotion(x, y);
}

void TMessageQueue::TranslateButton(const TInputEvent& event)
{
    uint32_t downMessage = 0;
    uint32_t upMessage = 0;
    uint32_t bit = 0;
    uintptr_t xButton = 0;
    switch (event.button) {
    case TMouseButton::kLeft:
        downMessage = kWmLButtonDown;
        upMessage = kWmLButtonUp;
        bit = kMkLButton;
        break;
    case TMouseButton::kRight:
        downMessage = kWmRButtonDown;
        upMessage = kWmRButtonUp;
        bit = kMkRButton;
        break;
    case TMouseButton::kMiddle:
        downMessage = kWmMButtonDown;
        upMessage = kWmMButtonUp;
        bit = kMkMButton;
        break;
    case TMouseButton::kX1:
        downMessage = kWmXButtonDown;
        upMessage = kWmXButtonUp;
        bit = kMkXButton1;
        xButton = kXButton1;
        break;
    case TMouseButton::kX2:
        downMessage = kWmXButtonDown;
        upMessage = kWmXButtonUp;
        bit = kMkXButton2;
        xButton = kXButton2;
        break;
    case TMouseButton::kNone:
        return;
    }
    const bool down = event.kind == TInputKind::kButtonDown;
    mPointerX = event.x;
    mPointerY = event.y;
    mPointerKnown = true;
    // The button bits change before the post, so MouseKeyState includes the button on a press and
    // leaves it out on a release.
    if (down)
        mButtons |= bit;
    else
        mButtons &= ~bit;

    if (down) {
        // A press on a window without focus activates it; so does the first
        // press right after focus arrived (the system may report the focus
        // change before the click that caused it).
        const uint32_t now = TimeGetTime();
        // A press activates when the window lacks focus, or when it is the first press within
        // kActivationClickMs after focus arrived. Clearing the flag lets only one such press
        // qualify.
        const bool activating =
            !mHasFocus || (mActivationClickPossible && now - mFocusTime <= kActivationClickMs);
        mActivationClickPossible = false;
        if (!mHasFocus) {
            // Remembered so that a focus gain soon after does not count this press a second time.
            mUnfocusedPressSeen = true;
            mUnfocusedPressTime = now;
        }
        if (activating)
            Send(kWmMouseActivate, kMainWindowHandle,
                 MakeLParam(static_cast<int>(kHtClient), static_cast<int>(downMessage)));
    }
    // For X buttons, the high word of wParam names which one was pressed.
    Post(down ? downMessage : upMessage, MouseKeyState() | (xButton << 16), MakeLParam(event.x, event.y));
}

void TMessageQueue::TranslateWheel(int notches)
{
    if (notches == 0)
        return;
    // Clamped so that notches * kWheelDelta fits a signed 16-bit value. The uint16_t cast keeps a
    // negative delta's two's-complement bits in the high word; for example, -1 notch stores 65536
    // - kWheelDelta.
    notches = std::clamp(notches, -(SHRT_MAX / kWheelDelta), SHRT_MAX / kWheelDelta);
    const int delta = notches * kWheelDelta;
    const uintptr_t wParam = MouseKeyState() | (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16);
    // The wheel reports the pointer in desktop coordinates.
    Post(kWmMouseWheel, wParam, MakeLParam(mPlacement.x + mPointerX, mPlacement.y + mPointerY));
}

void TMessageQueue::Send(uint32_t message, uintptr_t wParam, intptr_t lParam, const TWindowPos* pos)
{
    // Sent messages bypass the posted queue and reach the window procedure at once, during
    // ReadSource.
    TMessage m{kMainWindowHandle, message, wParam, lParam, TimeGetTime(), {}};
    if (pos)
        m.pos = *pos;
    DispatchMessage(m);
}

void TMessageQueue::Post(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard<std::mutex> lock(mPostedMutex);
    // Pointer moves that nobody has read yet collapse into the latest one,
    // as the desktop does; anything in between keeps them apart.
    if (message == kWmMouseMove && !mPosted.empty() && mPosted.back().message == kWmMouseMove &&
        mPosted.back().wParam == wParam) {
        mPosted.back().lParam = lParam;
        mPosted.back().time = TimeGetTime();
        return;
    }
    // Past kMaxPosted the message is dropped, though a merge of moves above still succeeds when
    // the queue is full.
    if (mPosted.size() >= kMaxPosted)
        return;
    mPosted.push_back(TMessage{kMainWindowHandle, message, wParam, lParam, TimeGetTime(), {}});
}

void TMessageQueue::PostChar(uint32_t message, uint32_t unit)
{
    // lParam 1 stands for a repeat count of 1.
    Post(message, unit, 1);
}

void TMessageQueue::SendPlacement(bool minimised)
{
    TWindowPos pos = minimised
                         ? kMinimisedPos
                         : TWindowPos{mPlacement.x, mPlacement.y, mPlacement.width, mPlacement.height, 0};
    Send(kWmWindowPosChanged, 0, 0, &pos);
}

uintptr_t TMessageQueue::MouseKeyState() const
{
    uintptr_t state = mButtons;
    if (mArrivedKeys[kVkLShift] || mArrivedKeys[kVkRShift])
        state |= kMkShift;
    if (mArrivedKeys[kVkLControl] || mArrivedKeys[kVkRControl])
        state |= kMkControl;
    return state;
}

bool TMessageQueue::PointerInside() const
{
    return mPointerKnown && mPointerInside;
}

void TMessageQueue::CheckHover(uint32_t now)
{
    // Hover fires once per TrackHover, because the flag is cleared before posting.
    if (!mHoverTracked || !PointerInside() || now - mHoverStart < kHoverTimeMs)
        return;
    mHoverTracked = false;
    Post(kWmMouseHover, MouseKeyState(), MakeLParam(mPointerX, mPointerY));
}

bool TMessageQueue::HasDueWork(uint32_t now) const
{
    {
        std::lock_guard<std::mutex> lock(mPostedMutex);
        // Unlike PeekMessage, any posted message counts here, whatever filter the caller will use.
        if (!mPosted.empty() || mQuit)
            return true;
    }
    if (mPaintPending)
        return true;
    return std::any_of(mTimers.begin(), mTimers.end(),
                       [&](const auto& entry) { return TimeReached(now, entry.second.due); });
}

uint32_t TMessageQueue::MsUntilDueWork(uint32_t now) const
{
    // UINT32_MAX means there is no deadline; a timer already due gives 0.
    uint32_t wait = UINT32_MAX;
    for (const auto& [id, timer] : mTimers)
        wait = std::min(wait, TimeReached(now, timer.due) ? 0u : timer.due - now);
    if (mHoverTracked && PointerInside()) {
        const uint32_t due = mHoverStart + kHoverTimeMs;
        wait = std::min(wait, TimeReached(now, due) ? 0u : due - now);
    }
    return wait;
}

void TMessageQueue::NoteTaken(const TMessage& message)
{
    const bool down = message.message == kWmKeyDown || message.message == kWmSysKeyDown;
    const bool up = message.message == kWmKeyUp || message.message == kWmSysKeyUp;
    if (!down && !up)
        return;
    // The scan code and extended flag are read back from the key data, so left and right modifiers
    // stay apart as in TranslateKey.
    const auto scan = static_cast<uint8_t>((message.lParam >> 16) & 0xFF);
    const bool extended = (message.lParam & kKeyExtendedBit) != 0;
    const int vk = SidedVk(static_cast<int>(message.wParam & 0xFF), scan, extended);
    // Only key down and up messages reach this line; wParam is masked to its low byte before the
    // sided lookup.
    mTakenKeys[static_cast<size_t>(vk)] = down;
}

} // namespace os
