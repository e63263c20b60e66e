#pragma once
// The hidden-object scenes: each a layered 800 × 600 PSD file and a
// manifest of its layers.

#include "picture.h"

#include <string>
#include <utility>
#include <vector>

namespace scenegen {

struct TLayerPlan {
    TLayerPlan(std::string label_, std::string thing_, int x_, int y_)
        : label(std::move(label_)), thing(std::move(thing_)), x(x_), y(y_)
    {
    }
    TLayerPlan(std::string label_, TPicture picture_, int x_, int y_)
        : label(std::move(label_)), x(x_), y(y_), picture(std::move(picture_))
    {
    }

    // The layer name, which carries its meaning to the game.
    std::string label;
    // What is drawn (a painter of objects.h).
    std::string thing;
    // Where the top-left corner of the drawn picture goes on the canvas.
    int x = 0;
    int y = 0;
    // Drawn instead of `thing` when it has pixels.
    TPicture picture;
};

struct TScenePlan {
    // The folder above the scene's own: "find" for hidden-object scenes.
    std::string root = "find";
    // Scene name, the prefix of its layer names ("scn1").
    std::string scene;
    // The folder and file stem under "find/".
    std::string folder;
    // A file stem of its own when two scenes share a folder.
    std::string stem;
    TPicture background;
    // Layers named "<scene>-<name>" over the background: furniture that
    // cannot be picked.
    struct TDecoration {
        std::string name;
        TPicture picture;
        int x = 0;
        int y = 0;
    };
    std::vector<TDecoration> decorations;
    // Later layers are drawn over earlier ones.
    std::vector<TLayerPlan> objects;
    // Every layer darkened to this factor (1: as drawn); a dark scene is
    // played with the torch.
    double light = 1.0;
};

std::vector<TScenePlan> Scenes();

// The office, the pub and the two office boards (levelscenes.cpp).
std::vector<TScenePlan> LevelScenes();

} // namespace scenegen
