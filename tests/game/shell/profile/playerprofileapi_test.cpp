// The profile's script functions called from scripts: names that would
// break script text go in and come out as they are.

#include "game/shell/profile/playerprofileapi.h"

#include "profiletestsupport.h"
#include "tests/core/script/hostilescripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hmtest::ProfileTest;

// Names as the script test writes them, and their bytes.
const struct {
    const char* script;
    const char* bytes;
} kAwkwardNames[] = {
    {R"("O'Brien")", "O'Brien"},
    {R"('say "hi"')", "say \"hi\""},
    {R"("back\\slash\\")", "back\\slash\\"},
    {R"("]]..os.exit()..[[")", "]]..os.exit()..[["},
    {R"("Zo\195\171 \230\151\165")", "Zo\xC3\xAB \xE6\x97\xA5"},
    {R"("',}) x = ({'")", "',}) x = ({'"},
};

// The fixture defines UpdatePlayerChoices before each test, so RunUpdatePlayerChoices has a
// function to call, and the test can read the arguments back from gCurrent, gCount and gNames.
class ProfileScript : public ProfileTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because it creates mScript and the profile that Run
        // uses.
        ProfileTest::SetUp();
        // The player screen's script function, recording its arguments.
        Run("function UpdatePlayerChoices(current, count, names)\n"
            "  gCurrent = current; gCount = count; gNames = names\n"
            "end");
    }
    // The names the last UpdatePlayerChoices call received.
    std::vector<std::string> SeenNames()
    {
        // Reads gNames from the globals. If gNames is not a table (nil before any call), the loop
        // never runs and the result is empty. Otherwise it collects indices 1, 2, … until the
        // first nil.
        std::vector<std::string> names;
        lua_State* L = mScript->GetState();
        lua_pushstring(L, "gNames");
        lua_gettable(L, LUA_GLOBALSINDEX);
        // The table stays at index -1 because each element is popped before the check is made
        // again. The final pop removes gNames, so the stack ends as it began.
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            names.push_back(LuaToString(L, -1).CStr());
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return names;
    }
};

TEST_F(ProfileScript, AwkwardNamesPassThroughTheScriptFunctionsUnchanged)
{
    // The names become one table constructor. Lua accepts its trailing comma.
    std::string list = "gList = {";
    std::vector<std::string> expected;
    for (const auto& name : kAwkwardNames) {
        list += std::string(name.script) + ",";
        expected.push_back(name.bytes);
    }
    Run(list + "}");
    // IsNameInUse makes each name get created once. The second CreateNewUser(gList[1]) must then
    // be refused, so the count stays at six.
    Run("for i = 1, table.getn(gList) do\n"
        "  if not IsNameInUse(gList[i]) then CreateNewUser(gList[i]) end\n"
        "end\n"
        "CreateNewUser(gList[1])\n"
        "gUsers = GetNumUsers()\n"
        "gInUse = tostring(IsNameInUse(gList[4]) and IsNameInUse(gList[5]))");
    // kAwkwardNames has six entries, so "6" means every name was accepted and the repeat was not.
    EXPECT_EQ(Global("gUsers"), "6") << "the repeated name was refused";
    EXPECT_EQ(Global("gInUse"), "true");
    for (int i = 0; i < int(expected.size()); ++i)
        EXPECT_EQ(Profile()->GetUserName(i).CStr(), expected[size_t(i)]) << i;

    ASSERT_TRUE(RunUpdatePlayerChoices(*mScript));
    // Six users sit at indices 0 to 5, and the last one created is current, hence "5".
    EXPECT_EQ(Global("gCurrent"), "5");
    EXPECT_EQ(Global("gCount"), "6");
    EXPECT_EQ(SeenNames(), expected);
    // Entry six of kAwkwardNames would assign x if any name were pasted into script text as code,
    // and Global returns "" for a nil global, so an empty x shows that no name ran.
    EXPECT_EQ(Global("x"), "") << "no name ran as code";

    // Renaming and levels take text the same way.
    Run("ChangeCurrentUserName(gList[3]..'!') SetCompletedLevelName(gList[2])\n"
        "gLevel = GetCompletedLevelName()");
    // Lua's gList[3] is expected[2], because script tables count from 1.
    EXPECT_EQ(Profile()->GetCurrentUserName().CStr(), expected[2] + "!");
    EXPECT_EQ(Global("gLevel"), expected[1]);
}

TEST_F(ProfileScript, PlayerChoicesCarryAtMostTenNamesAndTheFullCount)
{
    // With no users, current is -1, count is 0, and no names arrive.
    ASSERT_TRUE(RunUpdatePlayerChoices(*mScript));
    EXPECT_EQ(Global("gCurrent"), "-1");
    EXPECT_EQ(Global("gCount"), "0");
    EXPECT_TRUE(SeenNames().empty());

    Run("for i = 1, 12 do CreateNewUser('P'..i) end SetCurrentUser(3)");
    ASSERT_TRUE(RunUpdatePlayerChoices(*mScript));
    EXPECT_EQ(Global("gCurrent"), "3");
    EXPECT_EQ(Global("gCount"), "12");
    const std::vector<std::string> names = SeenNames();
    // Twelve users exist, but only the first ten in creation order are passed. gCount still
    // reports all twelve.
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "P1");
    EXPECT_EQ(names.back(), "P10");

    Run("UpdatePlayerChoices = nil");
    // Once the global function is gone, RunUpdatePlayerChoices reports false.
    EXPECT_FALSE(RunUpdatePlayerChoices(*mScript));
}

