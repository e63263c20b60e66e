// The progress record on its own preferences database: what a save writes,
// what a load brings back, and the lists' ends.

#include "game/shell/profile/gameprogress.h"

#include "core/platform/prefsdb.h"
#include "core/platform/prefsstore.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using TItems = std::map<std::string, std::string>;
using TNames = std::vector<std::string>;

// Each test gets its own folder, named by process id and test name so concurrent runs cannot share
// a database file.
class GameProgress : public testing::Test {
protected:
    void SetUp() override
    {
        mFolder = std::filesystem::temp_directory_path() /
                  ("hm_progress_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run with the same process id and name are cleared before the
        // folder is created again.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        // The cipher setting is in place before Reopen opens the database; TearDown clears every
        // setting again.
        SetSetting("encryptionkey", "SG9sbG93bWVy");
        Reopen();
    }
    void TearDown() override
    {
        mPrefs.reset();
        SettingsMap().clear();
        std::filesystem::remove_all(mFolder);
    }
    void Reopen()
    {
        // The old database is destroyed before the new one opens the same file, so two instances
        // never hold it at once.
        mPrefs.reset();
        mPrefs = std::make_unique<TPrefsDB>(true, (mFolder / "prefsdb.dat").string().c_str());
    }
    // What a fresh record loads for `user` after a reopen.
    CGameProgress Loaded(int user)
    {
        // Reopening first makes the load read what reached the file, not what the open instance
        // still holds in memory.
        Reopen();
        CGameProgress progress;
        progress.Load(*mPrefs, user);
        return progress;
    }
    void Store(const char* key, const char* value, int user = 0)
    {
        // Writes raw keys, so a test can lay out a stored record entry by entry.
        mPrefs->SetString(key, value, user, true);
    }

    std::filesystem::path mFolder;
    std::unique_ptr<TPrefsDB> mPrefs;
};

TEST_F(GameProgress, SavedKeyItemsAndSolvedScenesComeBackButNotTheInventory)
{
    CGameProgress progress;
    progress.AddSolved("scene2");
    progress.AddSolved("scene1");
    // The repeated "scene2" is kept once, in the place of its first add, so the count is 2 and a
    // load returns scene2 then scene1.
    progress.AddSolved("scene2");
    progress.SetKeyItem("lantern", "items/lantern_old");
    // The second texture replaces the first one for the same key item.
    progress.SetKeyItem("lantern", "items/lantern");
    progress.SetKeyItem("brass key", "items/key");
    progress.SetInventoryItem("cup", "items/cup");
    progress.AddBoardDue("boards2");
    progress.AddBoardDue("boards1");
    progress.AddBoardDue("boards2");
    EXPECT_EQ(progress.GetSolvedCount(), 2);
    EXPECT_TRUE(progress.HasInventoryItem("cup"));

    int commits = 0;
    // The hook counts commits made while Save runs.
    TPrefsStore::SetCommitHook([&] { ++commits; });
    progress.Save(*mPrefs, 1);
    TPrefsStore::SetCommitHook(nullptr);
    EXPECT_EQ(commits, 1) << "the whole record goes in one commit";
    // Key items in name order.
    EXPECT_STREQ(mPrefs->GetString("KeyItem0", "", 1).CStr(), "brass key");
    // "brass key" sorts before "lantern", so the lantern is entry 1 and holds its later texture.
    EXPECT_STREQ(mPrefs->GetString("KeyTexture1", "", 1).CStr(), "items/lantern");

    const CGameProgress loaded = Loaded(1);
    EXPECT_EQ(loaded.GetSolved(), (TNames{"scene2", "scene1"}));
    EXPECT_EQ(loaded.GetKeyItems(), (TItems{{"brass key", "items/key"}, {"lantern", "items/lantern"}}));
    EXPECT_EQ(loaded.GetBoardsDue(), (TNames{"boards2", "boards1"}));
    EXPECT_TRUE(loaded.GetInventory().empty());
    // User 0 never saved anything, so its solved list loads empty even though user 1's record is
    // in the same file.
    EXPECT_TRUE(Loaded(0).GetSolved().empty()) << "another user's record is its own";
}

TEST_F(GameProgress, AShorterSaveHidesWhatALongerOneLeftBehind)
{
    CGameProgress progress;
    for (const char* name : {"a", "b", "c"}) {
        progress.AddSolved(name);
        progress.SetKeyItem(name, std::string("tex_") + name);
    }
    progress.AddBoardDue("boards1");
    progress.AddBoardDue("boards2");
    progress.Save(*mPrefs, 0);

    // The first board played.
    CGameProgress shorter;
    shorter.AddSolved("a");
    shorter.SetKeyItem("z", "tex_z");
    shorter.AddBoardDue("boards2");
    // Three entries were saved before and one now. A load that read every stored key would bring
    // back b and c.
    shorter.Save(*mPrefs, 0);
    CGameProgress loaded = Loaded(0);
    EXPECT_EQ(loaded.GetSolved(), (TNames{"a"}));
    EXPECT_EQ(loaded.GetKeyItems(), (TItems{{"z", "tex_z"}}));
    EXPECT_EQ(loaded.GetBoardsDue(), (TNames{"boards2"}));
    // Removing the only due board and saving must leave no board behind at the next load.
    loaded.RemoveBoardDue("boards2");
    loaded.Save(*mPrefs, 0);
    EXPECT_TRUE(Loaded(0).GetBoardsDue().empty());

    // Growing again writes over the end marks.
    loaded.AddSolved("b");
    loaded.SetKeyItem("y", "tex_y");
    loaded.Save(*mPrefs, 0);
    EXPECT_EQ(Loaded(0).GetSolved(), (TNames{"a", "b"}));
    EXPECT_EQ(Loaded(0).GetKeyItems(), (TItems{{"y", "tex_y"}, {"z", "tex_z"}}));

    CGameProgress empty;
    // A record with nothing in it hides every earlier entry.
    empty.Save(*mPrefs, 0);
    EXPECT_TRUE(Loaded(0).GetSolved().empty());
    EXPECT_TRUE(Loaded(0).GetKeyItems().empty());
}

TEST_F(GameProgress, ListsEndAtTheFirstEmptyEntry)
{
    Store("solved0", "a");
    Store("solved1", "b");
    // solved2 is missing, so the list ends after b and solved3 is never read.
    Store("solved3", "d");
    Store("KeyItem0", "k0");
    Store("KeyTexture0", "t0");
    Store("KeyItem1", "k1");
    // Entry 1 has an empty texture, so the key list ends before it, even though entry 2 is
    // complete.
    Store("KeyTexture1", "");
    Store("KeyItem2", "k2");
    Store("KeyTexture2", "t2");
    const CGameProgress loaded = Loaded(0);
    EXPECT_EQ(loaded.GetSolved(), (TNames{"a", "b"}));
    EXPECT_EQ(loaded.GetKeyItems(), (TItems{{"k0", "t0"}}));
}

TEST_F(GameProgress, LoadingAddsKeyItemsAndReplacesTheSolvedList)
{
    // A record saved before boards were kept: none is due, and none that
    // another player's record held stays.
    Store("solved0", "stored");
    Store("KeyItem0", "stored key");
    Store("KeyTexture0", "t");
    CGameProgress progress;
    progress.AddSolved("held");
    progress.SetKeyItem("held key", "t");
    progress.SetInventoryItem("cup", "c");
    progress.AddBoardDue("boards1");
    // The load replaces "held" with "stored" in the solved list and adds "stored key" to "held
    // key", which gives two key items. No board is stored, so none stays due.
    progress.Load(*mPrefs, 0);
    EXPECT_EQ(progress.GetSolved(), (TNames{"stored"}));
    EXPECT_EQ(progress.GetKeyItems().size(), 2u);
    EXPECT_TRUE(progress.GetBoardsDue().empty());

    // Clear empties the key items and the inventory but leaves the solved list, which still counts
    // 1.
    progress.Clear();
    EXPECT_TRUE(progress.GetKeyItems().empty());
    EXPECT_TRUE(progress.GetInventory().empty());
    EXPECT_EQ(progress.GetSolvedCount(), 1);
    progress.SetInventoryItem("cup", "c");
    progress.RemoveInventoryItem("cup");
    // Removing an item that is already gone is harmless and leaves it absent.
    progress.RemoveInventoryItem("cup");
    EXPECT_FALSE(progress.HasInventoryItem("cup"));
}

} // namespace
