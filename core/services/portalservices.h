#pragma once
// The services a portal build of the game adds to the engine: the portal
// modes (their entries in the platform's service table), the window
// script's movie host and the cross-sell window type.

#include "core/platform/platformservices.h"

// Main thread, before the platform starts.
void InstallPortalServices(TPlatformServices& services);
