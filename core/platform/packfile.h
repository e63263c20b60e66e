#pragma once
// Pack files: ".qzp" files in the assets folder holding many assets behind
// a directory. All numbers little-endian:
//   "QZPK", int32 entry count N, then N entries of
//   uint8 name length L, L name bytes, int32 offset, int32 size;
// entry data lies anywhere in the file. Mounting enters each entry's
// lower-cased name into the file map as "@<pack index>:<offset>,<size>" and
// maps the whole pack read-only. Entries that do not lie inside the file are
// skipped; a directory cut short keeps the entries read before the cut;
// either is logged.

#include "core/platform/filemap.h"
#include "core/platform/filemaphandler.h"
#include "core/platform/tstring.h"

#include <vector>

// Mounted packs; a pack's index is its position. Changed only at start-up.
std::vector<TFileMapHandler>& MountedPacks();

// Reads the pack's directory into `map` and maps the pack. Mounting a name
// again reuses its index. A missing file is skipped silently; a damaged one
// (wrong magic, a directory cut short, entries outside the file) is logged
// as an ERROR and keeps only its usable entries.
void MountPack(TFileMapType& map, const TString& packName);

// What is wrong with the pack file `packName` (a virtual name, such as
// "::/games/hollowmere/assets/assets.qzp"), in words for the player: the
// empty text for a sound pack, else "it is not a pack file", "it cannot be
// read", "it is cut short: ...". `names`, when given, receives the names of
// the usable entries as mounting would enter them.
TString CheckPack(const TString& packName, std::vector<TString>* names = nullptr);

// Mounts the files of `folder` whose names end in ".qzp", in name order, each
// as "::" + folder + "/" + name, so a later pack overrides an earlier one.
void MountPackFolder(const TString& folder);

// The packs (".qzp", any case) directly in `folder`, by name in byte
// order: the order they are mounted in.
std::vector<TString> ListPackFiles(const TString& folder);
