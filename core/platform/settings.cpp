#include "core/platform/settings.h"

#include "core/platform/stringcipher.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> gLegacyLineWrap{false};
std::atomic<TSettingListener> gListener{nullptr};

bool IsKey(const TString& key, const char* name)
{
    return std::strcmp(key.CStr(), name) == 0;
}

// Cheat mode is on when "cheatcode", deciphered with "encryptionkey", gives
// this machine's "computerid". Both keys are entered (empty) when missing,
// and nothing changes until both have a value. The result goes straight
// into the map, without reactions.
void CheckCheatMode()
{
    TSettingsMap& map = SettingsMap();
    TString code = map[TString("cheatcode")];
    TString key = map[TString("encryptionkey")];
    if (code.Length() == 0 || key.Length() == 0)
        return;
    TStringCipher cipher(key);
    TString plain = cipher.DecryptString(code);
    TString id = GetConfig(TString("computerid"), TString(""));
    // A code that deciphers to nothing must not match a missing identifier.
    bool match = plain.Length() > 0 && std::strcmp(plain.CStr(), id.CStr()) == 0;
    map[TString("cheatmode")] = TString(match ? "1" : "0");
}

} // namespace

TSettingsMap& SettingsMap()
{
    static TSettingsMap map;
    return map;
}

void SetSetting(const TString& key, const TString& value)
{
    SettingsMap()[key] = value;
    if (IsKey(key, "encryptionkey") || IsKey(key, "cheatcode"))
        CheckCheatMode();
    if (IsKey(key, "legacylinewrap"))
        gLegacyLineWrap = true;
    if (TSettingListener listener = gListener.load())
        listener(key, value);
}

TString GetConfig(const TString& key, const TString& defaultValue)
{
    const TSettingsMap& map = SettingsMap();
    auto it = map.find(key);
    return it != map.end() ? it->second : defaultValue;
}

bool IsEnabled(const TString& key)
{
    return GetConfig(key, TString("")).ToInt() != 0;
}

bool IsLegacyLineWrap()
{
    return gLegacyLineWrap;
}

void SetSettingListener(TSettingListener listener)
{
    gListener = listener;
}
