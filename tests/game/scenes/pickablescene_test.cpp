// The scene built from a PSD file: what each layer becomes, pixel-exact
// presses on overlapping objects, requirements, wrong clicks, drags, and
// the rebuild after a display loss.

#include "game/scenes/pickablescene.h"

#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/filemap.h"
#include "core/platform/packfile.h"
#include "tests/game/scenes/displaychange.h"
#include "tests/game/scenes/fakeservices.h"
#include "tests/game/scenes/scenedisplay.h"
#include "tools/packer/packbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using hmtest::OpaquePixels;
using hmtest::TFakeSceneServices;

// A layer of one colour; with `hole` its middle half is clear.
TPsdFixtureLayer Solid(const std::string& name, int left, int top, int size, uint8_t red, bool hole = false)
{
    TPsdFixtureLayer layer{name, left, top, size, size, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool clear = hole && x >= size / 4 && x < size * 3 / 4 && y >= size / 4 && y < size * 3 / 4;
            layer.rgba.insert(layer.rgba.end(), {red, 40, 90, uint8_t(clear ? 0 : 255)});
        }
    return layer;
}

// Background 100 × 80; the cup (centre 30, 20) overlaps the ring's right
// part (centre 20, 20; a clear hole from 15 to 25).
TPsdFixture SceneFile()
{
    TPsdFixture psd;
    psd.width = 100;
    psd.height = 80;
    psd.layers = {
        Solid("Background", 0, 0, 80, 10),       Solid("scn1-pick-ring", 10, 10, 20, 200, true),
        Solid("scn1-pick-cup", 20, 10, 20, 220), Solid("scn1-tree", 60, 60, 10, 30),
        Solid("scn2-pick-cup", 40, 40, 10, 50),  Solid("scn1-pick-chest-req-key", 60, 10, 10, 60),
        Solid("scn1-inv-key", 80, 10, 10, 70),   Solid("scn1-hint-star", 80, 40, 10, 80),
    };
    return psd;
}

