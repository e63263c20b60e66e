#pragma once
// Checks the PSD name a level script gives ("assets/find/office/office.psd")
// and turns it into the name of an asset ("find/office/office.psd"), which
// the engine's files find in a pack or loose, or into a path on disk inside
// a given assets folder.
//
// Level data is outside input, and the image library would read many of
// these names as something other than a file: a coder prefix ("msl:",
// "ephemeral:", "https:"), a list of files ("@list") or a command ("|cmd").
// Only plain relative names are taken: no absolute path, no ".." segment,
// no ':' anywhere (coder prefixes and drive letters), no leading '@' or
// '|'. The engine's own prefixes ("::" for any disk path, "user:") contain
// ':' and are refused with them. '\\' counts as '/'; a leading "assets/"
// (any case) is the folder itself. On disk, each segment is matched to its
// on-disk spelling ignoring case, as the engine does for its other asset
// names.

#include <string>

// The asset name, or "" (and logs why) for a name that is refused.
std::string PsdAssetName(const std::string& name);

// `assetsFolder` ends with '/'. Returns the path, or "" (and logs why) for
// a name that is refused. The file need not exist.
std::string ResolvePsdPath(const std::string& assetsFolder, const std::string& name);
