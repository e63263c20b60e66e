/*
 * Checks an audio result, logging and reporting each failure; a success returns false without any
 * log line.
 */
#include "core/sound/sounderror.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"

namespace {

constexpr os::TAudioResult kOutOfVideoMemory = 0x8876017C;

} // namespace

bool SoundFailed(os::TAudioResult result, const char* module, int line)
{
    if (!os::AudioFailed(result))
        return false;
    if (result == kOutOfVideoMemory) {
        if (TPlatform* platform = TPlatform::GetInstance())
            platform->OnOutOfVideoMemory();
    }
    // The text slot is always empty, and the result prints as unsigned hex.
    LogMessage("DX Error: %s (0x%x), File %s, Line %d", "", unsigned(result), module, line);
    return true;
}
