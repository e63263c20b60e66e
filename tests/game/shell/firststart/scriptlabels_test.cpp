// Every screen and level script of the game's content, run in the running
// game: each runs, none looks up a label that "strings.xml" lacks, and
// each level has the lines of its opening and closing conversations.

#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowmanager.h"
#include "game/windows/gamewindow.h"
#include "tests/core/platform/enginesandbox.h"
#include "tests/game/shell/gamerun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders whose scripts are screens or levels.
constexpr const char* kScriptFolders[] = {"scripts", "level", "find", "minigames", "journal"};

// Reads the whole script as text and looks for either word anywhere in it, comments included. A
// file that cannot be opened leaves the text empty, so it counts as not waiting and stays in the
// list.
bool Waits(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("WaitForMessage") != std::string::npos ||
           text.str().find("DoModal(") != std::string::npos;
}

// The scripts by their asset names, leaving out those that wait for the
// player: they need the main loop's coroutine, and what they open is
// listed itself.
std::vector<std::string> ScreenAndLevelScripts()
{
    // Every name is made relative to this asset root. It is the same form RunWindowScript receives
    // and the test's level list uses.
    const fs::path assets(HM_ASSETS);
    std::vector<std::string> scripts;
    for (const char* folder : kScriptFolders) {
        // A folder that this content lacks is skipped here, because a recursive_directory_iterator
        // on a missing directory throws.
        if (!fs::is_directory(assets / folder))
            continue;
        // The walk is recursive so nested levels are found, and generic_string gives forward
        // slashes, for example "find/study/study.lua".
        for (const auto& entry : fs::recursive_directory_iterator(assets / folder))
            if (entry.path().extension() == ".lua" && !Waits(entry.path()))
                scripts.push_back(entry.path().lexically_relative(assets).generic_string());
    }
    // Directory order is unspecified, so sorting keeps the run order and the failure list the same
    // on every file system.
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// Depth-first search in child order that returns the window itself if it is a game window, else
// the first game window among its descendants, or nullptr when there is none.
TGameWindow* FindGameWindow(TWindow* window)
{
    if (auto* game = dynamic_cast<TGameWindow*>(window))
        return game;
    for (TWindow* child : window->GetChildren())
        if (TGameWindow* game = FindGameWindow(child))
            return game;
    return nullptr;
}

// A conversation counts as present when the first message of any of speakers 1 to 3 has a label.
// For "study-pre" that means "study-prec1m1", "study-prec2m1" or "study-prec3m1".
bool HasLine(TStringTable& table, const std::string& conversation)
{
    for (int speaker = 1; speaker <= 3; ++speaker)
        if (table.Has((conversation + "c" + std::to_string(speaker) + "m1").c_str()))
            return true;
    return false;
}

// Results are gathered in a global because RunEveryScript is handed over as a plain callback with
// no way to return them. The test resets it before each run.
struct TChecked {
    std::vector<std::string> scripts;
    std::vector<std::string> failures;
};

TChecked gChecked;

// Runs once inside the game's loop as the look. Each script gets a fresh modal window that is
// pushed, inspected and popped again, so every script starts from the same modal stack.
void RunEveryScript()
{
    TWindowManager* manager = GetWindowManager();
    TStringTable* table = TPlatform::GetInstance()->GetStringTable();
    // Recording a failure here keeps the test from being skipped, since it skips only when both
    // lists stay empty.
    if (!manager || !table) {
        gChecked.failures.push_back("no window manager or string table");
        return;
    }
    for (const std::string& script : ScreenAndLevelScripts()) {
        // The name is noted before the run, so a script that fails still counts as listed.
        gChecked.scripts.push_back(script);
        auto* modal = new TModalWindow();
        modal->SetName("scriptCheck");
        const bool ran = manager->RunWindowScript(modal, script.c_str());
        // The window is pushed whether or not the script ran, so the pop by name below always has
        // a window to remove.
        manager->PushModal(modal);
        if (!ran)
            gChecked.failures.push_back(script + " did not run");
        if (TGameWindow* level = FindGameWindow(modal)) {
            const std::string conversation = level->GetConversation().CStr();
            if (!conversation.empty()) {
                if (!HasLine(*table, conversation + "-pre"))
                    gChecked.failures.push_back(script + ": no opening lines " + conversation + "-pre");
                // The closing label is the name up to the first '-'. "study-2" gives "study", and
                // a name without '-' makes find return npos, so substr keeps all of it.
                if (!HasLine(*table, conversation.substr(0, conversation.find('-'))))
                    gChecked.failures.push_back(script + ": no closing lines " + conversation);
            }
        }
        manager->PopModalByName(modal->GetIdString());
    }
}

TEST(ScriptLabels, EveryScreenAndLevelFindsItsTexts)
{
    hmtest::TEngineSandbox sandbox("scriptlabels", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    gChecked = TChecked();
    hmtest::RunGameAndLook(sandbox, &RunEveryScript);
    // Both lists stay empty only when RunEveryScript never ran or found no script; the test is
    // then skipped instead of passing with nothing checked.
    if (gChecked.scripts.empty() && gChecked.failures.empty())
        GTEST_SKIP() << "no video driver";
    EXPECT_TRUE(gChecked.failures.empty()) << testing::PrintToString(gChecked.failures);
    // The levels the map leads to are all among them.
    for (const char* level :
         {"level/level.lua", "find/study/study.lua", "find/office/office.lua", "find/pub/pub.lua",
          "find/off_boards1/off_boards2.lua", "minigames/flipsaw.lua"})
        EXPECT_NE(std::find(gChecked.scripts.begin(), gChecked.scripts.end(), level), gChecked.scripts.end())
            << level;

    // Label misses and Lua errors written to the engine's log are caught by scanning it once the
    // game has ended. A missing log yields no lines and passes.
    std::ifstream log(sandbox.GetRoot() + "/data/Fennick Works/Hollowmere/logfile.txt");
    std::string line;
    std::vector<std::string> missing;
    while (std::getline(log, line))
        if (line.find("Missing string for label") != std::string::npos ||
            line.find("Lua error") != std::string::npos)
            missing.push_back(line);
    EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
}

} // namespace
