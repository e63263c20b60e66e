// Draws the hidden-object scenes and writes each as a layered PSD file with
// a manifest of its layers. The build runs it once into the generated
// assets folder, with the game's string table (the names the scenes'
// item lists show):  scenegen <generated assets> <strings.xml>
//
// Written per scene, under find/<folder>/ (with the scene's own stem
// where two share a folder):
//   <folder>.psd      the merged picture, then one layer per background,
//                     decoration and object, each cropped to what it
//                     shows, named and placed on the 800 × 600 canvas;
//   <folder>.objects  one line per layer, in layer order:
//                     <label> <centre x> <centre y> <hit x> <hit y>
//                     the centre of the layer's rectangle, and a canvas
//                     point on an opaque pixel of the layer that no later
//                     layer covers (-1 -1 when there is none), where a
//                     click finds it.
// and the pictures of extras.h.

#include "extras.h"
#include "minigamescenes.h"
#include "objects.h"
#include "scenes.h"

#include "core/platform/filemap.h"
#include "core/platform/stringtable.h"

#include <Magick++.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>

using namespace scenegen;

namespace {

constexpr int kCanvasWidth = 800;
constexpr int kCanvasHeight = 600;

struct TLayer {
    std::string label;
    TPicture picture;
    int x = 0;
    int y = 0;
};

bool IsOpaque(const TLayer& layer, int x, int y, int threshold)
{
    const int lx = x - layer.x, ly = y - layer.y;
    if (lx < 0 || ly < 0 || lx >= layer.picture.width || ly >= layer.picture.height)
        return false;
    return layer.picture.At(lx, ly)[3] >= threshold;
}

// The opaque pixel of layers[index] nearest its centre that no later
// layer touches.
bool HitPoint(const std::vector<TLayer>& layers, size_t index, int& hx, int& hy)
{
    const TLayer& layer = layers[index];
    const int cx = layer.x + layer.picture.width / 2, cy = layer.y + layer.picture.height / 2;
    long best = -1;
    for (int y = layer.y; y < layer.y + layer.picture.height; ++y)
        for (int x = layer.x; x < layer.x + layer.picture.width; ++x) {
            if (!IsOpaque(layer, x, y, 128))
                continue;
            // Keep a margin from the layer's own clear edge.
            if (!IsOpaque(layer, x - 1, y, 128) || !IsOpaque(layer, x + 1, y, 128) ||
                !IsOpaque(layer, x, y - 1, 128) || !IsOpaque(layer, x, y + 1, 128))
                continue;
            bool covered = false;
            for (size_t later = index + 1; later < layers.size() && !covered; ++later)
                for (int d = -3; d <= 3 && !covered; ++d)
                    covered = IsOpaque(layers[later], x + d, y, 1) || IsOpaque(layers[later], x, y + d, 1);
            if (covered)
                continue;
            const long distance = long(x - cx) * (x - cx) + long(y - cy) * (y - cy);
            if (best < 0 || distance < best) {
                best = distance;
                hx = x;
                hy = y;
            }
        }
    return best >= 0;
}

Magick::Image ToImage(const TPicture& picture)
{
    Magick::Image image(size_t(picture.width), size_t(picture.height), "RGBA", Magick::CharPixel,
                        picture.rgba.data());
    image.type(Magick::TrueColorMatteType);
    return image;
}

bool WriteScene(const TScenePlan& plan, const std::filesystem::path& folder)
{
    std::vector<TLayer> layers;
    layers.push_back({"Background", plan.background, 0, 0});
    for (const auto& decoration : plan.decorations)
        layers.push_back(
            {plan.scene + "-" + decoration.name, decoration.picture, decoration.x, decoration.y});
    for (const TLayerPlan& object : plan.objects) {
        TPicture picture = object.picture.width > 0 ? object.picture : DrawObject(object.thing);
        if (picture.width == 0) {
            std::fprintf(stderr, "scenegen: nothing draws \"%s\"\n", object.thing.c_str());
            return false;
        }
        layers.push_back({object.label, std::move(picture), object.x, object.y});
    }
    for (TLayer& layer : layers) {
        if (plan.light != 1.0)
            Darken(layer.picture, plan.light);
        const TBox box = OpaqueBounds(layer.picture);
        if (box.width == 0) {
            std::fprintf(stderr, "scenegen: layer \"%s\" is empty\n", layer.label.c_str());
            return false;
        }
        layer.picture = Crop(layer.picture, box);
        layer.x += box.left;
        layer.y += box.top;
        if (layer.x < 0 || layer.y < 0 || layer.x + layer.picture.width > kCanvasWidth ||
            layer.y + layer.picture.height > kCanvasHeight) {
            std::fprintf(stderr, "scenegen: layer \"%s\" leaves the canvas\n", layer.label.c_str());
            return false;
        }
    }

    TPicture composite(kCanvasWidth, kCanvasHeight);
    for (const TLayer& layer : layers)
        Over(composite, layer.picture, layer.x, layer.y);

    std::list<Magick::Image> images;
    images.push_back(ToImage(composite));
    for (const TLayer& layer : layers) {
        Magick::Image image = ToImage(layer.picture);
        image.label(layer.label);
        image.page(
            Magick::Geometry(size_t(layer.picture.width), size_t(layer.picture.height), layer.x, layer.y));
        images.push_back(image);
    }
    const std::string stem = plan.stem.empty() ? plan.folder : plan.stem;
    const std::filesystem::path psd = folder / (stem + ".psd");
    Magick::writeImages(images.begin(), images.end(), "psd:" + psd.string(), true);

    std::ofstream manifest(folder / (stem + ".objects"), std::ios::trunc);
    for (size_t i = 0; i < layers.size(); ++i) {
        const TLayer& layer = layers[i];
        int hx = -1, hy = -1;
        if (i > 0 && !HitPoint(layers, i, hx, hy))
            hx = hy = -1;
        manifest << layer.label << ' ' << layer.x + layer.picture.width / 2 << ' '
                 << layer.y + layer.picture.height / 2 << ' ' << hx << ' ' << hy << '\n';
    }
    return bool(manifest);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: scenegen <generated assets folder> <string table>\n");
        return 2;
    }
    // The table is read as the game reads it, through the engine's files.
    std::ifstream in(argv[2], std::ios::binary);
    const std::string strings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TStringTable texts;
    RegisterMemoryFile("strings.xml", strings.data(), strings.size());
    if (!in || !texts.LoadStringTable("strings.xml")) {
        std::fprintf(stderr, "scenegen: cannot read the string table %s\n", argv[2]);
        return 1;
    }
    Magick::InitializeMagick(argv[0]);
    try {
        std::vector<TScenePlan> plans = Scenes();
        for (TScenePlan& plan : MiniGameScenes())
            plans.push_back(std::move(plan));
        for (const TScenePlan& plan : plans) {
            const std::filesystem::path folder = std::filesystem::path(argv[1]) / plan.root / plan.folder;
            std::filesystem::create_directories(folder);
            if (!WriteScene(plan, folder))
                return 1;
        }
        if (!WriteExtras(Scenes(), argv[1], texts) || !WriteMiniGamePictures(argv[1]))
            return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scenegen: %s\n", error.what());
        return 1;
    }
    return 0;
}
