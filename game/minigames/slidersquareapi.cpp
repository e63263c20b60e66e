/*
 * Binds the sliding game's ShuffleBoard method as a global of the window manager's Lua state, and
 * clears that global again. Both calls do nothing when there is no window manager or script.
 */
#include "game/minigames/slidersquareapi.h"

#include "core/script/luabinding.h"
#include "core/script/script.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
#include "game/minigames/slidersquare.h"
#include "lua.h"

namespace {

lua_State* WindowScriptState()
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetScript() : nullptr;
    return script ? script->GetScript().GetState() : nullptr;
}

} // namespace

void RegisterShuffleBoard(CSliderSquare* game)
{
    if (lua_State* L = WindowScriptState()) {
        // Replaces any earlier binding, so the global names the window registered last.
        PushLuaMember(L, game, &CSliderSquare::ShuffleBoard);
        SetLuaGlobal(L, "ShuffleBoard");
    }
}

void UnregisterShuffleBoard()
{
    if (lua_State* L = WindowScriptState()) {
        lua_pushnil(L);
        SetLuaGlobal(L, "ShuffleBoard");
    }
}
