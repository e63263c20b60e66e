#pragma once
// The score table screen ("HiscoreWindow"): the local table of the current
// game mode, or one of the score server's tables ten rows at a time. Its
// window script lays out the panels, rows and buttons and keeps the buttons
// current in "UpdateButtons"; this class fills the rows and texts, shows
// and hides the named parts, and drives and polls (every 20 ms, from its
// animation) the server requests of the profile's score manager.
//
// View states: kLocal, then kWaitTables -> kWaitRows -> kServer on the way
// to a server table, kError when a request failed.
//
// While it lives it lends the script "GetState" (its view state),
// "EligibleScoreAvailable", "ScoreAvailable", "UpdateText" and
// "SubmissionDone"; on close the first gets back the binding it had (the
// game-state bus's), the others become nil. "LaunchPrivacyPolicy" stays.
// Main thread only.

#include "core/platform/tstring.h"
#include "core/windows/window.h"
#include "game/scorescreens/scriptglobalkeeper.h"

#include <array>

class TImage;
class TQzHiscores;
class TText;

class THiscore : public TWindow {
public:
    enum TState : int {
        kLocal = 0,
        kWaitTables = 1,
        kWaitRows = 2,
        kServer = 4,
        kError = 5,
    };
    enum TSubmission : int {
        kNoSubmission = 0,
        kQualified = 1,
        kNotQualified = 2,
    };
    static constexpr int kRows = 10;
    // How far a scroll button moves, and how many rows the last page keeps.
    static constexpr int kScrollStep = 10;
    static constexpr int kLastPageRows = 5;
    static constexpr int kPollMs = 20;
    // The first size a name too wide for its row is tried at.
    static constexpr int kFitStartSize = 19;
    // Where "LaunchPrivacyPolicy" goes unless the "privacypolicyurl"
    // setting names another page.
    static constexpr const char* kPrivacyPolicyUrl = "https://www.fennickworks.example/privacy";

    THiscore();
    ~THiscore() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &THiscore::Create; }
    TString GetClassName() const override { return "THiscore"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Starts the polling animation, finds the rows, places the left panel
    // for a local-only game, then UpdateText and the button update.
    void PostInit(TWindowStyle& style) override;
    // Button presses (see hiscore.cpp); other messages pass on.
    bool OnMessage(TMessage* message) override;
    // Polls the score manager while waiting; always true.
    bool OnAnimate() override;

    // Shows and hides the parts of the present view and fills its rows.
    void UpdateText();
    void FillRows();
    // A submission ended: ask for the server's tables and report whether
    // the score qualified.
    void SubmissionDone(bool ok);

    int GetState() const { return mState; }
    int GetSubmissionResult() const { return mSubmissionResult; }
    int GetCategory() const { return mCategory; }
    int GetScroll() const { return mScroll; }
    const TString& GetErrorText() const { return mErrorText; }

private:
    // Script functions.
    bool EligibleScoreAvailable();
    bool ScoreAvailable();
    static void LaunchPrivacyPolicy();

    void UpdateButtons();
    void FindRows();
    void FillRow(int row, bool local, int index);
    // Asks for the rows of the table at the category index.
    void RequestRows();
    void MoveCategory(int step);
    TWindow* Find(const char* name);
    void Show(const char* name, bool shown);
    // The text of a present TText window.
    void SetText(const char* name, const TString& text);

    TScriptGlobalKeeper mStateGlobal{"GetState"};
    int mState = kLocal;
    int mSubmissionResult = kNoSubmission;
    TQzHiscores* mScores = nullptr;
    TString mErrorText;
    int mCategory = 0;
    int mScroll = 0;
    std::array<TText*, kRows> mNames{};
    std::array<TText*, kRows> mScoreTexts{};
    std::array<TText*, kRows> mRanks{};
    std::array<TImage*, kRows> mMarkers{};
};
