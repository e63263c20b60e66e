/*
 * Builds the platform facade over TPlatformImpl and the process-wide helpers that go with it. The
 * constructor stores the global pointer, installs the time source and setting listener, then runs
 * the start-up steps in order: command-line settings, settings.xml, data folders and file system,
 * string tables, game state. Each step is reported to the engine journal. The destructor undoes
 * this in a fixed order and clears the global pointer and hooks before the state they reach goes
 * away. Most methods forward to the implementation or its display handler and treat a missing
 * display as a defined result rather than an error.
 */
#include "core/platform/platform.h"

#include "core/os/system/clock.h"
#include "core/os/window/clipboard.h"
#include "core/os/window/mainwindow.h"
#include "core/os/window/messagequeue.h"
#include "core/platform/assetmanager.h"
#include "core/platform/computerid.h"
#include "core/platform/displayhandler.h"
#include "core/platform/engineoptions.h"
#include "core/platform/filemap.h"
#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/platform/platformimpl.h"
#include "core/platform/platformservices.h"
#include "core/platform/platformtime.h"
#include "core/platform/settings.h"
#include "core/platform/stringtable.h"
#include "core/platform/xmlnode.h"
#include "core/platform/windowservice.h"

namespace {

// Set by Startup and cleared by the destructor; GetTimer, GetWindowService and OnSettingChanged
// read it, so they act only while a platform exists.
TPlatform* gPlatform = nullptr;
TString gCommandLine;
TEngineJournal gJournal = nullptr;

// Each direct child of the <settings> element becomes a setting named by its tag, with its text as
// the value. A missing file or a missing <settings> element leaves the settings as they are.
void ReadSettingsFile()
{
    TXmlNode root;
    root.ParseFile("::assets/settings.xml");
    TXmlNode* settings = root.FindChild("settings");
    if (!settings)
        return;
    for (size_t i = 0; i < settings->GetChildCount(); ++i) {
        TXmlNode* child = settings->GetChild(i);
        SetSetting(child->GetName(), child->GetText());
    }
}

// The listener installed by Startup; it forwards to the implementation only while gPlatform is
// set.
void OnSettingChanged(const TString& key, const TString& value)
{
    if (gPlatform)
        gPlatform->GetImpl()->OnSettingChanged(key, value);
}

} // namespace

TPlatform::TPlatform(std::unique_ptr<TPlatformImpl> impl) : mImpl(std::move(impl))
{
    Startup();
}

void TPlatform::Startup()
{
    // Stored before any SetSetting below, so GetTimer and the setting listener already reach this
    // platform during start-up.
    gPlatform = this;
    SetPlatformTimeSource(&GetTimer);
    SetSettingListener(&OnSettingChanged);
    NoteEngineStep("platform");

    // Defaults are written before settings.xml is read further down, so that file can give these
    // keys other values; "memorymax" also reaches OnSettingChanged, which opens the log with it.
    SetSetting("memorymax", "100000000");
    SetSetting("texturememorymax", "100000000");
    const char* commandLine = GetCommandLineText();
    // The word following "-url=" on the command line becomes "downloadurl"; "--stringtest" only
    // sets a flag.
    if (HasOption(commandLine, "-url="))
        SetSetting("downloadurl", GetOptionWord(commandLine, "-url="));
    if (HasOption(commandLine, "--stringtest"))
        SetSetting("stringtest", "1");
    // Records the "utf8mode" configuration value as it stood at start-up, with the empty text when
    // it is absent.
    SetSetting("utf8modeinit", GetConfig("utf8mode", ""));
    mImpl->GetRandom().SeedFromLibraryRand();
    // The window script runs only when the services provide one and a window manager exists.
    if (GetPlatformServices().createWindowScript && mImpl->GetWindowService()) {
        GetPlatformServices().createWindowScript();
        NoteEngineStep("windowscript");
    }

    SetSetting("computerid", MakeComputerId());
    ReadSettingsFile();
    NoteEngineStep("settings.xml");

    // The folders passed here are whatever the implementation holds at this point of start-up.
    SetDataFolders(mImpl->GetUserDataFolder(), mImpl->GetCommonDataFolder(), mImpl->GetDesktopFolder());
    RegisterSystemCursorImage();
    InitFileSystem();
    NoteEngineStep("filesystem");

    // UTF-8 mode is switched on only when the start-up string tables loaded and a window manager
    // exists.
    if (mImpl->GetStringTable()->LoadStartupTables() && mImpl->GetWindowService())
        mImpl->GetWindowService()->SetUtf8Mode(true);
    NoteEngineStep("stringtables");

    mImpl->SetBuildTag();
    TString gameName = mImpl->GetGameName();
    TString version = mImpl->GetVersion();
    LogMessage("%s, version %s.", gameName.CStr(), version.CStr());
    SetSetting("gamename", gameName);
    SetSetting("version", version);

    // GetInstance creates the game state, which makes it the last start-up step.
    TGameState::GetInstance();
    NoteEngineStep("gamestate");
}

