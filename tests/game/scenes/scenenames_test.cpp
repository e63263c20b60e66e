// How layer and gadget names are read: scene filter, kind, display name
// and requirement.

#include "game/scenes/scenenames.h"

#include "game/scenes/pickablescene.h"
#include "tests/game/scenes/fakeservices.h"

#include <gtest/gtest.h>

namespace {

// Each row checks one name three ways: whether it belongs to scn1, which kind it makes, and what
// display name it shows.
TEST(SceneNames, LayerNamingTable)
{
    struct Case {
        const char* name;
        bool inScn1;
        TObjectKind kind;
        const char* display;
    };
    // "scn10-pick-cup" is not in scn1, so the prefix must match up to the '-'. Names without a
    // scene prefix, such as "pick-cup" and "Background", count as in scn1. "a_b_c_d" keeps its
    // last underscore, so only the first two underscores become spaces. "scn1-PICK-cup" makes no
    // kind but still loses its prefix, so markers are case sensitive.
    const Case cases[] = {
        {"scn1-pick-cup", true, TObjectKind::kOrdinary, "cup"},
        {"scn2-pick-cup", false, TObjectKind::kOrdinary, "cup"},
        {"pick-cup", true, TObjectKind::kOrdinary, "cup"},
        {"scn1-tree", true, TObjectKind::kNone, "tree"},
        {"scn10-pick-cup", false, TObjectKind::kOrdinary, "cup"},
        {"scn1-pick-old_brass_key", true, TObjectKind::kOrdinary, "old brass key"},
        {"scn1-pick-a_b_c_d", true, TObjectKind::kOrdinary, "a b c_d"},
        // "pick-" is looked for before "key-", "hint-" before "print-".
        {"scn1-key-pick-x", true, TObjectKind::kOrdinary, "pick-x"},
        {"scn1-hint-print-x", true, TObjectKind::kHint, "print-x"},
        {"scn1-key-amulet", true, TObjectKind::kKey, "amulet"},
        {"scn1-print-print1", true, TObjectKind::kPrint, "print1"},
        {"scn1-inv-key", true, TObjectKind::kInventory, "key"},
        {"scn1-pick-chest-req-key", true, TObjectKind::kOrdinary, "chest-req-key"},
        // Without the scene prefix the marker is cut away.
        {"pick-apple-req-knife", true, TObjectKind::kOrdinary, "req-knife"},
        {"Background", true, TObjectKind::kNone, "Background"},
        {"scn1-PICK-cup", true, TObjectKind::kNone, "cup"},
        {"", true, TObjectKind::kNone, ""},
        {"-", true, TObjectKind::kNone, ""},
    };
    // The name is streamed into each failure message so the failing row can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(IsNameInScene("scn1", c.name), c.inScn1) << c.name;
        EXPECT_EQ(ObjectKindOf(c.name), c.kind) << c.name;
        EXPECT_STREQ(MakeDisplayName(c.name).CStr(), c.display) << c.name;
    }
}

// The split happens only at the first "-req-", and the rest stays whole as the requirement. A name
// without the marker returns false.
TEST(SceneNames, RequirementSplitsAtTheFirstMarker)
{
    TString item, required;
    ASSERT_TRUE(SplitRequirement("chest-req-key-req-x", item, required));
    EXPECT_STREQ(item.CStr(), "chest");
    EXPECT_STREQ(required.CStr(), "key-req-x");
    EXPECT_FALSE(SplitRequirement("chest", item, required));
}

TEST(SceneNames, KeyItemNamesAndPictureFolders)
{
    const struct {
        const char* layer;
        const char* item;
    } items[] = {
        {"scn1-key-brass_key", "brass_key"},
        {"key-amulet", "amulet"},
        {"scn1-key-a-b", "a-b"},
        // A '-' right after the first cut is kept.
        {"scn1--key", "-key"},
        {"amulet", "amulet"},
    };
    // KeyItemName drops the scene prefix and the "key-" marker; a name with neither comes back
    // unchanged.
    for (const auto& c : items)
        EXPECT_STREQ(KeyItemName(c.layer).CStr(), c.item) << c.layer;

    // The folder is the part between the first '/' and the last '/', so "a/b/c/d.psd" gives "b/c".
    const struct {
        const char* psd;
        const char* folder;
    } folders[] = {
        {"a/b/c.psd", "b"},
        {"find/study/study.psd", "study"},
        {"a/b/c/d.psd", "b/c"},
        // Without a second '/' nothing more goes.
        {"a/c.psd", "c.psd"},
        {"c.psd", "c.psd"},
    };
    for (const auto& c : folders)
        EXPECT_STREQ(KeyPictureFolder(c.psd).CStr(), c.folder) << c.psd;
}

// A filtered-out name returns nullptr and adds nothing, so five of the seven calls add objects,
// kept in call order.
TEST(SceneNames, FactoryMakesTheKindAndFiltersTheScene)
{
    hmtest::TFakeSceneServices services;
    // A text looked up by the full layer name replaces the display name built from the layer.
    services.texts["scn1-pick-cup"] = "Teacup";
    CPickableScene scene(services);
    scene.SetSceneName("scn1");
    EXPECT_EQ(scene.AddObjectForName("scn2-pick-cup"), nullptr);
    EXPECT_EQ(scene.AddObjectForName("scn1-tree"), nullptr);
    CPickableObject* cup = scene.AddObjectForName("scn1-pick-cup");
    CPickableObject* key = scene.AddObjectForName("scn1-key-amulet");
    CPickableObject* print = scene.AddObjectForName("scn1-print-print1");
    // "hint-star" has no scene prefix, yet it is accepted while the scene is scn1.
    CPickableObject* hint = scene.AddObjectForName("hint-star");
    CPickableObject* inv = scene.AddObjectForName("scn1-inv-key");
    ASSERT_EQ(scene.GetObjects().size(), 5u);
    EXPECT_STREQ(cup->GetDisplayName().CStr(), "Teacup");
    EXPECT_NE(dynamic_cast<CKeyObject*>(key), nullptr);
    // The key object keeps the whole layer name, prefix and marker included.
    EXPECT_STREQ(static_cast<CKeyObject*>(key)->GetLayerName().CStr(), "scn1-key-amulet");
    EXPECT_NE(dynamic_cast<CBonusObject*>(print), nullptr);
    // With no text entry, the display name falls back to the one made from the layer name.
    EXPECT_STREQ(print->GetDisplayName().CStr(), "print1");
    EXPECT_NE(dynamic_cast<CHintObject*>(hint), nullptr);
    EXPECT_NE(dynamic_cast<CInventoryObject*>(inv), nullptr);
    EXPECT_EQ(scene.GetObjects().back().get(), inv);
}

} // namespace
