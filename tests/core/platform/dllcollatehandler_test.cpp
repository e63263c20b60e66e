/*
 * Tests that CreateCollateHandler finds no plug-in in an empty, empty-named, relative or
 * junk-filled folder, and that string comparison then falls back to byte order. Each test gets a
 * fresh temporary folder and collects failure lines through os::SetFailureSink.
 */
#include "core/os/system/oslog.h"
#include "core/platform/dllcollatehandler.h"
#include "core/platform/tstring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
class TCollateFolder : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder name joins the run's random seed and the test name, and any leftover copy is
        // removed before it is made.
        mFolder = fs::temp_directory_path() /
                  ("hm_collate_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        os::SetFailureSink([this](const std::string& line) { mLines.push_back(line); });
    }
    void TearDown() override
    {
        // The sink captures this, so it is cleared before the fixture is destroyed, then the
        // folder goes.
        os::SetFailureSink({});
        fs::remove_all(mFolder);
    }
    std::string Folder() const { return mFolder.string() + "/"; }

    fs::path mFolder;
    std::vector<std::string> mLines;
};

} // namespace

TEST_F(TCollateFolder, AbsentPlugInIsSilentAndLeavesByteOrder)
{
    EXPECT_EQ(CreateCollateHandler(Folder()), nullptr);
    EXPECT_EQ(CreateCollateHandler(std::string()), nullptr);
    EXPECT_EQ(CreateCollateHandler("relative/"), nullptr);
    EXPECT_TRUE(mLines.empty());
    // The executable's folder of the test program holds no plug-in either.
    EXPECT_LT(CollateCompare("B", "a"), 0);
    EXPECT_GT(CollateCompare("\xC3\xA4", "z"), 0);
    EXPECT_EQ(CollateCompare("same", "same"), 0);
    EXPECT_LT(CollateCompare("ab", "abc"), 0);
}

TEST_F(TCollateFolder, UnloadableFileIsRefused)
{
    std::ofstream(mFolder / "qzlocale.dll") << "not a shared object";
    EXPECT_EQ(CreateCollateHandler(Folder()), nullptr);
    EXPECT_LT(TString("abc").Compare(TString("abd")), 0);
}
