#pragma once
// What the name of a scene layer or gadget window says: the scene it
// belongs to, the kind of object it makes, the name shown to the player,
// and the inventory item it needs first.

#include "core/platform/tstring.h"

enum class TObjectKind { kNone, kOrdinary, kKey, kHint, kPrint, kInventory };

// A name without "scn" belongs to every scene; one with "scn" only to the
// scene named by its text before the first '-'.
bool IsNameInScene(const TString& sceneName, const TString& name);

// The first of "pick-", "key-", "hint-", "print-", "inv-" found anywhere in
// the name (case-sensitive) decides.
TObjectKind ObjectKindOf(const TString& name);

// The name cleaned for display when the string table has no label for it:
// up to and including the first '-' goes, then up to and including the
// next '-' unless it is the first byte left, then the first two '_' turn
// into blanks. "scn1-pick-old_brass_key" shows as "old brass key".
TString MakeDisplayName(const TString& name);

// The picture a silhouette of `displayName` loads: the name without its
// first ".png." and then its first ".jpg.". The scene generator names its
// silhouettes by the same rule.
TString SilhouettePictureName(const TString& displayName);

// Marker between an object's own name and the item it needs.
inline constexpr const char* kRequirementMarker = "-req-";

// For a display name "A-req-B": true, item A and required B. False for a
// name without the marker.
bool SplitRequirement(const TString& displayName, TString& item, TString& required);

// The key item a key layer stands for: its name without the part up to
// and including the first '-', and then up to and including the next '-'
// unless that is the first byte left. Underscores stay:
// "scn1-key-brass_key" is "brass_key".
TString KeyItemName(const TString& layerName);

// The folder of a scene's key-item pictures, from its PSD file name: the
// part up to and including the first '/' goes, then the part from the last
// '/' on. "find/study/study.psd" gives "study".
TString KeyPictureFolder(const TString& psdFile);
