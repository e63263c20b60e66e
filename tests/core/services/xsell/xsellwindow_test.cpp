// The cross-sell window made by a window script: its texts, hidden
// children, button placement and links, filled from a description file.

#include "core/os/system/urlopener.h"
#include "core/platform/filemap.h"
#include "core/services/xsell/xsellwindow.h"
#include "tests/core/script/hostilescripts.h"
#include "tests/core/windows/script/windowscripttestsupport.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

using hmtest::TLabelWindow;

class XSellTest : public hmtest::WindowScriptTest {
protected:
    void SetUp() override
    {
        // Installed before the base SetUp so the type is registered by the time any script runs.
        InstallXSellWindow();
        WindowScriptTest::SetUp();
        const TString folder(mFolder.string().c_str());
        // The data folders point at the test folder, so the config "user:xsell.xml" finds the file
        // that Make writes there.
        SetDataFolders(folder, folder, folder);
        // Launches are captured instead of run: the last argument is the address the window asked
        // to open, and returning true reports success.
        os::SetProgramLauncher([this](const std::vector<std::string>& argv) {
            mOpened.push_back(argv.back());
            return true;
        });
    }
    void TearDown() override
    {
        os::SetProgramLauncher(nullptr);
        WindowScriptTest::TearDown();
        SetDataFolders(TString(""), TString(""), TString(""));
    }

    // The window as a script makes it, with the children a cross-sell
    // screen provides: eight description texts, seven 16 x 10 buttons at
    // (100, 50 + 20 n), the site button and two centred texts.
    TXSellWindow* Make(const std::string& xml, const char* extra = "")
    {
        std::ofstream(mFolder / "xsell.xml") << xml;
        Run(std::string("DoWindow({ typename = 'XSellWindow', name = 'xsell', w = 400, h = 300, config = "
                        "'user:xsell.xml'") +
            extra + " })");
        // A null return lets the test ASSERT instead of crashing when the script made no window.
        auto* window = WindowCast<TXSellWindow>(mRoot->FindChild("xsell", 1));
        if (!window)
            return nullptr;
        // The labels start as "old" so a test can tell which texts SetupXSell replaced.
        for (int n = 1; n <= 8; ++n)
            window->AddChild(new TLabelWindow(("descrip" + std::to_string(n)).c_str(), "old"), false);
        for (int n = 1; n <= 7; ++n)
            AddButton(window, ("xsellbutton" + std::to_string(n)).c_str(), 100, 50 + 20 * n);
        AddButton(window, "gamesite", 200, 250);
        window->AddChild(new TLabelWindow("centertext1", ""), false);
        window->AddChild(new TLabelWindow("centertext2", ""), false);
        return window;
    }
    static TWindow* AddButton(TWindow* parent, const char* name, int x, int y)
    {
        TWindow* button = TWindow::Create();
        button->SetName(name);
        button->MoveTo(x, y);
        button->SetSize(16, 10);
        button->SetFlags(button->GetFlags() | kWindowVisible);
        parent->AddChild(button, false);
        return button;
    }
    static std::string Label(TWindow* window, const char* name)
    {
        auto* label = dynamic_cast<TLabelWindow*>(window->FindChild(name, -1));
        return label ? label->GetLabel().CStr() : "<none>";
    }
    static bool Shown(TWindow* window, const std::string& name)
    {
        return (window->FindChild(name.c_str(), -1)->GetFlags() & kWindowVisible) != 0;
    }

    // Every address passed to the program launcher, in order.
    std::vector<std::string> mOpened;
};

// Three games: one with link text, one with empty link text and one with a file: link, plus both
// centred texts.
constexpr char kThreeGames[] = R"(<xsell>
  <gameinfo description="Lanterns of Fenmoor" linktext="Play now" link="https://games.example/fenmoor"/>
  <gameinfo description="The Salt Clock" linktext="" link="http://games.example/saltclock"/>
  <gameinfo description="Owl Post" link="file:///etc/passwd"/>
  <centertext text1="More from us" text2="Try them free"/>
