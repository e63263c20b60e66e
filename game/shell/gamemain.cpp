// The game's start-up and main loop: renderer options, the usage-report
// rules, the window title, the player profile, the display mode from the
// player's "fullscreen" preference and the volumes, the mouse pointer, the
// game's window types, the main-loop script, then the event loop until
// quit. The order matters: the display mode reads the profile, and every
// script that makes a window needs the types registered first.

#include "game/shell/gamemain.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/fonts/vecdrawowner.h"
#include "core/graphics/sprites/animatedtexture.h"
#include "core/graphics/textures/assetregistry.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/event.h"
#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "core/platform/settings.h"
#include "core/platform/stringtable.h"
#include "core/script/scriptcode.h"
#include "core/services/portalservices.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/sound/sources/oggdatasource.h"
#include "core/windows/script/windowscript.h"
#include "core/windows/text/textoverlay.h"
#include "core/windows/windowmanager.h"
#include "game/frontend/chooseplayer.h"
#include "game/frontend/credits.h"
#include "game/frontend/customtextedit.h"
#include "game/frontend/mainmenu.h"
#include "game/frontend/options.h"
#include "game/frontend/rolloverwindow.h"
#include "game/frontend/skipbutton.h"
#include "game/minigames/flipsaw.h"
#include "game/minigames/gridrotate.h"
#include "game/minigames/jigsaw.h"
#include "game/minigames/memorygame.h"
#include "game/minigames/pairsgame.h"
#include "game/minigames/slidersquare.h"
#include "game/minigames/spotthedifference.h"
#include "game/scenes/hiddenobjectgame.h"
#include "game/scenes/hiddenobjectgamegui.h"
#include "game/scenes/hints.h"
#include "game/scenes/journal/inventorywindow.h"
#include "game/scenes/journal/journal.h"
#include "game/scenes/silhouette.h"
#include "game/scenes/torch.h"
#include "game/scorescreens/hiscore.h"
#include "game/scorescreens/serversubmit.h"
#include "game/shell/audio/audiomanager.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/dialogue.h"
#include "game/windows/fade.h"
#include "game/windows/levelselect.h"
#include "game/windows/timer.h"

#include "scriptrandom.h"

void InstallEngineServices()
{
    TPlatformServices services;
    services.makeWindowManager = &MakeWindowManager;
    services.createWindowScript = &CreateWindowScript;
    services.makeSoundManager = &MakeSoundManager;
    services.createDrawState = [] { TDrawState::Get(); };
    services.destroyDrawState = &TDrawState::Destroy;
    services.seedScriptRandom = &TScriptRandom::Seed;
    InstallFontServices(services);
    InstallPortalServices(services);
    SetPlatformServices(services);
    // Asset maps find their loaders by extension; the table outlives every
    // platform, so the loaders can go in before the engine starts.
    RegisterGraphicsAssetLoaders();
    RegisterAnimationAssetLoaders();
    RegisterScriptCodeLoader();
    RegisterOggDataSource();
    RegisterSoundAssetLoaders();
    // The draw state's debug overlay writes its figures through a text layout.
    InstallTextOverlay();
}

namespace {

constexpr const char* kEncryptionKey = "HollowmereQz";

} // namespace

void ConfigureEngineSettings()
{
    struct TSetting {
        const char* key;
        const char* value;
    };
    static constexpr TSetting kSettings[] = {
        {"mac_fix_common_and_user_dirs", "1"},
        {"gamename", "Hollowmere"},
        {"publisher", "Fennick Works"},
        {"fixbuttonmask", "1"},
        {"utf8mode", "1"},
        {"automergemask", "1"},
        {"hittestchildren", "1"},
        {"animatedparticles", "1"},
        // Keys the stored preferences and scores: it must stay the same
        // from run to run and from build to build. The settings file or the
        // command line may still replace it, as any setting.
        {"encryptionkey", kEncryptionKey},
        {"qzgamehandle", "Brass Ledger: Hollowmere"},
        // The players belong to the game, not to the folder it runs from:
        // a build tree, an installation and a reinstall elsewhere share them.
        {"installkey", "Hollowmere"},
    };
    for (const TSetting& setting : kSettings)
        SetSetting(setting.key, setting.value);
    for (int i = 1; i <= 5; ++i)
        SetSetting(TString::Format("%s%d", "qzgamemodename", i), TString::Format("marrowdale_gamemode%d", i));
    for (int i = 1; i <= 2; ++i)
        SetSetting(TString::Format("%s%d", "qzgamemedalname", i), TString::Format("marrowdale_medal%d", i));
}

