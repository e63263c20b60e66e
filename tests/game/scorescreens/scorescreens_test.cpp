// The score table and the submission dialog, built by the game's own
// scripts, against the local score server on a loopback port.

#include "core/platform/gamestate.h"
#include "core/platform/settings.h"
#include "core/platform/stringtable.h"
#include "core/services/http/simplehttp.h"
#include "core/services/scores/qzhiscores.h"
#include "core/windows/text/textlayout.h"
#include "core/windows/text/textmarkup.h"
#include "core/windows/widgets/text.h"
#include "core/windows/widgets/textedit.h"
#include "core/windows/windowmessages.h"
#include "game/frontend/customtextedit.h"
#include "game/scorescreens/hiscore.h"
#include "game/scorescreens/serversubmit.h"
#include "tests/core/script/hostilescripts.h"
#include "tests/game/windows/gamewindowtestsupport.h"
#include "tools/scoreserver/scoreserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The key the local server is built with.
constexpr const char* kKey = "SG9sbG93bWVy";
// The game mode under which the server rows and the earlier account entry are filed.
constexpr const char* kGameMode = "marrowdale_gamemode1";
// The text expected when the server stays silent until the client gives up.
constexpr const char* kUnable = "Unable to connect to server. Please try again later.";

// Registers only the window types the two screens' scripts make, as the
// game registers them: this program runs under ThreadSanitizer, which then
// builds none of the game's other windows.
class ScoreScreens : public hmtest::GameWindowFixture {
protected:
    void RegisterWindowTypes() override
    {
        mManager->AddWindowType("HiscoreWindow", &THiscore::Create);
        RegisterSubmitWindow(*mManager);
        mManager->AddWindowType("TextEdit", &TCustomTextEdit::Create);
    }
    // Runs the fixture's own SetUp first and stops on its fatal failures; the server must be
    // running before its URL is written for the profile to find.
    void SetUp() override
    {
        GameWindowFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        SetSetting("qzgamehandle", "Brass Ledger: Hollowmere");
        ASSERT_TRUE(mServer.Start(0));
        // The score manager finds the server through "hiscoreserver.txt" in
        // the current folder when the profile makes it.
        std::ofstream(mFolder / "hiscoreserver.txt") << mServer.GetUrl() << "\n";
        // The current folder is changed only around CreatePlayerProfile, so that the profile reads
        // hiscoreserver.txt from mFolder; it is then restored for everything after.
        const std::filesystem::path home = std::filesystem::current_path();
        std::filesystem::current_path(mFolder);
        CreatePlayerProfile(L);
        std::filesystem::current_path(home);
        ASSERT_NE(Profile(), nullptr);
        // Short HTTP timeouts, so that the silent-server case fails within WaitFor's five-second
        // limit.
        Scores().GetHttp().SetTimeouts(500, 800);
        mPlatform->GetStringTable()->LoadStartupTables();
        // The scores are 100 plus the first letter's code: Ada 100 + 65 = 165, Cleo 100 + 67 =
        // 167, and Bram gets 300. This gives the ranks Bram, Cleo, Ada that the local table
        // checks.
        for (const char* player : {"Ada", "Bram", "Cleo"}) {
            ASSERT_TRUE(Profile()->CreateNewUser(player));
            Profile()->LogHighScore(player[0] == 'B' ? 300 : 100 + player[0], false, false);
        }
    }
    void TearDown() override
    {
        mServer.Stop();
        GameWindowFixture::TearDown();
    }

    static TQzHiscores& Scores() { return Profile()->GetScores(); }

