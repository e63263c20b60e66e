#pragma once
// The process-wide settings map: every configuration value of the engine and
// the game, text keys to text values, filled at start-up (game values,
// engine defaults, command line, "settings.xml", "options=" pairs last) and
// read everywhere by name, from engine code and scripts.
//
// Writing a key through SetSetting runs its reactions: "encryptionkey" and
// "cheatcode" re-run the cheat-mode check, any write of "legacylinewrap"
// switches the legacy line wrap on (whatever the value), and every write is
// passed on to the platform's listener while one is installed.
//
// Main thread only: the map has no lock.

#include "core/platform/tstring.h"

#include <map>

using TSettingsMap = std::map<TString, TString>;

// The map itself; emptied by the platform at shutdown.
TSettingsMap& SettingsMap();

// Stores `value` under `key` (replacing any earlier value), then runs the
// reactions described above.
void SetSetting(const TString& key, const TString& value);

// The stored value when the key is present, even when that value is empty;
// else `defaultValue`.
TString GetConfig(const TString& key, const TString& defaultValue);

// The stored value read as a decimal integer (0 when missing, empty or not a
// number) is not 0: "1", "01", "-1" are on; "0", "true", "yes" are off.
bool IsEnabled(const TString& key);

// Set by the first write of "legacylinewrap"; read by the text layout.
bool IsLegacyLineWrap();

// Called after every SetSetting with the key and value. The platform
// installs its handler while it exists and removes it (nullptr) on shutdown.
using TSettingListener = void (*)(const TString& key, const TString& value);
void SetSettingListener(TSettingListener listener);
