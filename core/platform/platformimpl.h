#pragma once
// All platform state behind the TPlatform facade: the main window and its
// message queue, the pending flags the window procedure records and the
// event pump reports, the data folders, the managers the platform owns,
// the single-instance lock and the cursor thread.
//
// The window procedure (windowproc.cpp) turns window messages into state
// changes; the event pump (eventpump.cpp) turns the queue into engine
// events, one per call. Main thread only, except the cursor thread, which
// reads the window manager's suspended flag.

#include "core/platform/event.h"
#include "core/platform/mersennetwister.h"
#include "core/platform/tasklist.h"
#include "core/platform/tstring.h"

#include <map>
#include <memory>
#include <mutex>

namespace os {
class TCursorThread;
class TEventSource;
class THostChannel;
class TMainWindow;
class TMessageQueue;
class TSingleInstance;
class TStopSignals;
struct TMessage;
} // namespace os

class TAssetManager;
class TDisplayHandler;
class TSoundService;
class TStringTable;
class TTexture;
class TWindowService;

class TPlatformImpl {
public:
    // Everything the constructor needs from its caller.
    struct TOptions {
        int showCommand = 0;
        bool allowMultiple = false;
        // Raw input; null makes an SDL source owned by the platform.
        os::TEventSource* eventSource = nullptr;
    };

    // Runs the construction steps: managers, folders, the single-instance
    // test (a second copy asks the first to come forward and ends the
    // process with 0) and the cursor thread.
    explicit TPlatformImpl(const TOptions& options);
    ~TPlatformImpl();
    TPlatformImpl(const TPlatformImpl&) = delete;
    TPlatformImpl& operator=(const TPlatformImpl&) = delete;

    // The main window: 480 x 360 client area, titled "Corvantis", shown.
    // False (logged) when the system cannot make it; GetWindowFailure then
    // says why in the user's words (empty when the system gave no reason).
    bool CreateMainWindow();
    const TString& GetWindowFailure() const { return mWindowFailure; }

    // One engine event per call (see eventpump.cpp).
    void GetNextEvent(TEvent& event);

    // The window procedure; answers as a desktop procedure would.
    intptr_t WindowProc(const os::TMessage& message);
    void OnActivate(bool active);
    void OnActivateApp(bool active);

    // Per-user, all-users and desktop folders; "-wd=" (start-up step 7).
    void InitDataFolders();

    // The host ("-wnd="): `handle` names the inherited descriptor of the
    // host's socket. False when it is not a connected local stream socket.
    bool AttachHost(unsigned handle);
    // Sends a message to the host; false without one or when it is gone.
    bool SendHostMessage(uint32_t message, uint32_t first, int32_t second);
    // Whether a host was attached and has gone since.
    bool IsHostLost() const;
    // The portal host's full-screen state ("-pq="): the host shows the game
    // full screen while the display stays windowed. The request is
    // remembered and sent to the host as the user message, 1 or 0.
    void RequestHostFullScreen(bool fullScreen);
    bool GetHostFullScreenRequest() const { return mHostFullScreen; }

    // Platform side of a display switch: the portal host's full-screen
    // request under "-pq=", the hosted scale, the display handler's switch,
    // on the first switch the cleared screen, then the texel calibration,
    // the 250 ms window timer and the pointer images. Nothing without a
    // display handler.
    void SetDisplay(int width, int height, bool fullScreen);
    // The display handler made a display: the pump reports it once.
    void SetDisplayChanged() { mDisplayChanged = true; }
    // Whether a host window was given ("-wnd="); whether it still exists.
    bool HasExternalParent() const { return mHost != nullptr; }
    bool ExternalParentExists() const { return mHost && !IsHostLost(); }

    // Pointer images: the normal one (empty: the built-in image) or the busy
    // one, with their hot spots, handed to the display handler.
    void SetCursor(const std::shared_ptr<TTexture>& image, int hotX, int hotY, bool busy);
    // Applies the stored normal image, then the stored busy image, each when
    // present (after a display switch or restore).
    void ApplyCursor();
    bool IsCursorShown() const { return mCursorShown; }
    void SetCursorShown(bool shown) { mCursorShown = shown; }
    const std::shared_ptr<TTexture>& GetCursorImage() const { return mCursor; }
    // Shutdown lets go of the images before the display goes.
    void ReleaseCursorImages();

