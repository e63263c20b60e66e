// Journal pages as the player meets them: evidence under its seal until
// the scene is solved, later pages locked until enough scenes are solved,
// pages turned by NextPage and PreviousPage, the inventory page listing
// the key items, and the page a level opens at its end, whose close (and
// only its close) leads on to the next level.

#include "game/scenes/journal/inventorywindow.h"
#include "game/scenes/journal/journal.h"

#include "core/platform/event.h"
#include "core/windows/modalwindow.h"
#include "core/windows/widgets/text.h"
#include "game/windows/fade.h"
#include "game/windows/timer.h"

#include "tests/game/windows/gamewindowtestsupport.h"

#include <string>
#include <vector>

namespace {

class JournalTest : public hmtest::GameWindowTest {
protected:
    // Opens page n in a modal window of its own, as the journal button of
    // a scene does.
    CJournal* Open(int n)
    {
        auto* modal = new TModalWindow();
        mManager->RunWindowScript(modal, TString::Format("journal/journal%d.lua", n));
        mManager->PushModal(modal);
        return Page(n);
    }
    CJournal* Page(int n) { return Find<CJournal>(("journal" + std::to_string(n)).c_str()); }
    void Close() { mManager->PopModal(); }
    // A click on the page's close button.
    void ClickClose()
    {
        Send(kEventMouseDown, 630, 60);
        Send(kEventMouseUp, 630, 60);
    }
    // The game ends wherever the player is and starts again: the screens
    // close, and the player's record is read back from what was saved.
    void EndSession()
    {
        while (mManager->GetTopModal() && mManager->GetTopModal() != mBase)
            mManager->PopModal();
        Pass(16);
        CreatePlayerProfile(L);
    }
    // The main menu's way into the game (New game or Continue): a fade out
    // towards the map, solving nothing. What it opened.
    std::string WayToTheMap()
    {
        CFade* fade = CFade::Open();
        if (!fade)
            return "<no fade>";
        fade->StartFadeOut(CFade::kLevelMap, "");
        Pass(60 * CFade::kTickMs, CFade::kTickMs);
        return CFade::GetOpenedTarget();
    }
};

TEST_F(JournalTest, LaterPagesOpenAsScenesAreSolved)
{
    struct Case {
        const char* solve;
        int solvedCount;
        int page;
        bool next;
    };
    // The solved list only grows: the cases run in order.
    const Case cases[] = {
        {nullptr, 0, 1, true},  {"study", 1, 2, false}, {nullptr, 1, 4, true},  {"garden", 2, 2, true},
        {"cellar", 3, 2, true}, {nullptr, 3, 4, false}, {"office", 4, 4, true},
    };
    for (const Case& c : cases) {
        if (c.solve)
            Progress().AddSolved(c.solve);
        ASSERT_EQ(Progress().GetSolvedCount(), c.solvedCount);
        ASSERT_NE(Open(c.page), nullptr) << c.page;
        EXPECT_EQ(Shown("nextPage"), c.next) << c.solvedCount << " solved, page " << c.page;
        EXPECT_TRUE(Shown("prevPage"));
        EXPECT_EQ(Page(c.page)->GetWidth(), 800);
        Close();
    }
}

TEST_F(JournalTest, EvidenceShowsOnceItsSceneIsSolved)
{
    ASSERT_NE(Open(1), nullptr);
    EXPECT_TRUE(Shown("evidenceMask"));
    Close();
    Progress().AddSolved("garden");
    ASSERT_NE(Open(1), nullptr);
    EXPECT_TRUE(Shown("evidenceMask")) << "another scene's evidence";
    Close();
    Progress().AddSolved("study");
    ASSERT_NE(Open(1), nullptr);
    EXPECT_FALSE(Shown("evidenceMask"));
}

TEST_F(JournalTest, PageNumbersComeFromTheWindowName)
{
    const struct {
        const char* name;
        int page;
    } cases[] = {{"journal3", 3}, {"journal", 0}, {"", 0}, {"page12b", 12}, {"a-1", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CJournal::PageNumber(c.name), c.page) << c.name;
}

TEST_F(JournalTest, PagesTurnWithinTheBookAndPauseTheCountdown)
{
    Run("ReadFile('scripts/timer.lua')");
    TTimer* timer = Find<TTimer>("Timer");
    ASSERT_NE(timer, nullptr);
    timer->Start(60);
    ASSERT_FALSE(timer->IsPaused());
    ASSERT_NE(Open(1), nullptr);
    EXPECT_TRUE(timer->IsPaused());

    struct Case {
        const char* call;
        int from;
        int to;
    };
    const Case cases[] = {
        {"NextPage()", 1, 2},     {"PreviousPage()", 2, 1}, {"PreviousPage()", 1, 0},
        {"PreviousPage()", 0, 0}, {"NextPage()", 0, 1},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Page(c.from), nullptr);
        Run(c.call);
        EXPECT_NE(Page(c.to), nullptr) << c.call << " from " << c.from;
        if (c.from != c.to) {
            EXPECT_EQ(Page(c.from), nullptr) << "the old page is taken down";
        }
        Pass(16);
    }
    Close();
    ASSERT_NE(Open(5), nullptr);
    Run("NextPage()");
    EXPECT_NE(Page(5), nullptr) << "the last page stays";
    // One page on the stack: closing it uncovers the base.
    Close();
    EXPECT_EQ(TopName(), "base");
}

TEST_F(JournalTest, TheNewestPageAnswersAndTheTurnsGoWithTheLastPage)
{
    ASSERT_NE(Open(1), nullptr);
    ASSERT_NE(Open(3), nullptr);
    Run("NextPage()");
    EXPECT_NE(Page(4), nullptr);
    EXPECT_NE(Page(1), nullptr) << "the older page is left alone";
    EXPECT_NE(Global("NextPage"), "<nil>");
    Close();
    Close();
    Pass(16);
    EXPECT_EQ(Global("NextPage"), "<nil>");
    EXPECT_EQ(Global("PreviousPage"), "<nil>");
}

TEST_F(JournalTest, InventoryListsTheKeyItemsInNameOrder)
{
    Progress().SetKeyItem("b", "t/b");
    Progress().SetKeyItem("a", "t/a");
    Progress().SetInventoryItem("knife", "t/knife");
    ASSERT_NE(Open(0), nullptr);
    Pass(CInventoryWindow::kRefreshMs * 2, CInventoryWindow::kRefreshMs);
    TText* list = Find<TText>("list");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->GetText().CStr(), "\na\nb") << "key items only, after an empty first line";
    Progress().SetKeyItem("c", "t/c");
    Pass(CInventoryWindow::kRefreshMs, CInventoryWindow::kRefreshMs);
    EXPECT_STREQ(list->GetText().CStr(), "\na\nb\nc");
}

