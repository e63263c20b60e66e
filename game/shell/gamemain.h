#pragma once
// The game's side of program start: its engine settings, stored before the
// engine exists, and its main callback, run by the engine once the platform
// stands.

class TPlatform;
class TWindowManager;

// Hands the platform the window manager, the sound manager and the portal
// modes (their libraries sit above it). Before RunEngine.
void InstallEngineServices();

// Stores the game's engine settings (name, publisher, feature flags, score
// identifiers) with SetSetting.
void ConfigureEngineSettings();

// Posts the usage-report rules to the game-state bus (see gamemain.cpp).
void PostUsageRules();

// Registers the game's window types with `windows`, in their fixed order.
void RegisterGameWindowTypes(TWindowManager& windows);

// The game's main loop; returns when the quit event comes.
int GameMain(TPlatform* platform, const char* commandLine);