namespace {

// Streamed, in the music group, looping until the first fade stops it.
constexpr const char* kMenuMusic = "audio/music/mainmenumusic.ogg";
constexpr const char* kMainLoopScript = "scripts/mainloop.lua";
constexpr const char* kQuitVerifyScript = "scripts/quitverify.lua";
constexpr const char* kCursor = "cursor/cursor.png";

// Runs a script file in the window script; false (logged) when it is
// missing or fails.
bool RunGameScript(const char* file)
{
    TWindowManager* windows = GetWindowManager();
    TWindowScriptLink* script = windows ? windows->GetScript() : nullptr;
    if (script && script->GetScript().RunScript(file))
        return true;
    LogMessage("ERROR: GameMain: the script %s did not run", file);
    return false;
}

// The question's buttons answer through the main script, so only a main
// script that stands suspended can ask; one that has ended (failed, say)
// cannot.
bool CanAsk()
{
    TWindowManager* windows = GetWindowManager();
    TWindowScriptLink* script = windows ? windows->GetScript() : nullptr;
    return script && script->GetScript().IsResumable();
}

// The id of the top modal window; empty when there is none.
TString TopModalId(const TWindowManager& windows)
{
    const TWindow* top = windows.GetTopModal();
    return top ? top->GetIdString() : TString();
}

// Whether `window` was pushed over the window whose id is `below`.
bool StandsOver(const TWindow* window, const TString& below)
{
    for (const TWindow* under = window ? window->GetParent() : nullptr; under; under = under->GetParent()) {
        if (under->GetIdString() == below)
            return true;
    }
    return false;
}

// A close request. The quit script asks whether to quit; the question it
// opened is known by its window (the modal window the script pushed over
// the one on top before), which no script can rename or replace. While
// that window is up, a further close request quits: the player can always
// leave, whatever a level did to the question or its buttons. So does a
// close request that opens no question: the main script has ended, the
// script fails, or it shows nothing.
void AnswerCloseRequest(TPlatform& platform, TString& quitBox)
{
    TWindowManager* windows = GetWindowManager();
    if (!windows || (quitBox.Length() > 0 && windows->IsModalOpen(quitBox))) {
        platform.Quit(0);
        return;
    }
    const TString before = TopModalId(*windows);
    quitBox = TString();
    if (!(CanAsk() && RunGameScript(kQuitVerifyScript))) {
        platform.Quit(0);
        return;
    }
    const TWindow* top = windows->GetTopModal();
    if (top && before.Length() > 0 && StandsOver(top, before))
        quitBox = top->GetIdString();
    else
        platform.Quit(0);
}

// The game's window types in the order they are registered. Types whose
// screens are not part of this build yet are left out; the rest keep
// their places.
struct TWindowType {
    const char* name;
    WindowFactory factory;
    // A type that registers itself (and what goes with it) instead.
    void (*registrar)(TWindowManager&) = nullptr;
};
const TWindowType kWindowTypes[] = {
    {"MainMenu", &TMainMenu::Create},
    {"OptionsWindow", &TOptions::Create},
    {"HiscoreWindow", &THiscore::Create},
    {"SubmitWindow", nullptr, &RegisterSubmitWindow},
    {"ChoosePlayerWindow", &TChoosePlayer::Create},
    {"CreditsWindow", &TCredits::Create},
    {"RolloverWindow", &TRolloverWindow::Create},
    {"Fade", &CFade::Create},
    {"SquaresWindow", &CSliderSquare::Create},
    {"Jigsaw", &CJigsaw::Create},
    {"PairsWindow", &CPairsGame::Create},
    {"MemoryGame", &CMemoryGame::Create},
    {"FlipsawWindow", &CFlipsaw::Create},
    {"Dialogue", &TDialogue::Create},
    {"Timer", &TTimer::Create},
    {"HiddenGUI", &CHiddenObjectGameGUI::Create},
    {"HiddenObjectGame", &CHiddenObjectGame::Create},
    {"Silhouette", &TSilhouette::Create},
    {"Hints", &THints::Create},
    {"Torch", &TTorch::Create},
    {"SpotTheDiff", &CSpotTheDifference::Create},
    {"GridRotate", &TGridRotate::Create},
    {"LevelSelect", &TLevelSelect::Create},
    {"Inventory", &CInventoryWindow::Create},
    {"Journal", &CJournal::Create},
    {"CSkipButton", &CSkipButton::Create},
    // Replaces the engine's edit for every script that runs from now on.
    {"TextEdit", &TCustomTextEdit::Create},
};

lua_State* WindowScriptState()
{
    TWindowManager* windows = GetWindowManager();
    TWindowScriptLink* script = windows ? windows->GetScript() : nullptr;
    return script ? script->GetScript().GetState() : nullptr;
}

} // namespace

