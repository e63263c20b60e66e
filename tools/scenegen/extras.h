#pragma once
// Pictures around the scenes: the objects' silhouettes, the key items as
// the popup and the journal show them, the torch's light for the dark scene, and the journal's page
// and the seal that covers unsolved evidence.

#include "picture.h"
#include "scenes.h"

#include <filesystem>
#include <string>
#include <vector>

class TStringTable;

namespace scenegen {

// A hand torch: the key item that lights the dark scene.
TPicture Torch();

// Writes every picture under `assets` (the generated assets folder):
//   <name>.png              the silhouette of each object the item list can
//                           name (all but hints and prints), by the name
//                           the list shows, from `texts` as in the game
//                           (the silhouette window loads the picture of
//                           that name);
//   <folder>/<item>.png     each scene's key items, twice their scene size;
//   find/<folder>/light.png and dark.png for a dark scene: the torch's
//                           light with and without the torch, drawn four
//                           times their size with multiplicative blending;
//   ui/hint.png, hint_down.png, hint_over.png: the HUD's hint button;
//   journal/page.png, seal.png, panel.png.
// False (reported) when a key item has no painter, a listed name makes no
// file name inside `assets`, or a file cannot be written.
bool WriteExtras(const std::vector<TScenePlan>& scenes, const std::filesystem::path& assets,
                 TStringTable& texts);

} // namespace scenegen
