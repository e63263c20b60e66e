#pragma once
// The game's persistent preferences in "user:prefsdb.dat": values for the
// installation (user -1) and per player row (user 0, 1, ...). Each
// installation keeps its own values, found by its enciphered installation
// key; every value is stored enciphered under the "encryptionkey" setting.
// A damaged file is moved aside and a new one started; a file that cannot
// be written is logged and preferences then live in memory for the run
// (GetOpenState tells which, for the player to be told).
//
// Installations were once told apart by the executable's folder. A new
// installation row takes over the values of such a row (its own folder's,
// else the last run's), so players survive a move to a stable key, a
// reinstall elsewhere or a run from another build tree.
//
// Main thread only.

#include "core/platform/prefsstore.h"
#include "core/platform/stringcipher.h"
#include "core/platform/tstring.h"

#include <cstdint>
#include <memory>
#include <vector>

class TPrefsDB {
public:
    explicit TPrefsDB(bool autoCommit);
    // Opens `path` instead of "user:prefsdb.dat" (tools and tests).
    TPrefsDB(bool autoCommit, const TString& path);
    ~TPrefsDB();
    TPrefsDB(const TPrefsDB&) = delete;
    TPrefsDB& operator=(const TPrefsDB&) = delete;

    // The stored text, or `defaultValue` when absent, unreadable under this
    // key, or the user index is invalid (below -1).
    TString GetString(const TString& key, const TString& defaultValue, int user);
    // Commits when `commit` and auto-commit are both on. Invalid user
    // indexes (below -1) are refused with a log line.
    void SetString(const TString& key, const TString& value, int user, bool commit);
    int GetInt(const TString& key, int defaultValue, int user);
    void SetInt(const TString& key, int value, int user, bool commit);
    int GetUserCount() const;
    // Removes user row `user` when it exists; later users move down by one.
    void DeleteUser(int user);

    const TString& GetInstallKey() const { return mStore->GetInstallKey(); }
    TPrefsOpenState GetOpenState() const { return mStore->GetOpenState(); }
    // Where a damaged file was kept, "" when none was.
    const TString& GetSetAsidePath() const { return mStore->GetSetAsidePath(); }
    uint32_t GetOpenTime() const { return mOpenTime; }

private:
    void Open(const TString& path);
    TString ComputeInstallKey(const TString& lastKey);
    // Of the installation keys in the file, the folder-named one whose
    // values a new installation row starts with; "" for none.
    TString ChooseFormerKey(const std::vector<TString>& keys, const TString& lastKey);
    // The cipher's base64 form of `text`.
    TString EncodeKey(const TString& text);

    TStringCipher mCipher;
    TString mKeyText;
    bool mAutoCommit;
    uint32_t mOpenTime = 0;
    std::unique_ptr<TPrefsStore> mStore;
};
