// The event pump: the main thread's message queue becomes engine events,
// one per call. Pending state changes recorded by the window procedure come
// first, in a fixed order; then one queued message is mapped; with nothing
// queued the idle work runs and an idle event comes back after a wait until
// the next timed work is due, which input and other threads' wake-ups
// (WakeMainLoop) cut short.

#include "core/platform/platformimpl.h"

#include "core/os/host/hostchannel.h"
#include "core/os/system/clock.h"
#include "core/os/system/singleinstance.h"
#include "core/os/system/stopsignals.h"
#include "core/os/system/unicode.h"
#include "core/os/window/mainwindow.h"
#include "core/os/window/messagequeue.h"
#include "core/platform/displayhandler.h"
#include "core/platform/engineoptions.h"
#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "core/platform/task.h"
#include "core/platform/tasklist.h"
#include "core/platform/soundservice.h"
#include "core/platform/testharness.h"
#include "core/platform/windowservice.h"

#include <algorithm>

namespace {

// Presses within this long after the click that activated the window are
// the user's way of bringing the window forward, not game input.
constexpr uint32_t kClickSuppressMs = 400;
constexpr uint32_t kFirstEventDelayMs = 500;
// The host talks to the game in the user range of messages; input, paint
// and window-state messages come from the window system only.
constexpr uint32_t kLastUserMessage = 0x7FFF;
// Records taken from the host per look, so a busy host cannot hold up
// the game's own input.
constexpr int kHostRecordsPerPass = 64;
// The longest idle sleep. A stop signal only sets a flag, and finished
// sounds are told to their owners from the idle pass: both are seen at
// most this late.
constexpr uint32_t kIdleWaitMaxMs = 50;
constexpr uint32_t kPresentStatsMs = 1000;

} // namespace

uint32_t TPlatformImpl::GetTime() const
{
    return os::TimeGetTime() - mStartTime - PlatformPortalPausedTime();
}

void TPlatformImpl::ReadHost()
{
    os::THostMessage record;
    for (int i = 0; i < kHostRecordsPerPass && mHost->Receive(record); ++i) {
        if (record.message < os::kWmUser || record.message > kLastUserMessage) {
            if (!mHostRefusalLogged)
                LogMessage("ERROR: the host sent message 0x%x, which only the window system may send",
                           record.message);
            mHostRefusalLogged = true;
            continue;
        }
        if (!mQueue->PostMessage(os::kMainWindowHandle, record.message, record.wParam, record.lParam) &&
            !mHostRefusalLogged) {
            LogMessage("ERROR: the message queue is full, host message 0x%x dropped", record.message);
            mHostRefusalLogged = true;
        }
    }
    if (!mHostDestroyed && mHost->IsGone()) {
        // The game's window lives inside the host's and goes with it.
        mHostDestroyed = true;
        os::TMessage destroy;
        destroy.window = os::kMainWindowHandle;
        destroy.message = os::kWmDestroy;
        Dispatch(destroy);
    }
}

bool TPlatformImpl::TakeMessage(os::TMessage& message)
{
    if (mHost)
        ReadHost();
    return mQueue->PeekMessage(message);
}

void TPlatformImpl::Dispatch(const os::TMessage& message)
{
    mQueue->DispatchMessage(message);
}

void TPlatformImpl::PointerPosition(const os::TMessage& message, int& x, int& y) const
{
    x = os::LowWordSigned(message.lParam);
    y = os::HighWordSigned(message.lParam);
    // The display handler maps the client position onto the display;
    // without one the client position is the screen position.
    if (mDisplay) {
        mDisplay->SetPointerPosition(x, y);
        mDisplay->GetMousePosition(x, y);
    }
}

int32_t TPlatformImpl::KeyModifiers(const os::TMessage& message) const
{
    int32_t flags = 0;
    if (mQueue->KeyState(os::kVkShift) < 0)
        flags |= kModShift;
    if (mQueue->KeyState(os::kVkControl) < 0)
        flags |= kModControl;
    if (message.lParam & os::kKeyExtendedBit)
        flags |= kModExtended;
    return flags;
}

