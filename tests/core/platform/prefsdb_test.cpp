/*
 * Tests TPrefsDB, the preferences store in user/prefsdb.dat. Global values use user −1 and
 * per-player values a row index. Values are stored enciphered with the "encryptionkey" setting and
 * kept per installation, whose name comes from install.txt or else the "installkey" setting. The
 * fixture sets a cipher key and a first installation before each test. CountRows reads the file
 * directly through SQLite to check what was committed. Other cases cover autocommit, a file in an
 * old format, damaged files set aside, folders that take no writes, takeover of folder-keyed
 * installations and a process killed mid-commit.
 */
#include "core/platform/prefsdb.h"

#include "core/os/system/exepath.h"
#include "core/platform/filemap.h"
#include "core/platform/settings.h"
#include "tests/support/damageddatabase.h"
#include "tests/support/readonlyfolder.h"

#include "filetestutil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using hmtest::TSandbox;
namespace fs = std::filesystem;

class PrefsDBTest : public TSandbox {
protected:
    void SetUp() override
    {
        TSandbox::SetUp();
        // Values are enciphered with this key; the test with another key shows a different one
        // finds nothing.
        SetSetting(TString("encryptionkey"), TString("SG9sbG93bWVy"));
        SetInstall("first install");
    }

    // The engine file "install.txt"; null removes it.
    void SetInstall(const char* text)
    {
        if (!text) {
            FileMap().erase(TString("install.txt"));
            return;
        }
        Write("assets/install.txt", text);
        // Maps the engine name to the written file, so TPrefsDB reads this text as the
        // installation name.
        FileMap()[TString("install.txt")] = TString("assets/install.txt");
    }

    // Damaged files moved aside in the user folder.
    std::vector<std::string> SetAsideFiles() const
    {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(Path("user"))) {
            const std::string name = entry.path().filename().string();
            // rfind at position 0 is a prefix test; journal files sharing the prefix are skipped
            // so only the set-aside database itself counts.
            if (name.rfind("prefsdb.dat.damaged-", 0) == 0 && name.find("-journal") == std::string::npos)
                found.push_back(entry.path().string());
        }
        return found;
    }

    int CountRows(const char* sql)
    {
        sqlite3* db = nullptr;
        int count = -1;
        // A read-only open of a missing file fails and leaves −1 as the result.
        if (sqlite3_open_v2(Path("user/prefsdb.dat").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                count = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
        }
        // Closing runs on every path, since a failed open can still hand back a handle.
        sqlite3_close(db);
        return count;
    }
};

TEST_F(PrefsDBTest, FreshFileHoldsTheInstallationAndNoUsers)
{
    {
        TPrefsDB db(true);
        EXPECT_EQ(db.GetUserCount(), 0);
        // A fresh file already holds a key for this installation, even with no players.
        EXPECT_GT(db.GetInstallKey().Length(), 0);
    }
    // One lastkey meta row and one install row are committed by the time the database is
    // destroyed.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM metaglobals WHERE key = 'lastkey'"), 1);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM install"), 1);
}

TEST_F(PrefsDBTest, ValuesSurviveAReopenAndAreStoredEnciphered)
{
    {
        TPrefsDB db(true);
        db.SetInt(TString("fullscreen"), 1, -1, true);
        // The last argument asks for a commit; the killed-save test shows sets passing false are
        // held until a set passing true.
        db.SetString(TString("name"), TString("Ada L\xC3\xB6we"), 0, true);
        EXPECT_EQ(db.GetInt(TString("fullscreen"), 0, -1), 1);
    }
    {
        TPrefsDB db(true);
        EXPECT_EQ(db.GetInt(TString("fullscreen"), 0, -1), 1);
        EXPECT_STREQ(db.GetString(TString("name"), TString("?"), 0).CStr(), "Ada L\xC3\xB6we");
        EXPECT_EQ(db.GetUserCount(), 1);
        EXPECT_EQ(db.GetInt(TString("missing"), 7, -1), 7);
    }
    // "1" enciphers to one block; "Ada Löwe" (9 bytes) to two.
    EXPECT_EQ(CountRows("SELECT length(value) FROM globals WHERE key = 'fullscreen'"), 8);
    EXPECT_EQ(CountRows("SELECT length(value) FROM users WHERE key = 'name'"), 16);
    // No users row holds the name as plain text.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM users WHERE instr(value, 'Ada') > 0"), 0);
}

