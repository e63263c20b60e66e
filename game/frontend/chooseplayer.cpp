/*
 * Each choose-player screen joins a shared lender list when constructed and binds three script
 * globals. Their functions forward to the newest screen in the list, or answer 0 or an empty
 * string when there is none. The destructor unbinds the globals only when Remove returns true.
 */
#include "game/frontend/chooseplayer.h"

#include "core/windows/widgets/button.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
#include "game/shell/profile/playerprofile.h"
#include "game/shell/profile/playerprofileapi.h"
#include "game/windows/scriptglobal.h"

#include "core/script/script.h"

namespace {

TScriptGlobalLenders<TChoosePlayer> gLenders;

void SetPlayerChoicesOfNewest()
{
    if (TChoosePlayer* newest = gLenders.Newest())
        newest->SetPlayerChoices();
}

int GetCurrentSelectedUserOfNewest()
{
    TChoosePlayer* newest = gLenders.Newest();
    return newest ? newest->GetCurrentSelectedUser() : 0;
}

TString GetSelectedPlayerNameOfNewest()
{
    TChoosePlayer* newest = gLenders.Newest();
    return newest ? newest->GetSelectedPlayerName() : TString();
}

// With false, null is passed for each of the three names.
void BindFunctions(bool bound)
{
    BindWindowScriptGlobal("SetPlayerChoices", bound ? &SetPlayerChoicesOfNewest : nullptr);
    BindWindowScriptGlobal("GetCurrentSelectedUser", bound ? &GetCurrentSelectedUserOfNewest : nullptr);
    BindWindowScriptGlobal("GetSelectedPlayerName", bound ? &GetSelectedPlayerNameOfNewest : nullptr);
}

} // namespace

TChoosePlayer::TChoosePlayer()
{
    gLenders.Add(this);
    BindFunctions(true);
}

TChoosePlayer::~TChoosePlayer()
{
    if (gLenders.Remove(this))
        BindFunctions(false);
}

TWindow* TChoosePlayer::Create()
{
    return new TChoosePlayer();
}

void TChoosePlayer::SetPlayerChoices()
{
    // The names go to the script as string values: a player may be called
    // anything, quotes and brackets included.
    TWindowManager* windows = GetWindowManager();
    if (TWindowScriptLink* script = windows ? windows->GetScript() : nullptr)
        RunUpdatePlayerChoices(script->GetScript());
}

int TChoosePlayer::GetCurrentSelectedUser()
{
    // Scans "button0" to "button9" in order and the first one toggled on wins: with 2 and 5 both
    // on, the answer is 2.
    for (int i = 0; i < kButtons; ++i) {
        TButton* button = WindowCast<TButton>(FindChild(TString::Format("button%d", i), -1));
        if (button && button->GetToggleState())
            return i;
    }
    return 0;
}

TString TChoosePlayer::GetSelectedPlayerName()
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    // The button index is used as the profile's user index; without a profile the name is empty.
    return profile ? profile->GetUserName(GetCurrentSelectedUser()) : TString();
}