void PostUsageRules()
{
    TGameState* states = TGameState::GetInstance();
    if (!states)
        return;
    states->SetStateInt("SessionTime", 1);
    struct TRule {
        const char* name;
        const char* value;
    };
    const TString version = GetConfig("version", "");
    const TRule session[] = {
        {"begin-session", "SessionData"},      {"add-value", version.CStr()},
        {"add-timer", "SessionTime"},          {"add-state", "LastGameHiScore"},
        {"add-state", "NeverSetByHollowmere"}, {"end-session", "SessionData"},
    };
    for (const TRule& rule : session)
        states->SetState(rule.name, rule.value);
    for (int minutes : {15, 30, 45, 59}) {
        const TString progress = TString::Format("Progress-%d", minutes);
        states->SetState(TString::Format("begin-elapsed(%d)", minutes), progress);
        states->SetState("add-state", "PlayedSimpleGame");
        states->SetState(TString::Format("end-elapsed(%d)", minutes), progress);
    }
}

void RegisterGameWindowTypes(TWindowManager& windows)
{
    for (const TWindowType& type : kWindowTypes) {
        if (type.registrar)
            type.registrar(windows);
        else
            windows.AddWindowType(type.name, type.factory);
    }
    // Solved levels hand their scene to the journal page they open.
    TGameWindow::SetJournalHandOver(&CJournal::HandOver);
}

int GameMain(TPlatform* platform, const char* commandLine)
{
    if (TDrawState* state = TDrawState::Peek()) {
        for (const char* option : {"new_subtractive", "new_render_blend", "texture_rectangle"})
            state->SetOption(option, "1");
    }
    NoteEngineStep("game: renderer options");
    PostUsageRules();
    NoteEngineStep("game: usage rules");
    if (TStringTable* strings = platform->GetStringTable())
        platform->SetWindowTitle(strings->GetStringWithArgs("windowtitle", "", "", "", "", ""));
    NoteEngineStep("game: window title");
    CreatePlayerProfile(WindowScriptState());
    NoteEngineStep("game: player profile");
    // The display mode follows the player's stored choice; the volumes
    // follow the display.
    if (CPlayerProfile* profile = CPlayerProfile::Instance())
        profile->ApplyVideoMode();
    NoteEngineStep("game: display mode and volumes");
    // A missing image leaves the built-in pointer in place.
    platform->SetCursor(TTexture::Get(kCursor), 0, 0, false);
    NoteEngineStep("game: pointer");
    TWindowManager* windows = GetWindowManager();
    if (windows)
        RegisterGameWindowTypes(*windows);
    NoteEngineStep("game: window types");
    vpCAudioManager::Instance().Play(kMenuMusic, true, true);
    RunGameScript(kMainLoopScript);
    NoteEngineStep("game: main loop script");
    TEvent event;
    TString quitBox;
    for (;;) {
        platform->GetEvent(event);
        if (event.type == kEventQuit)
            break;
        // The script asks and, when the player agrees, quits; the close
        // request itself goes on to the window manager as every event does.
        if (event.type == kEventClose)
            AnswerCloseRequest(*platform, quitBox);
        // The platform has switched already; the next start opens the same
        // way.
        if (event.type == kEventToggleFullscreen) {
            if (CPlayerProfile* profile = CPlayerProfile::Instance())
                profile->StoreFullScreen();
        }
        if ((windows = GetWindowManager()))
            windows->HandleEvent(event);
    }
    DestroyPlayerProfile();
    // Nothing of the player may outlive the sound manager, which the
    // platform shuts down after this returns.
    vpCAudioManager::Instance().Release();
    NoteEngineStep("game: profile closed");
    return 0;
}
