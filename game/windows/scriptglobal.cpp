/*
 * Finds the window script's Lua state through the window manager and its script link, giving null
 * at the first missing link.
 */
#include "game/windows/scriptglobal.h"

#include "core/script/script.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"

lua_State* WindowScriptState()
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetScript() : nullptr;
    return script ? script->GetScript().GetState() : nullptr;
}