    // Keeps a full-screen window in front: raises it when another window
    // took the focus. A failure is logged when it starts, not on every pass.
    void KeepInFront();

    // Opens an http or https page; with "-host=" when hosted, that program.
    // Under a portal host showing the game full screen the window is
    // minimised first so the browser can be seen.
    bool OpenUrl(const TString& url);

    void SetBuildTag();
    // Reactions to settings written while the platform exists: "memorymax"
    // goes to the log, "viewportscale" sets the display scale, "vsync" goes
    // to the display handler (which reads it itself when it is made).
    void OnSettingChanged(const TString& key, const TString& value);

    // The platform's random generator.
    MersenneTwister& GetRandom() { return mRandom; }
    TString GetGameName() const { return mGameName; }
    TString GetVersion() const { return mVersion; }
    bool GetDisplayScale(float& scale) const
    {
        scale = mScaleX;
        return mHosted;
    }

    uint32_t GetStartTime() const { return mStartTime; }
    // Platform time: milliseconds since construction minus what the portal
    // host held the game, wrapping as unsigned 32-bit.
    uint32_t GetTime() const;
    bool IsHosted() const { return mHosted; }
    // Hosted only to test the hosted mode ("--axtest").
    bool IsHostedTestWindow() const { return mAxTest; }
    bool IsUnicode() const { return mUnicode; }

    // What the platform owns. The display handler is not owned and may be null.
    TWindowService* GetWindowService() const { return mWindowManager.get(); }
    TAssetManager* GetAssetManager() const { return mAssetManager.get(); }
    TSoundService* GetSoundService() const { return mSoundManager.get(); }
    TStringTable* GetStringTable() const { return mStringTable.get(); }
    TTaskList* GetFrameTaskList() { return &mFrameTasks; }
    TDisplayHandler* GetDisplayHandler() const { return mDisplay; }
    // Also waits for a cursor-thread pass that uses the old handler.
    void SetDisplayHandler(TDisplayHandler* display);
    os::TMainWindow* GetMainWindow() const { return mWindow.get(); }
    os::TMessageQueue* GetMessageQueue() const { return mQueue.get(); }

    // Creates the sound manager when there is none; the result of its Init.
    bool InitSound();
    void DestroySoundManager();
    void DestroyWindowManager();
    void DestroyAssetManager();
    void DestroyStringTable();

    const TString& GetExeFolder() const { return mExeFolder; }
    const TString& GetAssetsFolder() const { return mAssetsFolder; }
    const TString& GetUserDataFolder() const { return mUserDataFolder; }
    const TString& GetCommonDataFolder() const { return mCommonDataFolder; }
    const TString& GetDesktopFolder() const { return mDesktopFolder; }
    const TString& GetStartupFolder() const { return mStartupFolder; }

    // Hosted mode from "-wnd=" or "--axtest".
    void SetHosted(bool axTest);

    // The pending flags, for the engine's own checks and tests.
    bool IsActive() const { return mActive; }
    bool IsAppActive() const { return mAppActive; }
    bool IsMinimized() const { return mMinimized; }
    // Stops and joins the cursor thread; shutdown does it before anything
    // the thread reads goes away. Safe to call twice.
    void StopCursorThread();

private:
    bool TakeMessage(os::TMessage& message);
    void ReadHost();
    // Character messages follow the "utf8mode" setting: UTF-16 units when
    // it is on, Latin-1 bytes otherwise.
    void ReadUnicodeMode();
    void Dispatch(const os::TMessage& message);
    void MapMessage(const os::TMessage& message, TEvent& event);
    void MapKeyDown(const os::TMessage& message, TEvent& event);
    void MapSysKeyDown(const os::TMessage& message, TEvent& event);
    void MapChar(const os::TMessage& message, TEvent& event);
    // Whether a button press (or release, or wheel turn) is kept from the
    // game: while the window manager blocks input, or as the click that
    // activated the window.
    bool SuppressClick(bool release);
    void PointerPosition(const os::TMessage& message, int& x, int& y) const;
    // A button press or release the game sees: false when it is swallowed
    // as part of the click that activated the window; otherwise the pointer
    // is captured (press) or released (release) and `x`, `y` are its
    // position on the display.
    bool TakePress(const os::TMessage& message, int& x, int& y);
    bool TakeRelease(const os::TMessage& message, int& x, int& y);
    int32_t KeyModifiers(const os::TMessage& message) const;
    void OnPositionChanged(const os::TMessage& message);
    bool ToggleFullScreen();
    void RunIdlePass(TEvent& event);
    // How long the idle pass may sleep: until the next timed work is due.
    uint32_t IdleWaitMs();
    // With HM_PRESENT_STATS set, logs the counts of pictures presented and
    // frames drawn once a second (the measuring script in bench/ reads it).
    void LogPresentStats();
    // A quit event when a stop signal arrived (logged once).
    bool TakeStopSignal(TEvent& event);
    // One pass of the cursor thread: whether a pointer was there to draw.
    bool PollCursor();

