#pragma once
// The player profile's script functions ("GetNumUsers", "CreateNewUser",
// "SetCurrentUser", "ToggleSoundMute", "LogHighScore", ...), and the call
// through which the player screen hands the stored names to its script.
//
// The functions are bound for the program's life and reach the current
// profile (CPlayerProfile::Instance) when called; without one they do
// nothing and answer 0, false or "".

struct lua_State;
class TScript;

// Sets the 25 functions as globals of `L`.
void BindPlayerProfileFunctions(lua_State* L);

// The player screen's fill: calls the script function
// UpdatePlayerChoices(current, count, names, notice) with the current user
// index, the number of users, a list of the first ten names, each passed as
// a string value (never as script text, so any name arrives as it is), and
// the profile's notice for the player (CPlayerProfile::TakePlayerNotice),
// nil when there is none.
// False (logged) without a profile, without the function, or when the call
// failed (the script logs why).
bool RunUpdatePlayerChoices(TScript& script);
