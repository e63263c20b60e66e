/*
 * Drives the score screen's view states. Button messages and SubmissionDone start server requests
 * through the profile's score manager and enter a waiting state; OnAnimate polls it and advances
 * kWaitTables to kWaitRows to kServer, or to kError. Each change ends in UpdateText, which hides
 * all rows and optional parts and shows those of the present view, then UpdateButtons, which lets
 * the window script refresh its buttons. The row pointers come from FindRows in PostInit.
 */
#include "game/scorescreens/hiscore.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/stringtable.h"
#include "core/script/luabinding.h"
#include "core/services/scores/qzhiscores.h"
#include "core/windows/text/textlayout.h"
#include "core/windows/text/textmarkup.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/text.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/scriptglobal.h"

#include <algorithm>
#include <span>

namespace {

constexpr int kTextBufferSize = 64;
constexpr int kErrorBufferSize = 512;

// Parts that only some layouts have; every view starts with them hidden.
constexpr const char* kOptionalParts[] = {
    "eligible", "eligibleasterisk", "server",          "error", "info",     "category",           "local",
    "global",   "topplayers",       "congratulations", "dnq",   "yourrank", "yourrankglobalinfo", "rankvalue",
    "scrollup", "scrolldown",
};

// The globals that go when the screen goes; "GetState" is given back
// instead (see the keeper in the header).
constexpr const char* kLentGlobals[] = {"EligibleScoreAvailable", "ScoreAvailable", "UpdateText",
                                        "SubmissionDone"};

// Local-only mode comes from the "hiscorelocal" setting and is read anew on every call.
bool LocalOnly()
{
    return IsEnabled("hiscorelocal");
}

void SetShown(TWindow* window, bool shown)
{
    if (!window)
        return;
    const uint32_t flags = window->GetFlags();
    window->SetFlags(shown ? flags | kWindowVisible : flags & ~uint32_t(kWindowVisible));
}

// Lowers the size of the text until its layout lies inside the window.
void FitText(TText& text)
{
    TTextLayout* layout = text.GetLayout();
    if (!layout)
        return;
    // Outside means the right edge reaches the width, or the text rises above the top or falls
    // below the bottom.
    const auto outside = [&text] {
        TRect bounds;
        text.GetTextBounds(bounds);
        return bounds.right >= text.GetWidth() || bounds.top < 0 || bounds.bottom > text.GetHeight();
    };
    bool first = true;
    while (outside()) {
        // The first shrink always goes to kFitStartSize, later ones down by one: an overflowing
        // name is tried at 19, 18, 17 and so on until it fits or size 1 is reached.
        const int size = first ? THiscore::kFitStartSize : layout->GetSize() - 1;
        first = false;
        if (size < 1)
            break;
        layout->SetSize(size);
        if (size == 1)
            break;
    }
}

TQzHiscores* ProfileScores()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    return profile ? &profile->GetScores() : nullptr;
}

} // namespace

// mStateGlobal is declared first, so it is built before this body and keeps the old "GetState"
// before RegisterLuaMembers lends this window's; without a window script nothing is registered.
THiscore::THiscore() : mScores(ProfileScores())
{
    lua_State* L = WindowScriptState();
    if (!L)
        return;
    static constexpr TLuaMemberEntry<THiscore> kFunctions[] = {
        {"GetState", &PushBoundMember<&THiscore::GetState>},
        {"EligibleScoreAvailable", &PushBoundMember<&THiscore::EligibleScoreAvailable>},
        {"ScoreAvailable", &PushBoundMember<&THiscore::ScoreAvailable>},
        {"UpdateText", &PushBoundMember<&THiscore::UpdateText>},
        {"SubmissionDone", &PushBoundMember<&THiscore::SubmissionDone>},
    };
    RegisterLuaMembers(L, this, std::span<const TLuaMemberEntry<THiscore>>(kFunctions));
    // Stays bound after the screen: it reads nothing of it.
    PushLuaFunction(L, &THiscore::LaunchPrivacyPolicy);
    SetLuaGlobal(L, "LaunchPrivacyPolicy");
}

THiscore::~THiscore()
{
    // A script may hold on to the functions past their globals.
    RevokeLuaMembers(this);
    // Only the four lent globals go to nil; "GetState" is left to mStateGlobal, whose destructor
    // runs after this body.
    if (lua_State* L = WindowScriptState()) {
        for (const char* name : kLentGlobals) {
            lua_pushnil(L);
            SetLuaGlobal(L, name);
        }
    }
    // mStateGlobal puts the game-state bus's "GetState" back.
}

TWindow* THiscore::Create()
{
    return new THiscore();
}

void THiscore::PostInit(TWindowStyle& style)
{
    TWindow::PostInit(style);
    // OnAnimate, driven by this animation, returns early unless a request is waiting.
    StartAnimation(kPollMs, true, true, false);
    FindRows();
    if (LocalOnly()) {
        if (TWindow* left = Find("leftpanel")) {
            const TRect screen = left->GetScreenRect();
            // In local-only mode both right panels stay hidden (UpdateText), and the left panel
            // moves 130 pixels right.
            left->MoveTo(screen.left + 130, screen.top);
        }
    }
    UpdateText();
    UpdateButtons();
}

