/*
 * Runs the score submission window. The script reads its starting values through
 * GetLuaServerSubmitSetupVars and calls SubmitToServer, which sends through the profile's score
 * manager and then polls it from OnAnimate. The outcome is either an error text in the window or a
 * script return value followed by closing the enclosing modal window. Text edits only toggle the
 * submit button.
 */
#include "game/scorescreens/serversubmit.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "core/script/luabinding.h"
#include "core/services/scores/qzhiscores.h"
#include "core/windows/modalwindow.h"
#include "core/windows/text/textmarkup.h"
#include "core/windows/widgets/text.h"
#include "core/windows/widgets/textedit.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/scriptglobal.h"

namespace {

constexpr int kErrorBufferSize = 512;
// Profile user string holding the last anonymous name: written on an anonymous submit, read back
// as the form's "name".
constexpr const char* kAnonNameKey = "_anonusername";

// Shown when nothing went to the server: a refused name, or nothing of
// the player's to send.
constexpr const char* kRefusedNameLabel = "submitinvalidname";
constexpr const char* kNothingToSendLabel = "submitnothing";

TQzHiscores* ProfileScores()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    return profile ? &profile->GetScores() : nullptr;
}

void SetShown(TWindow* window, bool shown)
{
    if (!window)
        return;
    const uint32_t flags = window->GetFlags();
    window->SetFlags(shown ? flags | kWindowVisible : flags & ~uint32_t(kWindowVisible));
}

TString TextOf(TWindow* window)
{
    TText* text = WindowCast<TText>(window);
    return text ? text->GetText() : TString();
}

TString StringFor(const char* label)
{
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    return strings ? strings->GetStringWithArgs(label) : TString(label);
}

// Each overload expects the target table on top of the stack; the key and value pushed here are
// popped by the rawset, leaving the table on top for the next field.
void SetField(lua_State* L, const char* key, const TString& value)
{
    lua_pushstring(L, key);
    PushLuaString(L, value);
    lua_rawset(L, -3);
}

void SetField(lua_State* L, const char* key, bool value)
{
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

void SetField(lua_State* L, const char* key, int value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

} // namespace

void RegisterSubmitWindow(TWindowManager& windows)
{
    windows.AddWindowType("SubmitWindow", &TServerSubmit::Create);
    if (lua_State* L = WindowScriptState()) {
        PushCFunction<&TServerSubmit::PushSetupVars>(L);
        SetLuaGlobal(L, "GetLuaServerSubmitSetupVars");
    }
}

int TServerSubmit::PushSetupVars(lua_State* L)
{
    const bool medalsMode = lua_toboolean(L, 1) != 0;
    CPlayerProfile* profile = CPlayerProfile::Instance();
    TQzHiscores* scores = ProfileScores();
    TString account;
    const bool remembered = scores && scores->GetCredentials(&account, nullptr);
    int score = 0;
    // The eligible score is 0 in medals mode or when the manager reports no entry 2.
    if (!medalsMode && scores && !scores->GetEntry(2, &score, nullptr, nullptr, 0))
        score = 0;
    lua_newtable(L);
    SetField(L, "name", profile ? profile->GetUserString(kAnonNameKey, "") : TString());
    // The account and the remember flag come only from stored credentials; the password is left to
    // PostInit.
    SetField(L, "account", remembered ? account : TString());
    SetField(L, "remember", remembered);
    SetField(L, "medalsMode", medalsMode);
    SetField(L, "eligibleScore", score);
    return 1;
}

TServerSubmit::TServerSubmit() : mScores(ProfileScores())
{
    if (lua_State* L = WindowScriptState()) {
        PushLuaMember(L, this, &TServerSubmit::SubmitToServer);
        SetLuaGlobal(L, "SubmitToServer");
    }
}

TServerSubmit::~TServerSubmit()
{
    // A script may hold on to SubmitToServer past the global.
    RevokeLuaMembers(this);
    if (lua_State* L = WindowScriptState()) {
        lua_pushnil(L);
        SetLuaGlobal(L, "SubmitToServer");
    }
}

TWindow* TServerSubmit::Create()
{
    return new TServerSubmit();
}

TWindow* TServerSubmit::Find(const char* name)
{
    return FindChild(name, -1);
}

void TServerSubmit::PostInit(TWindowStyle& style)
{
    TWindow::PostInit(style);
    TString password;
    // The remembered password goes straight into the edit field and never through the script.
    if (mScores && mScores->GetCredentials(nullptr, &password))
        if (TTextEdit* edit = WindowCast<TTextEdit>(Find("passedit")))
            edit->SetText(password);
}

void TServerSubmit::SubmitToServer(TString name, TString account, TString password, bool remember,
                                   bool medalsMode)
{
    const int mode = medalsMode ? kSubmitMedals : kSubmitAll;
    bool sent = false;
    // An account takes precedence over the name: it is sent with its password and remember flag,
    // while a bare name is stored in the profile and sent without password or remembering.
    const TString& sender = account.Length() > 0 ? account : name;
    if (account.Length() > 0) {
        sent = mScores && mScores->Submit(account, password, remember, mode);
    } else {
        if (CPlayerProfile* profile = CPlayerProfile::Instance())
            profile->SetUserString(kAnonNameKey, name);
        sent = mScores && mScores->Submit(name, TString(), false, mode);
    }
    // The script switches modes before the outcome is known, on a failed send too.
    SwitchModes(true);
    if (!sent) {
        // Polling would answer for the previous request: say so now.
        ShowError(StringFor(IsValidUserName(sender) ? kNothingToSendLabel : kRefusedNameLabel));
        return;
    }
    StartAnimation(kPollMs, true, true, false);
}

void TServerSubmit::SwitchModes(bool on)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->DoScriptString(this, TString::Format("SwitchModes(%s)", on ? "true" : "false"));
}

void TServerSubmit::ShowError(const TString& text)
{
    TWindow* error = Find("submiterror");
    // Server text is escaped so it is shown as written, not read as markup.
    if (TText* label = WindowCast<TText>(error))
        label->SetText(EscapeTextMarkup(text));
    SetShown(error, true);
    SetShown(Find("submitconnect"), false);
    SetShown(Find("submiterrorok"), true);
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

bool TServerSubmit::OnMessage(TMessage* message)
{
    if (!message || message->GetType() != kTextEditChanged)
        return false;
    TWindow* button = Find("submittoserver");
    // The submit button shows while either the name or the account field holds text; a field is
    // read only if it is a TText.
    const bool filled = TextOf(Find("nameedit")).Length() > 0 || TextOf(Find("accountedit")).Length() > 0;
    SetShown(button, filled);
    if (button && !filled)
        button->OnMouseLeave();
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}

bool TServerSubmit::OnAnimate()
{
    char error[kErrorBufferSize] = "";
    bool qualified = false;
    // Without a score manager the answer is 2 and the error text is empty; whether the score
    // qualified comes from the poll.
    const int answer = mScores ? mScores->Poll(error, sizeof error, &qualified) : 2;
    if (answer == 1)
        return true;
    if (answer == 2) {
        ShowError(TString(error));
        // On an error the window stays open with the text; false is returned for each final
        // answer, true only while the answer is 1.
        return false;
    }
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return false;
    // The script sees "qualified" or "success" in gReturnValue before the modal ancestor is popped
    // by its id; without a window manager neither happens.
    manager->DoScriptString(this, qualified ? "gReturnValue='qualified'" : "gReturnValue='success'");
    if (TModalWindow* modal = GetModalAncestor())
        manager->PopModalByName(modal->GetIdString());
    return false;
}
