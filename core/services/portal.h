#pragma once
// Portal modes chosen on the command line ("-msn", "-zylom", "-aol", and
// "-pq=" for MSN), as the platform needs them: the mode flags and the time
// the portal host has held the game. The portal state handler and the host
// bridge join these with the score and portal services.
//
// Header-only for now so the platform does not link against the services
// library. Main thread only.

#include <cstdint>

namespace portal_detail {
inline bool gMsnMode = false;
inline bool gZylomMode = false;
inline bool gAolMode = false;
} // namespace portal_detail

inline void EnableMsnMode()
{
    portal_detail::gMsnMode = true;
}
inline void EnableZylomMode()
{
    portal_detail::gZylomMode = true;
}
inline void EnableAolMode()
{
    portal_detail::gAolMode = true;
}
inline bool IsMsnMode()
{
    return portal_detail::gMsnMode;
}
// Set at start-up, never cleared.
inline bool IsZylomMode()
{
    return portal_detail::gZylomMode;
}
inline bool IsAolMode()
{
    return portal_detail::gAolMode;
}
// Milliseconds the portal host has held the game so far; no host holds it
// yet, so always 0.
inline uint32_t GetPortalPausedTime()
{
    return 0;
}
