/*
 * Implements construction, teardown and the parts of TPlatformImpl that are not the window
 * procedure or event pump. The constructor makes the managers, stop-signal handling, event source
 * and message queue, records and changes folders, enforces a single running copy and starts the
 * cursor thread last. The destructor stops that thread first, then releases the host, window,
 * queue and event source in dependency order. PollCursor on the cursor thread and
 * SetDisplayHandler on the main thread share the display pointer under mDisplayMutex. Host
 * messaging, data folders, reactions to settings and URL opening complete the file.
 */
#include "core/platform/platformimpl.h"

#include "core/os/host/hostchannel.h"
#include "core/os/system/clock.h"
#include "core/os/system/datafolders.h"
#include "core/os/system/exepath.h"
#include "core/os/system/mainloopwake.h"
#include "core/os/system/singleinstance.h"
#include "core/os/system/stopsignals.h"
#include "core/os/system/urlopener.h"
#include "core/os/thread/cursorthread.h"
#include "core/os/window/eventsource.h"
#include "core/os/window/mainwindow.h"
#include "core/os/window/messagequeue.h"
#include "core/platform/assetmanager.h"
#include "core/platform/displayhandler.h"
#include "core/platform/engineoptions.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "core/platform/settings.h"
#include "core/platform/soundservice.h"
#include "core/platform/stringtable.h"
#include "core/platform/windowservice.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The executable's own version information.
constexpr const char* kFileVersion = "0.1.0.0";
// Used when the "gamename" configuration value is missing or empty.
constexpr const char* kDefaultGameName = "Marrowdale Application";

// The empty text when the current folder cannot be read.
TString CurrentFolder()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    return error ? TString() : TString(path.string().c_str());
}

// On failure it logs and returns false.
bool ChangeFolder(const TString& folder)
{
    std::error_code error;
    std::filesystem::current_path(folder.CStr(), error);
    if (error)
        LogMessage("ERROR: cannot change to folder %s", folder.CStr());
    return !error;
}

// Removes one trailing '/' only, and keeps a lone "/": "/home/u/" becomes "/home/u", "a//" becomes
// "a/".
void DropTrailingSlash(TString& folder)
{
    int length = folder.Length();
    if (length > 1 && folder.CharAt(static_cast<unsigned>(length - 1)) == '/')
        folder = folder.Mid(0, length - 1);
}

} // namespace