    // Opens a screen script the way the menus do; the script waits in it.
    void Open(const char* script)
    {
        // The modal's result lands in the script global gResult, which the tests read through
        // Global; Idle lets the screen build before it is looked up.
        Run(std::string("gResult = DoModal('") + script + "')");
        Idle();
    }
    THiscore* OpenTable()
    {
        Open("scripts/hiscore.lua");
        // Null when the script made no window named "hiscorewindow".
        return Find<THiscore>("hiscorewindow");
    }
    void CloseTop()
    {
        // Pops whatever modal is on top, by its id; tests rely on the window being gone from the
        // tree once the two idle passes have run.
        mManager->PopModalByName(mManager->GetTopModal()->GetIdString());
        Idle();
        Idle();
    }
    // Lets the fake clock and the real one run until `done` holds (the HTTP
    // transfer is real); false after five seconds.
    bool WaitFor(const std::function<bool()>& done)
    {
        // The deadline uses the real clock, because the fake clock that Pass moves does not
        // measure the real transfer.
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            // Each round moves the fake clock and idles, then sleeps 2 ms so the loopback transfer
            // can progress.
            Pass(20, 20);
            if (done())
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // The text of a shown text window; "-" when it is hidden or missing.
    std::string Shown(const std::string& name)
    {
        TText* text = Find<TText>(name.c_str());
        // A missing window and a hidden one both give "-", so "-" only says that no text is shown.
        return text && (text->GetFlags() & kWindowVisible) ? text->GetText().CStr() : "-";
    }
    // This class's Shown(const std::string&) hides the fixture's Shown, so the fixture's version
    // must be named explicitly.
    bool Visible(const char* name) { return GameWindowFixture::Shown(name); }
    void Press(const char* button)
    {
        TWindow* window = mRoot->FindChild(button, -1);
        ASSERT_NE(window, nullptr) << button;
        // Sends the button's press message straight to it, skipping mouse hit-testing; ClickSubmit
        // is used where the real mouse path matters.
        window->SendMessage(new TMessage(kButtonPress, button, nullptr));
        Idle();
    }
    // Server rows "P01".. with falling scores; every third under an account.
    void AddServerRows(int count)
    {
        // For example, i = 1 gives "P01" with 9999 and i = 3 gives "P03" with 9997 and the
        // password "pw". Scores fall with i, so the server ranks the rows P01, P02, and so on, and
        // every third row is under an account.
        for (int i = 1; i <= count; ++i) {
            TScoreBookSubmission row;
            row.mGameMode = kGameMode;
            row.mName = TString::Format("P%02d", i).CStr();
            row.mPassword = i % 3 == 0 ? "pw" : "";
            row.mGuid = "guid" + std::to_string(i);
            row.mScore = 10000 - i;
            mServer.GetBook().SubmitScore(row);
        }
    }
    void Click(int x, int y)
    {
        Send(kEventMouseDown, x, y);
        Send(kEventMouseUp, x, y);
        Idle();
    }
    // As typing does: the text, then the edit's change message.
    void SetEdit(const char* name, const char* text)
    {
        TTextEdit* edit = Find<TTextEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        edit->SetText(text);
        // SetText alone sends no change message, so the message is sent here to let the dialog's
        // script react, for example by showing "submittoserver".
        edit->SendMessage(new TMessage(kTextEditChanged, name, nullptr));
    }
    // Presses "submittoserver" as the player does (its command runs in the
    // dialog's script).
    void ClickSubmit()
    {
        TWindow* button = mRoot->FindChild("submittoserver", -1);
        ASSERT_NE(button, nullptr);
        // Clicks the button's centre: a rect from 100 to 200 across gives x = 150.
        const TRect rect = button->GetScreenRect();
        Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // Checks presence in the window tree, not visibility, so it turns false only once the dialog
    // has been removed.
    bool SubmitOpen() { return mRoot->FindChild("submitwindow", -1) != nullptr; }

    // Constructed with kKey, started in SetUp and stopped in TearDown before the fixture's own
    // teardown.
    TScoreServer mServer{kKey};
};

TEST_F(ScoreScreens, LocalTableShowsThePlayersRankedAndTheOffer)
{
    THiscore* screen = OpenTable();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetState(), THiscore::kLocal);
    const char* expected[][3] = {{"1.", "Bram", "300"}, {"2.", "Cleo", "167"}, {"3.", "Ada", "165"}};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(Shown(std::to_string(n)), expected[n - 1][0]);
        EXPECT_EQ(Shown("name" + std::to_string(n)), expected[n - 1][1]);
        EXPECT_EQ(Shown("score" + std::to_string(n)), expected[n - 1][2]);
    }
    for (int n = 4; n <= 10; ++n)
        EXPECT_EQ(Shown("name" + std::to_string(n)), "-") << n;
    // In the local state the offer to view and submit to the server is shown, while the server
    // table's parts are hidden.
    for (const char* part : {"local", "info", "eligible", "eligibleasterisk", "rightpanel", "submit", "view"})
        EXPECT_TRUE(Visible(part)) << part;
    for (const char* part :
         {"topplayers", "global", "rightpanelsmall", "scrollup", "scrolldown", "p1_1", "viewlocal"})
        EXPECT_FALSE(Visible(part)) << part;
}

