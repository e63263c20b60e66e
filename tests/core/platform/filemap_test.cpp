/*
 * Tests how names resolve through the file map: loose assets, "user:", "common:" and "::" names,
 * the exclusion list read from final.txt, caching of names resolved for writing, confinement to
 * the data folders, listing by prefix, scan limits, registered memory blocks, and the user-data
 * and desktop folders. Each test runs in a TSandbox, so the map starts empty and InitFileSystem
 * scans the sandbox's assets/, user/ and common/ folders. Resolve gives "" for a name that does
 * not resolve, and reading=false asks for a path to write to, which may not exist yet.
 */
#include "core/platform/file.h"
#include "core/platform/filemap.h"

#include "filetestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using FileMapTest = hmtest::TSandbox;

// Sets an environment variable and puts the old value back.
class TScopedEnv {
public:
    // Records whether the variable existed, so the destructor can unset it instead of setting it
    // to an empty value. setenv with 1 replaces any current value.
    TScopedEnv(const char* name, const char* value) : mName(name)
    {
        if (const char* old = std::getenv(name)) {
            mOld = old;
            mHad = true;
        }
        setenv(name, value, 1);
    }
    ~TScopedEnv()
    {
        if (mHad)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName, mOld;
    bool mHad = false;
};

std::string Resolve(const char* name, bool reading = true)
{
    return ResolvePath(TString(name), reading).CStr();
}

// Returns "<closed>" when the open fails, so a failed open cannot pass for an empty file. The
// string is sized from Length and then cut to the count Read returns, which is smaller in text
// mode when returns are dropped.
std::string ReadAll(const char* name, int mode = kFileReadBinary)
{
    TFile file;
    if (!file.Open(TString(name), mode))
        return "<closed>";
    std::string out(size_t(file.Length()), '\0');
    out.resize(size_t(file.Read(out.data(), unsigned(out.size()))));
    return out;
}

TEST_F(FileMapTest, LooseAssetsResolveUnderEveryNameForm)
{
    Write("assets/Scripts/MainLoop.lua", "loop");
    InitFileSystem();
    // A scanned asset is reached by its path below assets/, with or without the "assets/" prefix,
    // in any letter case and with backslashes. The result keeps the spelling actually found on
    // disk.
    const std::string target = Resolve("scripts/mainloop.lua");
    EXPECT_EQ(target, "assets/Scripts/MainLoop.lua"); // the real spelling
    for (const char* name :
         {"Scripts/MainLoop.lua", "assets/scripts/mainloop.lua", "ASSETS\\Scripts\\MAINLOOP.lua"})
        EXPECT_EQ(Resolve(name), target) << name;
    // The folder alone, a look-alike folder, a bare file name without its subfolder, and an empty
    // name all resolve to nothing.
    for (const char* name : {"assets", "assets/", "assetsx/scripts/mainloop.lua", "mainloop.lua", ""})
        EXPECT_EQ(Resolve(name), "") << name;
    EXPECT_EQ(ReadAll("SCRIPTS/mainloop.lua"), "loop");
}

TEST_F(FileMapTest, DiskNamesResolveCaseInsensitively)
{
    Write("assets/Settings.XML", "s");
    Write("user/Profile.DAT", "p");
    Write("common/Sub/Display.xml", "d");
    // Nothing scanned: these go to the disk.
    EXPECT_EQ(ReadAll("::assets/settings.xml"), "s");
    EXPECT_EQ(ReadAll("user:profile.dat"), "p");
    EXPECT_EQ(ReadAll("common:sub/display.xml"), "d");
    EXPECT_EQ(Resolve("::missing.txt", false), ""); // "::" never names a new file
    EXPECT_EQ(Resolve("::", true), "");
}

TEST_F(FileMapTest, ExclusionListHidesNamesFromReadingOnly)
{
    // Entries are split on spaces, tabs and "\r\n" and matched without regard to case. With this
    // list, a.png stays reachable while b.png and user:secret.txt are hidden, but the hidden user
    // file still resolves for writing.
    Write("final.txt", "A.png -*\r\n b.png\tuser:secret.txt");
    Write("assets/a.png", "a");
    Write("assets/b.png", "b");
    Write("user/secret.txt", "s");
    InitFileSystem();
    EXPECT_NE(Resolve("a.png"), "");
    EXPECT_EQ(Resolve("b.png"), "");
    EXPECT_EQ(Resolve("user:secret.txt"), "");
    EXPECT_NE(Resolve("user:secret.txt", false), "");
}

TEST_F(FileMapTest, OversizedExclusionListIsIgnored)
{
    // About 100 KB of padding makes the list too large, and the whole list is dropped rather than
    // partly read, so b.png stays reachable.
    Write("final.txt", "b.png " + std::string(100000, ' '));
    Write("assets/b.png", "b");
    InitFileSystem();
    EXPECT_NE(Resolve("b.png"), "");
}

TEST_F(FileMapTest, WriteResolutionIsCachedOnlyOnceTheFileExists)
{
    const std::string path = (mRoot / "user/new.txt").string();
    // A name that does not exist still resolves for writing to its path under user/, but nothing
    // is cached. Once the file has been written, FileExists finds it and the name enters FileMap.
    // After the disk file is deleted, FileExists reports false and the cached entry is gone.
    EXPECT_EQ(Resolve("user:new.txt"), "");
    EXPECT_EQ(Resolve("user:new.txt", false), path);
    EXPECT_FALSE(FileExists(TString("user:new.txt"))); // a write resolution alone proves nothing

    {
        TFile file;
        ASSERT_TRUE(file.Open(TString("user:new.txt"), kFileWriteText));
        file.Write("x", 1);
    }
    EXPECT_TRUE(FileExists(TString("user:new.txt")));
    EXPECT_EQ(FileMap().count(TString("user:new.txt")), 1u);

    std::filesystem::remove(path);
    EXPECT_FALSE(FileExists(TString("user:new.txt"))); // the file went away
    EXPECT_EQ(FileMap().count(TString("user:new.txt")), 0u);
}

TEST_F(FileMapTest, DataFolderNamesStayInsideTheirFolder)
{
    Write("outside.txt", "o");
    // Parent steps that leave the folder, ".." alone, and a bare prefix all fail to resolve even
    // for writing.
    for (const char* name : {"user:../outside.txt", "user:sub/../../outside.txt", "common:..", "user:"})
        EXPECT_EQ(Resolve(name, false), "") << name;

    // With the data folders cleared, "user:" names have no base folder, so they neither resolve
    // nor open instead of falling back to the current folder.
    SetDataFolders(TString(""), TString(""), TString(""));
    EXPECT_EQ(Resolve("user:x", false), ""); // no folder: no path at the root
    TFile file;
    EXPECT_FALSE(file.Open(TString("user:x"), kFileWriteBinary));
}

TEST_F(FileMapTest, WritingCreatesFoldersOnlyInsideDataFolders)
{
    TFile file;
    // Opening for writing creates the missing saves/slot1 folders under user/. A "desktop:" write
    // fails and leaves no folder behind.
    ASSERT_TRUE(file.Open(TString("user:saves/slot1/game.dat"), kFileWriteBinary));
    file.Close();
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("user/saves/slot1/game.dat")));

    EXPECT_FALSE(file.Open(TString("desktop:shots/a.png"), kFileWriteBinary));
    EXPECT_FALSE(std::filesystem::exists(Path("desktop/shots")));
}

