#pragma once
// The services above the platform that it owns or calls into: the window
// manager and the sound manager it makes, and the portal modes that the
// command line switches on. Their libraries are built on this one, so the
// platform cannot name their code; the program hands the makers and entry
// points over before RunEngine. Whatever is left unset is absent: no
// manager (every caller skips its use, as before start-up) and no portal
// mode.
//
// Set once before start-up, read on the main thread.

#include <cstdint>
#include <memory>

class TSoundService;
class TWindowService;

struct TPlatformServices {
    std::unique_ptr<TWindowService> (*makeWindowManager)() = nullptr;
    // Makes the window script and binds it to the window manager; the
    // start-up calls it once the manager exists.
    void (*createWindowScript)() = nullptr;
    std::unique_ptr<TSoundService> (*makeSoundManager)() = nullptr;
    // The draw state (and with it the display handler): made after the
    // sound manager at start-up, destroyed after it at shutdown.
    void (*createDrawState)() = nullptr;
    void (*destroyDrawState)() = nullptr;
    // The vector drawer: made (and calibrated) on the first display switch,
    // deleted at shutdown after the sound manager. The font cache is
    // emptied when the platform's own state goes.
    void (*createVectorDrawer)() = nullptr;
    void (*destroyVectorDrawer)() = nullptr;
    void (*clearFontCache)() = nullptr;
    void (*enableMsnMode)() = nullptr;
    void (*enableZylomMode)() = nullptr;
    void (*enableAolMode)() = nullptr;
    bool (*isZylomMode)() = nullptr;
    // Milliseconds the portal host has held the game so far.
    uint32_t (*getPortalPausedTime)() = nullptr;
    // Seeds the script runtime's own generator (math.random) with the
    // start-up seed the C library's generator gets.
    void (*seedScriptRandom)(unsigned int seed) = nullptr;
};

// Copies the table; a default-made table removes every service.
void SetPlatformServices(const TPlatformServices& services);
const TPlatformServices& GetPlatformServices();

// The portal entries as the platform calls them: nothing, false or 0 when
// unset.
void PlatformEnableMsnMode();
void PlatformEnableZylomMode();
void PlatformEnableAolMode();
bool PlatformIsZylomMode();
uint32_t PlatformPortalPausedTime();
