#include "core/platform/runengine.h"

#include "core/os/system/clock.h"
#include "core/os/system/messagebox.h"
#include "core/os/system/module.h"
#include "core/os/system/oslog.h"
#include "core/platform/dllgamestate.h"
#include "core/platform/engineoptions.h"
#include "core/platform/filemap.h"
#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/platformservices.h"
#include "core/platform/settings.h"
#include "core/platform/testharness.h"

#include <cstdlib>
#include <cstring>

namespace {

os::TEventSource* gEngineEventSource = nullptr;

bool EndsWith(const TString& text, const char* suffix)
{
    const int length = text.Length();
    const int suffixLength = static_cast<int>(std::strlen(suffix));
    return length >= suffixLength && std::strcmp(text.CStr() + (length - suffixLength), suffix) == 0;
}

// Plug-ins are taken only from the installation's assets folder: a
// ".qzmod" among the user's or the common data files is never loaded.
void LoadPlugins(TPlatformImpl& impl)
{
    TGameState* state = TGameState::GetInstance();
    if (!state)
        return;
    TString current;
    while (FindNextMappedFile("", &current, false)) {
        if (!EndsWith(current, ".qzmod") || current.Find(":") >= 0)
            continue;
        auto handler = std::make_unique<TDllGameState>();
        if (handler->Load(current, impl.GetAssetsFolder()))
            state->AddHandler(std::move(handler));
        NoteEngineStep("plugin");
    }
}

// Lines of the OS layer go to the engine's log.
void LogFailure(const std::string& line)
{
    LogMessage("%s", line.c_str());
}

} // namespace

void SetEngineEventSource(os::TEventSource* source)
{
    gEngineEventSource = source;
}

int RunEngine(void* instance, void* previousInstance, const char* commandLineIn, int showCommand,
              TGameMain gameMain, bool allowMultiple)
{
    // The harness sees the command line first and may hand back its own.
    LoadTestHarness(&commandLineIn);
    SetCommandLineText(commandLineIn);
    const char* commandLine = GetCommandLineText();

    const bool hostOption = HasOption(commandLine, "-wnd=");
    const bool cheat = HasOption(commandLine, "--cheat");
    if (hostOption || HasOption(commandLine, "--multiple"))
        allowMultiple = true;

    const unsigned int seed = (os::TimeGetTime() * 8627u) % 104729u;
    std::srand(seed);
    if (GetPlatformServices().seedScriptRandom)
        GetPlatformServices().seedScriptRandom(seed);
    TPlatformImpl::TOptions options;
    options.showCommand = showCommand;
    options.allowMultiple = allowMultiple;
    options.eventSource = gEngineEventSource;
    auto impl = std::make_unique<TPlatformImpl>(options);

    if (hostOption) {
        unsigned handle = 0;
        const bool parsed = GetHostHandle(commandLine, handle);
        impl->SetHosted(false);
        SetSetting("activex", "1");
        if (!parsed || !impl->AttachHost(handle)) {
            impl->StopCursorThread();
            std::exit(-1);
        }
    }
    const bool axTest = HasOption(commandLine, "--axtest");
    if (axTest)
        impl->SetHosted(true);

    impl->InitDataFolders();
    NoteEngineStep("datafolders");
    if (!impl->IsHosted() || HasPqOption()) {
        OpenLog(impl->GetUserDataFolder().CStr());
        os::SetFailureSink(&LogFailure);
        NoteEngineStep("log");
    }

    TPlatformImpl* implPointer = impl.get();
    auto platform = std::make_unique<TPlatform>(std::move(impl));
    // The portal modes add their handlers to the game-state bus, which the
    // start-up above has just made; nothing before it reads the modes.
    if (HasOption(commandLine, "-msn"))
        PlatformEnableMsnMode();
    if (HasOption(commandLine, "-zylom"))
        PlatformEnableZylomMode();
    if (HasOption(commandLine, "-aol"))
        PlatformEnableAolMode();

    int status = 0;
    if (!platform->CreateMainWindow()) {
        // Said where the player looks: the reason (no display, and which
        // variables would name one) lives in the log otherwise.
        const TString& reason = implPointer->GetWindowFailure();
        const TString text = reason.Length() > 0
                                 ? TString::Format("The game window could not be created: %s.", reason.CStr())
                                 : TString("The game window could not be created.");
        os::ShowMessageBox("Error", text.CStr(), os::TMessageBoxKind::kError);
        status = 1;
    } else {
        NoteEngineStep("mainwindow");
        if (axTest)
            SetSetting("activex", "1");
        platform->InitSound();
        NoteEngineStep("sound");
        if (GetPlatformServices().createDrawState) {
            GetPlatformServices().createDrawState();
            NoteEngineStep("drawstate");
        }

        // A game that names its installation itself keeps its players
        // wherever it runs from; else the executable's folder names it.
        if (GetConfig("installkey", "").Length() == 0)
            SetSetting("installkey", implPointer->GetExeFolder());
        SetSetting("startupdir", implPointer->GetStartupFolder());
        if (cheat)
            SetSetting("cheatcode", GetCheatCode(commandLine));
        ApplyOptionPairs(commandLine);
        NoteEngineStep("options");
        if (HasPqOption())
            PlatformEnableMsnMode();

        LoadPlugins(*implPointer);
        if (TGameState* state = TGameState::GetInstance()) {
            state->SetState("cmdline", commandLine);
            state->SetState("commondatadir", implPointer->GetCommonDataFolder());
            state->SetState("userdatadir", implPointer->GetUserDataFolder());
        }
        NoteEngineStep("gamestates");

        if (gameMain) {
            NoteEngineStep("gamemain");
            gameMain(platform.get(), commandLine);
        }
    }

    QuitTestHarness();
    platform.reset();
    os::SetFailureSink(nullptr);
    NoteEngineStep("done");
    return status;
}
