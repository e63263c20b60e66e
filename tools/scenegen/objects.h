#pragma once
// The things the scenes hide: each drawn on its own clear picture, about
// the size it has in a scene.

#include "picture.h"

#include <string>
#include <vector>

namespace scenegen {

// Painter names, the word after "pick-", "key-" and the like in a layer
// name: "cup", "book", "amulet", "star", ...
std::vector<std::string> ObjectNames();

// The picture of a named thing; an empty picture for an unknown name.
TPicture DrawObject(const std::string& name);

} // namespace scenegen