TPlatform::~TPlatform()
{
    // The cursor thread reads the window manager: it goes first.
    mImpl->StopCursorThread();
    // Pointer images are released before the window manager and the display they are drawn through
    // are destroyed.
    mImpl->ReleaseCursorImages();
    mImpl->DestroyWindowManager();
    NoteEngineStep("~windowmanager");
    mImpl->GetFrameTaskList()->DestroyAll();
    NoteEngineStep("~frametasks");
    mImpl->DestroySoundManager();
    NoteEngineStep("~soundmanager");
    if (GetPlatformServices().destroyVectorDrawer) {
        GetPlatformServices().destroyVectorDrawer();
        NoteEngineStep("~vecdraw");
    }
    if (GetPlatformServices().destroyDrawState) {
        GetPlatformServices().destroyDrawState();
        NoteEngineStep("~drawstate");
    }
    // The global pointer and hooks are cleared before the game state goes, so from here on
    // GetTimer returns 0 and setting changes no longer reach the implementation.
    gPlatform = nullptr;
    SetPlatformTimeSource(nullptr);
    SetSettingListener(nullptr);
    TGameState::DestroyInstance();
    NoteEngineStep("~gamestate");
    mImpl->DestroyStringTable();
    NoteEngineStep("~stringtables");
    mImpl->DestroyAssetManager();
    NoteEngineStep("~assetmanager");
    // From here the getters that test mImpl return null.
    mImpl.reset();
    NoteEngineStep("~platformimpl");
    // Settings and the file map outlive the implementation and are cleared only after it.
    SettingsMap().clear();
    ClearFileMap();
    NoteEngineStep("~settings");
    mTextureListeners.DestroyAll();
}

TPlatform* TPlatform::GetInstance()
{
    return gPlatform;
}

TWindowService* TPlatform::GetWindowService() const
{
    return mImpl ? mImpl->GetWindowService() : nullptr;
}

TAssetManager* TPlatform::GetAssetManager() const
{
    return mImpl ? mImpl->GetAssetManager() : nullptr;
}

TSoundService* TPlatform::GetSoundService() const
{
    return mImpl ? mImpl->GetSoundService() : nullptr;
}

TStringTable* TPlatform::GetStringTable() const
{
    return mImpl ? mImpl->GetStringTable() : nullptr;
}

TTaskList* TPlatform::GetFrameTaskList() const
{
    return mImpl->GetFrameTaskList();
}

void TPlatform::AddFrameTask(TTask* task)
{
    mImpl->GetFrameTaskList()->Add(task);
}

void TPlatform::RemoveFrameTask(TTask* task)
{
    mImpl->GetFrameTaskList()->Remove(task);
}

void TPlatform::AddTextureListener(TTask* task)
{
    mTextureListeners.Add(task);
}

void TPlatform::RemoveTextureListener(TTask* task)
{
    mTextureListeners.Remove(task);
}

void TPlatform::Sleep(uint32_t ms)
{
    os::SleepMs(ms);
}

void TPlatform::Quit(int exitCode)
{
    mImpl->GetMessageQueue()->PostQuitMessage(exitCode);
}

void TPlatform::GetEvent(TEvent& event)
{
    mImpl->GetNextEvent(event);
}

bool TPlatform::CreateMainWindow()
{
    return mImpl->CreateMainWindow();
}

bool TPlatform::InitSound()
{
    return mImpl->InitSound();
}

void TPlatform::SetWindowTitle(const TString& title)
{
    if (os::TMainWindow* window = mImpl->GetMainWindow())
        window->SetTitle(title.CStr());
}

