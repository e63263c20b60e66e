// Every object a hidden-object scene's list can name shows its silhouette:
// the silhouette window finds a picture under the name the list shows (the
// string table's text, as the game reads it), in the shape of the object's
// own layer. Every scene of the game's assets folder is read, the office
// boards with them.

#include "core/graphics/psd/psdreader.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/filemap.h"
#include "core/platform/packfile.h"
#include "core/platform/stringtable.h"
#include "game/scenes/pickableobject.h"
#include "game/scenes/scenenames.h"
#include "game/scenes/silhouette.h"
#include "tests/game/scenes/fakeservices.h"
#include "tests/game/scenes/scenedisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The scenes' texts from the game's string table.
class TTableServices : public hmtest::TFakeSceneServices {
public:
    TString GetText(const TString& label) override { return table.GetStringWithArgs(label); }
    TStringTable table;
};

// A picture's alpha, cut to the box of its pixels that are not clear.
struct TShape {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
    bool operator==(const TShape&) const = default;
};

TShape ShapeOf(int width, int height, const std::function<uint8_t(int, int)>& alphaAt)
{
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (alphaAt(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    TShape shape;
    if (right < 0)
        return shape;
    shape.width = right - left + 1;
    shape.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            shape.alpha.push_back(alphaAt(x, y));
    return shape;
}

TShape ShapeOf(const TPsdLayer& layer)
{
    return ShapeOf(layer.columns, layer.rows, [&](int x, int y) {
        return layer.rgba[(size_t(y) * size_t(layer.columns) + size_t(x)) * 4 + 3];
    });
}

TShape ShapeOf(TTexture& texture)
{
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture.Lock(pixels, pitch))
        return TShape();
    TShape shape = ShapeOf(texture.GetWidth(), texture.GetHeight(), [&](int x, int y) {
        return pixels[(size_t(y) * size_t(pitch) + size_t(x)) * 4 + 3];
    });
    texture.Unlock();
    return shape;
}

class SceneContent : public hmtest::TSceneDisplay {
protected:
    void SetUp() override
    {
        TSceneDisplay::SetUp();
        mBefore = std::filesystem::current_path();
        std::filesystem::current_path(HM_BUILD_DIR);
        ClearFileMap();
        MountedPacks().clear();
        InitFileSystem();
        ASSERT_TRUE(mServices.table.LoadStartupTables());
    }
    void TearDown() override
    {
        ClearFileMap();
        MountedPacks().clear();
        std::filesystem::current_path(mBefore);
        TSceneDisplay::TearDown();
    }

    std::filesystem::path mBefore;
    TTableServices mServices;
};

TEST_F(SceneContent, EveryListedObjectShowsItsSilhouetteInItsOwnShape)
{
    std::vector<std::string> scenes;
    TString key;
    while (FindNextMappedFile("find/", &key, true))
        if (std::string(key.CStr()).ends_with(".psd"))
            scenes.push_back(key.CStr());
    // The five scenes and the two office boards at least.
    ASSERT_GE(scenes.size(), 7u);

    std::vector<std::string> missing;
    for (const std::string& scene : scenes) {
        std::vector<TPsdLayer> layers;
        ASSERT_TRUE(ReadPsdLayers(TString(scene.c_str()), layers, true)) << scene;
        int listed = 0;
        for (const TPsdLayer& layer : layers) {
            const TObjectKind kind = ObjectKindOf(layer.label);
            // The list names every object but the hints and the prints.
            if (kind != TObjectKind::kOrdinary && kind != TObjectKind::kKey &&
                kind != TObjectKind::kInventory)
                continue;
            ++listed;
            const CPickableObject object(mServices, nullptr, layer.label);
            const std::string name = object.GetDisplayName().CStr();
            SCOPED_TRACE(scene + ": " + layer.label.CStr() + " listed as \"" + name + "\"");
            // A silhouette without a picture of the name would keep the one
            // it showed before: each name gets a window of its own.
            std::unique_ptr<TWindow> window(TSilhouette::Create());
            auto* silhouette = WindowCast<TSilhouette>(window.get());
            ASSERT_NE(silhouette, nullptr);
            silhouette->SetImage(object.GetDisplayName());
            if (!silhouette->GetSprite()) {
                missing.push_back(scene + ": " + name);
                continue;
            }
            const TShape shape = ShapeOf(layer);
            ASSERT_GT(shape.width, 0);
            const TShape shown = ShapeOf(*silhouette->GetSprite()->GetTexture());
            EXPECT_TRUE(shown == shape) << "a " << shown.width << " x " << shown.height << " silhouette, a "
                                        << shape.width << " x " << shape.height << " layer";
        }
        EXPECT_GT(listed, 0) << scene;
    }
    std::string list;
    for (const std::string& name : missing)
        list += "\n  " + name;
    EXPECT_TRUE(missing.empty()) << "listed names without a silhouette:" << list;
}

} // namespace
