// The demo's start-up: renderer options, the window title, the 800 x 600
// display, the mouse pointer, the menu music, the main-loop script, then
// the event loop. The player profile (which remembers full screen) and the
// game's window types join as the subsystems they need are built; until
// then the display starts windowed and "scripts/mainloop.lua" builds the
// start screen from the engine's own window types.

#include "game/shell/gamemain.h"

#include "core/graphics/sprites/animatedtexture.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/fonts/vecdrawowner.h"
#include "core/graphics/textures/assetregistry.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/event.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "core/platform/settings.h"
#include "core/script/scriptcode.h"
#include "core/services/portalservices.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/sound/sources/oggdatasource.h"
#include "core/windows/script/windowscript.h"
#include "core/windows/text/textoverlay.h"
#include "core/windows/windowmanager.h"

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
        {"qzgamehandle", "Brass Ledger: Hollowmere"},
    };
    for (const TSetting& setting : kSettings)
        SetSetting(setting.key, setting.value);
    for (int i = 1; i <= 5; ++i)
        SetSetting(TString::Format("%s%d", "qzgamemodename", i), TString::Format("marrowdale_gamemode%d", i));
    for (int i = 1; i <= 2; ++i)
        SetSetting(TString::Format("%s%d", "qzgamemedalname", i), TString::Format("marrowdale_medal%d", i));
}

namespace {

constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;
// Streamed, in the music group, looping while the game runs (the sound
// stops its instances when it goes, at the end of GameMain).
constexpr const char* kMenuMusic = "audio/music/mainmenumusic.ogg";
constexpr int kMusicGroup = 1001;
constexpr const char* kMainLoopScript = "scripts/mainloop.lua";
constexpr const char* kQuitVerifyScript = "scripts/quitverify.lua";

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

} // namespace

int GameMain(TPlatform* platform, const char* commandLine)
{
    if (TDrawState* state = TDrawState::Peek()) {
        for (const char* option : {"new_subtractive", "new_render_blend", "texture_rectangle"})
            state->SetOption(option, "1");
    }
    platform->SetWindowTitle(GetConfig("gamename", "Hollowmere"));
    // Without player profiles there is no stored full-screen choice yet.
    platform->SetDisplay(kDisplayWidth, kDisplayHeight, false);
    // A missing image leaves the built-in pointer in place.
    platform->SetCursor(TTexture::Get("cursor/cursor.png"), 0, 0, false);
    std::shared_ptr<TSound> music = TSound::Get(kMenuMusic, false, kMusicGroup);
    if (music)
        music->Play(true);
    RunGameScript(kMainLoopScript);
    TEvent event;
    for (;;) {
        platform->GetEvent(event);
        if (event.type == kEventQuit)
            break;
        // The script asks and, when the player agrees, quits; the close
        // request itself goes on to the window manager as every event does.
        // Without a script that can ask, the window still closes.
        if (event.type == kEventClose && !RunGameScript(kQuitVerifyScript))
            platform->Quit(0);
        if (TWindowManager* windows = GetWindowManager())
            windows->HandleEvent(event);
    }
    return 0;
}
