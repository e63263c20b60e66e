#pragma once
// Whole-file replacement that a crash cannot leave half done: the bytes go
// to a temporary file beside the target (the target's name + ".tmp", the
// same for every save, so a killed save leaves no more than that one
// behind), are flushed to the disk, and the temporary file is renamed over
// the target. Readers see the old file or the new one, never a mixture;
// writers of one target, in this process or another, take turns.
//
// A writer waits at most kAtomicFileLockWaitMs (on the clock of clock.h) for
// its turn: one that holds the turn and is stopped or hung (a second copy of
// the game, or a tool, on the same data folder) makes the others' saves
// fail instead of freezing them.

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

constexpr uint32_t kAtomicFileLockWaitMs = 2000;

// False (with a failure line) when any step fails or the turn does not come
// in time; the target is then untouched.
bool ReplaceFileAtomically(const std::string& path, const void* bytes, size_t count);

} // namespace os
