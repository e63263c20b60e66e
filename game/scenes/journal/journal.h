#pragma once
// A page of the case journal: a full-screen window made by a page script
// "journal/journal<n>.lua" (n = 0..5). A page shows the evidence of the
// scene its "solved" key names once that scene is solved, keeps its
// "nextPage" button hidden until enough scenes are solved, and pauses the
// level's "Timer" while it is read. The script functions NextPage and
// PreviousPage turn the newest page.
//
// The page a level opens at its end is handed the next level and the
// solved scene (SetCompletion): it records the scene, shows the new
// evidence, cannot be turned, and leads on to the next level when the
// player closes it. The fade starts from that close request, not from the
// page's destruction, so quitting to the menu or shutting down, which also
// take the page down, start nothing. Window type "Journal". Main thread
// only.

#include "core/platform/tstring.h"
#include "core/windows/window.h"

class CJournal : public TWindow {
public:
    static constexpr int kLastPage = 5;

    CJournal();
    ~CJournal() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CJournal::Create; }
    TString GetClassName() const override { return "CJournal"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Size 800 × 600, evidence and page locks from the progress record,
    // the focus of its modal window, the timer paused.
    void PostInit(TWindowStyle& style) override;
    // Notes a close request for the page's own modal window.
    bool OnMessage(TMessage* message) override;
    // The page's modal window went: after a close request on an
    // end-of-level page, the fade to the next level.
    void OnModalPopped() override;

    // The end of a level: stores the next level script and the solved
    // scene, hides "evidenceMask", "nextPage" and "prevPage", records the
    // scene as solved and saves the progress.
    void SetCompletion(const TString& nextLevel, const TString& solved);
    // The game window's hand-over to the page it opened at a level's end;
    // anything but a journal is logged and left.
    static void HandOver(TWindow* journal, const TString& nextLevel, const TString& solved);

    // Replaces this page by the one `step` pages on, within 0..5.
    void TurnPage(int step);
    // The number in a page window's name from its first digit on; 0 when
    // there is none.
    static int PageNumber(const TString& windowName);

    const TString& GetNextLevelScript() const { return mNextLevelScript; }
    const TString& GetSolvedScene() const { return mSolvedScene; }

private:
    void Hide(const char* child);

    TString mNextLevelScript;
    TString mSolvedScene;
    bool mCloseRequested = false;
};
