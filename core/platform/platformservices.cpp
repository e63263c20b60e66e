/*
 * Keeps one process-wide copy of the service table, set by value and read by reference, and routes
 * the portal calls through it so that an unset entry is skipped rather than called.
 */
#include "core/platform/platformservices.h"

namespace {

TPlatformServices gServices;

} // namespace

void SetPlatformServices(const TPlatformServices& services)
{
    // Assignment replaces the whole table, so any entry left unset in the new table becomes
    // absent.
    gServices = services;
}

const TPlatformServices& GetPlatformServices()
{
    return gServices;
}

void PlatformEnableMsnMode()
{
    if (gServices.enableMsnMode)
        gServices.enableMsnMode();
}

void PlatformEnableZylomMode()
{
    if (gServices.enableZylomMode)
        gServices.enableZylomMode();
}

void PlatformEnableAolMode()
{
    if (gServices.enableAolMode)
        gServices.enableAolMode();
}

bool PlatformIsZylomMode()
{
    return gServices.isZylomMode && gServices.isZylomMode();
}

uint32_t PlatformPortalPausedTime()
{
    return gServices.getPortalPausedTime ? gServices.getPortalPausedTime() : 0;
}
