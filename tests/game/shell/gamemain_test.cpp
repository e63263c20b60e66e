#include "game/shell/gamemain.h"

#include "core/os/window/fakeeventsource.h"
#include "core/platform/runengine.h"
#include "core/platform/settings.h"
#include "tests/core/platform/enginesandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(GameShell, EngineSettingsOfTheGame)
{
    SettingsMap().clear();
    ConfigureEngineSettings();
    struct {
        const char* key;
        const char* value;
    } const cases[] = {
        {"mac_fix_common_and_user_dirs", "1"},
        {"gamename", "Hollowmere"},
        {"publisher", "Fennick Works"},
        {"fixbuttonmask", "1"},
        {"utf8mode", "1"},
        {"automergemask", "1"},
        {"hittestchildren", "1"},
        {"animatedparticles", "1"},
        {"qzgamehandle", "Brass Ledger: Hollowmere"},
        {"qzgamemodename1", "marrowdale_gamemode1"},
        {"qzgamemodename5", "marrowdale_gamemode5"},
        {"qzgamemedalname1", "marrowdale_medal1"},
        {"qzgamemedalname2", "marrowdale_medal2"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetConfig(c.key, "<missing>").CStr(), c.value) << c.key;
    EXPECT_STREQ(GetConfig("qzgamemodename6", "<missing>").CStr(), "<missing>");
    SettingsMap().clear();
}

// The whole program headless: start-up, the game's loop, and a close
// request from the window frame that ends it.
TEST(GameShell, RunsUntilTheWindowIsClosed)
{
    hmtest::TEngineSandbox sandbox("gameshell", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    sandbox.GetSource().Window(os::TWindowChange::kClose);

    SettingsMap().clear();
    InstallEngineServices();
    ConfigureEngineSettings();
    RunEngine(nullptr, nullptr, "", 1, &GameMain, false);

    std::ifstream log(sandbox.GetRoot() + "/data/Fennick Works/Hollowmere/logfile.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Hollowmere, version "), std::string::npos);
}

} // namespace