void THiscore::FindRows()
{
    // Row n (1 to 10) uses the children "name<n>", "score<n>", "<n>" and "p1_<n>"; a missing child
    // leaves a null pointer that every later use checks.
    for (int n = 1; n <= kRows; ++n) {
        const size_t i = size_t(n - 1);
        // A window of another class is left out, and its row skipped.
        mNames[i] = WindowCast<TText>(Find(TString::Format("name%d", n).CStr()));
        mScoreTexts[i] = WindowCast<TText>(Find(TString::Format("score%d", n).CStr()));
        mRanks[i] = WindowCast<TText>(Find(TString::Format("%d", n).CStr()));
        mMarkers[i] = WindowCast<TImage>(Find(TString::Format("p1_%d", n).CStr()));
    }
}

TWindow* THiscore::Find(const char* name)
{
    return FindChild(name, -1);
}

void THiscore::Show(const char* name, bool shown)
{
    SetShown(Find(name), shown);
}

void THiscore::SetText(const char* name, const TString& text)
{
    if (TText* window = WindowCast<TText>(Find(name)))
        window->SetText(text);
}

void THiscore::UpdateText()
{
    // Everything starts hidden so no part of the previous view stays on screen; each state below
    // then shows its own parts.
    for (int i = 0; i < kRows; ++i) {
        SetShown(mNames[size_t(i)], false);
        SetShown(mScoreTexts[size_t(i)], false);
        SetShown(mRanks[size_t(i)], false);
        SetShown(mMarkers[size_t(i)], false);
    }
    for (const char* part : kOptionalParts)
        Show(part, false);

    const bool localOnly = LocalOnly();
    // The large right panel goes with the local view, the small one with every other state;
    // neither shows in local-only mode.
    Show("rightpanel", !localOnly && mState == kLocal);
    Show("rightpanelsmall", !localOnly && mState != kLocal);

    if (mState == kLocal || mState == kServer)
        FillRows();
    if (mState == kLocal) {
        if (EligibleScoreAvailable()) {
            Show("eligible", true);
            Show("eligibleasterisk", true);
        }
        Show("info", true);
    }
    if (mState == kServer) {
        char name[kTextBufferSize] = "";
        Show("category", true);
        if (mScores && mScores->GetTableName(mCategory, name, sizeof name))
            SetText("category", EscapeTextMarkup(name));
        Show("yourrankglobalinfo", true);
        if (mSubmissionResult == kQualified || mSubmissionResult == kNotQualified) {
            Show(mSubmissionResult == kQualified ? "congratulations" : "dnq", true);
            Show("yourrankglobalinfo", false);
        }
        int rank = 0;
        // When the manager reports entry 1, its rank fills "yourrank" through the string table's
        // "yourrank" text with the rank as argument, and the hint hides again.
        if (mScores && mScores->GetEntry(1, nullptr, &rank, nullptr, 0)) {
            Show("yourrank", true);
            if (TStringTable* strings =
                    TPlatform::GetInstance() ? TPlatform::GetInstance()->GetStringTable() : nullptr)
                SetText("yourrank", strings->GetStringWithArgs("yourrank", TString::Format("%d", rank)));
            Show("yourrankglobalinfo", false);
        }
    }
    if (mState == kWaitTables || mState == kWaitRows)
        Show("server", true);
    if (mState == kError) {
        Show("error", true);
        // The score manager's text may come from the server.
        SetText("error", EscapeTextMarkup(mErrorText));
    }
    if (localOnly) {
        Show("info", false);
        Show("eligible", false);
        Show("eligibleasterisk", false);
    }
}

void THiscore::FillRows()
{
    const bool localOnly = LocalOnly();
    // Called only for kLocal and kServer, so local means kLocal.
    const bool local = mState != kServer;
    int count = 0;
    if (!local) {
        count = mScores ? mScores->GetRowCount(false) : 0;
        Show("global", !localOnly);
        // The scroll is clamped to 0 .. count - kLastPageRows: with 23 rows the largest is 18,
        // showing rows 18 to 22; with 3 rows it is 0.
        mScroll = std::max(std::min(mScroll, count - kLastPageRows), 0);
        Show("scrollup", mScroll > 0);
        Show("scrolldown", mScroll + kRows < count);
    } else {
        count = mScores ? mScores->GetRowCount(true) : 0;
        Show("local", !localOnly);
        Show("topplayers", localOnly);
        Show("scrollup", false);
        Show("scrolldown", false);
        mScroll = 0;
    }
    // Stops at the last row or after kRows; rows not filled stay hidden from UpdateText.
    for (int i = 0; mScroll + i < count && i < kRows; ++i)
        FillRow(i, local, mScroll + i);
}