TEST_F(ScoreScreens, LocalOnlyGameNeverOffersTheServer)
{
    // With "hiscorelocal" set, the table shows "topplayers" and hides every server-related part.
    SetSetting("hiscorelocal", "1");
    THiscore* screen = OpenTable();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Shown("name1"), "Bram");
    EXPECT_TRUE(Visible("topplayers"));
    for (const char* part : {"local", "info", "eligible", "rightpanel", "rightpanelsmall", "submit", "view"})
        EXPECT_FALSE(Visible(part)) << part;
    // The layout places the table so that the move puts it in the middle.
    EXPECT_EQ(mRoot->FindChild("leftpanel", -1)->GetScreenRect().left, 60 + 130);
    EXPECT_FALSE(Visible("noscores"));
}

TEST_F(ScoreScreens, AnEmptyLocalTableSaysThereAreNoScoresYet)
{
    SetSetting("hiscorelocal", "1");
    // With all three players removed there is no row, so "noscores" replaces the first row.
    for (const char* player : {"Ada", "Bram", "Cleo"})
        Scores().RemoveUser(player);
    ASSERT_NE(OpenTable(), nullptr);
    EXPECT_FALSE(Visible("name1"));
    EXPECT_TRUE(Visible("noscores"));
}

TEST_F(ScoreScreens, ServerTableScrollsByTenAndKeepsFiveOnTheLastPage)
{
    // There are 23 rows, so the last page starts at scroll 18 (23 - 5) and shows P19 to P23, five
    // rows, instead of stepping on to 20.
    AddServerRows(23);
    THiscore* screen = OpenTable();
    ASSERT_NE(screen, nullptr);
    Press("view");
    // The request is still in flight right after the press; the real state is awaited below.
    EXPECT_EQ(screen->GetState(), THiscore::kWaitTables);
    EXPECT_TRUE(Visible("server"));
    ASSERT_TRUE(WaitFor([&] { return screen->GetState() == THiscore::kServer; }))
        << screen->GetErrorText().CStr();
    EXPECT_EQ(Shown("category"), "All Time");
    EXPECT_TRUE(Visible("global"));
    EXPECT_TRUE(Visible("yourrankglobalinfo"));

    struct {
        int scroll;
        const char* first;
        const char* last; // in the last shown row
        int lastRow;
        bool up, down;
    } const pages[] = {
        {0, "P01", "P10", 10, false, true},
        {10, "P11", "P20", 10, true, true},
        {18, "P19", "P23", 5, true, false},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.scroll);
        EXPECT_EQ(screen->GetScroll(), page.scroll);
        EXPECT_EQ(Shown("name1"), page.first);
        EXPECT_EQ(Shown("1"), std::to_string(page.scroll + 1) + ".");
        EXPECT_EQ(Shown("name" + std::to_string(page.lastRow)), page.last);
        if (page.lastRow < 10) {
            EXPECT_EQ(Shown("name" + std::to_string(page.lastRow + 1)), "-");
        }
        EXPECT_EQ(Visible("scrollup"), page.up);
        EXPECT_EQ(Visible("scrolldown"), page.down);
        Press("scrolldown");
    }
    // Rows sent under an account carry the marker: P03 is row 3 of page 1.
    Press("scrollup");
    Press("scrollup");
    Press("scrollup");
    EXPECT_EQ(screen->GetScroll(), 0);
    // P03 was sent with a password, so its row marker p1_3 shows, while P02's marker stays hidden.
    EXPECT_TRUE(Visible("p1_3"));
    EXPECT_FALSE(Visible("p1_2"));

    // Two tables: left of the first is the last.
    Press("categoryleft");
    EXPECT_EQ(screen->GetCategory(), 1);
    ASSERT_TRUE(WaitFor([&] { return screen->GetState() == THiscore::kServer; }));
    EXPECT_EQ(Shown("category"), "This Week");
    Press("viewlocal");
    EXPECT_EQ(screen->GetState(), THiscore::kLocal);
    EXPECT_EQ(Shown("name1"), "Bram");
}