</xsell>)";

TEST_F(XSellTest, ThreeGamesFillTheirTextsAndHideTheRest)
{
    TXSellWindow* window = Make(kThreeGames);
    ASSERT_NE(window, nullptr);
    Run("SetupXSell()");

    // Only the first game gets an inline link, and its id names the game's button.
    EXPECT_EQ(Label(window, "descrip1"), "Lanterns of Fenmoor <u><font color=\"003cff\"><a "
                                         "id='xsellbutton1'>Play now</a></font></u>");
    EXPECT_EQ(Label(window, "descrip2"), "The Salt Clock") << "an empty link text adds no link";
    EXPECT_EQ(Label(window, "descrip3"), "Owl Post");
    EXPECT_EQ(Label(window, "centertext1"), "More from us");
    EXPECT_EQ(Label(window, "centertext2"), "Try them free");
    // With three games the first three texts and buttons show and the rest hide; the button check
    // stops at seven because there are only seven buttons.
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(Shown(window, "descrip" + std::to_string(n)), n <= 3) << n;
        if (n <= 7) {
            EXPECT_EQ(Shown(window, "xsellbutton" + std::to_string(n)), n <= 3) << n;
        }
    }
    EXPECT_FALSE(Shown(window, "gamesite")) << "no site link";
    // GetGameLink counts from 1, so 2 is the second game.
    EXPECT_EQ(std::string(window->GetGameLink(2).CStr()), "http://games.example/saltclock");
}

