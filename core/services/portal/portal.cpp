/*
 * Switches a portal mode on in the bridge, then puts the single portal state handler on the
 * game-state bus. SetPortalServices gives these functions and the bridge's queries to the
 * platform's service table.
 */
#include "core/services/portal/portal.h"

#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/services/portal/msnzylomhandler.h"

#include <memory>

namespace {

void AddPortalHandler()
{
    TGameState* state = TGameState::GetInstance();
    if (!state) {
        LogMessage("ERROR: portal mode switched on without a game state; no portal handler");
        return;
    }
    // One handler bridges every mode: a second would post each command twice.
    if (TMsnZylomHandler::IsInstalled())
        return;
    state->AddHandler(std::make_unique<TMsnZylomHandler>());
}

} // namespace

void EnableMsnMode()
{
    SetPortalMsnMode();
    AddPortalHandler();
}

void EnableZylomMode()
{
    SetPortalZylomMode();
    AddPortalHandler();
}

void EnableAolMode()
{
    // AOL sets no bridge flag; the handler learns of it from "-aol" in the "cmdline" state.
    AddPortalHandler();
}

void SetPortalServices(TPlatformServices& services)
{
    services.enableMsnMode = &EnableMsnMode;
    services.enableZylomMode = &EnableZylomMode;
    services.enableAolMode = &EnableAolMode;
    services.isZylomMode = &IsZylomMode;
    services.getPortalPausedTime = &GetPortalPausedTime;
}
