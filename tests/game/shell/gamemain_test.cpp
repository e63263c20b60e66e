#include "game/shell/gamemain.h"

#include "core/os/window/fakeeventsource.h"
#include "core/platform/gamestate.h"
#include "core/platform/gamestatehandler.h"
#include "core/platform/platform.h"
#include "core/platform/runengine.h"
#include "core/platform/settings.h"
#include "tests/core/platform/enginesandbox.h"
#include "tests/core/windows/windowtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
        {"encryptionkey", "HollowmereQz"},
        {"qzgamehandle", "Brass Ledger: Hollowmere"},
        // The game's players, wherever it runs from (the engine keeps it).
        {"installkey", "Hollowmere"},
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

// The game's own cipher key is the one its settings file has always named,
// so preferences and scores written by earlier builds stay readable when the
// file is missing from an installation or leaves the key out.
TEST(GameShell, TheCipherKeyOfTheGameIsTheOneOfItsSettingsFile)
{
    SettingsMap().clear();
    ConfigureEngineSettings();
    std::ifstream file(std::string(HM_SOURCE_DIR) + "/assets/settings.xml");
    std::stringstream text;
    text << file.rdbuf();
    const std::string expected = "<encryptionkey>" + std::string(GetConfig("encryptionkey", "").CStr()) + "<";
    EXPECT_EQ(GetConfig("encryptionkey", "").Length(), 12);
    EXPECT_NE(text.str().find(expected), std::string::npos) << text.str();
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

std::vector<std::string> gSteps;

void NoteStep(const char* step)
{
    gSteps.push_back(step);
}

// The start-up as a journal of its steps: the engine's settings first, the
// profile before the display mode that reads it, the window types before
// the main-loop script whose screens need them, and the profile closed
// before the engine shuts down.
TEST(GameShell, StartUpRunsItsStepsInOrder)
{
    hmtest::TEngineSandbox sandbox("gameorder", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    sandbox.GetSource().Window(os::TWindowChange::kClose);
    gSteps.clear();
    SetEngineJournal(&NoteStep);
    SettingsMap().clear();
    InstallEngineServices();
    ConfigureEngineSettings();
    RunEngine(nullptr, nullptr, "", 1, &GameMain, false);
    SetEngineJournal(nullptr);

    const std::vector<std::string> order = {
        "settings.xml",           "gamemain",
        "game: renderer options", "game: usage rules",
        "game: window title",     "game: player profile",
        "game: display mode and volumes", "game: pointer",
        "game: window types",     "game: main loop script",
        "game: profile closed",   "~windowmanager",
    };
    std::vector<std::string> seen;
    for (const std::string& step : gSteps)
        if (std::find(order.begin(), order.end(), step) != order.end())
            seen.push_back(step);
    EXPECT_EQ(seen, order);
}

// Every rule a usage-report observer sees, in order.
class TRuleWatch : public TGameStateHandler {
public:
    explicit TRuleWatch(std::vector<std::pair<std::string, std::string>>& rules) : mRules(rules) {}
    bool SetState(const char* name, const char* value) override
    {
        mRules.emplace_back(name, value);
        return false;
    }

private:
    std::vector<std::pair<std::string, std::string>>& mRules;
};

using GameShellBus = hmtest::WindowTest;

TEST_F(GameShellBus, UsageRulesInTheirOrder)
{
    SetSetting("version", "1.2");
    std::vector<std::pair<std::string, std::string>> rules;
    TGameState::GetInstance()->AddHandler(std::make_unique<TRuleWatch>(rules));
    PostUsageRules();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SessionTime", "1"},
        {"begin-session", "SessionData"},
        {"add-value", "1.2"},
        {"add-timer", "SessionTime"},
        {"add-state", "LastGameHiScore"},
        {"add-state", "NeverSetByHollowmere"},
        {"end-session", "SessionData"},
        {"begin-elapsed(15)", "Progress-15"},
        {"add-state", "PlayedSimpleGame"},
        {"end-elapsed(15)", "Progress-15"},
        {"begin-elapsed(30)", "Progress-30"},
        {"add-state", "PlayedSimpleGame"},
        {"end-elapsed(30)", "Progress-30"},
        {"begin-elapsed(45)", "Progress-45"},
        {"add-state", "PlayedSimpleGame"},
        {"end-elapsed(45)", "Progress-45"},
        {"begin-elapsed(59)", "Progress-59"},
        {"add-state", "PlayedSimpleGame"},
        {"end-elapsed(59)", "Progress-59"},
    };
    EXPECT_EQ(rules, expected);
}

} // namespace