TEST_F(XSellTest, OnlyWebLinksOpenAndOnlyLinksThatExist)
{
    ASSERT_NE(Make(kThreeGames), nullptr);
    Run("SetupXSell()");
    const struct {
        int n;
        const char* opened;
    } cases[] = {
        {1, "https://games.example/fenmoor"},
        {2, "http://games.example/saltclock"},
        {3, nullptr}, // a "file:" link
        {0, nullptr}, // no site link: the empty link is refused
        {4, nullptr}, // no fourth game
        {8, nullptr}, // out of range: ignored
        {-1, nullptr},
    };
    // Each case clears mOpened, then checks that exactly the listed address, or nothing, was
    // launched.
    for (const auto& c : cases) {
        mOpened.clear();
        Run("LaunchGameLink(" + std::to_string(c.n) + ")");
        EXPECT_EQ(mOpened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.n;
    }
    // Besides opening nothing, the out-of-range 8 leaves a line in the log.
    EXPECT_NE(LogText().find("there is no link 8"), std::string::npos);
}

TEST_F(XSellTest, ProgramAndSiteLinksAndMoreThanSevenGames)
{
    // The site link is a shell command rather than a web address, and nine games overflow the
    // seven slots.
    std::string xml = "<xsell><sitelink link=\"xterm -e sh\"/>";
    for (int n = 1; n <= 9; ++n)
        xml += "<gameinfo description=\"Game " + std::to_string(n) + "\" link=\"https://games.example/" +
               std::to_string(n) + "\"/>";
    TXSellWindow* window = Make(xml + "</xsell>");
    ASSERT_NE(window, nullptr);
    Run("SetupXSell() LaunchGameLink(0) LaunchGameLink(7)");
    EXPECT_EQ(mOpened, std::vector<std::string>{"https://games.example/7"}) << "a program is no link";
    EXPECT_TRUE(Shown(window, "gamesite"));
    EXPECT_EQ(Label(window, "descrip7"), "Game 7");
    // Games eight and nine find no slot: the eighth text keeps "old", stays hidden, and the log
    // notes the overflow.
    EXPECT_EQ(Label(window, "descrip8"), "old") << "room for seven games";
    EXPECT_FALSE(Shown(window, "descrip8"));
    EXPECT_NE(LogText().find("more than 7 games"), std::string::npos);
}

TEST_F(XSellTest, AMissingDescriptionHidesEveryGameAndKeepsTheTexts)
{
    TXSellWindow* window = Make(kThreeGames);
    ASSERT_NE(window, nullptr);
    // The file is removed after the window is made but before SetupXSell reads it.
    std::filesystem::remove(mFolder / "xsell.xml");
    Run("SetupXSell()");
    EXPECT_EQ(Label(window, "descrip1"), "old");
    for (int n = 1; n <= 7; ++n)
        EXPECT_FALSE(Shown(window, "xsellbutton" + std::to_string(n))) << n;
    // With no description the site button stays shown, unlike with kThreeGames, where it is
    // hidden.
    EXPECT_TRUE(Shown(window, "gamesite"));
}

TEST_F(XSellTest, ButtonsAreCentredOnTheirLayoutPositionsOnce)
{
    TXSellWindow* window = Make(kThreeGames);
    ASSERT_NE(window, nullptr);
    Run("SetupXSell()");
    // (92, 65, 108, 75) is the 16 x 10 button centred on its layout point (100, 70): 100 - 8 = 92
    // and 70 - 5 = 65.
    EXPECT_EQ(window->FindChild("xsellbutton1", 1)->GetRect(), TRect(92, 65, 108, 75));
    // A second setup leaves the rect unchanged, so each button is centred only once.
    Run("SetupXSell()");
    EXPECT_EQ(window->FindChild("xsellbutton1", 1)->GetRect(), TRect(92, 65, 108, 75)) << "moved again";

    // With "autoexpand" the screen positions are turned into the parent's.
    mRoot->FindChild("xsell", 1)->SetName("first");
    TXSellWindow* moved = Make(kThreeGames, ", x = 40, y = 30, autoexpand = true");
    ASSERT_NE(moved, nullptr);
    // The window really sits at x = 40, so the matching button rect below does not come from an
    // unmoved window.
    ASSERT_EQ(moved->GetRect().left, 40);
    Run("SetupXSell()");
    EXPECT_EQ(moved->FindChild("xsellbutton1", 1)->GetRect(), TRect(92, 65, 108, 75));
}

TEST_F(XSellTest, TheScriptFunctionsFollowTheLastWindowAndGoWithIt)
{
    // Windows made directly, without a script, still lend the script functions; each new window
    // takes them over.
    auto* first = new TXSellWindow();
    auto* second = new TXSellWindow();
    delete first;
    EXPECT_EQ(Global("SetupXSell"), "<function>") << "still the second window's";
    delete second;
    // Deleting the last window removes both globals.
    EXPECT_EQ(Global("SetupXSell"), "<nil>");
    EXPECT_EQ(Global("LaunchGameLink"), "<nil>");
}

// A script may take the cross-sell functions away and turn its globals
// against the engine: the window's going, as the window manager deletes it,
// and a later window's coming still take the functions back and lend them.
TEST_F(XSellTest, TheFunctionsComeAndGoPastHostileGlobals)
{
    for (const hmtest::THostileScript& hostile :
         {hmtest::kReadOnlyGlobals, hmtest::kYieldingGlobals, hmtest::kHostileTables}) {
        SCOPED_TRACE(hostile.name);
        ASSERT_NE(Make("<xsell></xsell>"), nullptr);
        // The hostile script turns the globals for the two function names against the engine
        // before the window goes.
        Run(hmtest::Hostile(hostile, {"SetupXSell", "LaunchGameLink"}));
        Run("DestroyWindow('xsell')");
        // Idle gives the window manager its turn to delete the window, after which it is no longer
        // found.
        Idle();
        EXPECT_EQ(mRoot->FindChild("xsell", -1), nullptr);
        EXPECT_EQ(Global("SetupXSell"), "<nil>");
        auto* later = new TXSellWindow();
        EXPECT_EQ(Global("SetupXSell"), "<function>");
        EXPECT_EQ(Global("LaunchGameLink"), "<function>");
        delete later;
        EXPECT_EQ(Global("SetupXSell"), "<nil>");
        EXPECT_EQ(Global("LaunchGameLink"), "<nil>");
        // Undone each round so that the next hostile script starts from ordinary globals.
        Run(hmtest::kUndoHostile);
    }
}

} // namespace
