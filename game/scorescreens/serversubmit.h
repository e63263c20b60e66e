#pragma once
// The score submission dialog ("SubmitWindow"): the current player sends
// the local score, the medals, or both to the score server, anonymously
// under a display name or under an account whose password may be
// remembered. Its window script lays out the edits "nameedit",
// "accountedit" and "passedit", the button "submittoserver", the texts
// "submiterror" and "submitconnect" and the window "submiterrorok", and
// defines "SwitchModes"; this class submits through the profile's score
// manager, polls it every 20 ms, and either shows the error or sets
// "gReturnValue" ('qualified' or 'success') and closes its modal window.
//
// Setup values reach the script as values, never as script text: user
// names and passwords are outside input. The remembered password goes
// straight into "passedit" and is never a script global nor logged.
// Main thread only.

#include "core/platform/tstring.h"
#include "core/windows/window.h"

class TQzHiscores;
class TWindowManager;
struct lua_State;

// Registers "SubmitWindow" and binds "GetLuaServerSubmitSetupVars"
// (medalsMode) -> table {name, account, remember, medalsMode,
// eligibleScore} into the window script.
void RegisterSubmitWindow(TWindowManager& windows);

class TServerSubmit : public TWindow {
public:
    static constexpr int kPollMs = 20;
    // TQzHiscores::Submit's modes: everything, or the medals alone.
    static constexpr int kSubmitAll = -1;
    static constexpr int kSubmitMedals = 2;

    // Binds "SubmitToServer" to this window.
    TServerSubmit();
    // Sets "SubmitToServer" to nil.
    ~TServerSubmit() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TServerSubmit::Create; }
    TString GetClassName() const override { return "TServerSubmit"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Puts a remembered password into "passedit".
    void PostInit(TWindowStyle& style) override;
    // An edit changed: the submit button shows while either name edit
    // holds text.
    bool OnMessage(TMessage* message) override;
    // Polls the submission; false once it ended.
    bool OnAnimate() override;

    // With an account: under the account; otherwise anonymously under
    // `name`, which is kept as the player's "_anonusername". A request the
    // score manager refuses to send fails at once.
    void SubmitToServer(TString name, TString account, TString password, bool remember, bool medalsMode);
    void SwitchModes(bool on);

    // The script's setup values (see RegisterSubmitWindow); pushes one table.
    static int PushSetupVars(lua_State* L);

private:
    // The error state: the text, "submiterrorok" shown, "submitconnect"
    // hidden; the dialog stays.
    void ShowError(const TString& text);
    TWindow* Find(const char* name);

    TQzHiscores* mScores = nullptr;
};
