// The player profile over a preferences file that is damaged, or a data
// folder that takes no writes: what the player is told, and what the next
// start remembers.

#include "core/platform/filemap.h"
#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "game/shell/profile/playerprofileapi.h"
#include "profiletestsupport.h"
#include "tests/support/damageddatabase.h"
#include "tests/support/readonlyfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hmtest::ProfileTest;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class PrefsDamageTest : public ProfileTest {
protected:
    fs::path PrefsFile() const { return mFolder / "prefsdb.dat"; }
    std::vector<fs::path> SetAside() const
    {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(mFolder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("prefsdb.dat.damaged-", 0) == 0 && name.find("-journal") == std::string::npos)
                found.push_back(entry.path());
        }
        return found;
    }
    // The notice the player screen's script receives, "nil" for none.
    std::string NoticeOnThePlayerScreen()
    {
        Run("function UpdatePlayerChoices(current, count, names, notice) gNotice = notice or 'nil' end");
        EXPECT_TRUE(RunUpdatePlayerChoices(*mScript));
        return Global("gNotice");
    }
};

// Not a database, cut short, or a bad page: the file is kept aside under a
// dated name, the game starts afresh, the player screen says so once, and
// the next start remembers the players made since (before, every later
// start was a first start again, or showed a nameless player whose saves
// all failed).
TEST_F(PrefsDamageTest, ADamagedFileIsKeptAsideAndThePlayerToldOnce)
{
    // The game's own texts, so the notice is the one a player reads.
    ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->LoadStringTable(
        TString("::" HM_SOURCE_DIR "/assets/strings.xml")));
    AddUsers({"Ada", "Bea"});
    DestroyPlayerProfile();
    const std::string good = ReadBytes(PrefsFile());
    ASSERT_GE(good.size(), 4u * 4096u);
    for (const hmtest::TDamagedFile& c : hmtest::DamagedCopies(good)) {
        SCOPED_TRACE(c.name);
        DestroyPlayerProfile();
        for (const fs::path& old : SetAside())
            fs::remove(old);
        WriteBytes(PrefsFile(), c.bytes);
        CreatePlayerProfile(mScript->GetState());
        ASSERT_NE(Profile(), nullptr);
        EXPECT_EQ(Profile()->GetNumUsers(), 0);
        EXPECT_EQ(Profile()->GetCurrentUser(), -1);
        const std::vector<fs::path> aside = SetAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
        const std::string notice = NoticeOnThePlayerScreen();
        EXPECT_NE(notice.find(aside[0].filename().string()), std::string::npos) << notice;
        EXPECT_EQ(NoticeOnThePlayerScreen(), "nil"); // once

        AddUsers({"Cleo"});
        Reopen();
        EXPECT_EQ(Profile()->GetNumUsers(), 1);
        EXPECT_STREQ(Profile()->GetCurrentUserName().CStr(), "Cleo");
        EXPECT_EQ(NoticeOnThePlayerScreen(), "nil");
    }
}

// A data folder that takes no writes, or cannot be made: said at once (a
// message box, which without a display is a line on standard error), and
// the game goes on with its players in memory. Nothing is moved.
TEST_F(PrefsDamageTest, AFolderThatTakesNoWritesIsSaidAtStartAndTheGameGoesOn)
{
    AddUsers({"Ada"});
    DestroyPlayerProfile();
    const std::string before = ReadBytes(PrefsFile());
    WriteBytes(mFolder / "blocker", "a file where the folder should be");
    const struct {
        const char* name;
        fs::path folder;
        bool readOnly;
        int players; // found at start
    } cases[] = {
        {"read-only folder", mFolder, true, 1},
        {"folder not creatable", mFolder / "blocker" / "data", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TString folder(c.folder.string().c_str());
        SetDataFolders(folder, folder, folder);
        FileMap().erase(TString("user:prefsdb.dat"));
        {
            std::unique_ptr<hmtest::TReadOnlyFolder> readOnly;
            if (c.readOnly)
                readOnly = std::make_unique<hmtest::TReadOnlyFolder>(c.folder);
            testing::internal::CaptureStderr();
            CreatePlayerProfile(mScript->GetState());
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find(c.folder.string()), std::string::npos) << said;
            ASSERT_NE(Profile(), nullptr);
            EXPECT_EQ(Profile()->GetNumUsers(), c.players);
            AddUsers({"Dora"});
            EXPECT_STREQ(Profile()->GetCurrentUserName().CStr(), "Dora");
            EXPECT_EQ(NoticeOnThePlayerScreen(), "nil");
            DestroyPlayerProfile();
        }
        EXPECT_EQ(ReadBytes(PrefsFile()), before);
        EXPECT_TRUE(SetAside().empty());
    }
    const TString folder(mFolder.string().c_str());
    SetDataFolders(folder, folder, folder);
    FileMap().erase(TString("user:prefsdb.dat"));
    CreatePlayerProfile(mScript->GetState());
}

} // namespace
