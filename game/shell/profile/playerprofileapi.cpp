/*
 * Exposes player-profile members to Lua as global functions and calls the player screen's script
 * with the stored user names. Each entry in kProfileFunctions pairs a script name with a push
 * routine. For most entries, the routine instantiates TProfileCall for one member pointer. Its
 * static Call looks up the current profile on every call, not when it is bound.
 * RunUpdatePlayerChoices reads the same profile, then pushes the script function and its four
 * arguments in order before running it.
 */
#include "game/shell/profile/playerprofileapi.h"

#include "core/platform/log.h"
#include "core/script/luabinding.h"
#include "core/script/luastackguard.h"
#include "core/script/protectedcall.h"
#include "core/script/script.h"
#include "game/shell/profile/playerprofile.h"

namespace {

// The screen shows at most this many players.
constexpr int kMaxPlayerChoices = 10;

// A script call of a profile member, made on the profile current at the
// time of the call.
template <auto Member> struct TProfileCall;

// The two partial specializations split non-const and const members. Deducing R and A from the
// pointer gives Call exactly the member's signature.
template <class R, class... A, R (CPlayerProfile::*Member)(A...)> struct TProfileCall<Member> {
    static R Call(A... args)
    {
        CPlayerProfile* profile = CPlayerProfile::Instance();
        // Without a profile, R() is value-initialised: 0 for numbers, false for bools, an empty
        // object for class types.
        if (!profile)
            return R();
        return (profile->*Member)(args...);
    }
};

template <class R, class... A, R (CPlayerProfile::*Member)(A...) const> struct TProfileCall<Member> {
    static R Call(A... args)
    {
        const CPlayerProfile* profile = CPlayerProfile::Instance();
        if (!profile)
            return R();
        return (profile->*Member)(args...);
    }
};

template <auto Member> void PushProfileMember(lua_State* L)
{
    // Call is a plain static function. The member is fixed in its type, so nothing else has to
    // travel with the function.
    PushLuaFunction(L, &TProfileCall<Member>::Call);
}

// The last two entries go through PushBound instead of PushProfileMember, so the missing-profile
// check in TProfileCall does not apply to them.
constexpr TLuaFunctionEntry kProfileFunctions[] = {
    {"PauseTimer", &PushProfileMember<&CPlayerProfile::PauseTimer>},
    {"GetJournalPage", &PushProfileMember<&CPlayerProfile::GetJournalPage>},
    {"SetCompletedLevelName", &PushProfileMember<&CPlayerProfile::SetCompletedLevelName>},
    {"GetCompletedLevelName", &PushProfileMember<&CPlayerProfile::GetCompletedLevelName>},
    {"GetUserTimedMode", &PushProfileMember<&CPlayerProfile::GetUserTimedMode>},
    {"SetUserTimedMode", &PushProfileMember<&CPlayerProfile::SetUserTimedMode>},
    {"ToggleFullScreen", &PushProfileMember<&CPlayerProfile::ToggleFullScreen>},
    {"ToggleSoundMute", &PushProfileMember<&CPlayerProfile::ToggleSoundMute>},
    {"SetCurrentGameMode", &PushProfileMember<&CPlayerProfile::SetCurrentGameMode>},
    {"GetNumUsers", &PushProfileMember<&CPlayerProfile::GetNumUsers>},
    {"CreateNewUser", &PushProfileMember<&CPlayerProfile::CreateNewUser>},
    {"SetCurrentUser", &PushProfileMember<&CPlayerProfile::SetCurrentUser>},
    {"ChangeCurrentUserName", &PushProfileMember<&CPlayerProfile::ChangeCurrentUserName>},
    {"DeleteUser", &PushProfileMember<&CPlayerProfile::DeleteUser>},
    {"IsNameInUse", &PushProfileMember<&CPlayerProfile::IsNameInUse>},
    {"QuitToMainMenu", &PushProfileMember<&CPlayerProfile::QuitToMainMenu>},
    {"LogHighScore", &PushProfileMember<&CPlayerProfile::LogHighScore>},
    {"NumMedalsToSubmit", &PushProfileMember<&CPlayerProfile::NumMedalsToSubmit>},
    {"NumEarnedMedals", &PushProfileMember<&CPlayerProfile::NumEarnedMedals>},
    {"GetMedalName", &PushProfileMember<&CPlayerProfile::GetMedalName>},
    {"GetMedalType", &PushProfileMember<&CPlayerProfile::GetMedalType>},
    {"GetMedalGameMode", &PushProfileMember<&CPlayerProfile::GetMedalGameMode>},
    {"GetMedalGameData", &PushProfileMember<&CPlayerProfile::GetMedalGameData>},
    {"GetQZGameModeName", &PushBound<&CPlayerProfile::GetQZGameModeName>},
    {"GetQZMedalName", &PushBound<&CPlayerProfile::GetQZMedalName>},
};

} // namespace

void BindPlayerProfileFunctions(lua_State* L)
{
    RegisterLuaFunctions(L, kProfileFunctions);
}

bool RunUpdatePlayerChoices(TScript& script)
{
    CPlayerProfile* profile = CPlayerProfile::Instance();
    if (!profile) {
        LogMessage("RunUpdatePlayerChoices: no player profile");
        return false;
    }
    lua_State* L = script.GetState();
    TLuaStackGuard guard(L);
    // The screen's script function, as its globals have it.
    if (!PushScriptGlobal(L, "UpdatePlayerChoices", "RunUpdatePlayerChoices"))
        return false;
    if (!lua_isfunction(L, -1)) {
        LogMessage("RunUpdatePlayerChoices: UpdatePlayerChoices is not a function");
        return false;
    }
    // The full count is passed even though at most kMaxPlayerChoices names follow. With 12 users,
    // count is 12 and the table holds keys 1 to 10.
    const int count = profile->GetNumUsers();
    lua_pushnumber(L, profile->GetCurrentUser());
    lua_pushnumber(L, count);
    lua_newtable(L);
    for (int index = 0; index < count && index < kMaxPlayerChoices; ++index) {
        PushLuaString(L, profile->GetUserName(index));
        // The table sits at -2 because the name string is on top. The key is index + 1 because Lua
        // arrays start at 1, so user 0 lands at key 1.
        lua_rawseti(L, -2, index + 1);
    }
    // Told once: the screen shows it until it closes.
    const TString notice = profile->TakePlayerNotice();
    if (notice.Length() > 0)
        PushLuaString(L, notice);
    else
        lua_pushnil(L);
    // Four arguments (current, count, names, notice) and no results. Only a return of 0 counts as
    // success.
    return script.RunFunction(4, 0) == 0;
}