class TRecordingScene : public CPickableScene {
public:
    using CPickableScene::CPickableScene;
    std::vector<std::string> events;
    std::shared_ptr<TTexture> background;
    bool markFound = true;

protected:
    void OnObjectPicked(CPickableObject& object, int, int) override
    {
        events.push_back("picked " + std::string(object.GetDisplayName().CStr()));
        if (markFound) {
            object.SetFound(true);
            object.GetSprite()->SetVisible(false);
        }
    }
    void OnObjectReleased(CPickableObject& object, int, int) override
    {
        events.push_back("released " + std::string(object.GetDisplayName().CStr()));
    }
    void OnReleaseMissed() override { events.push_back("release missed"); }
    void OnWrongClick(int x, int y) override
    {
        events.push_back("wrong " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnBackgroundLoaded(const std::shared_ptr<TTexture>& texture) override { background = texture; }
};

class PickableScene : public hmtest::TSceneDisplay {
protected:
    void SetUp() override
    {
        TSceneDisplay::SetUp();
        PutPsd("room.psd", SceneFile());
        mScene = std::make_unique<TRecordingScene>(mServices);
        mScene->SetAssetsFolder(AssetsFolder().c_str());
        mScene->SetSceneName("scn1");
        mScene->SetPSDFile("assets/room.psd");
        ASSERT_TRUE(mScene->LoadPSDScene());
    }
    void TearDown() override
    {
        mScene.reset();
        TSceneDisplay::TearDown();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& object : mScene->GetObjects())
            names.push_back(object->GetDisplayName().CStr());
        return names;
    }
    CPickableObject& Object(const std::string& name)
    {
        for (const auto& object : mScene->GetObjects())
            if (name == object->GetDisplayName().CStr())
                return *object;
        throw std::runtime_error("no object " + name);
    }

    TFakeSceneServices mServices;
    std::unique_ptr<TRecordingScene> mScene;
};

TEST_F(PickableScene, LayersBecomeObjectsBackgroundAndDecorations)
{
    EXPECT_EQ(Names(), (std::vector<std::string>{"ring", "cup", "chest-req-key", "key", "star"}));
    ASSERT_TRUE(mScene->background);
    EXPECT_EQ(mScene->background->GetWidth(), 80);
    // Five object sprites and the tree; the other scene's cup is dropped.
    EXPECT_EQ(mScene->GetSceneRoot()->GetChildren().size(), 6u);
    const TMat3& cup = Object("cup").GetSprite()->GetSpec().mMatrix;
    EXPECT_EQ(cup.At(2, 0), 30.0f);
    EXPECT_EQ(cup.At(2, 1), 20.0f);
    // Home is the sprite's place.
    EXPECT_EQ(Object("cup").GetX(), 30);
    EXPECT_EQ(Object("cup").GetY(), 20);
    // The pixels arrive in the texture's own order.
    uint8_t* pixels = nullptr;
    int pitch = 0;
    const auto texture = Object("cup").GetSprite()->GetTexture();
    ASSERT_TRUE(texture->Lock(pixels, pitch));
    EXPECT_EQ((std::vector<int>{pixels[0], pixels[1], pixels[2], pixels[3]}),
              (std::vector<int>{90, 40, 220, 255}));
    texture->Unlock();
}

TEST_F(PickableScene, BackgroundOriginShiftsEverySprite)
{
    TRecordingScene shifted(mServices);
    shifted.SetAssetsFolder(AssetsFolder().c_str());
    shifted.SetSceneName("scn1");
    shifted.SetPSDFile("room.psd");
    shifted.SetBackgroundOrigin(5, 7);
    ASSERT_TRUE(shifted.LoadPSDScene());
    const TMat3& ring = shifted.GetObjects().front()->GetSprite()->GetSpec().mMatrix;
    EXPECT_EQ(ring.At(2, 0), 15.0f);
    EXPECT_EQ(ring.At(2, 1), 13.0f);
    EXPECT_EQ(shifted.GetObjects().front()->GetX(), 15);
    EXPECT_EQ(shifted.GetObjects().front()->GetY(), 13);
}

// The background's window may stand at either end of the int range: every
// layer's centre is held there instead of overflowing.
TEST_F(PickableScene, BackgroundOriginAtTheEndsOfTheRangeHoldsEveryCentre)
{
    const struct {
        int left, top;
        int x, y;
    } cases[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                 {INT_MIN, 7, INT_MAX, 13},
                 {5, INT_MIN, 15, INT_MAX},
                 {INT_MAX, INT_MAX, 20 - INT_MAX, 20 - INT_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top);
        TRecordingScene shifted(mServices);
        shifted.SetAssetsFolder(AssetsFolder().c_str());
        shifted.SetSceneName("scn1");
        shifted.SetPSDFile("room.psd");
        shifted.SetBackgroundOrigin(c.left, c.top);
        ASSERT_TRUE(shifted.LoadPSDScene());
        // The ring: centre (20, 20) on the page.
        const CPickableObject& ring = *shifted.GetObjects().front();
        EXPECT_EQ(ring.GetX(), c.x);
        EXPECT_EQ(ring.GetY(), c.y);
        const TMat3& matrix = ring.GetSprite()->GetSpec().mMatrix;
        EXPECT_EQ(matrix.At(2, 0), float(c.x));
        EXPECT_EQ(matrix.At(2, 1), float(c.y));
    }
}

TEST_F(PickableScene, PressesArePixelExactAndTheTopObjectWins)
{
    mScene->markFound = false;
    struct Case {
        int x, y;
        const char* event;
    };
    const Case cases[] = {
        {12, 20, "picked ring"}, // only the ring
        {26, 20, "picked cup"},  // both: the cup was read later
        {16, 20, "wrong 16,20"}, // the ring's clear hole
        {50, 70, "wrong 50,70"}, // background only
        {65, 65, "wrong 65,65"}, // a decoration is no object
        {45, 45, "wrong 45,45"}, // the other scene's layer is not there
    };
    for (const Case& c : cases) {
        mScene->events.clear();
        mScene->Press(c.x, c.y);
        EXPECT_EQ(mScene->events, std::vector<std::string>{c.event}) << c.x << "," << c.y;
    }
}

TEST_F(PickableScene, FoundObjectsAreSkippedAndUncoverWhatIsBeneath)
{
    EXPECT_TRUE(mScene->Press(26, 20));
    EXPECT_TRUE(mScene->Press(26, 20));
    EXPECT_FALSE(mScene->Press(35, 20));
    EXPECT_EQ(mScene->events, (std::vector<std::string>{"picked cup", "picked ring", "wrong 35,20"}));
}

TEST_F(PickableScene, RequirementBlocksUntilTheItemIsHeld)
{
    EXPECT_TRUE(mScene->Press(65, 15));
    EXPECT_EQ(mServices.requirements, (std::vector<std::pair<std::string, std::string>>{{"chest", "key"}}));
    EXPECT_TRUE(mScene->events.empty());
    EXPECT_FALSE(Object("chest-req-key").IsFound());

    EXPECT_TRUE(mScene->Press(85, 15));
    EXPECT_EQ(mServices.inventory.count("key"), 1u);
    EXPECT_TRUE(mScene->Press(65, 15));
    EXPECT_EQ(mScene->events, (std::vector<std::string>{"picked key", "picked chest-req-key"}));
    EXPECT_EQ(mServices.inventory.count("key"), 0u);
    EXPECT_EQ(mServices.requirements.size(), 1u);
}

TEST_F(PickableScene, ReleasesTestFromTheFrontAndSeeFoundObjects)
{
    mScene->markFound = false;
    Object("ring").SetFound(true);
    EXPECT_TRUE(mScene->ReleaseObjectAt(26, 20));
    EXPECT_FALSE(mScene->ReleaseObjectAt(50, 70));
    Object("ring").GetSprite()->SetVisible(false);
    EXPECT_TRUE(mScene->ReleaseObjectAt(26, 20));
    EXPECT_EQ(mScene->events, (std::vector<std::string>{"released ring", "release missed", "released cup"}));
}

TEST_F(PickableScene, DraggedObjectMovesToTheBackOfTheQueueAndOnTop)
{
    mScene->markFound = false;
    mScene->SetPickedObjectToFront(true);
    ASSERT_TRUE(mScene->Press(12, 20));
    EXPECT_EQ(Names().back(), "ring");
    EXPECT_EQ(mScene->GetSceneRoot()->GetChildren().back(), Object("ring").GetSprite());
    // Dropped over the cup: the ring is drawn and hit first now.
    TMat3& place = Object("ring").GetSprite()->GetSpec().mMatrix;
    place.At(2, 0) = 30;
    mScene->events.clear();
    mScene->Press(38, 20);
    EXPECT_EQ(mScene->events, std::vector<std::string>{"picked ring"});
}

TEST_F(PickableScene, RebuildKeepsOrderAndFoundFlagsWithoutDuplicates)
{
    ASSERT_TRUE(mScene->Press(26, 20));
    ASSERT_TRUE(mScene->Press(85, 45));
    EXPECT_EQ(mServices.hints, 4);
    // A game mode that reordered and dropped objects.
    auto& objects = mScene->GetObjects();
    std::swap(objects[0], objects[1]);
    objects.erase(objects.begin() + 2);
    const std::vector<std::string> before = Names();
    const size_t sprites = mScene->GetSceneRoot()->GetChildren().size();

    ASSERT_TRUE(mScene->RebuildObjects());
    EXPECT_EQ(Names(), before);
    // The dropped object's picture stays as decoration, as before.
    EXPECT_EQ(mScene->GetSceneRoot()->GetChildren().size(), sprites);
    EXPECT_TRUE(Object("cup").IsFound());
    EXPECT_FALSE(Object("cup").GetSprite()->IsVisible());
    EXPECT_FALSE(Object("ring").IsFound());
    EXPECT_TRUE(Object("ring").GetSprite()->IsVisible());
    EXPECT_TRUE(Object("star").IsFound());
    // The found hint survived the rebuild: the count is unchanged, and it
    // still goes back when the scene is left.
    EXPECT_EQ(mServices.hints, 4);
    mScene->events.clear();
    mScene->Press(26, 20);
    EXPECT_EQ(mScene->events, std::vector<std::string>{"picked ring"});
    mScene.reset();
    EXPECT_EQ(mServices.hints, 3);
}

// What a display change does to the textures made from the layers: they
// come back blank, of their size.
void Blank(TTexture& texture)
{
    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture.Lock(pixels, pitch));
    std::fill(pixels, pixels + size_t(pitch) * 4 * size_t(texture.GetHeight()), uint8_t(0));
    texture.Unlock();
}