    int mShowCommand = 0;
    bool mHosted = false;
    bool mAxTest = false;
    float mScaleX = 1.0f;
    bool mDisplayChanged = false;
    bool mActive = true;
    bool mActiveChanged = false;
    bool mCloseRequested = false;
    bool mAppActive = true;
    bool mAppActiveChanged = false;
    bool mMinimized = false;
    bool mPaintPending = false;
    bool mDisplaySet = false;
    bool mCursorShown = true;
    std::shared_ptr<TTexture> mCursor;
    int mCursorHotX = 0;
    int mCursorHotY = 0;
    std::shared_ptr<TTexture> mBusyCursor;
    int mBusyCursorHotX = 0;
    int mBusyCursorHotY = 0;
    std::shared_ptr<TTexture> mSystemCursor;
    TString mAssetsFolder;
    TString mExeFolder;
    TString mExePath;
    TString mUserDataFolder;
    TString mCommonDataFolder;
    TString mDesktopFolder;
    TString mStartupFolder;
    uint32_t mStartTime = 0;
    bool mClickActivated = false;
    uint32_t mClickActivationTime = 0;
    bool mHoverTracked = false;
    bool mPointerLeft = false;
    bool mLeaveTracked = false;
    bool mMovedOffScreen = false;
    bool mHostFullScreen = false;
    bool mHostDestroyed = false;
    // One log line per run for host messages refused or dropped: a host
    // that misbehaves once usually keeps at it.
    bool mHostRefusalLogged = false;
    bool mKeepInFrontFailed = false;
    bool mFirstEventDone = false;
    bool mStopSignalLogged = false;
    bool mPresentStats = false;
    uint32_t mPresentStatsTime = 0;
    uint32_t mHighSurrogate = 0;
    std::unique_ptr<TWindowService> mWindowManager;
    std::unique_ptr<TAssetManager> mAssetManager;
    std::unique_ptr<TSoundService> mSoundManager;
    std::unique_ptr<TStringTable> mStringTable;
    TDisplayHandler* mDisplay = nullptr;
    MersenneTwister mRandom;
    TTaskList mFrameTasks;
    std::unique_ptr<os::TEventSource> mOwnedEventSource;
    os::TEventSource* mEventSource = nullptr;
    std::unique_ptr<os::TMessageQueue> mQueue;
    std::unique_ptr<os::TMainWindow> mWindow;
    TString mWindowFailure;
    std::unique_ptr<os::TSingleInstance> mInstanceLock;
    // SIGTERM and SIGINT end the event loop with a quit (see eventpump.cpp).
    std::unique_ptr<os::TStopSignals> mStopSignals;
    // The host window's stand-in; null unless hosted by "-wnd=".
    std::unique_ptr<os::THostChannel> mHost;
    TString mGameName;
    TString mVersion;
    TString mInternalName;
    bool mUnicode = false;

    // Redraws the software pointer through the display handler.
    std::unique_ptr<os::TCursorThread> mCursorThread;
    // Guards the display handler between its changes (main thread) and the
    // cursor thread's use of it.
    std::mutex mDisplayMutex;
};