bool TPlatformImpl::SuppressClick(bool release)
{
    if (release)
        mClickActivated = false;
    // A movie that takes the input keeps every button from the game.
    if (mWindowManager && mWindowManager->IsInputBlocked())
        return true;
    if (!mClickActivated || (mWindowManager && mWindowManager->IsSuspended()))
        return false;
    return GetTime() - mClickActivationTime < kClickSuppressMs;
}

bool TPlatformImpl::TakePress(const os::TMessage& message, int& x, int& y)
{
    if (SuppressClick(false))
        return false;
    mQueue->SetCapture();
    PointerPosition(message, x, y);
    return true;
}

bool TPlatformImpl::TakeRelease(const os::TMessage& message, int& x, int& y)
{
    if (SuppressClick(true))
        return false;
    mQueue->ReleaseCapture();
    PointerPosition(message, x, y);
    return true;
}

bool TPlatformImpl::ToggleFullScreen()
{
    if (HasPqOption()) {
        TPlatform* platform = TPlatform::GetInstance();
        if (!platform)
            return false;
        platform->SetFullScreen(!platform->IsFullScreen());
        // The host holds the full-screen state here, not the display.
        return platform->IsFullScreen();
    }
    if (!mDisplay)
        return false;
    mDisplay->SetFullScreen(!mDisplay->IsFullScreen());
    return mDisplay->IsFullScreen();
}

void TPlatformImpl::MapKeyDown(const os::TMessage& message, TEvent& event)
{
    const int32_t flags = KeyModifiers(message);
    const int vk = static_cast<int>(message.wParam);
    // Insert alone is the system's overwrite toggle; only Shift+Insert
    // (paste) reaches the game.
    if (vk == os::kVkInsert && (flags & ~kModExtended) != kModShift) {
        MakeEvent(event, kEventNone);
        return;
    }
    MakeEvent(event, kEventKeyDown, 0, 0, VirtualKeyToChar(vk), flags);
}

void TPlatformImpl::MapSysKeyDown(const os::TMessage& message, TEvent& event)
{
    if (!(message.lParam & os::kKeyAltContextBit)) {
        MapKeyDown(message, event);
        return;
    }
    const int vk = static_cast<int>(message.wParam);
    if (vk == os::kVkReturn) {
        if (mHosted && !HasPqOption()) {
            MakeEvent(event, kEventNone);
            return;
        }
        MakeEvent(event, kEventToggleFullscreen, 0, 0, ToggleFullScreen() ? 1 : 0);
        return;
    }
    if (vk == os::kVkF1) {
        if (mDisplay)
            mDisplay->ToggleDebugOverlay();
        MakeEvent(event, kEventNone);
        return;
    }
    MakeEvent(event, kEventKeyDown, 0, 0, vk, kModAlt | KeyModifiers(message));
}

void TPlatformImpl::MapChar(const os::TMessage& message, TEvent& event)
{
    const uint32_t unit = static_cast<uint32_t>(message.wParam);
    if (!mUnicode) {
        MakeEvent(event, kEventChar, 0, 0, static_cast<int32_t>(unit));
        return;
    }
    if (os::IsHighSurrogate(unit)) {
        mHighSurrogate = unit;
        MakeEvent(event, kEventNone);
        return;
    }
    if (os::IsLowSurrogate(unit)) {
        if (!mHighSurrogate) {
            MakeEvent(event, kEventNone);
            return;
        }
        const uint32_t codePoint = os::JoinSurrogates(mHighSurrogate, unit);
        mHighSurrogate = 0;
        MakeEvent(event, kEventUnicodeChar, 0, 0, static_cast<int32_t>(codePoint));
        return;
    }
    MakeEvent(event, kEventUnicodeChar, 0, 0, static_cast<int32_t>(unit));
}

