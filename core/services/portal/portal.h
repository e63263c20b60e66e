#pragma once
// Portal modes chosen on the command line ("-msn", "-zylom", "-aol", and
// "-pq=" for MSN): process-wide flags, set at start-up and never cleared.
// Switching a mode on puts the portal state handler on the game-state bus;
// one handler serves every mode, so a second mode (or "-pq=" after "-msn")
// adds none. Main thread only.

#include "core/platform/platformservices.h"
#include "core/services/portal/portalbridge.h"

// Each sets its flag (AOL has none) and adds the TMsnZylomHandler unless
// the bus has it already; without a bus (no platform) the handler is not
// made and a line is logged.
void EnableMsnMode();
void EnableZylomMode();
void EnableAolMode();

// The portal entries of the platform's service table.
void SetPortalServices(TPlatformServices& services);
