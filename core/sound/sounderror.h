#pragma once
// The failure line of the sound modules: "DX Error: %s (0x%x), File %s,
// Line %d" with an empty text, the audio layer's result, the module
// (".\soundmanager" or ".\soundstream") and a fixed code for the call that
// failed. The out-of-video-memory code first tells the platform, as every
// device failure of the engine does.

#include "core/os/audio/audiotypes.h"

inline constexpr const char* kSoundManagerModule = ".\\soundmanager";
inline constexpr const char* kSoundStreamModule = ".\\soundstream";

// Logs a failed result and answers whether it failed.
bool SoundFailed(os::TAudioResult result, const char* module, int line);
