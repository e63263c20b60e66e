/*
 * Tests mounting .qzp packs into the file map. Packs under assets are mounted in name order, later
 * packs and loose files win, names match without regard to case, and backslashes match slashes. A
 * packed entry maps to a slice target starting with '@' and the pack's index, read through TFile
 * or TFlatFileMap. Other cases cover remounting, slice bounds, malformed slice names, and damaged
 * packs, which CheckPack describes and Rescan logs without letting a mapped slice read past the
 * file.
 */
#include "core/platform/file.h"
#include "core/platform/filemap.h"
#include "core/platform/flatfilemap.h"
#include "core/platform/log.h"
#include "core/platform/packfile.h"

#include "filetestutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using hmtest::TPackBuilder;
using PackFileTest = hmtest::TSandbox;

// The buffer is sized from Length plus slack and trimmed to the count Read returns, which in text
// mode can be less than Length; "<closed>" marks a failed open.
std::string ReadAll(const char* name, int mode = kFileReadBinary)
{
    TFile file;
    if (!file.Open(TString(name), mode))
        return "<closed>";
    std::string out(size_t(file.Length()) + 8, '\0');
    out.resize(size_t(file.Read(out.data(), unsigned(out.size()))));
    return out;
}

// The log of the test's folder (the damage reports).
std::string ReadLog()
{
    std::ifstream in(GetLogFilePath().CStr());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Target(const char* name)
{
    // An empty result means the name is not mapped, as the damaged-pack checks use it.
    return ResolvePath(TString(name), true).CStr();
}

TEST_F(PackFileTest, LaterPacksOverrideEarlierOnesAndLooseFilesOverrideBoth)
{
    Write("assets/b.qzp", TPackBuilder().Add("X.png", "from b").Add("only-b.txt", "b").Build());
    Write("assets/a.qzp", TPackBuilder().Add("x.png", "from a").Add("Scripts\\A.lua", "lua").Build());
    // A name ending in .bak is not mounted, hence two packs.
    Write("assets/c.qzp.bak", TPackBuilder().Add("x.png", "not a pack").Build());
    InitFileSystem();
    ASSERT_EQ(MountedPacks().size(), 2u);
    EXPECT_EQ(ReadAll("x.png"), "from b");
    EXPECT_EQ(ReadAll("scripts/a.lua"), "lua");
    EXPECT_EQ(ReadAll("ONLY-B.txt"), "b");
    // b.qzp is mounted after a.qzp, so it is pack 1 and its x.png wins.
    EXPECT_EQ(Target("x.png").substr(0, 3), "@1:");

    Write("assets/x.png", "loose");
    // Rescan picks up the loose file, which then overrides both packs.
    Rescan();
    EXPECT_EQ(ReadAll("x.png"), "loose");
}

TEST_F(PackFileTest, EmptyPackMountsAndAddsNothing)
{
    Write("assets/empty.qzp", TPackBuilder().Build());
    InitFileSystem();
    ASSERT_EQ(MountedPacks().size(), 1u);
    EXPECT_NE(MountedPacks()[0].GetBase(), nullptr);
    EXPECT_EQ(FileMap().size(), 1u); // the pack file itself, as a loose file
}

TEST_F(PackFileTest, RemountingAPackReusesItsIndex)
{
    Write("assets/a.qzp", TPackBuilder().Add("x", "1").Build());
    MountPack(FileMap(), TString("::assets/a.qzp"));
    TFile open;
    ASSERT_TRUE(open.Open(TString("x"), kFileReadBinary));
    Write("new.qzp", TPackBuilder().Add("x", "22").Build());
    // The pack is replaced under the same name by one with different contents.
    std::filesystem::rename(Path("new.qzp"), Path("assets/a.qzp"));
    MountPack(FileMap(), TString("::assets/a.qzp"));
    // Mounting the same name again replaces its entries rather than adding a second pack.
    EXPECT_EQ(MountedPacks().size(), 1u);
    EXPECT_EQ(ReadAll("x"), "22");
    char byte = 0;
    EXPECT_EQ(open.Read(&byte, 1), 1); // a slice opened before keeps its bytes
    EXPECT_EQ(byte, '1');
}

TEST_F(PackFileTest, SlicesReadToTheirEndAndNoFurther)
{
    Write("assets/p.qzp",
          TPackBuilder().Add("ten", "0123456789").Add("crlf", "a\r\nb\r\n").Add("next", "NEXT").Build());
    InitFileSystem();
    TFile file;
    ASSERT_TRUE(file.Open(TString("ten"), kFileReadBinary));
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 16), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.Read(buffer, 16), 0);

    file.Seek(-20, kSeekCurrent); // before the start clamps to 0
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_FALSE(file.AtEnd());
    file.Seek(0, kSeekEnd);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_FALSE(file.AtEnd()); // unchanged until a read runs past the end
    EXPECT_EQ(FileGetChar(&file), -1);
    EXPECT_TRUE(file.AtEnd());
    // Unget steps the position back from 10 to 9, so the next character is the slice's last.
    file.Unget();
    EXPECT_EQ(FileGetChar(&file), '9');
    // Slices take no writes; Write reports zero bytes.
    EXPECT_EQ(file.Write("x", 1), 0);

    EXPECT_EQ(ReadAll("crlf", kFileReadText), "a\nb\n");
    EXPECT_EQ(ReadAll("crlf"), "a\r\nb\r\n");
}