TEST_F(PrefsDBTest, UserRowsGrowOnDemandAndShiftOnDelete)
{
    {
        TPrefsDB db(true);
        // Reading player 2 of an empty file creates rows 0 to 2, hence a count of 3.
        EXPECT_STREQ(db.GetString(TString("name"), TString("none"), 2).CStr(), "none");
        EXPECT_EQ(db.GetUserCount(), 3);
        db.SetString(TString("name"), TString("zero"), 0, false);
        db.SetString(TString("name"), TString("one"), 1, false);
        db.SetString(TString("name"), TString("two"), 2, true);
        // Deleting player 0 shifts "one" and "two" down; player 5 does not exist and changes
        // nothing.
        db.DeleteUser(0);
        db.DeleteUser(5);
        EXPECT_EQ(db.GetUserCount(), 2);
        EXPECT_STREQ(db.GetString(TString("name"), TString(""), 0).CStr(), "one");
    }
    TPrefsDB db(true);
    EXPECT_EQ(db.GetUserCount(), 2);
    EXPECT_STREQ(db.GetString(TString("name"), TString(""), 0).CStr(), "one");
    EXPECT_STREQ(db.GetString(TString("name"), TString(""), 1).CStr(), "two");
}

TEST_F(PrefsDBTest, NegativeUserIndexesAreRefused)
{
    TPrefsDB db(true);
    // −1 means the globals, so other negatives down to INT32_MIN are tried.
    for (int user : {-2, -100, INT32_MIN}) {
        db.SetString(TString("k"), TString("v"), user, true);
        EXPECT_STREQ(db.GetString(TString("k"), TString("default"), user).CStr(), "default");
        // Negative deletes remove nothing either; the count stays 0.
        db.DeleteUser(user);
    }
    EXPECT_EQ(db.GetUserCount(), 0);
    // A refused write does not land among the globals instead.
    EXPECT_STREQ(db.GetString(TString("k"), TString("default"), -1).CStr(), "default");
}

TEST_F(PrefsDBTest, InstallationsKeepSeparateValues)
{
    {
        TPrefsDB db(true);
        db.SetString(TString("curuser"), TString("first"), -1, true);
    }
    // A new installation name gets its own row, so the first installation's global is not visible.
    SetInstall("Second Install");
    {
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString(TString("curuser"), TString("none"), -1).CStr(), "none");
        db.SetString(TString("curuser"), TString("second"), -1, true);
    }
    // Lower-casing maps it back to the first installation's row and value.
    SetInstall("FIRST INSTALL"); // lower-cased before use
    {
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString(TString("curuser"), TString("none"), -1).CStr(), "first");
    }
    SetInstall(""); // an empty file reuses the last run's installation
    {
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString(TString("curuser"), TString("none"), -1).CStr(), "first");
    }
    SetInstall(nullptr); // no file: the "installkey" setting
    // This setting is lower-cased too and matches the second installation.
    SetSetting(TString("installkey"), TString("SECOND install"));
    {
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString(TString("curuser"), TString("none"), -1).CStr(), "second");
    }
    // Five opens but only two installation rows: case-folded names and the fallbacks reuse
    // existing rows.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM install"), 2);
}

TEST_F(PrefsDBTest, AnotherCipherKeyFindsNothing)
{
    {
        TPrefsDB db(true);
        db.SetString(TString("name"), TString("value"), -1, true);
    }
    // The same file read with another key does not find the value written under the first.
    SetSetting(TString("encryptionkey"), TString("T3RoZXJLZXkh"));
    TPrefsDB db(true);
    EXPECT_STREQ(db.GetString(TString("name"), TString("default"), -1).CStr(), "default");
}

TEST_F(PrefsDBTest, WithoutAutoCommitNothingIsWritten)
{
    {
        // With autocommit off, even a set that asks for a commit leaves the file untouched when
        // the database is destroyed.
        TPrefsDB db(false);
        db.SetString(TString("name"), TString("value"), -1, true);
    }
    TPrefsDB db(true);
    EXPECT_STREQ(db.GetString(TString("name"), TString("default"), -1).CStr(), "default");
}