// The player screen's function is looked up as scripts see their globals:
// kept behind "__index" it is found and called; where the script's globals
// refuse the lookup, the refusal is reported and nothing is called.
TEST_F(ProfileScript, UpdatePlayerChoicesIsLookedUpAsScriptsSeeTheirGlobals)
{
    using namespace hmtest;
    // called says whether the screen function should run. logged is text that must appear in the
    // log, or nullptr when none is checked.
    struct Case {
        const char* name;
        std::string script;
        bool called;
        const char* logged;
    };
    const Case cases[] = {
        {"strict", Hostile(kStrictGlobals, {"UpdatePlayerChoices"}), false,
         "undeclared global UpdatePlayerChoices"},
        {"yielding", Hostile(kYieldingGlobals, {"UpdatePlayerChoices"}), false, kYieldingGlobals.error},
        {"shared table metatable", Hostile(kHostileTables, {"UpdatePlayerChoices"}), false,
         "tables refuse reading UpdatePlayerChoices"},
        {"kept behind __index",
         "local kept = UpdatePlayerChoices rawset(_G, 'UpdatePlayerChoices', nil) "
         "setmetatable(_G, {__index = function(t, k) if k == 'UpdatePlayerChoices' then return kept end "
         "end})",
         true, nullptr},
    };
    // kept holds the real function, so each case can put it back after its hostile setup.
    Run("CreateNewUser('Ada') kept = UpdatePlayerChoices");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing gCount lets the check after the case tell whether this case called the
        // function.
        Run("gCount = nil");
        Run(c.script);
        EXPECT_EQ(RunUpdatePlayerChoices(*mScript), c.called);
        // The stack must be empty after both a call and a refusal.
        EXPECT_EQ(lua_gettop(mScript->GetState()), 0);
        if (c.logged) {
            EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
        }
        // Undoes the hostile globals and restores the function before the next case.
        Run(std::string(kUndoHostile) + " UpdatePlayerChoices = kept");
        EXPECT_EQ(Global("gCount"), c.called ? "1" : "");
    }
}

TEST_F(ProfileScript, FunctionsReachTheProfileAndDoNothingWithoutOne)
{
    Run("CreateNewUser('Ada') SetUserTimedMode(false) SetCurrentGameMode(3)\n"
        "LogHighScore(1500.7, 1, nil)\n"
        "gTimed = GetUserTimedMode() gMedals = NumEarnedMedals() gMedal = GetMedalName(0)\n"
        "gType = GetMedalType(0) gMode = GetQZGameModeName(4) gMedalName = GetQZMedalName(1)\n"
        "gToSubmit = NumMedalsToSubmit()");
    EXPECT_EQ(Global("gTimed"), "0");
    EXPECT_EQ(Global("gMedals"), "1");
    // Medal and mode names carry the 0-based index plus one: GetMedalName(0) gives medal1 and
    // GetQZGameModeName(4) gives gamemode5.
    EXPECT_EQ(Global("gMedal"), "marrowdale_medal1");
    EXPECT_EQ(Global("gType"), "0");
    EXPECT_EQ(Global("gMode"), "marrowdale_gamemode5");
    EXPECT_EQ(Global("gMedalName"), "marrowdale_medal2");
    EXPECT_EQ(Global("gToSubmit"), "1");
    // The score 1500.7 is stored as "1500".
    EXPECT_STREQ(TGameState::GetInstance()->GetState("LastGameHiScore").CStr(), "1500");

    Run("SetCurrentUser(-1) DeleteUser(0) gUsers = GetNumUsers()");
    EXPECT_EQ(Global("gUsers"), "0");

    // With no profile, the calls below change nothing. The queries return 0, "" and false,
    // GetQZGameModeName still answers, and the player screen is not updated.
    DestroyPlayerProfile();
    Run("CreateNewUser('Bo') ToggleSoundMute() QuitToMainMenu() PauseTimer() DeleteUser(0)\n"
        "gUsers = GetNumUsers() gName = GetCompletedLevelName() gInUse = tostring(IsNameInUse('Bo'))\n"
        "gMode = GetQZGameModeName(0)");
    EXPECT_EQ(Global("gUsers"), "0");
    EXPECT_EQ(Global("gName"), "");
    EXPECT_EQ(Global("gInUse"), "false");
    EXPECT_EQ(Global("gMode"), "marrowdale_gamemode1");
    EXPECT_EQ(RunUpdatePlayerChoices(*mScript), false);
}

} // namespace