TEST_F(ScoreScreens, FailedRequestShowsTheError)
{
    // Every request gets this reply, so the table ends in kError, shows the message element's text
    // and hides the server parts.
    mServer.SetFixedReply("<hiscore><message>The ledger is closed</message></hiscore>");
    THiscore* screen = OpenTable();
    ASSERT_NE(screen, nullptr);
    Press("view");
    ASSERT_TRUE(WaitFor([&] { return screen->GetState() == THiscore::kError; }));
    EXPECT_EQ(Shown("error"), "The ledger is closed");
    EXPECT_FALSE(Visible("server"));
}

TEST_F(ScoreScreens, LongNameShrinksUntilItFits)
{
    // The long name's score of 900 ranks first, so it lands in row 1; Bram's row 2 keeps size 20
    // while row 1 shrinks below kFitStartSize until its text bounds end inside the window.
    ASSERT_TRUE(Profile()->CreateNewUser("Wwwwwwwwwwwwwwwwwwwwwww"));
    Profile()->LogHighScore(900, false, false);
    THiscore* screen = OpenTable();
    ASSERT_NE(screen, nullptr);
    TText* wide = Find<TText>("name1");
    TText* fits = Find<TText>("name2");
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(wide->GetText(), TString("Wwwwwwwwwwwwwwwwwwwwwww"));
    EXPECT_LT(wide->GetLayout()->GetSize(), THiscore::kFitStartSize);
    TRect bounds;
    wide->GetTextBounds(bounds);
    EXPECT_LT(bounds.right, wide->GetWidth());
    EXPECT_EQ(fits->GetLayout()->GetSize(), 20);
}

TEST_F(ScoreScreens, GetStateBelongsToTheGameStatesAgainAfterTheScreen)
{
    // Inside the table, GetState is the screen's own and gives 0. After closing, the game-state
    // GetState answers 7 again, the screen's UpdateText and SubmissionDone are gone, and
    // LaunchPrivacyPolicy stays.
    Run("SetState('hiscorecheck', 7)");
    THiscore* screen = OpenTable();
    ASSERT_NE(screen, nullptr);
    Run("gDuring = GetState()");
    EXPECT_EQ(Global("gDuring"), "0");
    CloseTop();
    EXPECT_EQ(Find<THiscore>("hiscorewindow"), nullptr);
    Run("gAfter = GetState('hiscorecheck')");
    EXPECT_EQ(Global("gAfter"), "7");
    EXPECT_EQ(Global("UpdateText"), "<nil>");
    EXPECT_EQ(Global("SubmissionDone"), "<nil>");
    EXPECT_NE(Global("LaunchPrivacyPolicy"), "<nil>");
}