TEST_F(FileMapTest, ListsMappedNamesByPrefix)
{
    Write("user/b.xml", "");
    Write("user/a.xml", "");
    Write("user/Sub/c.xml", "");
    Write("assets/x.txt", "");
    InitFileSystem();
    // Each FindNextMappedFile call takes the previous name from current and replaces it with the
    // next name under the prefix, returning false when there are none left. Names come back
    // lowercased and in order. The prefix is matched without regard to case, and a non-recursive
    // walk skips names in subfolders.
    auto list = [](const char* prefix, bool recursive) {
        std::vector<std::string> names;
        TString current;
        while (FindNextMappedFile(TString(prefix), &current, recursive))
            names.emplace_back(current.CStr());
        return names;
    };
    EXPECT_EQ(list("user:", false), (std::vector<std::string>{"user:a.xml", "user:b.xml"}));
    EXPECT_EQ(list("USER:", true), (std::vector<std::string>{"user:a.xml", "user:b.xml", "user:sub/c.xml"}));
    EXPECT_EQ(list("nothing:", true), std::vector<std::string>{});
}

// The data folders belong to the user, who may link folders into loops:
// the scan enters each folder once and stops at a depth no real tree has.
TEST_F(FileMapTest, ScanSurvivesLinkLoopsAndEndsAtADepthBound)
{
    // Links "a" and "b" point user/ back at itself, and "up" points from assets/sub back to
    // assets/. No path through these links may be mapped.
    Write("user/x.txt", "");
    hmtest::fs::create_directory_symlink(".", mRoot / "user" / "a");
    hmtest::fs::create_directory_symlink(".", mRoot / "user" / "b");
    Write("assets/sub/y.txt", "");
    hmtest::fs::create_directory_symlink("..", mRoot / "assets" / "sub" / "up");
    std::string deep = "common";
    // The common/ tree nests 40 "d" folders. shallow.txt sits six levels down and must be mapped,
    // while deep.txt at level 40 must not be.
    for (int i = 0; i < 40; ++i) {
        deep += "/d";
        if (i == 5)
            Write(deep + "/shallow.txt", "");
    }
    Write(deep + "/deep.txt", "");

    InitFileSystem();
    EXPECT_EQ(FileMap().count(TString("user:x.txt")), 1u);
    EXPECT_EQ(FileMap().count(TString("user:a/x.txt")), 0u);
    EXPECT_EQ(FileMap().count(TString("sub/y.txt")), 1u);
    EXPECT_EQ(FileMap().count(TString("sub/up/sub/y.txt")), 0u);
    EXPECT_EQ(FileMap().count(TString("common:d/d/d/d/d/d/shallow.txt")), 1u);
    size_t deepKeys = 0;
    // Counts every key that mentions deep.txt, so no spelling of that file, through any path, can
    // slip through.
    for (const auto& [key, path] : FileMap())
        deepKeys += std::string(key.CStr()).find("deep.txt") != std::string::npos;
    EXPECT_EQ(deepKeys, 0u);
}