void TPlatformImpl::MapMessage(const os::TMessage& message, TEvent& event)
{
    int x = 0;
    int y = 0;
    const uintptr_t keyState = message.wParam & 0xFFFF;
    switch (message.message) {
    case os::kWmPaint:
        MakeEvent(event, kEventPaint);
        mHoverTracked = false;
        return;
    case os::kWmQuit:
        MakeEvent(event, kEventQuit);
        return;
    case os::kWmKeyDown:
        MapKeyDown(message, event);
        return;
    case os::kWmSysKeyDown:
        MapSysKeyDown(message, event);
        return;
    case os::kWmKeyUp:
        MakeEvent(event, kEventKeyUp, 0, 0, VirtualKeyToChar(static_cast<int>(message.wParam)));
        return;
    case os::kWmChar:
        MapChar(message, event);
        return;
    case os::kWmMouseMove:
        PointerPosition(message, x, y);
        MakeEvent(event, kEventMouseMove, x, y);
        if (!mHoverTracked)
            mHoverTracked = mQueue->TrackHover();
        if (!mLeaveTracked)
            mLeaveTracked = mQueue->TrackLeave();
        return;
    case os::kWmLButtonDown:
        if (!TakePress(message, x, y))
            break;
        MakeEvent(event, kEventMouseDown, x, y, 0, MouseKeyFlags(keyState));
        return;
    case os::kWmLButtonUp:
        if (!TakeRelease(message, x, y))
            break;
        MakeEvent(event, kEventMouseUp, x, y);
        return;
    case os::kWmRButtonDown:
    case os::kWmMButtonDown:
        if (!TakePress(message, x, y))
            break;
        MakeEvent(event, kEventMouseButton, x, y,
                  message.message == os::kWmRButtonDown ? kButtonRightDown : kButtonMiddleDown,
                  MouseKeyFlags(keyState));
        return;
    case os::kWmRButtonUp:
    case os::kWmMButtonUp:
        if (!TakeRelease(message, x, y))
            break;
        MakeEvent(event, kEventMouseButton, x, y,
                  message.message == os::kWmRButtonUp ? kButtonRightUp : kButtonMiddleUp);
        return;
    case os::kWmXButtonDown:
        if (!TakePress(message, x, y))
            break;
        if (keyState & os::kMkXButton1)
            MakeEvent(event, kEventMouseButton, x, y, kButtonExtra1Down);
        else if (keyState & os::kMkXButton2)
            MakeEvent(event, kEventMouseButton, x, y, kButtonExtra2Down);
        else
            break;
        return;
    case os::kWmMouseWheel:
        if (SuppressClick(false))
            break;
        PointerPosition(message, x, y);
        MakeEvent(event, kEventMouseButton, x, y,
                  os::HighWordSigned(static_cast<intptr_t>(message.wParam)) > 0 ? kButtonWheelForward
                                                                                : kButtonWheelBack,
                  MouseKeyFlags(keyState));
        return;
    case os::kWmCaptureChanged:
        if (static_cast<uint32_t>(message.lParam) == os::kMainWindowHandle)
            break;
        MakeEvent(event, kEventMouseLeave);
        return;
    case os::kWmMouseHover:
        mHoverTracked = mQueue->TrackHover();
        PointerPosition(message, x, y);
        MakeEvent(event, kEventMouseHover, x, y);
        return;
    default:
        break;
    }
    MakeEvent(event, kEventNone);
}

void TPlatformImpl::RunIdlePass(TEvent& event)
{
    // A second copy of the program asked this one to come forward.
    if (mInstanceLock && mWindow && mInstanceLock->TakeRaiseRequest())
        mWindow->Raise();
    if (mDisplay && mDisplay->IsFullScreen() && mActive && !mActiveChanged)
        KeepInFront();
    if (mSoundManager)
        mSoundManager->Service();
    RunTasks(mFrameTasks, kTaskPassDue);
    // The cursor thread draws the pointer but never shows it itself.
    if (mDisplay)
        mDisplay->PresentIfDirty();
    ServiceTestHarness(mDisplay, mWindowManager.get(), mWindow.get());
    LogPresentStats();
    MakeEvent(event, kEventRedraw);
    mQueue->MsgWait(IdleWaitMs(), true);
}

uint32_t TPlatformImpl::IdleWaitMs()
{
    // A running harness has its requests answered from idle passes and
    // counts them as frames: it keeps the short pass it was made with.
    if (GetTestHarnessWindow() != 0)
        return 1;
    uint32_t wait = std::min(kIdleWaitMaxMs, MsUntilDue(mFrameTasks));
    if (mWindowManager)
        wait = std::min(wait, mWindowManager->MsUntilDue());
    // Work due now still yields for a moment, as the loop always did.
    return std::max<uint32_t>(wait, 1);
}

