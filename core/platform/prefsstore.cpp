#include "core/platform/prefsstore.h"

#include "core/platform/log.h"
#include "core/platform/stringcipher.h"

#include <sqlite3.h>

#include <utility>

namespace {

std::function<void()>& CommitHook()
{
    static std::function<void()> hook;
    return hook;
}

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
        const bool ok = sqlite3_step(mStmt) == SQLITE_DONE;
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
        return ok;
    }
    std::string ColumnText(int column)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
        return text ? std::string(text, size_t(sqlite3_column_bytes(mStmt, column))) : std::string();
    }
    std::vector<uint8_t> ColumnBlob(int column)
    {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(mStmt, column));
        const int n = sqlite3_column_bytes(mStmt, column);
        return bytes && n > 0 ? std::vector<uint8_t>(bytes, bytes + n) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* mStmt = nullptr;
};

} // namespace

void TPrefsStore::SetCommitHook(std::function<void()> hook)
{
    CommitHook() = std::move(hook);
}

TPrefsStore::TPrefsStore(const TString& path, bool autoCommit, TStringCipher& cipher,
                         const std::function<TString(const TString& lastKey)>& installKeyFor)
    : mAutoCommit(autoCommit), mCipher(cipher)
{
    TString lastKey;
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
    if (!LoadInstallation()) {
        // A brand-new installation row is written at once.
        if (mAutoCommit)
            Commit();
    }
}

TPrefsStore::~TPrefsStore()
{
    sqlite3_close(mDb);
}

bool TPrefsStore::Exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    LogMessage("Preferences database error: %s", error ? error : "unknown");
    sqlite3_free(error);
    return false;
}

bool TPrefsStore::OpenDatabase(const TString& path)
{
    if (path.Length() == 0) {
        LogMessage("No preferences file; preferences are kept for this run only");
        return false;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.CStr(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    mDb = db;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(mDb, 2000);
        if (Exec(kSchema))
            return true;
    }
    LogMessage("Cannot open preferences file %s; preferences are kept for this run only", path.CStr());
    sqlite3_close(mDb);
    mDb = nullptr;
    return false;
}

bool TPrefsStore::LoadInstallation()
{
    TStatement install(mDb, "SELECT users FROM install WHERE key = ?");
    if (!install)
        return false;
    install.Text(1, mInstallKey.CStr());
    if (install.Step() != SQLITE_ROW)
        return false;
    const int count = sqlite3_column_int(install.get(), 0);
    // The count is our own, but a damaged file must not steer an allocation.
    constexpr int kMaxStoredUsers = 100000;
    mUsers.assign(size_t(count > 0 && count <= kMaxStoredUsers ? count : 0), TPrefsView());

    TStatement globals(mDb, "SELECT key, value FROM globals WHERE install = ?");
    if (globals) {
        globals.Text(1, mInstallKey.CStr());
        while (globals.Step() == SQLITE_ROW)
            mGlobals[globals.ColumnText(0)] = globals.ColumnBlob(1);
    }
    TStatement users(mDb, "SELECT user, key, value FROM users WHERE install = ?");
    if (users) {
        users.Text(1, mInstallKey.CStr());
        while (users.Step() == SQLITE_ROW) {
            const int user = sqlite3_column_int(users.get(), 0);
            if (user >= 0 && size_t(user) < mUsers.size())
                mUsers[size_t(user)][users.ColumnText(1)] = users.ColumnBlob(2);
        }
    }
    return true;
}

TPrefsView* TPrefsStore::GetUserView(int user)
{
    if (user == -1)
        return &mGlobals;
    if (user < 0)
        return nullptr;
    if (size_t(user) >= mUsers.size())
        mUsers.resize(size_t(user) + 1);
    return &mUsers[size_t(user)];
}

bool TPrefsStore::DeleteUser(int user)
{
    if (user < 0 || size_t(user) >= mUsers.size())
        return false;
    mUsers.erase(mUsers.begin() + user);
    return true;
}

bool TPrefsStore::GetValue(const TPrefsView& view, const TString& key, TString& text) const
{
    const auto found = view.find(key.CStr());
    if (found == view.end())
        return false;
    const std::vector<uint8_t>& stored = found->second;
    const int needed = mCipher.Decrypt(stored.data(), int(stored.size()), nullptr, 0, false);
    if (needed < 0)
        return false;
    std::vector<char> plain(size_t(needed) + 1, '\0');
    if (mCipher.Decrypt(stored.data(), int(stored.size()), plain.data(), needed, false) != 0)
        return false;
    text = TString(plain.data(), needed);
    return true;
}

void TPrefsStore::SetValue(TPrefsView& view, const TString& key, const TString& text)
{
    const int length = text.Length();
    std::vector<uint8_t> enciphered(size_t(length) + 8);
    if (mCipher.Encrypt(text.CStr(), length, enciphered.data(), int(enciphered.size()), false) != 0)
        return;
    enciphered.resize(size_t(mCipher.GetLastLength()));
    view[key.CStr()] = std::move(enciphered);
}

bool TPrefsStore::Commit()
{
    if (!mDb)
        return false;
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    const std::string install = mInstallKey.CStr();
    // This installation becomes the last one used.
    std::vector<uint8_t> lastKeyBytes(install.begin(), install.end());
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
    if (ok && CommitHook())
        CommitHook()();
    if (ok && Exec("COMMIT"))
        return true;
    LogMessage("Preferences were not saved");
    Exec("ROLLBACK");
    return false;
}
