#pragma once
// Storage behind TPrefsDB: the logical model of the preferences file kept
// in SQLite.
//
//   metaglobals: key -> value; the row "lastkey" holds the installation key
//                of the last run as plain bytes with a terminating NUL.
//   install:     one row per installation key, with its number of users.
//   globals:     (installation, key) -> enciphered value.
//   users:       (installation, user index, key) -> enciphered value; user
//                rows are positional, deleting one moves later ones down.
//
// The installation's views live in memory between commit points. A commit
// writes "lastkey" and the whole installation in one transaction, so a crash
// leaves the file as it was before or after, never half-written.
//
// Opening tells apart what can go wrong, because each asks for something
// else (TPrefsOpenState): a damaged file (not a database, truncated, a bad
// page) is moved aside under a dated name, for a person to find, and a new
// one is started, so the next run remembers again; a file of the old
// storage library is left as it is; a folder that cannot be written keeps
// the preferences in memory for the run. Only damage moves a file: a file
// that is locked or cannot be read for any other reason stays where it is.

#include "core/platform/tstring.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct sqlite3;
class TStringCipher;

using TPrefsView = std::map<std::string, std::vector<uint8_t>>;

enum class TPrefsOpenState {
    kOpened,      // the file (new or existing) is in use
    kRecovered,   // it was damaged: moved aside (GetSetAsidePath), a new one is in use
    kOldFormat,   // a file of the old storage library: left untouched, memory only
    kNotWritable, // no file can be written there: memory only
};

class TPrefsStore {
public:
    // `installKeyFor` computes the installation key; it receives the stored
    // "lastkey" text ("" when there is none). When the file has no row for
    // that key yet, `formerKeyFor` may name one of the installation keys in
    // the file (it receives them all, and "lastkey") whose values the new
    // row starts with; "" for none. The former row stays as it is.
    using TFormerKeyFor = std::function<TString(const std::vector<TString>& keys, const TString& lastKey)>;
    TPrefsStore(const TString& path, bool autoCommit, TStringCipher& cipher,
                const std::function<TString(const TString& lastKey)>& installKeyFor,
                const TFormerKeyFor& formerKeyFor = {});
    ~TPrefsStore();
    TPrefsStore(const TPrefsStore&) = delete;
    TPrefsStore& operator=(const TPrefsStore&) = delete;

    // -1 is the installation's globals; 0.. are user rows, appended up to
    // `user` when missing. Null for other negative indexes.
    TPrefsView* GetUserView(int user);
    int GetUserCount() const { return int(mUsers.size()); }
    bool DeleteUser(int user);

    bool GetValue(const TPrefsView& view, const TString& key, TString& text) const;
    void SetValue(TPrefsView& view, const TString& key, const TString& text);

    // Writes the model in one transaction; false (logged) when it could not.
    bool Commit();
    bool IsAutoCommit() const { return mAutoCommit; }
    bool HasDatabase() const { return mDb != nullptr; }
    const TString& GetInstallKey() const { return mInstallKey; }
    TPrefsOpenState GetOpenState() const { return mOpenState; }
    // Where a damaged file was moved (kRecovered), else "".
    const TString& GetSetAsidePath() const { return mSetAsidePath; }
    // The installation whose values this one started with, else "".
    const TString& GetFormerKey() const { return mFormerKey; }

    // Test seam: runs inside a commit's transaction, after the rows are
    // written and before they are committed.
    static void SetCommitHook(std::function<void()> hook);

private:
    enum class TOpenResult { kOk, kDamaged, kNotWritable };

    bool OpenDatabase(const TString& path);
    TOpenResult TryOpen(const std::string& path);
    bool SetAside(const std::string& path);
    std::vector<TString> ListInstallKeys();
    bool Exec(const char* sql);
    bool LoadInstallation(const std::string& key);

    bool mAutoCommit;
    TStringCipher& mCipher;
    sqlite3* mDb = nullptr;
    // Opened only to read what a folder that takes no writes still holds.
    bool mReadOnly = false;
    TString mInstallKey;
    TString mFormerKey;
    TPrefsOpenState mOpenState = TPrefsOpenState::kOpened;
    TString mSetAsidePath;
    TPrefsView mGlobals;
    std::vector<TPrefsView> mUsers;
};
