/*
 * Turns a hidden-object scene's state description into at most one click. PlanFind reads the
 * description into the solved, busy and popup flags, the picture's origin and the objects still
 * wanted, then picks one object. It looks that object's centre up among the manifest's layers and
 * clicks the layer's hit point, shifted by the origin. PictureOf and ManifestOf give the
 * manifest's path, whose text the caller reads and passes to PlanFind.
 */
#include "tools/harness/findplanner.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace harness {
namespace {

// The hit point starts at -1, and PlanFind rejects any layer whose hit x or y is negative.
struct TLayer {
    int cx = 0;
    int cy = 0;
    int hx = -1;
    int hy = -1;
};

struct TWanted {
    int cx = 0;
    int cy = 0;
    bool needs = false;
};

std::vector<TLayer> ReadManifest(const std::string& manifest)
{
    std::vector<TLayer> layers;
    std::istringstream lines(manifest);
    std::string text;
    while (std::getline(lines, text)) {
        std::istringstream line(text);
        std::string label;
        TLayer layer;
        // A line missing any of the five fields, or with a non-number among them, is skipped; the
        // label is read only to be dropped.
        if (line >> label >> layer.cx >> layer.cy >> layer.hx >> layer.hy)
            layers.push_back(layer);
    }
    return layers;
}

// A layer's centre is half its size from its corner: the scene and the
// generator may round that half apart by a pixel.
const TLayer* LayerAt(const std::vector<TLayer>& layers, int cx, int cy)
{
    // The first layer within one pixel on both axes wins: centre 100 50 matches a layer at 101 49.
    for (const TLayer& layer : layers) {
        if (std::abs(layer.cx - cx) <= 1 && std::abs(layer.cy - cy) <= 1)
            return &layer;
    }
    return nullptr;
}

} // namespace

std::string PictureOf(const std::string& state)
{
    std::istringstream lines(state);
    std::string text;
    while (std::getline(lines, text)) {
        // Position 0 makes this a prefix test; substr(8) drops exactly "picture " and keeps the
        // rest, spaces included.
        if (text.rfind("picture ", 0) == 0)
            return text.substr(8);
    }
    return std::string();
}

std::string ManifestOf(const std::string& picture)
{
    const size_t dot = picture.rfind('.');
    const size_t slash = picture.rfind('/');
    // A dot counts as an extension only after the last slash: "a.b/scene" becomes
    // "a.b/scene.objects", and "dir/scene.psd" becomes "dir/scene.objects".
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (extension ? picture.substr(0, dot) : picture) + ".objects";
}

bool PlanFind(const std::string& state, const std::string& manifest, TPlan& plan, std::string& error)
{
    plan = TPlan();
    std::istringstream lines(state);
    std::string text;
    if (!std::getline(lines, plan.game) || plan.game != "hidden") {
        error = "the window is no hidden-object scene";
        return false;
    }
    int originX = 0;
    int originY = 0;
    std::vector<TWanted> wanted;
    int number = 1;
    while (std::getline(lines, text)) {
        ++number;
        std::istringstream line(text);
        std::string first;
        if (!(line >> first) || first == "picture")
            continue;
        bool good = true;
        int flag = 0;
        if (first == "solved" || first == "busy" || first == "popup") {
            // A flag that fails to parse still sets its field, to false, before the step fails.
            good = static_cast<bool>(line >> flag);
            (first == "solved" ? plan.solved : first == "busy" ? plan.busy : plan.popup) = flag != 0;
        } else if (first == "origin") {
            good = static_cast<bool>(line >> originX >> originY);
        } else if (first == "object") {
            TWanted object;
            good = static_cast<bool>(line >> object.cx >> object.cy >> flag);
            object.needs = flag != 0;
            wanted.push_back(object);
        } else {
            good = false;
        }
        if (!good) {
            error = "line " + std::to_string(number) + " of the state: \"" + text + "\"";
            return false;
        }
    }
    // Any of the three flags ends planning with no click.
    if (plan.solved || plan.busy || plan.popup)
        return true;
    if (wanted.empty()) {
        error = "nothing is left to find, yet the level is not complete";
        return false;
    }
    const std::vector<TLayer> layers = ReadManifest(manifest);
    // The first object defaults the choice when every object needs an item.
    const TWanted* next = &wanted.front();
    for (const TWanted& object : wanted) {
        if (!object.needs) {
            next = &object;
            break;
        }
    }
    const TLayer* layer = LayerAt(layers, next->cx, next->cy);
    if (!layer || layer->hx < 0 || layer->hy < 0) {
        error = "the manifest has no point for the object at " + std::to_string(next->cx) + " " +
                std::to_string(next->cy);
        return false;
    }
    TMove click;
    // Hit points are picture coordinates; the origin moves them onto the screen.
    click.x = originX + layer->hx;
    click.y = originY + layer->hy;
    plan.moves.push_back(click);
    return true;
}

} // namespace harness
