/*
 * Keeps the MSN and Zylom flags in two file-local booleans and puts a TMsnZylomHandler on the
 * game-state bus on every Enable call, the AOL one included. The flags are only read back here,
 * and SetPortalServices hands these functions to the platform's service table.
 */
#include "core/services/portal.h"

#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/services/msnzylomhandler.h"

#include <memory>

namespace {

bool gMsnMode = false;
bool gZylomMode = false;

void AddPortalHandler()
{
    TGameState* state = TGameState::GetInstance();
    if (!state) {
        LogMessage("ERROR: portal mode switched on without a game state; no portal handler");
        return;
    }
    // The handler goes to the bus as a unique_ptr, so the bus owns it from here on.
    state->AddHandler(std::make_unique<TMsnZylomHandler>());
}

} // namespace

void EnableMsnMode()
{
    gMsnMode = true;
    AddPortalHandler();
}

void EnableZylomMode()
{
    gZylomMode = true;
    AddPortalHandler();
}

void EnableAolMode()
{
    AddPortalHandler();
}

bool IsMsnMode()
{
    return gMsnMode;
}

bool IsZylomMode()
{
    return gZylomMode;
}

uint32_t GetPortalPausedTime()
{
    return 0;
}

void SetPortalServices(TPlatformServices& services)
{
    services.enableMsnMode = &EnableMsnMode;
    services.enableZylomMode = &EnableZylomMode;
    services.enableAolMode = &EnableAolMode;
    services.isZylomMode = &IsZylomMode;
    services.getPortalPausedTime = &GetPortalPausedTime;
}
