/*
 * Checks CheckGameContent against assets folders made in fresh temporary directories. Each case
 * writes an optional loose file and an optional assets.qzp, then expects either an empty report or
 * a report that contains both the case's fragment and the folder's path. The packs come from
 * TPackBuilder, either whole, cut short, or replaced by other bytes.
 */
#include "game/shell/contentcheck.h"

#include "tools/packer/packbuilder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so nested loose paths such as scripts/mainloop.lua can be
// written; binary mode keeps the pack bytes exactly as built.
void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// What an installation's assets folder may hold, and what the player is
// told about it (empty: the game starts).
TEST(GameContent, MissingOrDamagedPacksAreNamedBeforeTheGameStarts)
{
    // The game pack holds scripts/mainloop.lua and a 400-byte strings.xml, so cutting it at half
    // its size leaves the data of strings.xml outside the file.
    const std::string game = TPackBuilder()
                                 .Add("scripts/mainloop.lua", "return function() end")
                                 .Add("strings.xml", std::string(400, 's'))
                                 .Build();
    struct TCase {
        const char* what;
        const char* loose; // a loose file of the folder, or nullptr
        std::string pack;  // assets.qzp, or absent when empty
        std::string told;  // a part of what the player is told
    };
    // An empty pack string writes no assets.qzp. game.substr(0, 20) keeps only the first 20 bytes,
    // so the pack ends inside its directory. The last case shows that a damaged pack is reported
    // even when loose scripts are present.
    const TCase cases[] = {
        {"loose files", "scripts/mainloop.lua", "", ""},
        {"a sound pack", "settings.xml", game, ""},
        {"no pack and no scripts", "settings.xml", "", "holds no scripts/mainloop.lua and no pack (.qzp)"},
        {"a pack without the scripts", nullptr, TPackBuilder().Add("x.png", "x").Build(),
         "holds no scripts/mainloop.lua in its packs"},
        {"a truncated pack", nullptr, game.substr(0, game.size() / 2),
         "assets.qzp: it is cut short or damaged: the data of strings.xml lies outside the file"},
        {"a pack cut in its directory", nullptr, game.substr(0, 20), "assets.qzp: it is cut short"},
        {"a garbled pack", nullptr, "PK\x03\x04 not what it should be", "assets.qzp: it is not a pack file"},
        {"a pack damaged beside loose scripts", "scripts/mainloop.lua", "QZPK", "assets.qzp: its directory"},
    };
    for (const TCase& c : cases) {
        std::string pattern = (fs::temp_directory_path() / "hmcontentXXXXXX").string();
        // mkdtemp rewrites the XXXXXX part of pattern in place, which is why pattern is writable
        // and afterwards names the real folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path assets = fs::path(pattern) / "assets";
        fs::create_directories(assets);
        if (c.loose)
            Write(assets / c.loose, "x");
        if (!c.pack.empty())
            Write(assets / "assets.qzp", c.pack);
        const std::string told = CheckGameContent(assets.string());
        if (c.told.empty()) {
            EXPECT_EQ(told, "") << c.what;
        } else {
            EXPECT_NE(told.find(c.told), std::string::npos) << c.what << ": " << told;
            EXPECT_NE(told.find(assets.string()), std::string::npos) << c.what << ": " << told;
        }
        // Each case removes its whole temporary folder, so the next case starts from an empty one.
        fs::remove_all(pattern);
    }
}

} // namespace