TPlatformImpl::TPlatformImpl(const TOptions& options) : mShowCommand(options.showCommand)
{
    const TPlatformServices& services = GetPlatformServices();
    if (services.makeWindowManager)
        mWindowManager = services.makeWindowManager();
    mAssetManager = std::make_unique<TAssetManager>();
    mStringTable = std::make_unique<TStringTable>();
    NoteEngineStep("managers");

    // Before SDL's event loop starts, which would put in its own handlers.
    mStopSignals = std::make_unique<os::TStopSignals>();
    // A caller's event source is used without taking ownership; otherwise an SDL source is made
    // and owned through mOwnedEventSource.
    mEventSource = options.eventSource;
    if (!mEventSource) {
        mOwnedEventSource = std::make_unique<os::TSdlEventSource>();
        mEventSource = mOwnedEventSource.get();
    }
    // The queue reads from mEventSource, so the destructor resets the queue before the owned
    // source.
    mQueue = std::make_unique<os::TMessageQueue>(*mEventSource);
    // Other threads with work for the idle pass end its sleep.
    os::SetMainLoopWake([queue = mQueue.get()] { queue->Interrupt(); });
    // Any value of HM_PRESENT_STATS, including the empty one, turns the statistics on.
    mPresentStats = std::getenv("HM_PRESENT_STATS") != nullptr;
    ReadUnicodeMode();

    mExePath = os::ExecutablePath().c_str();
    mExeFolder = os::ExecutableFolder().c_str();

    // The launch folder is recorded before the change to the executable's folder.
    mStartupFolder = CurrentFolder();
    if (mExeFolder.Length() > 0)
        ChangeFolder(mExeFolder);

    // The data home is created first because the lock's default folder derives from it; a failure
    // to create it is ignored here.
    if (!options.allowMultiple) {
        std::string home = os::DataHomeFolder();
        std::error_code error;
        if (!home.empty())
            std::filesystem::create_directories(home, error);
        mInstanceLock = std::make_unique<os::TSingleInstance>();
        std::string name = os::TSingleInstance::MakeName(mExePath.CStr());
        // A second copy ends here with exit code 0, before the asset folder, start time and cursor
        // thread are set up.
        if (mInstanceLock->Acquire(os::TSingleInstance::DefaultFolder(home), name) ==
            os::TSingleInstance::TResult::kOtherRunning) {
            // The first copy has been asked to come to the front.
            std::exit(0);
        }
        mInstanceLock->WatchRequests();
        NoteEngineStep("singleinstance");
    }

    // "assets/" is appended directly to the executable folder.
    mAssetsFolder = mExeFolder + "assets/";
    mStartTime = os::TimeGetTime();

    // All three folders start as the executable folder until InitDataFolders replaces them.
    mUserDataFolder = mExeFolder;
    mCommonDataFolder = mExeFolder;
    mDesktopFolder = mExeFolder;

    // No product or internal name is recorded in the executable, so the
    // game's own setting names it.
    mVersion = kFileVersion;
    mGameName = GetConfig("gamename", kDefaultGameName);
    if (mGameName.Length() == 0)
        mGameName = kDefaultGameName;

    // Started last, once the window manager and display pointer that PollCursor reads hold their
    // start-up values.
    mCursorThread = std::make_unique<os::TCursorThread>([this] { return PollCursor(); });
    NoteEngineStep("cursorthread");
}

TPlatformImpl::~TPlatformImpl()
{
    // The cursor thread is stopped before anything it reads is released.
    StopCursorThread();
    mInstanceLock.reset();
    mHost.reset();
    if (mQueue)
        mQueue->SetWindowProc(nullptr);
    mWindow.reset();
    NoteEngineStep("~window");
    os::SetMainLoopWake({});
    mQueue.reset();
    mOwnedEventSource.reset();
    mStopSignals.reset();
    if (GetPlatformServices().clearFontCache)
        GetPlatformServices().clearFontCache();
}

// Returns without effect or journal step when there is no thread or it has stopped, so a second
// call does nothing.
void TPlatformImpl::StopCursorThread()
{
    if (!mCursorThread || !mCursorThread->IsRunning())
        return;
    mCursorThread->Stop();
    NoteEngineStep("~cursorthread");
}

void TPlatformImpl::SetDisplayHandler(TDisplayHandler* display)
{
    // Taking the lock waits for any cursor-thread pass that is still using the old handler.
    std::lock_guard<std::mutex> lock(mDisplayMutex);
    mDisplay = display;
}

bool TPlatformImpl::PollCursor()
{
    // The window manager is read here, which is why shutdown stops this
    // thread before deleting it.
    if (!mWindowManager || mWindowManager->IsSuspended())
        return false;
    // The lock is held through DrawCursor, so the handler cannot be swapped mid-draw.
    std::lock_guard<std::mutex> displayLock(mDisplayMutex);
    return mDisplay && mDisplay->DrawCursor();
}

void TPlatformImpl::SetHosted(bool axTest)
{
    mHosted = true;
    if (axTest)
        mAxTest = true;
}