// A file of the old storage library is not read, and it is not ours to
// move: it stays as it is and this run keeps its preferences in memory.
TEST_F(PrefsDBTest, AFileOfTheOldStorageLibraryIsLeftAsItIs)
{
    // A 4096-byte file that starts with the old library's header bytes.
    const std::string old = std::string("JL\x1a\x00", 4) + std::string(4092, 'M');
    Write("user/prefsdb.dat", old);
    {
        TPrefsDB db(true);
        EXPECT_EQ(db.GetOpenState(), TPrefsOpenState::kOldFormat);
        db.SetString(TString("name"), TString("kept"), 0, true);
        EXPECT_STREQ(db.GetString(TString("name"), TString(""), 0).CStr(), "kept");
    }
    // The file stays byte for byte as it was, and no copy is set aside.
    EXPECT_EQ(hmtest::ReadFile(Path("user/prefsdb.dat")), old);
    EXPECT_EQ(SetAsideFiles().size(), 0u);

    // With empty data folders there is no place to write; erasing the mapping makes the next open
    // resolve the path again.
    SetDataFolders(TString(""), TString(""), TString(""));
    FileMap().erase(TString("user:prefsdb.dat")); // the name resolved to the old folder so far
    TPrefsDB noFolder(true);
    EXPECT_EQ(noFolder.GetOpenState(), TPrefsOpenState::kNotWritable);
    noFolder.SetInt(TString("n"), 3, -1, true);
    // A database that cannot write still serves what this run set, from memory.
    EXPECT_EQ(noFolder.GetInt(TString("n"), 0, -1), 3);
}

// A damaged file is kept aside under a dated name and a new one takes its
// place, so the next run remembers again (before, every later run started
// afresh, or read a nameless player whose saves all failed).
TEST_F(PrefsDBTest, ADamagedFileIsMovedAsideAndANewOneStarted)
{
    {
        TPrefsDB db(true);
        // Forty players with names of 200+ characters make the file at least 4 × 4096 bytes, as
        // the assert below requires.
        for (int user = 0; user < 40; ++user)
            db.SetString(TString("name"),
                         TString::Format("player %d %s", user, std::string(200, 'x').c_str()), user, true);
    }
    const std::string good = hmtest::ReadFile(Path("user/prefsdb.dat"));
    ASSERT_GE(good.size(), 4u * 4096u);
    for (const hmtest::TDamagedFile& c : hmtest::DamagedCopies(good)) {
        SCOPED_TRACE(c.name);
        // Copies left by the previous case are removed, so exactly one set-aside file is expected.
        for (const std::string& old : SetAsideFiles())
            fs::remove(old);
        Write("user/prefsdb.dat", c.bytes);
        {
            TPrefsDB db(true);
            // The damaged file is set aside and the new file starts with no players.
            EXPECT_EQ(db.GetOpenState(), TPrefsOpenState::kRecovered);
            EXPECT_EQ(db.GetUserCount(), 0);
            db.SetString(TString("name"), TString("Ada"), 0, true);
            const std::vector<std::string> aside = SetAsideFiles();
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_STREQ(db.GetSetAsidePath().CStr(), aside[0].c_str());
            // The set-aside copy holds the damaged bytes unchanged.
            EXPECT_EQ(hmtest::ReadFile(aside[0]), c.bytes);
        }
        TPrefsDB next(true);
        // The next run opens the new file normally and sees what the recovering run saved.
        EXPECT_EQ(next.GetOpenState(), TPrefsOpenState::kOpened);
        EXPECT_STREQ(next.GetString(TString("name"), TString(""), 0).CStr(), "Ada");
    }
}

