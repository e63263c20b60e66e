// The player screen: the stored names reach UpdatePlayerChoices as values
// whatever they hold, the toggled button picks the player, and creating,
// switching and deleting through the profile's functions; on the game's
// own screen the texts that carry a name show it as typed.

#include "game/frontend/chooseplayer.h"

#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "core/windows/text/textmarkup.h"
#include "core/windows/widgets/text.h"
#include "core/windows/widgets/textedit.h"

#include "tests/core/script/hostilescripts.h"
#include "tests/game/frontend/frontendtestsupport.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

class ChoosePlayerTest : public hmtest::FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // What the screen's script saw on its last call.
        Run("function UpdatePlayerChoices(current, count, names)\n"
            "  gSeen = current .. '|' .. count\n"
            "  for i = 1, table.getn(names) do gSeen = gSeen .. '|' .. names[i] end\n"
            "end");
        mScreen = MakeScreen();
        ASSERT_NE(mScreen, nullptr);
    }
    TChoosePlayer* MakeScreen()
    {
        std::string buttons;
        for (int i = 0; i < TChoosePlayer::kButtons; ++i)
            buttons += ", Button({ name = 'button" + std::to_string(i) + "', type = kRadio, x = 0, y = " +
                       std::to_string(i * 30) + ", w = 100, h = 30 })";
        Run("MakeDialog({ ChoosePlayerWindow({ name = 'players', x = 0, y = 0, w = 400, h = 400" + buttons + " }) })");
        return Find<TChoosePlayer>("players");
    }
    std::string Seen()
    {
        Run("SetPlayerChoices()");
        return Global("gSeen");
    }

    TChoosePlayer* mScreen = nullptr;
};

TEST_F(ChoosePlayerTest, NamesReachTheScriptAsTheyAre)
{
    EXPECT_EQ(Seen(), "-1|0");
    const std::vector<std::string> names = {"O'Brien", "back\\slash", "a]]b", "Zoë \"q\"", "x')os.exit()--"};
    std::string expected = "|" + std::to_string(names.size());
    for (const std::string& name : names) {
        ASSERT_TRUE(Profile()->CreateNewUser(name.c_str())) << name;
        expected += "|" + name;
    }
    EXPECT_EQ(Seen(), "4" + expected);
    EXPECT_EQ(LogText().find("Lua"), std::string::npos) << LogText();
}

TEST_F(ChoosePlayerTest, TwelvePlayersListTheFirstTenAndCountAll)
{
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(Profile()->CreateNewUser(("p" + std::to_string(i)).c_str()));
    EXPECT_EQ(Seen(), "11|12|p0|p1|p2|p3|p4|p5|p6|p7|p8|p9");
}

TEST_F(ChoosePlayerTest, TheToggledButtonPicksThePlayerToSwitchToOrDelete)
{
    for (const char* name : {"Ada", "Bo", "Cy", "Dee \"]]"})
        ASSERT_TRUE(Profile()->CreateNewUser(name));
    EXPECT_EQ(mScreen->GetCurrentSelectedUser(), 0) << "none toggled";
    Run("SetButtonToggleState('button3', true)");
    EXPECT_EQ(mScreen->GetCurrentSelectedUser(), 3);
    EXPECT_EQ(Global("gSeen"), "<nil>");
    Run("gName = GetSelectedPlayerName()");
    EXPECT_EQ(Global("gName"), "Dee \"]]");

    Run("SetCurrentUser(GetCurrentSelectedUser())");
    EXPECT_STREQ(Profile()->GetCurrentUserName().CStr(), "Dee \"]]");
    Run("SetButtonToggleState('button1', true)");
    Run("DeleteUser(GetCurrentSelectedUser())");
    EXPECT_EQ(Seen(), "0|3|Ada|Cy|Dee \"]]");
}

TEST_F(ChoosePlayerTest, TheFunctionsGoWithTheScreen)
{
    mScreen->GetParent()->RemoveChild(mScreen);
    delete mScreen;
    for (const char* name : {"SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName"})
        EXPECT_EQ(Global(name), "<nil>") << name;
}

// A script may take the screen's functions away and turn its globals
// against the engine: the screen's going still takes them back, and the
// next screen lends them again.
TEST_F(ChoosePlayerTest, TheFunctionsComeAndGoPastHostileGlobals)
{
    const auto names = {"SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName"};
    for (const hmtest::THostileScript& hostile :
         {hmtest::kReadOnlyGlobals, hmtest::kYieldingGlobals, hmtest::kHostileTables}) {
        SCOPED_TRACE(hostile.name);
        Run(hmtest::Hostile(hostile, names));
        mScreen->GetParent()->RemoveChild(mScreen);
        delete mScreen;
        for (const char* name : names)
            EXPECT_EQ(Global(name), "<nil>") << name;
        Run(hmtest::kUndoHostile);
        mScreen = MakeScreen();
        ASSERT_NE(mScreen, nullptr);
        for (const char* name : names)
            EXPECT_EQ(Global(name), "<function>") << name;
    }
}

} // namespace

// The game's own player screen (scripts/chooseplayer.lua) with the game's
// texts: the refusal of a name in use and the question before a delete
// carry the player's name.
class PlayerScreenScript : public hmtest::FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->LoadStringTable(
            TString("::" HM_SOURCE_DIR "/assets/strings.xml")));
    }
    std::string TextOf(const char* name)
    {
        TText* text = Find<TText>(name);
        return text ? text->GetText().CStr() : "<missing>";
    }
};

// A name is the player's own text: never a label of the string table
// ("%Ada" made the whole text "#####"), never markup, never script.
TEST_F(PlayerScreenScript, TheRefusalAndTheDeleteQuestionShowTheNameAsTyped)
{
    const char* names[] = {"%Ada", "%s", "%1%", "100%", "<b>Bo", "{", "back\\slash"};
    for (const char* name : names)
        ASSERT_TRUE(Profile()->CreateNewUser(name)) << name;
    Run("gResult = DoModal('scripts/chooseplayer.lua')");
    Idle();
    ASSERT_NE(Find<TChoosePlayer>("choosePlayerScreen"), nullptr);
    TTextEdit* edit = Find<TTextEdit>("newPlayerName");
    ASSERT_NE(edit, nullptr);
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string shown = EscapeTextMarkup(names[i]).CStr();
        edit->SetText(names[i]);
        Click("choosePlayerCreate");
        EXPECT_EQ(TextOf("newPlayerMessage"), "There is already a player called " + shown + ".");

        Click(("button" + std::to_string(i)).c_str());
        Click("choosePlayerDelete");
        EXPECT_EQ(TextOf("deletePlayerQuestion"), "Delete " + shown + " and all their progress?");
        Click("deletePlayerNo");
        EXPECT_EQ(Find<TText>("deletePlayerQuestion"), nullptr);
    }
    EXPECT_EQ(Profile()->GetNumUsers(), int(std::size(names)));

    // Deleted and made again under the same name.
    Click("button0");
    Click("choosePlayerDelete");
    Click("deletePlayerYes");
    EXPECT_EQ(Profile()->GetNumUsers(), int(std::size(names)) - 1);
    // The last refusal named a player who has gone: it no longer stands.
    EXPECT_EQ(TextOf("newPlayerMessage"), "");
    edit->SetText("%Ada");
    Click("choosePlayerCreate");
    EXPECT_STREQ(Profile()->GetCurrentUserName().CStr(), "%Ada");
    EXPECT_EQ(LogText().find("#####"), std::string::npos) << LogText();
}