// The games that keep their sprites through a display change (pieces
// carried, turned and placed) get their pictures drawn again in place:
// every object, decoration and the background, with nothing moved.
TEST_F(PickableScene, RefillDrawsEveryPictureAgainInPlace)
{
    mScene->markFound = false;
    TMat3& ring = Object("ring").GetSprite()->GetSpec().mMatrix;
    ring.At(2, 0) = 70;
    ring.At(2, 1) = 50;
    Object("cup").GetSprite()->SetVisible(false);
    std::vector<std::shared_ptr<TTexture>> textures{mScene->background};
    for (const auto& sprite : mScene->GetSceneRoot()->GetChildren())
        textures.push_back(sprite->GetTexture());
    std::vector<int> opaque;
    for (const auto& texture : textures) {
        opaque.push_back(OpaquePixels(texture.get()));
        Blank(*texture);
    }
    ASSERT_EQ(textures.size(), 7u);
    EXPECT_EQ(opaque[0], 80 * 80);
    EXPECT_EQ(OpaquePixels(textures[1].get()), 0);

    ASSERT_TRUE(mScene->RefillTextures());
    for (size_t i = 0; i < textures.size(); ++i)
        EXPECT_EQ(OpaquePixels(textures[i].get()), opaque[i]) << i;
    EXPECT_EQ(ring.At(2, 0), 70.0f);
    EXPECT_FALSE(Object("cup").GetSprite()->IsVisible());
    EXPECT_EQ(mScene->GetSceneRoot()->GetChildren().size(), 6u);
    // The ring is hit where it was carried.
    mScene->Press(62, 50);
    EXPECT_EQ(mScene->events, std::vector<std::string>{"picked ring"});
}

