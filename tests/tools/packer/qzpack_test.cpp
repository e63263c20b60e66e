/*
 * Runs the qzpack tool as a shell command on folders written into the sandbox, then calls
 * InitFileSystem and reads files back by lowercase name. The tests check that contents, raw bytes
 * included, survive packing. They check that a licence file, a module, an older pack and files
 * with a --leave-out ending stay out of the file map, and that packing one folder twice gives
 * identical bytes. Bad arguments and overlong names must give a nonzero exit status and leave no
 * output file.
 */
#include "core/platform/file.h"
#include "core/platform/filemap.h"
#include "tests/core/platform/filetestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using QzPackTest = hmtest::TSandbox;

int RunQzPack(const std::string& arguments)
{
    // Output is discarded, so only the exit status is checked, and only against 0.
    return std::system((std::string(HM_QZPACK) + " " + arguments + " >/dev/null 2>&1").c_str());
}

std::string ReadAsset(const char* name)
{
    TFile file;
    if (!file.Open(TString(name), kFileReadBinary))
        return "<closed>";
    // The buffer is 8 bytes over the length, then cut to the count actually read.
    std::string out(size_t(file.Length()) + 8, '\0');
    out.resize(size_t(file.Read(out.data(), unsigned(out.size()))));
    return out;
}

TEST_F(QzPackTest, PacksAFolderTheProgramThenReadsAsItsAssets)
{
    Write("source/scripts/Main.lua", "return 1");
    // Length 14 is the 11 characters of "<settings/>" plus the NUL, 0x01 and 0xff bytes, which a C
    // string would drop.
    Write("source/settings.xml", std::string("<settings/>\0\x01\xff", 14));
    Write("source/fonts/LICENSE-Font.txt", "licence");
    Write("source/plugin.qzmod", "module");
    Write("source/old.qzp", "pack");
    ASSERT_EQ(RunQzPack("assets/game.qzp source"), 0);

    InitFileSystem();
    EXPECT_EQ(ReadAsset("scripts/main.lua"), "return 1");
    EXPECT_EQ(ReadAsset("settings.xml"), std::string("<settings/>\0\x01\xff", 14));
    // Modules, licences and packs stay loose beside the pack.
    for (const char* outside : {"fonts/license-font.txt", "plugin.qzmod", "old.qzp"})
        EXPECT_EQ(FileMap().count(TString(outside)), 0u) << outside;

    // The same folder always makes the same pack.
    ASSERT_EQ(RunQzPack("again.qzp source"), 0);
    EXPECT_EQ(hmtest::ReadFile(Path("again.qzp")), hmtest::ReadFile(Path("assets/game.qzp")));
}

// An installation ships no scene manifest (where every hidden object
// lies): the files left out by their ending stay out of the pack.
TEST_F(QzPackTest, FilesLeftOutByTheirEndingStayOut)
{
    Write("source/find/study/study.psd", "scene");
    Write("source/find/study/study.objects", "positions");
    Write("source/find/study/study.objects.txt", "notes");
    Write("source/find/pub/pub.objects", "positions");
    // Only a name ending in ".objects" is left out, so "study.objects.txt" is still packed.
    ASSERT_EQ(RunQzPack("--leave-out=.objects assets/game.qzp source"), 0);

    InitFileSystem();
    EXPECT_EQ(ReadAsset("find/study/study.psd"), "scene");
    EXPECT_EQ(ReadAsset("find/study/study.objects.txt"), "notes");
    for (const char* outside : {"find/study/study.objects", "find/pub/pub.objects"})
        EXPECT_EQ(FileMap().count(TString(outside)), 0u) << outside;
}

TEST_F(QzPackTest, FailsWithoutWritingOnBadArguments)
{
    EXPECT_NE(RunQzPack("out.qzp missing-folder"), 0);
    EXPECT_NE(RunQzPack("only-one-argument"), 0);
    EXPECT_NE(RunQzPack("--leave-out=.objects only-one-argument"), 0);
    // The two folder-and-file names total 261 characters below "source/".
    Write("source/" + std::string(130, 'n') + "/" + std::string(130, 'm'), "long name");
    EXPECT_NE(RunQzPack("long.qzp source"), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("out.qzp")));
    EXPECT_FALSE(std::filesystem::exists(Path("long.qzp")));
}

} // namespace
