#pragma once
// Whole-file replacement that a crash cannot leave half done: the bytes go
// to a temporary file beside the target (the target's name + ".tmp", the
// same for every save, so a killed save leaves no more than that one
// behind), are flushed to the disk, and the temporary file is renamed over
// the target. Readers see the old file or the new one, never a mixture;
// writers of one target, in this process or another, take turns.

#include <cstddef>
#include <string>

namespace os {

// False (with a failure line) when any step fails; the target is then
// untouched and the temporary file removed.
bool ReplaceFileAtomically(const std::string& path, const void* bytes, size_t count);

} // namespace os
