// The main window and its window procedure. The procedure does little
// itself: it records state changes as pending flags that the event pump
// reports as engine events, one per call. Closing the window from its frame
// only asks; the game decides.

#include "core/platform/platformimpl.h"

#include "core/os/system/clock.h"
#include "core/os/window/mainwindow.h"
#include "core/os/window/messagequeue.h"
#include "core/platform/color.h"
#include "core/platform/displayhandler.h"
#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "core/platform/rect.h"
#include "core/platform/settings.h"
#include "core/platform/soundservice.h"
#include "core/platform/testharness.h"
#include "core/platform/windowservice.h"

#include <cstdlib>

namespace {

constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 360;
constexpr const char* kWindowTitle = "Corvantis";
// Minimised windows sit at about -32000; anything beyond this is off screen.
constexpr int kOffScreen = -10000;
// The window timer set by every display switch.
constexpr uintptr_t kDisplayTimerId = 0;
constexpr uint32_t kDisplayTimerMs = 250;

} // namespace

void TPlatformImpl::ReadUnicodeMode()
{
    mUnicode = IsEnabled("utf8mode");
    mQueue->SetUnicode(mUnicode);
}

bool TPlatformImpl::CreateMainWindow()
{
    // Settings stored since start-up (the settings file, the game) may have
    // changed the mode.
    ReadUnicodeMode();

    if (IsHostLost()) {
        LogMessage("Error: mExternalWindowParent is lost, exiting!");
        StopCursorThread();
        std::exit(-1);
    }

    mWindow = std::make_unique<os::TMainWindow>(*mQueue);
    mQueue->SetWindowProc([this](const os::TMessage& message) { return WindowProc(message); });
    // Registered under its class name, so a harness thread can find it.
    if (!mWindow->Create(kWindowTitle, 0, 0, kWindowWidth, kWindowHeight, MakeWindowClassName(mExePath.CStr()))) {
        LogMessage("ERROR: TPlatformImpl::CreateMainWindow: the main window could not be created");
        mWindowFailure = mWindow->GetFailureReason().c_str();
        mQueue->SetWindowProc(nullptr);
        mWindow.reset();
        return false;
    }
    SetSetting("hwnd", TString::Format("%d", static_cast<int>(mWindow->GetHandle())));
    // The display handler shows the window when it sets the display; until
    // it exists the window is shown at its start-up size here.
    mWindow->Show();
    return true;
}

void TPlatformImpl::SetDisplay(int width, int height, bool fullScreen)
{
    if (HasPqOption()) {
        // The portal host shows the game full screen; the display stays
        // windowed.
        RequestHostFullScreen(fullScreen);
        fullScreen = false;
    }
    mScaleX = 1.0f;
    // Hosted, the display is windowed inside the host. The host stand-in has
    // no window whose client size could set the scale, so it stays 1.
    if (mHosted)
        fullScreen = false;
    if (!mDisplay) {
        LogMessage("ERROR: TPlatformImpl::SetDisplay: no display handler");
        return;
    }
    mDisplay->SetDisplay(width, height, fullScreen, false, false, HasExternalParent());
    if (!mDisplaySet) {
        mDisplaySet = true;
        if (GetPlatformServices().createVectorDrawer)
            GetPlatformServices().createVectorDrawer();
        mDisplay->FillDisplayRect(TRect(0, 0, width, height), TColor(0, 0, 0, 0));
    }
    mDisplay->CalibrateTexelOffset();
    mQueue->SetTimer(kDisplayTimerId, kDisplayTimerMs);
    ApplyCursor();
}

void TPlatformImpl::SetCursor(const std::shared_ptr<TTexture>& image, int hotX, int hotY, bool busy)
{
    std::shared_ptr<TTexture> shown = image;
    if (busy) {
        mBusyCursor = image;
        mBusyCursorHotX = hotX;
        mBusyCursorHotY = hotY;
    } else {
        mCursor = image;
        mCursorHotX = hotX;
        mCursorHotY = hotY;
        if (!mCursorShown)
            return;
        if (!shown) {
            if (!mSystemCursor && mDisplay)
                mSystemCursor = mDisplay->GetSystemCursorImage();
            shown = mSystemCursor;
        }
    }
    if (!mDisplay)
        return;
    const bool drawn = mDisplay->SetMouseTexture(shown, hotX, hotY, busy);
    // The software pointer replaces the system's over the window; without
    // one the system's stays, so there is always a pointer.
    if (mWindow && !busy)
        mWindow->ShowCursor(!(drawn && shown));
}