TEST_F(PackFileTest, MalformedSliceNamesFailToOpen)
{
    Write("assets/p.qzp", TPackBuilder().Add("x", "12345").Build());
    InitFileSystem();
    // Refused: an index with no mounted pack, a missing size or offset, a non-numeric index,
    // negative values, ranges past the pack's bytes, an offset too large for the type, and
    // trailing junk.
    for (const char* name : {"@1:0,5", "@0:0", "@0", "@x:0,5", "@0:-1,5", "@0:0,-5", "@0:0,99999",
                             "@0:99999,0", "@0:18446744073709551615,1", "@0:0,5junk"}) {
        TFlatFileMap slice;
        EXPECT_FALSE(slice.Open(TString(name), kFileReadBinary)) << name;
    }
    TFlatFileMap slice;
    // The target the map itself produced does open.
    EXPECT_TRUE(slice.Open(TString(Target("x").c_str()), kFileReadBinary));
}

struct TDamagedPack {
    const char* what;
    std::string bytes;
    // Entries in readable must read back 4 bytes; entries in absent must resolve to no target at
    // all.
    std::vector<std::string> readable; // entries that must still read back
    std::vector<std::string> absent;
};

TEST_F(PackFileTest, DamagedPacksNeverReadOutsideTheFile)
{
    using E = TPackBuilder::TEntry;
    const std::string good = TPackBuilder().Add("a", "AAAA").Add("b", "BBBB").Build();
    const TDamagedPack cases[] = {
        {"directory cut short", good.substr(0, 8 + 1 + 1 + 8 + 3), {}, {"a", "b"}},
        {"directory cut after one entry", good.substr(0, 8 + 10 + 2), {}, {"b"}},
        {"offset past the end",
         TPackBuilder().Add("a", "AAAA").AddRaw(E{"b", "", 1 << 30, 4}).Build(),
         {"a"},
         {"b"}},
        {"size past the end",
         TPackBuilder().Add("a", "AAAA").AddRaw(E{"b", "B", -1, 1000}).Build(),
         {"a"},
         {"b"}},
        {"negative offset", TPackBuilder().Add("a", "AAAA").AddRaw(E{"b", "B", -8, 1}).Build(), {"a"}, {"b"}},
        {"negative size", TPackBuilder().Add("a", "AAAA").AddRaw(E{"b", "B", -1, -2}).Build(), {"a"}, {"b"}},
        {"offset plus size overflows",
         TPackBuilder().Add("a", "AAAA").AddRaw(E{"b", "B", 0x7FFFFFF0, 0x7FFFFFF0}).Build(),
         {"a"},
         {"b"}},
        {"huge entry count", TPackBuilder().Add("a", "AAAA").Count(0x7FFFFFFF).Build(), {"a"}, {}},
        {"negative entry count", TPackBuilder().Add("a", "AAAA").Count(-1).Build(), {}, {"a"}},
        {"wrong magic", "QZPX" + good.substr(4), {}, {"a", "b"}},
        {"shorter than the magic", "QZ", {}, {}},
        {"empty file", "", {}, {}},
    };
    // The log opens in the sandbox root so the damage reports land in the file ReadLog reads.
    OpenLog(mRoot.c_str());
    for (const TDamagedPack& c : cases) {
        // Each case starts from an assets folder holding only its own damaged pack.
        std::filesystem::remove_all(Path("assets"));
        Write("assets/d.qzp", c.bytes);
        // Damage is found, and said, before anything reads the pack.
        EXPECT_NE(std::string(CheckPack(TString("::assets/d.qzp")).CStr()), "") << c.what;
        // Removing the log first means the search below finds only the report of this case's
        // Rescan.
        std::filesystem::remove(Path("logfile.txt"));
        Rescan();
        EXPECT_NE(ReadLog().find("ERROR: the pack ::assets/d.qzp is damaged: "), std::string::npos) << c.what;
        for (const std::string& name : c.readable)
            EXPECT_EQ(ReadAll(name.c_str()).size(), 4u) << c.what << ": " << name;
        for (const std::string& name : c.absent)
            EXPECT_EQ(Target(name.c_str()), "") << c.what << ": " << name;
        // Whatever did get mapped reads back only bytes of the file.
        for (const auto& [key, target] : FileMap()) {
            // Targets starting with '@' are slices; each must read back no more bytes than the
            // pack file holds.
            if (target.CStr()[0] == '@') {
                EXPECT_LE(ReadAll(key.CStr()).size(), c.bytes.size()) << c.what;
            }
        }
    }
    OpenLog(nullptr);
}

TEST_F(PackFileTest, SoundPacksAndMissingOnesAreNoDamage)
{
    Write("assets/p.qzp", TPackBuilder().Add("x", "12345").Add("y", "").Build());
    Write("assets/empty.qzp", TPackBuilder().Build());
    EXPECT_STREQ(CheckPack(TString("::assets/p.qzp")).CStr(), "");
    EXPECT_STREQ(CheckPack(TString("::assets/empty.qzp")).CStr(), "");
    // A missing pack yields a non-empty reason, while a sound pack and an empty one both give the
    // empty string.
    EXPECT_STREQ(CheckPack(TString("::assets/none.qzp")).CStr(), "it cannot be read");
}

TEST_F(PackFileTest, PacksWhoseViewIsMissingFailToOpenSlices)
{
    Write("assets/p.qzp", TPackBuilder().Add("x", "12345").Build());
    InitFileSystem();
    // After the pack's view is closed, opening a name that maps into it fails instead of reading.
    MountedPacks()[0].Close();
    TFile file;
    EXPECT_FALSE(file.Open(TString("x"), kFileReadBinary));
}

} // namespace
