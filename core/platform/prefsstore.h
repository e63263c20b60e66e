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
// leaves the file as it was before or after, never half-written. Without a
// database (no path, or a file that is not one) everything stays in memory.

#include "core/platform/tstring.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct sqlite3;
class TStringCipher;

using TPrefsView = std::map<std::string, std::vector<uint8_t>>;

class TPrefsStore {
public:
    // `installKeyFor` computes the installation key; it receives the stored
    // "lastkey" text ("" when there is none).
    TPrefsStore(const TString& path, bool autoCommit, TStringCipher& cipher,
                const std::function<TString(const TString& lastKey)>& installKeyFor);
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

    // Test seam: runs inside a commit's transaction, after the rows are
    // written and before they are committed.
    static void SetCommitHook(std::function<void()> hook);

private:
    bool OpenDatabase(const TString& path);
    bool Exec(const char* sql);
    bool LoadInstallation();

    bool mAutoCommit;
    TStringCipher& mCipher;
    sqlite3* mDb = nullptr;
    TString mInstallKey;
    TPrefsView mGlobals;
    std::vector<TPrefsView> mUsers;
};