void TPlatformImpl::ApplyCursor()
{
    if (mCursor)
        SetCursor(mCursor, mCursorHotX, mCursorHotY, false);
    if (mBusyCursor)
        SetCursor(mBusyCursor, mBusyCursorHotX, mBusyCursorHotY, true);
}

void TPlatformImpl::ReleaseCursorImages()
{
    mCursor.reset();
    mBusyCursor.reset();
    mSystemCursor.reset();
}

void TPlatformImpl::OnActivate(bool active)
{
    if (active == mActive)
        return;
    if (mSoundManager)
        mSoundManager->SetActive(active);
    mActiveChanged = !mActiveChanged;
    mActive = active;
}

void TPlatformImpl::OnActivateApp(bool active)
{
    if (active == mAppActive)
        return;
    OnActivate(active);
    mAppActive = active;
    mAppActiveChanged = true;
    if (mSoundManager)
        mSoundManager->SetActive(active);
    if (active)
        mMinimized = false;
    else if (mDisplay && mDisplay->IsFullScreen())
        mMinimized = true;
}

void TPlatformImpl::KeepInFront()
{
    if (mMinimized) {
        os::SleepMs(50);
        return;
    }
    if (!mWindow || mWindow->IsForeground()) {
        mKeepInFrontFailed = false;
        return;
    }
    mWindow->Raise();
    const bool failed = !mWindow->IsForeground();
    // Called on every idle pass: one line when raising starts failing.
    if (failed && !mKeepInFrontFailed)
        LogMessage("Error using BringWindowToTop: %x", 0u);
    mKeepInFrontFailed = failed;
}

void TPlatformImpl::OnPositionChanged(const os::TMessage& message)
{
    const os::TWindowPos& pos = message.pos;
    if (pos.width != 0 && pos.height != 0 && pos.x >= kOffScreen && pos.y >= kOffScreen) {
        mMinimized = false;
        if (mMovedOffScreen) {
            OnActivateApp(true);
            mMovedOffScreen = false;
        }
    } else {
        mMinimized = true;
        OnActivateApp(false);
        mMovedOffScreen = true;
    }
}

intptr_t TPlatformImpl::WindowProc(const os::TMessage& message)
{
    switch (message.message) {
    case os::kWmDestroy:
        // Another program destroyed the window, or the host it lived in went.
        LogMessage("The main window was destroyed: the game ends");
        mQueue->PostQuitMessage(0);
        return 0;
    case os::kWmSize:
        OnActivate(message.wParam != os::kSizeMinimized);
        return 0;
    case os::kWmPaint:
        if (mWindowManager) {
            mWindowManager->Invalidate();
            mPaintPending = true;
        }
        return 0;
    case os::kWmClose:
        mCloseRequested = true;
        return 0;
    case os::kWmActivateApp:
        OnActivateApp(message.wParam == 1);
        return 0;
    case os::kWmMouseActivate:
        if (!mHosted) {
            mClickActivated = true;
            mClickActivationTime = GetTime();
        }
        return 0;
    case os::kWmWindowPosChanged:
        OnPositionChanged(message);
        return 0;
    case os::kWmTimer:
        return 0;
    case os::kWmDisplayChange:
        if (!mActive && mDisplay)
            mDisplay->UpdateDesktopMode();
        return 0;
    case os::kWmMouseMove:
        if (mDisplay)
            mDisplay->MoveMouseCursor(os::LowWordSigned(message.lParam), os::HighWordSigned(message.lParam));
        return 0;
    case os::kWmMouseLeave:
        if (mDisplay)
            mDisplay->EraseMouseCursor();
        mHoverTracked = false;
        mLeaveTracked = false;
        mPointerLeft = true;
        return 0;
    case os::kWmUser:
        if (TGameState* state = TGameState::PeekInstance())
            state->SetStateInt("windowmessage", static_cast<int>(message.wParam));
        return 1;
    case os::kWmUser + 2:
        SendHostMessage(os::kWmUser + 2, static_cast<uint32_t>(message.wParam),
                        static_cast<int32_t>(message.lParam));
        return 1;
    case os::kWmUser + 100:
        return 1;
    default:
        return 0;
    }
}