// The layer's pixels in the texture's blue-first order, read row by row
// at the texture's pitch; empty when it does not lock.
std::vector<uint8_t> TextureBgra(TTexture& texture)
{
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture.Lock(pixels, pitch))
        return {};
    std::vector<uint8_t> out;
    for (int y = 0; y < texture.GetHeight(); ++y) {
        const uint8_t* row = pixels + size_t(y) * size_t(pitch) * 4;
        out.insert(out.end(), row, row + size_t(texture.GetWidth()) * 4);
    }
    texture.Unlock();
    return out;
}

std::vector<uint8_t> BlueFirst(std::vector<uint8_t> rgba)
{
    for (size_t at = 0; at < rgba.size(); at += 4)
        std::swap(rgba[at], rgba[at + 2]);
    return rgba;
}

// The layers are decoded straight into their textures, whose rows are
// longer than a layer's when its width is no power of two: every texture
// holds its layer's picture exactly, after the load and after a refill.
TEST_F(PickableScene, TexturesHoldTheirLayersPicturesExactly)
{
    TPsdFixture psd;
    psd.width = 100;
    psd.height = 70;
    psd.layers = {{"Background", 0, 0, 100, 70, PatternPixels(100, 70, 7)},
                  {"scn1-pick-vase", 10, 5, 21, 30, PatternPixels(21, 30, 8)},
                  {"scn1-shelf", 40, 40, 33, 9, PatternPixels(33, 9, 9)}};
    PutPsd("patterned.psd", psd);
    TRecordingScene scene(mServices);
    scene.SetAssetsFolder(AssetsFolder().c_str());
    scene.SetSceneName("scn1");
    scene.SetPSDFile("assets/patterned.psd");
    ASSERT_TRUE(scene.LoadPSDScene());
    ASSERT_TRUE(scene.background);
    const auto& sprites = scene.GetSceneRoot()->GetChildren();
    ASSERT_EQ(sprites.size(), 2u);
    const std::vector<std::shared_ptr<TTexture>> textures{scene.background, sprites[0]->GetTexture(),
                                                          sprites[1]->GetTexture()};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "loaded" : "refilled");
        for (size_t i = 0; i < textures.size(); ++i)
            EXPECT_EQ(TextureBgra(*textures[i]), BlueFirst(psd.layers[i].rgba)) << psd.layers[i].name;
        for (const auto& texture : textures)
            Blank(*texture);
        ASSERT_TRUE(scene.RefillTextures());
    }
}