// Row windows of another class are skipped, not used.
TEST_F(ScoreScreens, RowWindowOfAnotherClassIsSkipped)
{
    // name1 is a plain Window, not a Text, yet score1 is still filled with the top score, 300.
    Run("MakeDialog({ HiscoreWindow({ name = 'odd', x = 0, y = 0, w = 400, h = 300,"
        "  Window({ name = 'name1', x = 0, y = 0, w = 200, h = 30 }),"
        "  Text({ name = 'score1', x = 200, y = 0, w = 100, h = 30, label = '' }),"
        "  Window({ name = 'rightpanel' }), Window({ name = 'rightpanelsmall' }),"
        "  Window({ name = 'leftpanel' }), Window({ name = 'scrollup' }), Window({ name = 'scrolldown' }) }) "
        "})");
    THiscore* screen = Find<THiscore>("odd");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Shown("score1"), "300");
}

// Players' names are their own text in the rows and in the dialog's name
// field: never labels of the string table, markup or script.
TEST_F(ScoreScreens, NamesShowAsTypedInTheRowsAndTheNameField)
{
    // The names hold a percent sign, a format directive, markup and a brace; each row shows the
    // name through EscapeTextMarkup, so it displays as typed.
    const char* names[] = {"%Ada", "%s", "<b>Bo", "{"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Profile()->CreateNewUser(names[i])) << names[i];
        Profile()->LogHighScore(1000 - i, false, false);
    }
    ASSERT_NE(OpenTable(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Shown("name" + std::to_string(i + 1)), EscapeTextMarkup(names[i]).CStr()) << names[i];

    // The stored name reaches the dialog's name field unchanged.
    Profile()->SetUserString("_anonusername", "%Ada <b>{");
    Run("gResult = DoModal('scripts/submit.lua')");
    Idle();
    ASSERT_NE(Find<TTextEdit>("nameedit"), nullptr);
    EXPECT_STREQ(Find<TTextEdit>("nameedit")->GetText().CStr(), "%Ada <b>{");
}

class ScoreSubmission : public ScoreScreens {
protected:
    // The table, then the dialog over it, as its "submit" button opens it.
    void OpenDialog()
    {
        mScreen = OpenTable();
        ASSERT_NE(mScreen, nullptr);
        Run("gResult = DoModal('scripts/submit.lua')");
        Idle();
        ASSERT_TRUE(SubmitOpen());
    }
    // The number of forms the server has received; comparing it before and after a submit tells
    // whether anything was sent.
    int FormCount() { return int(mServer.GetForms().size()); }

    THiscore* mScreen = nullptr;
};

TEST_F(ScoreSubmission, QualifyingScoreClosesTheDialogAndShowsTheNewRow)
{
    OpenDialog();
    // "submittoserver" shows only while the name or the account field holds text.
    EXPECT_FALSE(Visible("submittoserver"));
    SetEdit("nameedit", "Cleo the Sleuth");
    EXPECT_TRUE(Visible("submittoserver"));
    SetEdit("nameedit", "");
    EXPECT_FALSE(Visible("submittoserver"));
    SetEdit("accountedit", "x");
    EXPECT_TRUE(Visible("submittoserver"));
    SetEdit("accountedit", "");
    SetEdit("nameedit", "Cleo the Sleuth");
    ClickSubmit();
    // While the request runs, the connecting panel replaces the edit fields.
    EXPECT_TRUE(Visible("submitconnect"));
    EXPECT_FALSE(Visible("nameedit"));
    ASSERT_TRUE(WaitFor([&] { return !SubmitOpen(); }));
    Idle();
    EXPECT_EQ(Global("gResult"), "qualified");
    EXPECT_EQ(Profile()->GetUserString("_anonusername", ""), TString("Cleo the Sleuth"));
    EXPECT_FALSE(Scores().GetEntry(0, nullptr, nullptr, nullptr, 0));

    // Called as the dialog's caller would call it; the table then loads the server rows, where the
    // new name carries Cleo's 167 (100 + 67).
    Run("SubmissionDone(true)");
    ASSERT_TRUE(WaitFor([&] { return mScreen->GetState() == THiscore::kServer; }));
    EXPECT_EQ(Shown("name1"), "Cleo the Sleuth");
    EXPECT_EQ(Shown("score1"), "167");
    EXPECT_TRUE(Visible("congratulations"));
    EXPECT_FALSE(Visible("yourrankglobalinfo"));
    EXPECT_FALSE(Visible("dnq"));
}

