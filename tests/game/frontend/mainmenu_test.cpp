// The main menu: the welcome line and which buttons show for no player, a
// new player and a returning one; the decorations from the style keys; the
// music, the player's mute and the script functions' lifetime.

#include "core/graphics/sprites/sprite.h"
#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "core/sound/soundmanager.h"
#include "core/windows/screen.h"
#include "core/windows/windowmanager.h"
#include "core/windows/widgets/text.h"
#include "game/frontend/mainmenu.h"

#include "tests/game/frontend/frontendtestsupport.h"

#include <filesystem>
#include <fstream>

namespace {

class MainMenuTest : public hmtest::FrontEndTest {
protected:
    TMainMenu* Open(const std::string& keys = "")
    {
        Run("MakeDialog({ MainMenu({ name = 'menu', x = 0, y = 0, w = 800, h = 600" + keys +
            ", Text({ name = 'welcome', x = 0, y = 0, w = 400, h = 30 }),"
            "  Button({ name = 'changeplayer', x = 0, y = 40, w = 100, h = 30 }),"
            "  Button({ name = 'newGame', x = 0, y = 80, w = 100, h = 30 }),"
            "  Button({ name = 'continue', x = 0, y = 120, w = 100, h = 30 }) }) })");
        return Find<TMainMenu>("menu");
    }
    // "w" welcome, "p" change player, "n" new game, "c" continue: the
    // letters of those shown.
    std::string Buttons()
    {
        std::string seen;
        for (const auto& [name, letter] : {std::pair{"welcome", 'w'}, {"changeplayer", 'p'}, {"newGame", 'n'},
                                           {"continue", 'c'}})
            if (Shown(name))
                seen += letter;
        return seen;
    }
};

TEST_F(MainMenuTest, WhatShowsForNoPlayerANewPlayerAndAReturningOne)
{
    const std::filesystem::path strings = mFolder / "strings.xml";
    std::ofstream(strings) << "<Workbook><Worksheet><Table><Row><Cell><Data>welcome</Data></Cell>"
                              "<Cell><Data>Welcome, %1%!</Data></Cell></Row></Table></Worksheet></Workbook>";
    ASSERT_TRUE(TPlatform::GetInstance()->GetStringTable()->LoadStringTable(("::" + strings.string()).c_str()));
    ASSERT_NE(Open(), nullptr);
    Run("SetWelcomeName()");
    EXPECT_EQ(Buttons(), "n") << "first start";

    // The name shows as typed, markup and quotes included.
    ASSERT_TRUE(Profile()->CreateNewUser("Zoë \"<b>]]\\"));
    Run("SetWelcomeName()");
    EXPECT_EQ(Buttons(), "n") << "welcome and change player stay as they were";
    TText* welcome = Find<TText>("welcome");
    ASSERT_NE(welcome, nullptr);
    const std::string line = welcome->GetText().CStr();
    EXPECT_EQ(line, "Welcome, Zoë \"\\<b>]]\\\\!");

    // A name is the player's text, never a label of the string table.
    for (const char* name : {"%Ada", "%welcome%"}) {
        ASSERT_TRUE(Profile()->CreateNewUser(name));
        Run("SetWelcomeName()");
        EXPECT_EQ(std::string(welcome->GetText().CStr()), std::string("Welcome, ") + name + "!");
    }

    Profile()->SetCompletedLevelName("level/level.lua");
    Run("SetWelcomeName()");
    EXPECT_EQ(Buttons(), "c");
}

// The menu draws again on every frame only while decorations move.
TEST_F(MainMenuTest, DecorationsComeFromTheStyleKeysUpToTheFirstGap)
{
    const struct {
        const char* keys;
        size_t sprites;
    } cases[] = {
        {"", 0},
        {", AnimTex0 = 'fx/a', AnimTex1 = 'fx/b', AnimX1 = 40", 2},
        {", AnimTex1 = 'fx/b'", 0},
    };
    for (const auto& c : cases) {
        TMainMenu* menu = Open(c.keys);
        ASSERT_NE(menu, nullptr) << c.keys;
        ASSERT_NE(menu->GetDecorations(), nullptr);
        EXPECT_EQ(menu->GetDecorations()->GetChildren().size(), c.sprites) << c.keys;
        TWindowManager* windows = GetWindowManager();
        ASSERT_NE(windows, nullptr);
        mClock.Advance(1000); // past the last frame's turn
        windows->DrawFrame();
        ASSERT_FALSE(windows->IsDirty()) << c.keys;
        menu->Draw();
        EXPECT_EQ(windows->IsDirty(), c.sprites > 0) << c.keys;
        menu->GetParent()->RemoveChild(menu);
        delete menu;
    }
}

TEST_F(MainMenuTest, TheMenuPlaysItsMusicStopsTheScreenFillAndKeepsTheMute)
{
    mSound->SetMasterVolume(0);
    ASSERT_NE(Open(), nullptr);
    EXPECT_FLOAT_EQ(mSound->GetGroupVolume(-1), 1.0f) << "a finished fade-out left it at 0";
    EXPECT_TRUE(mRoot->IsNeverFill());

    Profile()->ToggleSoundMute();
    ASSERT_TRUE(Profile()->IsSoundMuted());
    ASSERT_NE(Open(), nullptr);
    EXPECT_FLOAT_EQ(mSound->GetGroupVolume(-1), 0.0f) << "the player's mute holds";
}

TEST_F(MainMenuTest, TheScriptFunctionsLiveAsLongAsTheMenu)
{
    TMainMenu* menu = Open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Global("SetWelcomeName"), "<function>");
    EXPECT_EQ(Global("StartGame"), "<function>");
    menu->GetParent()->RemoveChild(menu);
    delete menu;
    EXPECT_EQ(Global("SetWelcomeName"), "<nil>");
    EXPECT_EQ(Global("StartGame"), "<nil>");
}

} // namespace