void TPlatformImpl::InitDataFolders()
{
    const char* commandLine = GetCommandLineText();
    // System folders are looked up only when not hosted, or when hosted with "-pq="; a result of 0
    // means success. The all-users and desktop folders fall back to the per-user folder.
    if (!mHosted || HasPqOption()) {
        char buffer[4096];
        if (::GetUserDataFolder(false, mGameName.CStr(), buffer, sizeof buffer) == 0)
            mUserDataFolder = buffer;
        if (::GetUserDataFolder(true, mGameName.CStr(), buffer, sizeof buffer) == 0)
            mCommonDataFolder = buffer;
        else
            mCommonDataFolder = mUserDataFolder;
        if (::GetDesktopFolder(buffer, sizeof buffer) == 0)
            mDesktopFolder = buffer;
        else
            mDesktopFolder = mUserDataFolder;
    }
    // Only the per-user and all-users folders lose their trailing slash; the desktop folder is
    // left as found.
    DropTrailingSlash(mUserDataFolder);
    DropTrailingSlash(mCommonDataFolder);

    TString folder;
    if (GetWorkFolder(commandLine, folder))
        ChangeFolder(folder);
}

bool TPlatformImpl::InitSound()
{
    // The manager is made once; later calls reuse it and run Init again.
    if (!mSoundManager && GetPlatformServices().makeSoundManager)
        mSoundManager = GetPlatformServices().makeSoundManager();
    return mSoundManager && mSoundManager->Init();
}

void TPlatformImpl::DestroySoundManager()
{
    mSoundManager.reset();
}

void TPlatformImpl::DestroyWindowManager()
{
    mWindowManager.reset();
}

void TPlatformImpl::DestroyAssetManager()
{
    mAssetManager.reset();
}

void TPlatformImpl::DestroyStringTable()
{
    mStringTable.reset();
}

void TPlatformImpl::SetBuildTag()
{
    SetSetting("buildtag", mInternalName);
}

void TPlatformImpl::OnSettingChanged(const TString& key, const TString& value)
{
    // "memorymax" reopens the log with a marker line: the value "100000000" gives
    // "__MEMORYMAX__=100000000".
    if (key == TString("memorymax"))
        OpenLog(TString::Format("__MEMORYMAX__=%d", value.ToInt()).CStr());
    else if (key == TString("viewportscale"))
        mScaleX = value.ToFloat();
    else if (key == TString("vsync") && mDisplay)
        mDisplay->SetVSync(value.ToInt() != 0);
}

bool TPlatformImpl::AttachHost(unsigned handle)
{
    // Refuses a second host, 0, and anything above 0x7FFFFFFF, so the cast to int below cannot
    // turn negative; 0x80000000 is rejected here.
    if (mHost || handle == 0 || handle > 0x7FFFFFFFu)
        return false;
    auto host = std::make_unique<os::THostChannel>();
    // mHost is set only after Open succeeds, so a failed attach leaves the platform unhosted.
    if (!host->Open(static_cast<int>(handle)))
        return false;
    mHost = std::move(host);
    return true;
}

bool TPlatformImpl::SendHostMessage(uint32_t message, uint32_t first, int32_t second)
{
    return mHost && mHost->Send({message, first, second});
}

bool TPlatformImpl::IsHostLost() const
{
    return mHost && mHost->IsGone();
}

void TPlatformImpl::RequestHostFullScreen(bool fullScreen)
{
    mHostFullScreen = fullScreen;
    // The request is remembered even when the send fails or no host is attached.
    SendHostMessage(os::kWmUser, fullScreen ? 1 : 0, 0);
}

bool TPlatformImpl::OpenUrl(const TString& url)
{
    // Only web links are opened, each given to the browser as one argument
    // with no shell in between; anything else is refused by the OS layer.
    if (HasPqOption() && mHostFullScreen && mWindow)
        mWindow->Minimize();
    if (mHosted) {
        TString program = GetOptionWord(GetCommandLineText(), "-host=");
        // The host program's name is cut to its first 259 characters.
        if (program.Length() > 259)
            program = program.Mid(0, 259);
        return os::OpenUrl(url.CStr(), program.CStr());
    }
    return os::OpenUrl(url.CStr());
}