void THiscore::FillRow(int row, bool local, int index)
{
    char name[kTextBufferSize] = "";
    char gameData[kTextBufferSize] = "";
    int rank = 0;
    int score = 0;
    bool anonymous = true;
    if (!mScores || !mScores->GetRow(local, index, &rank, name, sizeof name, &anonymous, &score, gameData,
                                     sizeof gameData))
        return;
    const size_t i = size_t(row);
    if (TText* text = mNames[i]) {
        SetShown(text, true);
        // Names are the players' own text, never markup.
        text->SetText(EscapeTextMarkup(name));
        FitText(*text);
    }
    if (TText* text = mScoreTexts[i]) {
        text->SetText(TString::Format("%d", score));
        SetShown(text, true);
    }
    if (TText* text = mRanks[i]) {
        SetShown(text, true);
        text->SetText(TString::Format("%d.", rank));
    }
    // The marker shows only for a named player, outside local-only mode and with "hiscoreanon"
    // off.
    if (!anonymous && !LocalOnly() && !IsEnabled("hiscoreanon"))
        SetShown(mMarkers[i], true);
}

void THiscore::SubmissionDone(bool ok)
{
    // Goes through kWaitTables so OnAnimate asks for the rows once the tables arrive.
    mState = kWaitTables;
    if (mScores)
        mScores->RequestCategories();
    mSubmissionResult = ok ? kQualified : kNotQualified;
    UpdateText();
    UpdateButtons();
}

void THiscore::UpdateButtons()
{
    // Runs the script's UpdateButtons in this window's context; every state change here is
    // followed by it.
    if (TWindowManager* manager = GetWindowManager())
        manager->DoScriptString(this, "UpdateButtons();");
}

bool THiscore::EligibleScoreAvailable()
{
    return mScores && mScores->GetEntry(0, nullptr, nullptr, nullptr, 0);
}

bool THiscore::ScoreAvailable()
{
    return mScores && mScores->GetEntry(2, nullptr, nullptr, nullptr, 0);
}

void THiscore::LaunchPrivacyPolicy()
{
    TPlatform* platform = TPlatform::GetInstance();
    if (platform && !platform->OpenUrl(GetConfig("privacypolicyurl", kPrivacyPolicyUrl)))
        LogMessage("THiscore: the privacy policy page did not open");
}

void THiscore::RequestRows()
{
    // The state is set before the request, so the next poll answers for it; without a score
    // manager that poll turns it into kError.
    mState = kWaitRows;
    if (mScores)
        mScores->RequestScores(mCategory);
}

void THiscore::MoveCategory(int step)
{
    const int tables = mScores ? mScores->GetTableCount() : 0;
    // Wraps both ways: with 3 tables, 2 + 1 gives 0 and 0 - 1 gives 2. With no tables, -1 stays -1
    // and then becomes 0, and +1 becomes 0.
    mCategory += step;
    if (mCategory < 0)
        mCategory = tables - 1;
    else if (mCategory >= tables)
        mCategory = 0;
    // Without tables the index stays at 0: there is nothing to wrap to.
    mCategory = std::max(mCategory, 0);
    RequestRows();
    UpdateText();
    UpdateButtons();
}

bool THiscore::OnMessage(TMessage* message)
{
    if (!message || message->GetType() != kButtonPress)
        return false;
    const TString& button = message->GetText();
    if (button == "gamemodeleft" || button == "gamemoderight") {
        // Game-mode buttons are ignored while a request is waiting or after an error, and the
        // message passes on.
        if (mState != kLocal && mState != kServer)
            return false;
        if (CPlayerProfile* profile = CPlayerProfile::Instance())
            profile->SetCurrentGameMode(button == "gamemodeleft" ? -1 : 1);
        // The server view fetches the new mode's rows; the local view only redraws, as FillRows
        // reads the local table anew.
        if (mState == kServer)
            RequestRows();
        mSubmissionResult = kNoSubmission;
        UpdateText();
        UpdateButtons();
        return true;
    }
    if (button == "categoryleft" || button == "categoryright") {
        MoveCategory(button == "categoryleft" ? -1 : 1);
        return true;
    }
    if (button == "view") {
        mSubmissionResult = kNoSubmission;
        // Leaving for the server tables forgets the last submission's verdict.
        mState = kWaitTables;
        if (mScores)
            mScores->RequestCategories();
        UpdateText();
        UpdateButtons();
        return true;
    }
    if (button == "viewlocal") {
        mState = kLocal;
        UpdateText();
        UpdateButtons();
        return true;
    }
    if (button == "scrollup" || button == "scrolldown") {
        // No clamp here: FillRows in UpdateText clamps it, so down at scroll 18 of 23 rows gives
        // 28 and then 18 again.
        mScroll += button == "scrollup" ? -kScrollStep : kScrollStep;
        UpdateText();
        return true;
    }
    return false;
}

bool THiscore::OnAnimate()
{
    if (mState != kWaitTables && mState != kWaitRows)
        return true;
    char error[kErrorBufferSize] = "";
    // Without a score manager the answer is 2 with an empty error text. An answer of 1 changes
    // nothing and is polled again.
    const int answer = mScores ? mScores->Poll(error, sizeof error, nullptr) : 2;
    if (answer == 1)
        return true;
    if (answer == 2) {
        mErrorText = TString(error);
        mState = kError;
    } else if (mState == kWaitTables) {
        RequestRows();
        return true;
    } else {
        mState = kServer;
    }
    UpdateText();
    UpdateButtons();
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}
