/*
 * Checks that modules load only from inside a given installation folder. SetUp builds a temporary
 * tree and routes failure lines into mFailures so that each refusal can be counted. The tree holds
 * copies of the shared library that provides std::cos, a link that leads to the system's copy, and
 * a text file. The tests load modules by path and look up symbols. They also check that every
 * refused path gives a null module and exactly one failure line.
 */
#include "core/os/system/module.h"

#include "core/os/system/oslog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// An installation folder holding a copy of a real shared library (the maths
// library this test already uses), plus a folder beside it.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/hm_module_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        mInstall = mRoot + "/inst";
        fs::create_directories(mInstall + "/plugins");
        fs::create_directories(mRoot + "/inst2");
        Dl_info info{};
        double (*cosine)(double) = &std::cos;
        // dladdr names the file the cosine function was loaded from, and canonical then resolves
        // any links, so the copies and the link below start from the real file.
        ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
        mLibrary = fs::canonical(info.dli_fname).string();
        fs::copy_file(mLibrary, mInstall + "/plugins/maths.qzmod");
        fs::copy_file(mLibrary, mRoot + "/inst2/maths.qzmod");
        // The link sits inside the installation but points at the system's copy, so it is refused
        // for where it leads, not where it sits.
        fs::create_symlink(mLibrary, mInstall + "/plugins/link.qzmod");
        std::ofstream(mInstall + "/plugins/text.qzmod") << "not a library";
        os::SetFailureSink([this](const std::string& line) { mFailures.push_back(line); });
    }
    void TearDown() override
    {
        os::SetFailureSink(nullptr);
        fs::remove_all(mRoot);
    }

    std::string mRoot;
    std::string mInstall;
    std::string mLibrary;
    std::vector<std::string> mFailures;
};

TEST_F(ModuleTest, LoadsFromTheInstallationAndFindsSymbols)
{
    auto module = os::TModule::Load(mInstall + "/plugins/maths.qzmod", mInstall);
    ASSERT_NE(module, nullptr);
    // GetPath reports the canonical form of the path it was given.
    EXPECT_EQ(module->GetPath(), fs::canonical(mInstall + "/plugins/maths.qzmod").string());
    auto* cosine = reinterpret_cast<double (*)(double)>(module->GetSymbol("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(module->GetSymbol("no_such_symbol_here"), nullptr);
    EXPECT_EQ(module->GetSymbol(nullptr), nullptr);
    // A trailing separator on the folder changes nothing.
    EXPECT_NE(os::TModule::Load(mInstall + "/plugins/maths.qzmod", mInstall + "/"), nullptr);
}

TEST_F(ModuleTest, RefusesEverythingOutsideTheInstallation)
{
    const std::string cases[] = {
        "plugins/maths.qzmod",               // relative
        mRoot + "/inst2/maths.qzmod",        // sibling folder sharing the prefix
        mInstall + "/../inst2/maths.qzmod",  // climbing out
        mInstall + "/plugins/link.qzmod",    // a link that leads out
        mLibrary,                            // the system's own copy
        mInstall + "/plugins/missing.qzmod", // not there
        mInstall + "/plugins/text.qzmod",    // not a library
        "",
    };
    for (const std::string& path : cases) {
        mFailures.clear();
        EXPECT_EQ(os::TModule::Load(path, mInstall), nullptr) << path;
        // Each refusal writes exactly one failure line, counted afresh because of the clear above.
        EXPECT_EQ(mFailures.size(), 1u) << path;
    }
    // The installation folder itself must be absolute, even though the module path is.
    EXPECT_EQ(os::TModule::Load(mInstall + "/plugins/maths.qzmod", "inst"), nullptr) << "relative folder";
}

} // namespace
