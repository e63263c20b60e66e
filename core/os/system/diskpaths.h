#pragma once
// Small disk-path services: access tests, folder creation, the current
// folder, lexical absolute paths and case-insensitive lookup of names that
// the engine lower-cases before it asks for them.

#include <string>

namespace os {

// access(2): readable, or readable and writable.
bool CanRead(const std::string& path);
bool CanReadWrite(const std::string& path);

// Creates one folder; an existing folder is success.
bool MakeFolder(const std::string& path);

// The current working folder, "" when it cannot be had.
std::string CurrentFolder();

// `path` made absolute against the current folder with "." and ".."
// segments and repeated separators removed; '\\' counts as '/'. Purely
// lexical: the path need not exist. "" for an empty path or no current folder.
std::string AbsolutePath(const std::string& path);

// `path` with each leading segment that exists on disk replaced by its real
// spelling: an exact match wins, else the first entry equal to it ignoring
// ASCII case. Segments from the first one not found on are kept as given,
// so the result also names files about to be created.
std::string MatchPathCase(const std::string& path);

} // namespace os
