/*
 * Keeps preferences in an SQLite file, with one set of rows per installation key. Between load and
 * commit, the chosen installation's values live in memory as enciphered byte blobs. The
 * constructor opens the file through OpenDatabase. If the file is damaged, OpenDatabase moves it
 * aside and retries; otherwise it falls back to read-only or memory-only use. The constructor then
 * loads the installation's rows, or those of a former installation picked by the caller's
 * callback. GetUserView hands out the in-memory maps, and GetValue and SetValue decipher and
 * encipher through the shared cipher. Nothing reaches the file until Commit rewrites the
 * installation's rows in one transaction.
 */
#include "core/platform/prefsstore.h"

#include "core/platform/log.h"
#include "core/platform/stringcipher.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

// A function-local static, so the hook exists before any store is made; an empty function means
// Commit calls nothing.
std::function<void()>& CommitHook()
{
    static std::function<void()> hook;
    return hook;
}

// IF NOT EXISTS leaves an existing file's tables as they are. metaglobals holds the "lastkey" row,
// and install maps each installation key to its player count. globals and users hold the
// enciphered values, keyed by installation, and users also by row index.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS metaglobals(key TEXT PRIMARY KEY, value BLOB);"
    "CREATE TABLE IF NOT EXISTS install(key TEXT PRIMARY KEY, users INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS globals(install TEXT, key TEXT, value BLOB,"
    " PRIMARY KEY(install, key));"
    "CREATE TABLE IF NOT EXISTS users(install TEXT, user INTEGER, key TEXT, value BLOB,"
    " PRIMARY KEY(install, user, key));";

