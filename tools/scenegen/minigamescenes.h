#pragma once
// The mini-games played on layered scenes: the jigsaw, the keys and
// keyholes lock and spot the difference, written under "minigames/", and
// the pictures their level scripts place beside them.

#include "scenes.h"

#include <string>

namespace scenegen {

std::vector<TScenePlan> MiniGameScenes();

// The keyhole plates of the keys game, "memory/keys/keyhole<n>.png".
bool WriteMiniGamePictures(const std::string& assetsFolder);

} // namespace scenegen