TEST_F(JournalTest, TheEndOfLevelPageRecordsTheSceneAndItsCloseLeadsOn)
{
    CJournal* page = Open(1);
    ASSERT_NE(page, nullptr);
    page->SetCompletion("find/test/next.lua", "study");
    EXPECT_FALSE(Shown("evidenceMask"));
    EXPECT_FALSE(Shown("nextPage"));
    EXPECT_FALSE(Shown("prevPage"));
    EXPECT_TRUE(Progress().IsSolved("study"));

    ClickClose();
    Pass(16);
    EXPECT_EQ(Page(1), nullptr);
    CFade* fade = Find<CFade>("fadeLogic");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetTarget(), "find/test/next.lua");
    EXPECT_FALSE(fade->IsFadingIn());
}

TEST_F(JournalTest, OnlyTheCloseOfAnEndOfLevelPageStartsAFade)
{
    // A page opened from the journal button: its close starts nothing.
    ASSERT_NE(Open(1), nullptr);
    ClickClose();
    Pass(16);
    EXPECT_EQ(Page(1), nullptr);
    EXPECT_EQ(Find<CFade>("fadeLogic"), nullptr);
    EXPECT_EQ(TopName(), "base");

    // An end-of-level page taken down otherwise (quit to the menu, a new
    // level, shutdown): no fade either.
    CJournal* page = Open(1);
    ASSERT_NE(page, nullptr);
    page->SetCompletion("find/test/next.lua", "study");
    Close();
    Pass(16);
    EXPECT_EQ(Page(1), nullptr);
    EXPECT_EQ(Find<CFade>("fadeLogic"), nullptr);
}

// The end-of-level page of the second and the fourth scene is where a
// session may end (the window closed, SIGTERM): the scene is saved solved
// when the page opens, its board only comes after the page's fade. The
// board must come on the next way to the map all the same, and once it
// has been played, never again.
TEST_F(JournalTest, ABoardLeftDueByTheEndOfASessionComesOnTheNextWayToTheMap)
{
    const struct {
        std::vector<std::string> solvedBefore;
        const char* scene;
        const char* board;
        const char* boardWindow;
    } cases[] = {
        {{"study"}, "garden", CFade::kOfficeBoards1, "boards1"},
        {{"study", "garden", "cellar"}, "office", CFade::kOfficeBoards2, "boards2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        // A record from the earlier scenes, their board played.
        Progress() = CGameProgress();
        for (const std::string& scene : c.solvedBefore)
            Progress().AddSolved(scene);
        Profile()->SaveProgress();
        CJournal* page = Open(1);
        ASSERT_NE(page, nullptr);
        page->SetCompletion(CFade::kLevelMap, c.scene);
        EndSession();
        EXPECT_TRUE(Progress().IsSolved(c.scene));

        // Continue: the main menu's way to the map.
        EXPECT_EQ(WayToTheMap(), c.board);
        EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), c.board);
        // The board played to its end leads to the map.
        auto* board = Find<hmtest::TTestLevel>(c.boardWindow);
        ASSERT_NE(board, nullptr);
        board->CompleteLevel();
        Pass(60 * CFade::kTickMs, CFade::kTickMs);
        EXPECT_EQ(CFade::GetOpenedTarget(), CFade::kLevelMap);
        EndSession();
        EXPECT_EQ(WayToTheMap(), CFade::kLevelMap) << "a board played is not played again";
    }
}

TEST_F(JournalTest, ASolvedLevelOpensItsJournalPage)
{
    Run("gLevel = { conversation = '', solved = 'study', journal = 'journal/journal1.lua' }");
    CFade::OpenTarget("find/test/test.lua", "");
    auto* level = Find<hmtest::TTestLevel>("test");
    ASSERT_NE(level, nullptr);
    level->CompleteLevel();
    CJournal* page = Page(1);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->GetNextLevelScript().CStr(), "find/test/next.lua");
    EXPECT_STREQ(page->GetSolvedScene().CStr(), "study");
    EXPECT_TRUE(Progress().IsSolved("study"));
}

} // namespace