// One prepared statement, finalised on every path out.
class TStatement {
public:
    // A failed prepare leaves mStmt null; the bool test lets callers skip the statement, and
    // sqlite3_finalize accepts null.
    TStatement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr) != SQLITE_OK)
            mStmt = nullptr;
    }
    ~TStatement() { sqlite3_finalize(mStmt); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    explicit operator bool() const { return mStmt != nullptr; }
    sqlite3_stmt* get() const { return mStmt; }
    void Text(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the argument may go away before Step.
        sqlite3_bind_text(mStmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    void Blob(int index, const std::vector<uint8_t>& bytes)
    {
        sqlite3_bind_blob(mStmt, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void Int(int index, int value) { sqlite3_bind_int(mStmt, index, value); }
    int Step() { return sqlite3_step(mStmt); }
    // Runs a statement that returns no rows, ready to run again.
    bool Run()
    {
        // Any result other than SQLITE_DONE, a returned row included, counts as failure. Resetting
        // and clearing the bindings let the next loop pass bind afresh.
        const bool ok = sqlite3_step(mStmt) == SQLITE_DONE;
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
        return ok;
    }
    std::string ColumnText(int column)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
        // The length comes from sqlite3_column_bytes, so embedded NULs survive; a NULL column
        // gives an empty string.
        return text ? std::string(text, size_t(sqlite3_column_bytes(mStmt, column))) : std::string();
    }
    std::vector<uint8_t> ColumnBlob(int column)
    {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(mStmt, column));
        const int n = sqlite3_column_bytes(mStmt, column);
        // A NULL or zero-length blob gives an empty vector.
        return bytes && n > 0 ? std::vector<uint8_t>(bytes, bytes + n) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* mStmt = nullptr;
};

// Files of the old storage library open with "JL" or "LJ" (the byte order
// they were written in) and 0x1A.
bool IsOldStorageFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char head[3] = {};
    // A missing file, or one shorter than three bytes, is not old-format.
    if (!file.read(head, sizeof head))
        return false;
    return ((head[0] == 'J' && head[1] == 'L') || (head[0] == 'L' && head[1] == 'J')) && head[2] == 0x1A;
}

// Damage is what the database itself calls damage; a file that is busy,
// locked, unreadable or on a full disk is not damaged and is never moved.
bool IsDamage(int code)
{
    // Extended codes keep the primary code in the low byte, so every subtype of SQLITE_CORRUPT or
    // SQLITE_NOTADB counts as damage.
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// "prefsdb.dat.damaged-20261213-093012", local time: the moment a person
// looking for the lost file will remember.
std::string SetAsideName(const std::string& path)
{
    // If localtime fails, the stamp stays "unknown".
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "unknown";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
    std::string name = path + ".damaged-" + stamp;
    std::error_code error;
    // Taken names get a counter, "-2", "-3" and so on up to "-99". After that, the last name is
    // returned whether or not it exists. A failed existence check counts as absent.
    for (int n = 2; std::filesystem::exists(name, error) && n < 100; ++n)
        name = path + ".damaged-" + stamp + "-" + std::to_string(n);
    return name;
}

} // namespace

void TPrefsStore::SetCommitHook(std::function<void()> hook)
{
    // Replaces the hook for every store; passing an empty function removes it.
    CommitHook() = std::move(hook);
}

TPrefsStore::TPrefsStore(const TString& path, bool autoCommit, TStringCipher& cipher,
                         const std::function<TString(const TString& lastKey)>& installKeyFor,
                         const TFormerKeyFor& formerKeyFor)
    : mAutoCommit(autoCommit), mCipher(cipher)
{
    TString lastKey;
    // A failed open leaves mDb null and lastKey empty. The installation key is still computed, so
    // GetInstallKey has a value in memory-only use.
    if (OpenDatabase(path)) {
        TStatement get(mDb, "SELECT value FROM metaglobals WHERE key = 'lastkey'");
        if (get && get.Step() == SQLITE_ROW) {
            const std::vector<uint8_t> bytes = get.ColumnBlob(0);
            // Stored with its NUL; take the text up to it.
            lastKey = TString(std::string(bytes.begin(), bytes.end()).c_str());
        }
    }
    mInstallKey = installKeyFor(lastKey);
    if (!mDb)
        return;
    // A row for this key already exists: its values are loaded and nothing is written now.
    if (LoadInstallation(mInstallKey.CStr()))
        return;
    // A brand-new installation row: it may start with the values of the
    // installation this one replaces. Either way it is written at once.
    if (formerKeyFor) {
        const TString former = formerKeyFor(ListInstallKeys(), lastKey);
        // The former key must differ from this installation's key and have a row. LoadInstallation
        // then fills mUsers and mGlobals with its values, and the commit below stores them under
        // mInstallKey, leaving the former row as it was.
        if (former.Length() > 0 && std::strcmp(former.CStr(), mInstallKey.CStr()) != 0 &&
            LoadInstallation(former.CStr())) {
            mFormerKey = former;
            LogMessage("Preferences: %d player(s) of an earlier installation taken over", GetUserCount());
        }
    }
    // Without auto-commit, the new row, taken-over values included, stays in memory until the
    // caller commits.
    if (mAutoCommit)
        Commit();
}

TPrefsStore::~TPrefsStore()
{
    // sqlite3_close accepts null, so a store that never opened a file closes nothing.
    sqlite3_close(mDb);
}

bool TPrefsStore::Exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    // The message text is allocated by SQLite, so it is freed with sqlite3_free, which also
    // accepts null.
    LogMessage("Preferences database error: %s", error ? error : "unknown");
    sqlite3_free(error);
    return false;
}

TPrefsStore::TOpenResult TPrefsStore::TryOpen(const std::string& path)
{
    sqlite3* db = nullptr;
    // SQLite can return a handle even when opening fails. It is kept in mDb so that the error code
    // below can be read from it.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    mDb = db;
    if (rc == SQLITE_OK) {
        // Waits up to 2000 ms for another connection's lock before a call reports busy.
        sqlite3_busy_timeout(mDb, 2000);
        rc = sqlite3_exec(mDb, kSchema, nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        // A bad page reads as missing rows, and a player without a name
        // whose saves all fail; the check finds it before anything is read.
        TStatement check(mDb, "PRAGMA integrity_check(1)");
        // integrity_check(1) returns at most one row: "ok", or the first problem, which is mapped
        // here to SQLITE_CORRUPT. A failed prepare takes the connection's error code instead.
        rc = check ? check.Step() : sqlite3_errcode(mDb);
        if (rc == SQLITE_ROW)
            rc = check.ColumnText(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
        else if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) {
        // A file that opens may still be read-only, or sit in a folder that
        // takes no new files (the journal): try a write, and take it back.
        rc = sqlite3_exec(mDb, "BEGIN IMMEDIATE; CREATE TABLE writeprobe(x)", nullptr, nullptr, nullptr);
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        return TOpenResult::kOk;
    // The step's code and the connection's extended code are both checked for damage, since either
    // may carry it.
    const int code = mDb ? sqlite3_extended_errcode(mDb) : rc;
    LogMessage("Preferences file %s: %s", path.c_str(), sqlite3_errstr(rc));
    sqlite3_close(mDb);
    mDb = nullptr;
    // Anything that is not damage, including lock, permission and full-disk failures, is reported
    // as not writable.
    return IsDamage(rc) || IsDamage(code) ? TOpenResult::kDamaged : TOpenResult::kNotWritable;
}

bool TPrefsStore::SetAside(const std::string& path)
{
    const std::string name = SetAsideName(path);
    std::error_code error;
    std::filesystem::rename(path, name, error);
    // If the move fails, OpenDatabase keeps the damaged result and the file stays where it is.
    if (error) {
        LogMessage("Preferences file %s is damaged and cannot be moved aside: %s", path.c_str(),
                   error.message().c_str());
        return false;
    }
    // A journal left beside it belongs to the damaged file; beside the new
    // one it would be played back into it.
    std::filesystem::rename(path + "-journal", name + "-journal", error);
    mSetAsidePath = name.c_str();
    LogMessage("Preferences file %s is damaged: kept as %s, and a new one started", path.c_str(),
               name.c_str());
    return true;
}

bool TPrefsStore::OpenDatabase(const TString& path)
{
    // An empty path means no file at all, and the store works in memory only.
    if (path.Length() == 0) {
        LogMessage("No preferences file; preferences are kept for this run only");
        mOpenState = TPrefsOpenState::kNotWritable;
        return false;
    }
    const std::string file = path.CStr();
    TOpenResult result = TryOpen(file);
    // An old-format file is never moved aside: it stays as it is, and preferences live in memory.
    if (result == TOpenResult::kDamaged && IsOldStorageFile(file)) {
        LogMessage("Preferences file %s was written by an older version and is not read; preferences are "
                   "kept for this run only",
                   file.c_str());
        mOpenState = TPrefsOpenState::kOldFormat;
        return false;
    }
    // After a successful move, a fresh file is created at the same path. If that second try also
    // fails, the state below becomes kNotWritable.
    if (result == TOpenResult::kDamaged && SetAside(file)) {
        mOpenState = TPrefsOpenState::kRecovered;
        result = TryOpen(file);
    }
    if (result == TOpenResult::kOk)
        return true;
    LogMessage("Cannot write the preferences file %s; preferences are kept for this run only", file.c_str());
    mOpenState = TPrefsOpenState::kNotWritable;
    // What is there can still be read: the players see their names and
    // progress, only nothing new is kept.
    sqlite3* db = nullptr;
    // Only a file that was not damaged is reopened read-only. mReadOnly then makes Commit refuse
    // to write; a damaged file that could not be moved gives no database.
    if (result == TOpenResult::kNotWritable &&
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        mDb = db;
        mReadOnly = true;
        return true;
    }
    // A handle from a failed read-only open is released here; sqlite3_close does nothing with
    // null.
    sqlite3_close(db);
    return false;
}

std::vector<TString> TPrefsStore::ListInstallKeys()
{
    std::vector<TString> keys;
    // Without ORDER BY, rows come in whatever order SQLite scans the table, and ChooseFormerKey
    // treats the end of the list as newest.
    TStatement list(mDb, "SELECT key FROM install");
    while (list && list.Step() == SQLITE_ROW)
        keys.emplace_back(list.ColumnText(0).c_str());
    return keys;
}

bool TPrefsStore::LoadInstallation(const std::string& key)
{
    TStatement install(mDb, "SELECT users FROM install WHERE key = ?");
    if (!install)
        return false;
    install.Text(1, key);
    if (install.Step() != SQLITE_ROW)
        return false;
    const int count = sqlite3_column_int(install.get(), 0);
    // The count is our own, but a damaged file must not steer an allocation.
    constexpr int kMaxStoredUsers = 100000;
    // Example: a stored count of -3 or 200000 gives zero rows; a count of 2 gives two empty maps
    // for the user rows below to fill.
    mUsers.assign(size_t(count > 0 && count <= kMaxStoredUsers ? count : 0), TPrefsView());

    TStatement globals(mDb, "SELECT key, value FROM globals WHERE install = ?");
    if (globals) {
        globals.Text(1, key);
        while (globals.Step() == SQLITE_ROW)
            mGlobals[globals.ColumnText(0)] = globals.ColumnBlob(1);
    }
    TStatement users(mDb, "SELECT user, key, value FROM users WHERE install = ?");
    if (users) {
        users.Text(1, key);
        while (users.Step() == SQLITE_ROW) {
            const int user = sqlite3_column_int(users.get(), 0);
            // Rows whose index falls outside the counted range are dropped.
            if (user >= 0 && size_t(user) < mUsers.size())
                mUsers[size_t(user)][users.ColumnText(1)] = users.ColumnBlob(2);
        }
    }
    return true;
}

TPrefsView* TPrefsStore::GetUserView(int user)
{
    // -1 selects the installation-wide values; any other negative index gets null.
    if (user == -1)
        return &mGlobals;
    if (user < 0)
        return nullptr;
    // Example: with two rows, asking for user 4 grows the list to five, leaving rows 2 to 4 empty.
    if (size_t(user) >= mUsers.size())
        mUsers.resize(size_t(user) + 1);
    return &mUsers[size_t(user)];
}

bool TPrefsStore::DeleteUser(int user)
{
    if (user < 0 || size_t(user) >= mUsers.size())
        return false;
    // Later rows shift down one index; Commit rewrites every row, so the file follows the new
    // numbering.
    mUsers.erase(mUsers.begin() + user);
    return true;
}

bool TPrefsStore::GetValue(const TPrefsView& view, const TString& key, TString& text) const
{
    const auto found = view.find(key.CStr());
    if (found == view.end())
        return false;
    const std::vector<uint8_t>& stored = found->second;
    // The first call, given no output buffer, yields the plain length; a negative result means the
    // blob cannot be read under this key and the value counts as absent.
    const int needed = mCipher.Decrypt(stored.data(), int(stored.size()), nullptr, 0, false);
    if (needed < 0)
        return false;
    // One byte more than needed, zero-filled, so the text is terminated.
    std::vector<char> plain(size_t(needed) + 1, '\0');
    if (mCipher.Decrypt(stored.data(), int(stored.size()), plain.data(), needed, false) != 0)
        return false;
    text = TString(plain.data(), needed);
    return true;
}

void TPrefsStore::SetValue(TPrefsView& view, const TString& key, const TString& text)
{
    const int length = text.Length();
    // The buffer gets eight spare bytes over the text length, and GetLastLength then trims the
    // vector to what the cipher wrote. If Encrypt fails, nothing is stored and any earlier value
    // for the key stays.
    std::vector<uint8_t> enciphered(size_t(length) + 8);
    if (mCipher.Encrypt(text.CStr(), length, enciphered.data(), int(enciphered.size()), false) != 0)
        return;
    enciphered.resize(size_t(mCipher.GetLastLength()));
    view[key.CStr()] = std::move(enciphered);
}

bool TPrefsStore::Commit()
{
    // With no file, or a read-only one, the store never writes and logs nothing here.
    if (!mDb || mReadOnly)
        return false;
    // BEGIN IMMEDIATE takes the write lock before any row is changed, waiting up to the busy
    // timeout.
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    const std::string install = mInstallKey.CStr();
    // This installation becomes the last one used.
    std::vector<uint8_t> lastKeyBytes(install.begin(), install.end());
    // The key is stored with a trailing NUL, matching how the constructor reads it back.
    lastKeyBytes.push_back(0);

    bool ok = true;
    {
        TStatement meta(mDb, "INSERT OR REPLACE INTO metaglobals(key, value) VALUES('lastkey', ?)");
        TStatement row(mDb, "INSERT OR REPLACE INTO install(key, users) VALUES(?, ?)");
        TStatement clearGlobals(mDb, "DELETE FROM globals WHERE install = ?");
        TStatement clearUsers(mDb, "DELETE FROM users WHERE install = ?");
        TStatement putGlobal(mDb, "INSERT INTO globals(install, key, value) VALUES(?, ?, ?)");
        TStatement putUser(mDb, "INSERT INTO users(install, user, key, value) VALUES(?, ?, ?, ?)");
        ok = meta && row && clearGlobals && clearUsers && putGlobal && putUser;
        if (ok) {
            meta.Blob(1, lastKeyBytes);
            row.Text(1, install);
            row.Int(2, int(mUsers.size()));
            clearGlobals.Text(1, install);
            clearUsers.Text(1, install);
            // This installation's rows are deleted and written afresh, so deleted players and keys
            // vanish from the file; other installations' rows are not touched.
            ok = meta.Run() && row.Run() && clearGlobals.Run() && clearUsers.Run();
        }
        for (const auto& [key, value] : mGlobals) {
            if (!ok)
                break;
            putGlobal.Text(1, install);
            putGlobal.Text(2, key);
            putGlobal.Blob(3, value);
            ok = putGlobal.Run();
        }
        // Each user's stored index is its place in mUsers at commit time.
        for (size_t user = 0; ok && user < mUsers.size(); ++user)
            for (const auto& [key, value] : mUsers[user]) {
                putUser.Text(1, install);
                putUser.Int(2, int(user));
                putUser.Text(3, key);
                putUser.Blob(4, value);
                if (!(ok = putUser.Run()))
                    break;
            }
    }
    // The hook runs inside the open transaction, after every row is written, and only if all of
    // them succeeded.
    if (ok && CommitHook())
        CommitHook()();
    if (ok && Exec("COMMIT"))
        return true;
    LogMessage("Preferences were not saved");
    // Any failed step rolls back the whole transaction, so the file keeps its previous contents.
    Exec("ROLLBACK");
    return false;
}
