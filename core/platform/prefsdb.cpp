/*
 * Wraps a TPrefsStore with the game's cipher and installation-key rules. The constructor builds
 * the cipher from the "encryptionkey" setting, and Open then makes the store. While the store is
 * being built, it calls back into ComputeInstallKey and ChooseFormerKey. The typed getters and
 * setters funnel into GetString and SetString, and integers are kept as decimal text. Writes reach
 * the file through the store's Commit, which runs here only with auto-commit on: after a
 * committing set, after a deleted row, in the destructor, or when the store starts a new
 * installation row.
 */
#include "core/platform/prefsdb.h"

#include "core/os/system/exepath.h"
#include "core/platform/file.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/platformtime.h"
#include "core/platform/settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

TPrefsDB::TPrefsDB(bool autoCommit)
    : mCipher(GetConfig(TString("encryptionkey"), TString(""))),
      mKeyText(GetConfig(TString("encryptionkey"), TString(""))), mAutoCommit(autoCommit)
{
    Open(ResolvePath(TString("user:prefsdb.dat"), false));
}

TPrefsDB::TPrefsDB(bool autoCommit, const TString& path)
    : mCipher(GetConfig(TString("encryptionkey"), TString(""))),
      mKeyText(GetConfig(TString("encryptionkey"), TString(""))), mAutoCommit(autoCommit)
{
    Open(path);
}

void TPrefsDB::Open(const TString& path)
{
    // An empty key is only logged; the store still opens with a cipher built from the empty
    // setting.
    if (mKeyText.Length() == 0)
        LogMessage("ERROR: No encryption key set before TPrefsDB construction!");
    // The store keeps a reference to mCipher, and mCipher is declared before mStore, so it is
    // destroyed after it. The store's constructor calls both lambdas while it is being built.
    mStore = std::make_unique<TPrefsStore>(
        path, mAutoCommit, mCipher, [this](const TString& lastKey) { return ComputeInstallKey(lastKey); },
        [this](const std::vector<TString>& keys, const TString& lastKey) {
            return ChooseFormerKey(keys, lastKey);
        });
    // Taken after the store has opened, so it marks when the preferences became readable.
    mOpenTime = GetPlatformTime();
}

TPrefsDB::~TPrefsDB()
{
    // mStore is still alive here, because members are destroyed only after this body runs.
    if (mAutoCommit)
        mStore->Commit();
}

TString TPrefsDB::EncodeKey(const TString& text)
{
    return mCipher.EncryptString(text);
}

TString TPrefsDB::ComputeInstallKey(const TString& lastKey)
{
    // An install.txt beside the game names the installation outright and takes precedence over the
    // "installkey" setting.
    if (TFile* file = FileOpen("install.txt", kFileReadText)) {
        const int length = file->Length();
        const std::string text = FileReadRest(file);
        FileClose(file);
        // An empty install.txt returns the last run's key, which is already enciphered, or the
        // plain text "unknown" on a first run.
        if (length >= 1) {
            TString lowered(text.data(), int(text.size()));
            lowered.ToLower();
            return EncodeKey(lowered);
        }
        return lastKey.Length() > 0 ? lastKey : TString("unknown");
    }
    // Without install.txt, the "installkey" setting is lower-cased and enciphered, with "unknown"
    // used when it is empty.
    TString setting = GetConfig(TString("installkey"), TString(""));
    setting.ToLower();
    if (setting.Length() == 0)
        setting = TString("unknown");
    return EncodeKey(setting);
}

TString TPrefsDB::ChooseFormerKey(const std::vector<TString>& keys, const TString& lastKey)
{
    // The executable's folder, as the engine once keyed installations by
    // it: lower-cased, absolute, ending in a separator. Texts of
    // "install.txt" name installations on purpose and are never taken.
    const auto isFolderKey = [this](const TString& key) {
        // Example: a key that deciphers to "/games/x/" counts; "/" alone is too short to count.
        const TString text = mCipher.DecryptString(key);
        return text.Length() > 1 && text.CharAt(0) == '/' && text.CharAt(text.Length() - 1) == '/';
    };
    // Keys are base64: compared byte for byte, never by collation.
    const auto has = [&keys](const TString& key) {
        return std::any_of(keys.begin(), keys.end(),
                           [&key](const TString& k) { return std::strcmp(k.CStr(), key.CStr()) == 0; });
    };
    TString ownFolder(os::ExecutableFolder().c_str());
    ownFolder.ToLower();
    const TString own = EncodeKey(ownFolder);
    // Order of preference: this executable's folder, then the last run's key, then any folder key
    // from the end of the list. Each candidate must be a row in the file.
    if (has(own) && isFolderKey(own))
        return own;
    if (has(lastKey) && isFolderKey(lastKey))
        return lastKey;
    // The newest row is the likeliest to be the one the player knows.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        if (isFolderKey(*key))
            return *key;
    return TString();
}

TString TPrefsDB::GetString(const TString& key, const TString& defaultValue, int user)
{
    // Asking for an index past the last row grows the row list, so even a read can add empty rows
    // that a later commit counts.
    TPrefsView* view = mStore->GetUserView(user);
    TString value;
    if (!view || !mStore->GetValue(*view, key, value))
        return defaultValue;
    return value;
}

void TPrefsDB::SetString(const TString& key, const TString& value, int user, bool commit)
{
    TPrefsView* view = mStore->GetUserView(user);
    if (!view) {
        LogMessage("Preference %s refused for user index %d", key.CStr(), user);
        return;
    }
    mStore->SetValue(*view, key, value);
    if (commit && mAutoCommit)
        mStore->Commit();
}

int TPrefsDB::GetInt(const TString& key, int defaultValue, int user)
{
    // The default takes the same text path: GetInt("x", 7, 0) on a missing key formats "7" and
    // parses it back to 7.
    return GetString(key, TString::Format("%d", defaultValue), user).ToInt();
}

void TPrefsDB::SetInt(const TString& key, int value, int user, bool commit)
{
    SetString(key, TString::Format("%d", value), user, commit);
}

int TPrefsDB::GetUserCount() const
{
    return mStore->GetUserCount();
}

void TPrefsDB::DeleteUser(int user)
{
    // The store returns false for an index outside 0 to count-1, and nothing is committed then.
    if (mStore->DeleteUser(user) && mAutoCommit)
        mStore->Commit();
}