// A folder that takes no writes: what the file holds is still read, nothing
// is moved or written, and the run keeps its changes in memory. A folder
// that cannot be made is the same loss.
TEST_F(PrefsDBTest, AFolderThatTakesNoWritesKeepsPreferencesInMemory)
{
    {
        TPrefsDB db(true);
        db.SetString(TString("name"), TString("Ada"), 0, true);
    }
    const std::string before = hmtest::ReadFile(Path("user/prefsdb.dat"));
    {
        // The folder takes no writes only for this scope.
        hmtest::TReadOnlyFolder readOnly(Path("user"));
        TPrefsDB db(true);
        EXPECT_EQ(db.GetOpenState(), TPrefsOpenState::kNotWritable);
        EXPECT_STREQ(db.GetString(TString("name"), TString(""), 0).CStr(), "Ada");
        db.SetString(TString("name"), TString("Bea"), 1, true);
        // The write to player 1 stays in memory, yet it already counts as a second player.
        EXPECT_EQ(db.GetUserCount(), 2);
    }
    EXPECT_EQ(hmtest::ReadFile(Path("user/prefsdb.dat")), before);
    EXPECT_EQ(SetAsideFiles().size(), 0u);

    // A regular file at "blocker" makes blocker/user impossible to create.
    Write("blocker", "a file where the folder should be");
    SetDataFolders(TString(Path("blocker/user").c_str()), TString(""), TString(""));
    FileMap().erase(TString("user:prefsdb.dat"));
    TPrefsDB notCreatable(true);
    EXPECT_EQ(notCreatable.GetOpenState(), TPrefsOpenState::kNotWritable);
    notCreatable.SetInt(TString("n"), 3, -1, true);
    EXPECT_EQ(notCreatable.GetInt(TString("n"), 0, -1), 3);
}

// Installations were once keyed by the executable's folder. A new key (a
// stable one, or after a reinstall elsewhere) starts with the players of
// such an installation, once: its own folder's, else the last run's. A
// key named by "install.txt" is another installation on purpose and is
// never taken over (see above).
TEST_F(PrefsDBTest, PlayersOfAFolderKeyedInstallationAreTakenOverOnce)
{
    // Without install.txt, the installation name comes from the installkey setting.
    SetInstall(nullptr);
    const struct {
        const char* name;
        std::string folder;
    } cases[] = {
        {"this program's folder", os::ExecutableFolder()},
        {"the last run's folder", "/opt/Hollowmere-old/lib/hollowmere/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Path("user/prefsdb.dat"));
        // Players are first written under a folder-shaped installation key.
        SetSetting(TString("installkey"), TString(c.folder.c_str()));
        {
            TPrefsDB db(true);
            db.SetString(TString("name"), TString("Ada"), 0, true);
            db.SetInt(TString("curuser"), 0, -1, true);
        }
        // A key that is not a folder triggers the one-time takeover of those players.
        SetSetting(TString("installkey"), TString("Hollowmere"));
        {
            TPrefsDB db(true);
            EXPECT_EQ(db.GetUserCount(), 1);
            EXPECT_STREQ(db.GetString(TString("name"), TString(""), 0).CStr(), "Ada");
            EXPECT_EQ(db.GetInt(TString("curuser"), -1, -1), 0);
            // Deleting the taken-over player and reopening shows the takeover is not repeated.
            db.DeleteUser(0);
        }
        {
            TPrefsDB db(true);
            EXPECT_EQ(db.GetUserCount(), 0); // taken once, not again
        }
        // The old row stays for an older build that still uses it.
        EXPECT_EQ(CountRows("SELECT COUNT(*) FROM install"), 2);
    }
}

TEST_F(PrefsDBTest, ProcessKilledDuringASaveKeepsThePreviousValues)
{
    {
        TPrefsDB db(true);
        db.SetString(TString("level"), TString("3"), -1, true);
        db.SetString(TString("name"), TString("old"), 0, true);
    }
    // EXPECT_EXIT runs the block in a child process. The commit hook ends the child with code 3 at
    // the commit the level set asks for, so the two held player writes and the level change are
    // lost together.
    EXPECT_EXIT(
        {
            TPrefsDB db(true);
            TPrefsStore::SetCommitHook([] { _exit(3); });
            db.SetString(TString("name"), TString("new"), 0, false);
            db.SetString(TString("name"), TString("other"), 1, false);
            db.SetString(TString("level"), TString("4"), -1, true);
        },
        ::testing::ExitedWithCode(3), "");
    TPrefsDB db(true);
    EXPECT_STREQ(db.GetString(TString("level"), TString(""), -1).CStr(), "3");
    // The count stays 1: the held write to player 1 never landed.
    EXPECT_EQ(db.GetUserCount(), 1);
    EXPECT_STREQ(db.GetString(TString("name"), TString(""), 0).CStr(), "old");
}

} // namespace