void TPlatformImpl::LogPresentStats()
{
    if (!mPresentStats || !mDisplay)
        return;
    const uint32_t now = os::TimeGetTime();
    if (now - mPresentStatsTime < kPresentStatsMs)
        return;
    mPresentStatsTime = now;
    LogMessage("Presents: %u drawn: %d", mDisplay->GetPresentCount(),
               mWindowManager ? mWindowManager->GetDrawnFrames() : 0);
}

bool TPlatformImpl::TakeStopSignal(TEvent& event)
{
    if (!os::TStopSignals::Requested())
        return false;
    if (!mStopSignalLogged)
        LogMessage("Signal %d: the game ends", os::TStopSignals::Signal());
    mStopSignalLogged = true;
    MakeEvent(event, kEventQuit);
    return true;
}

void TPlatformImpl::GetNextEvent(TEvent& event)
{
    TGameState* state = TGameState::GetInstance();

    // A stop signal ends the game at once, as a quit the player confirmed
    // would: the game's loop saves on its way out.
    if (TakeStopSignal(event))
        return;

    if ((PlatformIsZylomMode() || HasPqOption()) && IsHostLost()) {
        MakeEvent(event, kEventQuit);
        return;
    }

    if (!mFirstEventDone) {
        if (state)
            state->SetStateInt("loadbroadcast", 0);
        os::SleepMs(kFirstEventDelayMs);
        if (state)
            state->SetStateInt("sessionready", 0);
        mFirstEventDone = true;
    }

    os::TMessage message;
    while (state && state->QueryPause()) {
        if (TakeStopSignal(event))
            return;
        if (!TakeMessage(message)) {
            // Held: nothing runs until the host lets go, and its word comes
            // as a message. Input and wake-ups end the wait at once; the
            // host's socket and a stop signal are looked at after it, at
            // most as late as in an idle pass.
            mQueue->MsgWait(kIdleWaitMaxMs, true);
            continue;
        }
        if (message.message == os::kWmQuit) {
            MakeEvent(event, kEventQuit);
            return;
        }
        Dispatch(message);
    }

    if (mActiveChanged) {
        mActiveChanged = false;
        if (!mActive && mDisplay)
            mDisplay->ResetWorkingCount();
        MakeEvent(event, kEventActivate, 0, 0, mActive ? 1 : 0);
        return;
    }

    const bool deviceLost = mDisplay && !mDisplay->CheckDevice();
    if (deviceLost && mQueue->PeekMessage(message, os::kWmQuit, os::kWmQuit)) {
        MakeEvent(event, kEventQuit);
        return;
    }
    if (deviceLost && !mMinimized && mActive) {
        mDisplay->Restore();
        MakeEvent(event, kEventNone);
        return;
    }

    if (mDisplayChanged) {
        mDisplayChanged = false;
        MakeEvent(event, kEventDisplayChanged);
        return;
    }
    if (mPaintPending) {
        mPaintPending = false;
        MakeEvent(event, kEventPaint);
        if (mDisplay && !mDisplay->CheckDevice() && !mMinimized)
            mDisplay->Restore();
        return;
    }
    if (mAppActiveChanged) {
        mAppActiveChanged = false;
        MakeEvent(event, kEventActivate, 0, 0, mAppActive ? 1 : 0);
        return;
    }
    if (mCloseRequested) {
        mCloseRequested = false;
        if (mWindowManager)
            mWindowManager->CancelMovie();
        MakeEvent(event, kEventClose);
        return;
    }
    if (mPointerLeft) {
        mPointerLeft = false;
        int x = 0;
        int y = 0;
        if (mDisplay)
            mDisplay->GetMousePosition(x, y);
        MakeEvent(event, kEventMouseLeave, x, y);
        return;
    }

    if (!TakeMessage(message)) {
        RunIdlePass(event);
        return;
    }
    MapMessage(message, event);
    const bool rightButton = message.message == os::kWmRButtonDown || message.message == os::kWmRButtonUp;
    if (!(mHosted && rightButton))
        Dispatch(message);
}