TEST_F(ScoreSubmission, FailuresShowTheirTextAndKeepTheDialog)
{
    struct {
        const char* what;
        const char* name;
        std::function<void(TScoreServer&)> server;
        const char* error;
        bool sends;
    } const cases[] = {
        {"server error", "Cleo",
         [](TScoreServer& s) { s.SetFixedReply("<hiscore><message>Not today</message></hiscore>"); },
         "Not today", true},
        {"timeout", "Cleo", [](TScoreServer& s) { s.SetSilent(true); }, kUnable, true},
        {"refused name", "Cl\xC3\xA9o", [](TScoreServer&) {},
         "That name cannot be sent. Please use plain letters.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's fixed reply and silence before the warm-up request.
        mServer.SetFixedReply("");
        mServer.SetSilent(false);
        // A request that went well before must not answer for this one.
        Scores().RequestCategories();
        ASSERT_TRUE(WaitFor([&] { return Scores().Poll(nullptr, 0, nullptr) == 0; }));
        c.server(mServer);
        OpenDialog();
        const int forms = FormCount();
        SetEdit("nameedit", c.name);
        ClickSubmit();
        if (!c.sends) {
            EXPECT_EQ(Shown("submiterror"), c.error);
        } else {
            ASSERT_TRUE(WaitFor([&] { return Visible("submiterror"); })) << LogText();
            EXPECT_EQ(Shown("submiterror"), c.error);
        }
        EXPECT_EQ(FormCount() > forms, c.sends);
        EXPECT_TRUE(Visible("submiterrorok"));
        EXPECT_FALSE(Visible("submitconnect"));
        // Even after more time passes, a failure keeps the dialog open and leaves gResult unset.
        Pass(200);
        EXPECT_TRUE(SubmitOpen());
        EXPECT_EQ(Global("gResult"), "<nil>");
        // Silence is turned off before closing; the two pops remove the dialog, then the table.
        mServer.SetSilent(false);
        CloseTop();
        CloseTop();
    }
}

TEST_F(ScoreSubmission, AwkwardAccountAndPasswordTravelAsTheyStandAndStayOutOfLogAndGlobals)
{
    // Quotes, backslashes, "]]", "--" and a newline: characters that would break a script string
    // if they were pasted into one.
    const std::string account = "o'Hara \"Q\" \\ ]] x";
    const std::string password = "p'w\"d\\]]\n--]]";
    // The account exists: the submission passes only with the password as
    // it was typed.
    TScoreBookSubmission earlier;
    earlier.mGameMode = kGameMode;
    earlier.mName = account;
    earlier.mPassword = password;
    earlier.mGuid = "earlier";
    earlier.mScore = 5;
    // The account already holds an entry, so the submission succeeds only with the exact password,
    // and the book then holds 2 entries.
    mServer.GetBook().SubmitScore(earlier);
    OpenDialog();
    SetEdit("accountedit", account.c_str());
    SetEdit("passedit", password.c_str());
    // Ticking "remember" makes the score manager store the account and password read back below.
    Run("SetButtonToggleState('remember', true)");
    ClickSubmit();
    ASSERT_TRUE(WaitFor([&] { return !SubmitOpen(); })) << Shown("submiterror") << LogText();
    Idle();
    EXPECT_EQ(Global("gResult"), "qualified");
    TString storedAccount, storedPassword;
    ASSERT_TRUE(Scores().GetCredentials(&storedAccount, &storedPassword));
    EXPECT_EQ(std::string(storedAccount.CStr()), account);
    EXPECT_EQ(std::string(storedPassword.CStr()), password);
    // The server's reply for the account holds its escaped name followed by a quote, so the
    // account arrived whole.
    EXPECT_NE(
        mServer.GetBook().ScoresReply(kGameMode, "", 10, account).find(TScoreBook::Escape(account) + "\""),
        std::string::npos);
    EXPECT_EQ(mServer.GetBook().GetEntryCount(kGameMode), 2);

    // Next time the dialog offers the account and the edit holds the
    // password; no script global does.
    Run("gResult = DoModal('scripts/submit.lua')");
    Idle();
    ASSERT_TRUE(SubmitOpen());
    EXPECT_EQ(std::string(Find<TTextEdit>("accountedit")->GetText().CStr()), account);
    EXPECT_EQ(std::string(Find<TTextEdit>("passedit")->GetText().CStr()), password);
    EXPECT_EQ(Global("gPassEdit"), "<nil>");
    Run("gRemembered = GetButtonToggleState('remember')");
    EXPECT_EQ(Global("gRemembered"), "true");

    // No part of the password may appear in the log.
    const std::string log = LogText();
    EXPECT_EQ(log.find("p'w"), std::string::npos);
    EXPECT_EQ(log.find("--]]"), std::string::npos);
}

TEST_F(ScoreSubmission, SetupValuesForAPlayerWithoutAScore)
{
    ASSERT_TRUE(Profile()->CreateNewUser("Dora"));
    // For a player with no score, the setup values are score 0, an empty name and remember off.
    Run("gSetup = GetLuaServerSubmitSetupVars(false)");
    Run("gScore = gSetup.eligibleScore; gName = gSetup.name; gRemember = gSetup.remember");
    EXPECT_EQ(Global("gScore"), "0");
    EXPECT_EQ(Global("gName"), "");
    EXPECT_EQ(Global("gRemember"), "false");
}

// A script may take away what the two screens lent it (and GetState, which
// the table borrows from the game states) and turn its globals against the
// engine: closing the screens, as the window manager deletes them, still
// takes back their functions and gives GetState back.
TEST_F(ScoreSubmission, ClosingTheScreensPastHostileGlobalsTakesBackWhatTheyLent)
{
    // Set once before the loop; each round checks that the saved state 7 comes back.
    Run("gResult = false SetState('hiscorecheck', 7)");
    for (const hmtest::THostileScript& hostile :
         {hmtest::kReadOnlyGlobals, hmtest::kYieldingGlobals, hmtest::kHostileTables}) {
        SCOPED_TRACE(hostile.name);
        OpenDialog();
        // Turns the listed globals hostile while the screens are open; closing must still remove
        // the lent functions and restore GetState, and kUndoHostile resets the script before the
        // next round.
        Run(hmtest::Hostile(hostile, {"SubmitToServer", "GetState", "UpdateText", "SubmissionDone",
                                      "EligibleScoreAvailable", "ScoreAvailable"}));
        CloseTop();
        CloseTop();
        EXPECT_FALSE(SubmitOpen());
        EXPECT_EQ(Find<THiscore>("hiscorewindow"), nullptr);
        for (const char* name : {"SubmitToServer", "UpdateText", "SubmissionDone", "ScoreAvailable"})
            EXPECT_EQ(Global(name), "<nil>") << name;
        EXPECT_EQ(Global("GetState"), "<function>");
        Run(hmtest::kUndoHostile);
        Run("gAfter = GetState('hiscorecheck')");
        EXPECT_EQ(Global("gAfter"), "7");
    }
}

} // namespace
