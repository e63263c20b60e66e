#pragma once
// Virtual file names and the process-wide file map.
//
// Engine code names files by virtual names: "scripts/mainloop.lua" (game
// data: loose files under "assets/" or pack entries), "user:prefsdb.dat",
// "common:display.xml", "desktop:shot.png", and "::assets/settings.xml" (a
// disk path relative to the current folder that bypasses the packs). Names
// are lower-cased and '\\' becomes '/' before every lookup. The file map
// holds lower-case names -> disk paths (real on-disk spelling), pack-slice
// names "@<pack>:<offset>,<size>" or memory-block names "&<address>,<size>".
//
// Main thread only.

#include "core/platform/tstring.h"

#include <cstddef>
#include <map>
#include <set>

using TFileMapType = std::map<TString, TString>;

TFileMapType& FileMap();
std::set<TString>& ExcludedNames();

enum TDataFolder { kUserFolder, kCommonFolder, kDesktopFolder };

// Stored by the start-up; empty folders mean "not available" and names under
// their prefix then resolve to nothing.
void SetDataFolders(const TString& user, const TString& common, const TString& desktop);
TString GetDataFolder(TDataFolder which);

// Reads "final.txt" from the current folder, mounts the packs of "assets",
// and enters the loose files of "assets" and the user and common folders.
// The built-in cursor image is registered by the platform before this runs;
// the map is never cleared here.
void InitFileSystem();

// Splits a list of hidden names at blanks and line breaks; "-*" forgets the
// names listed before it.
void ParseExclusionList(const char* text);

// The target for TFile, or "" when the name does not resolve. Data-folder
// names are resolved against the disk with case-insensitive matching; only
// paths verified to exist are cached, and a cached one that went away is
// dropped. Names that climb out of their folder ("..") never resolve.
TString ResolvePath(TString name, bool forReading);

bool FileExists(const TString& name);

// The next map key after *current (or the first from `prefix` when it is
// empty) that begins with `prefix`; without `recursive` only keys directly
// under the prefix. False at the end.
bool FindNextMappedFile(TString prefix, TString* current, bool recursive);

void RegisterMemoryFile(const TString& name, const void* address, size_t size);

// Empties the file map (platform shutdown).
void ClearFileMap();

// The per-user (or all-users) data folder of the game, created when missing:
// <data home>/<publisher>/<game>/ or <data home>/<publisher>/common/<game>/.
// The publisher is the "publisher" setting when set (even empty), else
// "Corvantis". Returns 0 with the path (ending in '/') in `buffer`; the
// needed size, terminator included, when `size` is too small; -1 when an
// argument is null or there is no data home.
int GetUserDataFolder(bool allUsers, const char* gameFolder, char* buffer, int size);

// The desktop folder without a trailing separator; 0, the needed size, or -1.
int GetDesktopFolder(char* buffer, int size);