// An installation has its scenes in a pack: with no folder of its own the
// scene reads through the engine's files.
TEST_F(PickableScene, SceneFromAPack)
{
    const std::vector<uint8_t> bytes = SceneFile().Bytes();
    TPackBuilder pack;
    pack.Add("find/room/room.psd", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(pack.WriteFile((mFolder / "assets/assets.qzp").string()));
    std::filesystem::remove(mFolder / "assets/room.psd");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(mFolder);
    ClearFileMap();
    MountedPacks().clear();
    InitFileSystem();

    TRecordingScene packed(mServices);
    packed.SetSceneName("scn1");
    packed.SetPSDFile("assets/find/room/room.psd");
    EXPECT_TRUE(packed.LoadPSDScene());
    EXPECT_EQ(packed.GetObjects().size(), 5u);
    EXPECT_EQ(packed.GetSceneRoot()->GetChildren().size(), 6u);
    EXPECT_TRUE(packed.background);

    ClearFileMap();
    MountedPacks().clear();
    std::filesystem::current_path(before);
}

TEST_F(PickableScene, UnreadableFilesLeaveAnEmptyScene)
{
    std::vector<uint8_t> bytes = SceneFile().Bytes();
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(WriteFileBytes(AssetsFolder() + "/broken.psd", bytes));
    // Only the file that is not there is missing; a file cut short or a
    // name no file may have is damaged level data.
    const std::pair<const char*, const char*> cases[] = {
        {"broken.psd", "damaged"},  {"missing.psd", "missing"},  {"/etc/passwd", "damaged"},
        {"../room.psd", "damaged"}, {"msl:room.psd", "damaged"}, {"ephemeral:room.psd", "damaged"},
        {"@room.psd", "damaged"},   {"|touch pwned", "damaged"}, {"psd:room.psd", "damaged"},
    };
    for (const auto& [name, told] : cases) {
        TRecordingScene scene(mServices);
        scene.SetAssetsFolder(AssetsFolder().c_str());
        scene.SetSceneName("scn1");
        scene.SetPSDFile(name);
        EXPECT_FALSE(scene.LoadPSDScene()) << name;
        EXPECT_TRUE(scene.GetObjects().empty()) << name;
        EXPECT_TRUE(scene.GetSceneRoot()->GetChildren().empty()) << name;
        const std::string line = std::string("its picture \"") + name + "\" is " + told + ";";
        EXPECT_NE(Log().find(line), std::string::npos) << line << "\n" << Log();
    }
    EXPECT_TRUE(std::filesystem::exists(AssetsFolder() + "/room.psd"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

} // namespace