TEST_F(FileMapTest, BrowserHostedRunsScanOnlyTheAssets)
{
    Write("assets/a.txt", "");
    Write("user/u.txt", "");
    // With the setting "activex" set to "1", only the assets are scanned, so user/u.txt never
    // enters the map.
    SetSetting(TString("activex"), TString("1"));
    InitFileSystem();
    EXPECT_EQ(FileMap().count(TString("a.txt")), 1u);
    EXPECT_EQ(FileMap().count(TString("user:u.txt")), 0u);
}

TEST_F(FileMapTest, MemoryFilesOpenThroughTheirVirtualName)
{
    static const char kBlock[] = "line1\r\nline2";
    // The length leaves out the string's terminator. The block is registered under a mixed-case
    // name and found by its lowercase form. It is served raw in binary mode and without '\r' in
    // text mode, refused for writing, and forgotten by ClearFileMap.
    RegisterMemoryFile(TString("Cursor/Cursor.PNG"), kBlock, sizeof(kBlock) - 1);
    EXPECT_EQ(ReadAll("cursor/cursor.png"), "line1\r\nline2");
    EXPECT_EQ(ReadAll("cursor/cursor.png", kFileReadText), "line1\nline2");
    TFile file;
    EXPECT_FALSE(file.Open(TString("cursor/cursor.png"), kFileWriteBinary));
    ClearFileMap();
    EXPECT_EQ(Resolve("cursor/cursor.png"), "");
}

TEST_F(FileMapTest, DiskNamesThatLookLikeSlicesStayDiskFiles)
{
    // Disk files whose names look like memory names still open as plain disk files when reached
    // through "::".
    Write("@0:0,5", "disk!");
    Write("&1,4", "also");
    EXPECT_EQ(ReadAll("::@0:0,5"), "disk!");
    EXPECT_EQ(ReadAll("::&1,4"), "also");
}

TEST_F(FileMapTest, UserDataFolderFollowsPublisherAndBufferSize)
{
    const std::string home = (mRoot / "xdg").string();
    // Points the data-home and desktop environment variables into the sandbox for this test, and
    // puts the old values back afterwards.
    const TScopedEnv dataHome("XDG_DATA_HOME", home.c_str());
    const TScopedEnv desktop("XDG_DESKTOP_DIR", "/desk/top/");
    char buffer[512];
    struct TCase {
        const char* publisher; // null: no setting
        bool allUsers;
        std::string expected;
    };
    // The folder is data home, then the publisher, then the name, with "common/" inserted before
    // the name for all users. With no publisher setting a built-in publisher folder is used, and
    // an empty publisher removes that level. Each call creates the folder it returns.
    const TCase cases[] = {
        {nullptr, false, home + "/Corvantis/Game/"},
        {"Acme", false, home + "/Acme/Game/"},
        {"Acme", true, home + "/Acme/common/Game/"},
        {"", false, home + "/Game/"},
    };
    for (const TCase& c : cases) {
        SettingsMap().clear();
        if (c.publisher)
            SetSetting(TString("publisher"), TString(c.publisher));
        ASSERT_EQ(GetUserDataFolder(c.allUsers, "Game", buffer, sizeof(buffer)), 0);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }

    // needed is the path length plus its terminator. A buffer one byte short gets needed back, an
    // exact buffer gets 0, and neither call touches the guard byte. A null name or a null buffer
    // gives -1.
    const int needed = int(cases[1].expected.size()) + 1;
    SettingsMap().clear();
    SetSetting(TString("publisher"), TString("Acme"));
    std::vector<char> small(size_t(needed), '#');
    small.push_back('!'); // guard byte just past the buffer
    EXPECT_EQ(GetUserDataFolder(false, "Game", small.data(), needed - 1), needed);
    EXPECT_EQ(small.back(), '!');
    EXPECT_EQ(GetUserDataFolder(false, "Game", small.data(), needed), 0);
    EXPECT_EQ(small.back(), '!');
    EXPECT_EQ(GetUserDataFolder(false, nullptr, buffer, sizeof(buffer)), -1);
    EXPECT_EQ(GetUserDataFolder(false, "Game", nullptr, 10), -1);

    // The trailing slash from the environment is dropped, leaving "/desk/top" (9 characters). A
    // 3-byte buffer therefore gets 10 back, the size needed with the terminator.
    EXPECT_EQ(GetDesktopFolder(buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "/desk/top");
    EXPECT_EQ(GetDesktopFolder(buffer, 3), 10);
}

} // namespace
