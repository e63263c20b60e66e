/*
 * Exposes game-state accessors and the manager's SetTopModalOnly to the window script's Lua state.
 * The free functions wrap TGameState so that a missing instance reads as an empty string or false
 * instead of failing. BindWindowManagerFunctions registers the member entries bound to one manager
 * pointer, and then the free functions.
 */
#include "core/windows/windowmanagerapi.h"

#include "core/platform/gamestate.h"
#include "core/script/luabinding.h"
#include "core/windows/windowmanager.h"

namespace {

// Without a bus (before start-up, after shutdown) states read empty and
// every question answers false.
TString GetState(TString name)
{
    TGameState* state = TGameState::GetInstance();
    return state ? state->GetState(name) : TString();
}

void SetState(TString name, TString value)
{
    if (TGameState* state = TGameState::GetInstance())
        state->SetState(name, value);
}

bool QueryMuteGame()
{
    TGameState* state = TGameState::GetInstance();
    return state && state->QueryMuteGame();
}

bool QueryRestartMode()
{
    TGameState* state = TGameState::GetInstance();
    return state && state->QueryRestartMode();
}

bool QueryJumpToMenu()
{
    TGameState* state = TGameState::GetInstance();
    return state && state->QueryJumpToMenu();
}

// Each entry pairs a Lua-visible name with a PushBound wrapper around one of the functions above.
constexpr TLuaFunctionEntry kGameStateFunctions[] = {
    {"GetState", &PushBound<&GetState>},
    {"_SetState", &PushBound<&SetState>},
    {"QueryMuteGame", &PushBound<&QueryMuteGame>},
    {"QueryRestartMode", &PushBound<&QueryRestartMode>},
    {"QueryJumpToMenu", &PushBound<&QueryJumpToMenu>},
};

constexpr TLuaMemberEntry<TWindowManager> kManagerFunctions[] = {
    {"SetTopModalOnly", &PushBoundMember<&TWindowManager::SetTopModalOnly>},
};

} // namespace

// The manager pointer is bound into the Lua state, and the manager's destructor revokes those
// members so that the script cannot reach a deleted manager.
void BindWindowManagerFunctions(lua_State* L, TWindowManager* manager)
{
    RegisterLuaMembers<TWindowManager>(L, manager, kManagerFunctions);
    RegisterLuaFunctions(L, kGameStateFunctions);
}
