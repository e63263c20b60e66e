#include "core/platform/prefsdb.h"
#include "core/platform/settings.h"

#include "filetestutil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

namespace {

using hmtest::TSandbox;

class PrefsDBTest : public TSandbox {
protected:
    void SetUp() override
    {
        TSandbox::SetUp();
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
        FileMap()[TString("install.txt")] = TString("assets/install.txt");
    }

    int CountRows(const char* sql)
    {
        sqlite3* db = nullptr;
        int count = -1;
        if (sqlite3_open_v2(Path("user/prefsdb.dat").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                count = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return count;
    }
};

TEST_F(PrefsDBTest, FreshFileHoldsTheInstallationAndNoUsers)
{
    {
        TPrefsDB db(true);
        EXPECT_EQ(db.GetUserCount(), 0);
        EXPECT_GT(db.GetInstallKey().Length(), 0);
    }
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM metaglobals WHERE key = 'lastkey'"), 1);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM install"), 1);
}

TEST_F(PrefsDBTest, ValuesSurviveAReopenAndAreStoredEnciphered)
{
    {
        TPrefsDB db(true);
        db.SetInt(TString("fullscreen"), 1, -1, true);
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
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM users WHERE instr(value, 'Ada') > 0"), 0);
}

TEST_F(PrefsDBTest, UserRowsGrowOnDemandAndShiftOnDelete)
{
    {
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString(TString("name"), TString("none"), 2).CStr(), "none");
        EXPECT_EQ(db.GetUserCount(), 3);
        db.SetString(TString("name"), TString("zero"), 0, false);
        db.SetString(TString("name"), TString("one"), 1, false);
        db.SetString(TString("name"), TString("two"), 2, true);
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
    for (int user : {-2, -100, INT32_MIN}) {
        db.SetString(TString("k"), TString("v"), user, true);
        EXPECT_STREQ(db.GetString(TString("k"), TString("default"), user).CStr(), "default");
        db.DeleteUser(user);
    }
    EXPECT_EQ(db.GetUserCount(), 0);
    EXPECT_STREQ(db.GetString(TString("k"), TString("default"), -1).CStr(), "default");
}

TEST_F(PrefsDBTest, InstallationsKeepSeparateValues)
{
    {
        TPrefsDB db(true);
        db.SetString(TString("curuser"), TString("first"), -1, true);
    }
    SetInstall("Second Install");
    {
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString(TString("curuser"), TString("none"), -1).CStr(), "none");
        db.SetString(TString("curuser"), TString("second"), -1, true);
    }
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
    SetSetting(TString("installkey"), TString("SECOND install"));
    {
        TPrefsDB db(true);
        EXPECT_STREQ(db.GetString(TString("curuser"), TString("none"), -1).CStr(), "second");
    }
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM install"), 2);
}

TEST_F(PrefsDBTest, AnotherCipherKeyFindsNothing)
{
    {
        TPrefsDB db(true);
        db.SetString(TString("name"), TString("value"), -1, true);
    }
    SetSetting(TString("encryptionkey"), TString("T3RoZXJLZXkh"));
    TPrefsDB db(true);
    EXPECT_STREQ(db.GetString(TString("name"), TString("default"), -1).CStr(), "default");
}

TEST_F(PrefsDBTest, WithoutAutoCommitNothingIsWritten)
{
    {
        TPrefsDB db(false);
        db.SetString(TString("name"), TString("value"), -1, true);
    }
    TPrefsDB db(true);
    EXPECT_STREQ(db.GetString(TString("name"), TString("default"), -1).CStr(), "default");
}

TEST_F(PrefsDBTest, UnreadableFileLeavesPreferencesInMemory)
{
    Write("user/prefsdb.dat", std::string(4096, 'M')); // not a database, e.g. an old storage file
    {
        TPrefsDB db(true);
        db.SetString(TString("name"), TString("kept"), 0, true);
        EXPECT_STREQ(db.GetString(TString("name"), TString(""), 0).CStr(), "kept");
    }
    EXPECT_EQ(hmtest::ReadFile(Path("user/prefsdb.dat")), std::string(4096, 'M'));

    SetDataFolders(TString(""), TString(""), TString(""));
    TPrefsDB noFolder(true);
    noFolder.SetInt(TString("n"), 3, -1, true);
    EXPECT_EQ(noFolder.GetInt(TString("n"), 0, -1), 3);
}

TEST_F(PrefsDBTest, ProcessKilledDuringASaveKeepsThePreviousValues)
{
    {
        TPrefsDB db(true);
        db.SetString(TString("level"), TString("3"), -1, true);
        db.SetString(TString("name"), TString("old"), 0, true);
    }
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
    EXPECT_EQ(db.GetUserCount(), 1);
    EXPECT_STREQ(db.GetString(TString("name"), TString(""), 0).CStr(), "old");
}

} // namespace
