/*
 * Runs the case journal's pages. Each CJournal joins the Pages registry when it is built, and the
 * script functions NextPage and PreviousPage turn the newest registered page. TurnPage pops that
 * page's modal window and pushes a new one built by the next page script, while PostInit reads the
 * progress record to unlock evidence and pages. At a level's end HandOver gives the page its next
 * level and solved scene. OnMessage notes a close request aimed at the page's modal window, and
 * OnModalPopped turns that note into the fade.
 */
#include "game/scenes/journal/journal.h"

#include "core/platform/log.h"
#include "core/script/message.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"
#include "core/windows/windowstyle.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/fade.h"
#include "game/windows/scriptglobal.h"
#include "game/windows/timer.h"

#include <algorithm>

namespace {

// The function-local static registry exists from its first use, before the first page registers.
TScriptGlobalLenders<CJournal>& Pages()
{
    static TScriptGlobalLenders<CJournal> pages;
    return pages;
}

void ScriptNextPage()
{
    if (CJournal* newest = Pages().Newest())
        newest->TurnPage(1);
}

void ScriptPreviousPage()
{
    if (CJournal* newest = Pages().Newest())
        newest->TurnPage(-1);
}

void BindPageTurns(bool bound)
{
    BindWindowScriptGlobal("NextPage", bound ? &ScriptNextPage : nullptr);
    BindWindowScriptGlobal("PreviousPage", bound ? &ScriptPreviousPage : nullptr);
}

// Reading the journal costs no play time.
void PauseTimer()
{
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    if (TTimer* timer = root ? WindowCast<TTimer>(root->FindChild("Timer", -1)) : nullptr)
        timer->Pause();
}

CGameProgress* Progress()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    return profile ? &profile->GetProgress() : nullptr;
}

} // namespace

CJournal::CJournal()
{
    Pages().Add(this);
    BindPageTurns(true);
}

CJournal::~CJournal()
{
    // The script functions stay bound unless Remove answers true.
    if (Pages().Remove(this))
        BindPageTurns(false);
}

TWindow* CJournal::Create()
{
    return new CJournal();
}

void CJournal::Hide(const char* child)
{
    if (TWindow* window = FindChild(child, -1))
        window->SetFlags(window->GetFlags() & ~uint32_t(kWindowVisible));
}

void CJournal::PostInit(TWindowStyle& style)
{
    TWindow::PostInit(style);
    SetSize(800, 600);
    const CGameProgress* progress = Progress();
    // A page with no "solved" key, or one naming a scene not yet solved, keeps its evidence mask.
    const TString solved = style.GetString("solved", "");
    if (progress && solved.Length() > 0 && progress->IsSolved(solved.CStr()))
        Hide("evidenceMask");
    // The later pages open as the case goes on.
    const int solvedCount = progress ? progress->GetSolvedCount() : 0;
    // With 0 or 1 scenes solved, journal2 is the last reachable page; with 2 or 3 it is journal4;
    // from 4 on, every next button stays.
    if (solvedCount < 2) {
        if (GetName() == "journal2")
            Hide("nextPage");
    } else if (solvedCount < 4) {
        if (GetName() == "journal4")
            Hide("nextPage");
    }
    // Close requests reach the page before its modal window.
    if (TModalWindow* modal = GetModalAncestor())
        modal->SetFocusChild(this);
    PauseTimer();
}

bool CJournal::OnMessage(TMessage* message)
{
    if (message && message->GetType() == kCloseWindow) {
        const TModalWindow* modal = GetModalAncestor();
        const TString& target = message->GetText();
        // Only a close request whose text names this page's own modal window, by id or by name,
        // counts; an empty target never does.
        if (modal && target.Length() > 0 && (target == modal->GetIdString() || target == modal->GetName()))
            mCloseRequested = true;
    }
    // The modal window does the closing.
    return false;
}

void CJournal::OnModalPopped()
{
    // A page with no next level, such as one opened outside a level's end, starts no fade when
    // closed.
    if (!mCloseRequested || mNextLevelScript.Length() == 0)
        return;
    // The flag is cleared first, so a later pop leads to no second fade.
    mCloseRequested = false;
    if (!CFade::FadeOut(mNextLevelScript.CStr(), mSolvedScene.CStr()))
        LogMessage("journal %s: no fade to lead on to %s", LoggedText(GetName()).CStr(),
                   LoggedText(mNextLevelScript).CStr());
}

void CJournal::SetCompletion(const TString& nextLevel, const TString& solved)
{
    mNextLevelScript = nextLevel;
    mSolvedScene = solved;
    // A completion page shows the new evidence and cannot be turned.
    Hide("evidenceMask");
    Hide("nextPage");
    Hide("prevPage");
    // Saved now, with the board it may make due: the session may end on
    // this page, before its fade.
    if (CPlayerProfile* profile = CPlayerProfile::Instance()) {
        CFade::RecordSolved(profile->GetProgress(), solved.CStr());
        profile->SaveProgress();
    }
}

void CJournal::HandOver(TWindow* journal, const TString& nextLevel, const TString& solved)
{
    if (CJournal* page = WindowCast<CJournal>(journal))
        page->SetCompletion(nextLevel, solved);
    else
        LogMessage("journal: %s is no journal page; %s is not recorded",
                   journal ? LoggedText(journal->GetName()).CStr() : "-", LoggedText(solved).CStr());
}

int CJournal::PageNumber(const TString& windowName)
{
    const int digit = windowName.FindFirstOf("0123456789");
    // The number is read from the first digit on: "journal3" gives 3, and a name with no digit
    // gives 0.
    return digit < windowName.Length() ? windowName.Mid(unsigned(digit)).ToInt() : 0;
}

void CJournal::TurnPage(int step)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return;
    // The page stays within 0 to 5, so PreviousPage on journal0 reloads journal0.
    const int page = std::clamp(PageNumber(GetName()) + step, 0, kLastPage);
    const TString script = TString::Format("journal/journal%d.lua", page);
    // The current page's modal window goes before the new one is pushed, so pages replace each
    // other instead of stacking.
    if (TModalWindow* modal = GetModalAncestor())
        manager->PopModalByName(modal->GetIdString());
    auto* next = new TModalWindow();
    manager->RunWindowScript(next, script);
    // With no room for the page (logged) the player is back where the
    // journal was opened.
    if (manager->PushModal(next))
        PauseTimer();
}
