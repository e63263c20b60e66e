#pragma once
// Portal modes chosen on the command line ("-msn", "-zylom", "-aol", and
// "-pq=" for MSN): process-wide flags, set at start-up and never cleared,
// each mode adding a portal state handler to the game-state bus; and the
// time the portal host has held the game. Main thread only.

#include "core/platform/platformservices.h"

#include <cstdint>

// Each sets its flag (AOL has none) and adds a TMsnZylomHandler to the
// game-state bus; without a bus (no platform) the handler is not made and
// a line is logged.
void EnableMsnMode();
void EnableZylomMode();
void EnableAolMode();
bool IsMsnMode();
bool IsZylomMode();

// Milliseconds the portal host has held the game so far: 0, as long as no
// host bridge can hold it.
uint32_t GetPortalPausedTime();

// The portal entries of the platform's service table.
void SetPortalServices(TPlatformServices& services);
