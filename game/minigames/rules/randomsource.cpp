/*
 * Looks up the platform on each draw, not once when the source is made.
 */
#include "game/minigames/rules/randomsource.h"

#include "core/platform/platform.h"

TRandomSource PlatformRandom()
{
    return [] {
        TPlatform* platform = TPlatform::GetInstance();
        return platform ? platform->Rand() : 0u;
    };
}