bool TPlatform::IsForeground() const
{
    os::TMainWindow* window = mImpl->GetMainWindow();
    return window && window->IsForeground();
}

bool TPlatform::SetFullScreen(bool fullScreen)
{
    TDisplayHandler* display = mImpl->GetDisplayHandler();
    // Under "-pq=" the request goes to the host, the display is forced windowed, and the result is
    // true whatever the host does.
    if (HasPqOption()) {
        // The host shows the game full screen; the display stays windowed.
        mImpl->RequestHostFullScreen(fullScreen);
        if (display)
            display->SetFullScreen(false);
        return true;
    }
    return display && display->SetFullScreen(fullScreen);
}

bool TPlatform::IsFullScreen() const
{
    if (HasPqOption())
        return mImpl->GetHostFullScreenRequest();
    TDisplayHandler* display = mImpl->GetDisplayHandler();
    return display && display->IsFullScreen();
}

void TPlatform::SetDisplay(int width, int height, bool fullScreen)
{
    if (TWindowService* windows = mImpl->GetWindowService())
        windows->SetScreenSize(width, height);
    mImpl->SetDisplay(width, height, fullScreen);
    if (TDisplayHandler* display = mImpl->GetDisplayHandler())
        display->ResetClipRect(width, height);
}

void TPlatform::GetDisplayMode(int& width, int& height, bool& fullScreen) const
{
    // Without a display handler the result stays 0 x 0 and windowed; under "-pq=" the full-screen
    // flag is replaced by the request last sent to the host.
    width = height = 0;
    fullScreen = false;
    if (TDisplayHandler* display = mImpl->GetDisplayHandler())
        display->GetWindowSize(width, height, fullScreen);
    if (HasPqOption())
        fullScreen = mImpl->GetHostFullScreenRequest();
}

bool TPlatform::EndDraw(bool present)
{
    TDisplayHandler* display = mImpl->GetDisplayHandler();
    return display && display->EndDraw(present);
}

bool TPlatform::IsPresentDone() const
{
    TDisplayHandler* display = mImpl->GetDisplayHandler();
    // A missing display counts as a finished present.
    return !display || display->IsPresentDone();
}

void TPlatform::OnOutOfVideoMemory()
{
    if (TDisplayHandler* display = mImpl->GetDisplayHandler())
        display->OnOutOfVideoMemory();
}

void TPlatform::ShowSystemCursor(bool shown)
{
    TPlatformImpl& impl = *mImpl;
    // The early return means the implementation and the display handler hear only real changes.
    if (shown == impl.IsCursorShown())
        return;
    impl.SetCursorShown(shown);
    if (TDisplayHandler* display = impl.GetDisplayHandler())
        display->ShowSystemCursor(shown);
}

void TPlatform::SetCursor(const std::shared_ptr<TTexture>& image, int hotX, int hotY, bool busy)
{
    mImpl->SetCursor(image, hotX, hotY, busy);
}

bool TPlatform::OpenUrl(const TString& url)
{
    return mImpl->OpenUrl(url);
}

uint32_t TPlatform::Rand()
{
    return mImpl->GetRandom().Next();
}

void TPlatform::CreateGuid(TGuid& guid)
{
    ::CreateGuid(guid);
}

TString TPlatform::GetClipboardText() const
{
    return TString(os::GetClipboardText().c_str());
}

uint32_t GetTimer()
{
    // 0 whenever no platform exists, before start-up or after shutdown.
    return gPlatform ? gPlatform->GetImpl()->GetTime() : 0;
}

bool StringToClipboard(const TString& text)
{
    return os::SetClipboardText(text.CStr());
}

TWindowService* GetWindowService()
{
    return gPlatform ? gPlatform->GetWindowService() : nullptr;
}

const char* GetCommandLineText()
{
    return gCommandLine.CStr();
}

void SetCommandLineText(const char* commandLine)
{
    // A null command line is stored as the empty text.
    gCommandLine = commandLine ? commandLine : "";
}

bool HasPqOption()
{
    return HasOption(GetCommandLineText(), "-pq=");
}

void SetEngineJournal(TEngineJournal journal)
{
    gJournal = journal;
}

void NoteEngineStep(const char* step)
{
    // With no journal installed, steps are dropped.
    if (gJournal)
        gJournal(step);
}
