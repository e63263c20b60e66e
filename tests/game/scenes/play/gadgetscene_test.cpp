// A scene built from its window's image children when the level names no
// PSD file: the children whose names make objects of this scene become
// sprites where they stood, the windows go, and presses find them
// pixel-exactly like layers.

#include "core/graphics/sprites/sprite.h"
#include "core/platform/event.h"
#include "core/windows/modalwindow.h"
#include "game/scenes/hiddenobjectgame.h"

#include "tests/game/windows/gamewindowtestsupport.h"

namespace {

class GadgetScene : public hmtest::GameWindowTest {
protected:
    bool WithDisplay() const override { return true; }
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Profile()->SetCompletedLevelName("find/garden/garden.lua");
        // Left from an earlier scene.
        Progress().SetInventoryItem("old", "t/old");
        auto* modal = new TModalWindow();
        mManager->PushModal(modal);
        // The seal is an opaque 220 × 220 picture.
        mManager->DoScriptString(
            modal, "MakeDialog({ Window({ name = 'levelArea', x = 0, y = 0, w = 800, h = 600,"
                   "  HiddenObjectGame({ name = 'gadgets', x = 0, y = 0, w = 800, h = 600, scene = 'scn9',"
                   "    Bitmap({ name = 'scn9-pick-seal', x = 100, y = 100, w = 220, h = 220,"
                   "             image = 'journal/seal' }),"
                   "    Bitmap({ name = 'scn9-inv-stamp', x = 300, y = 300, w = 220, h = 220,"
                   "             image = 'journal/seal' }),"
                   "    Bitmap({ name = 'scn1-pick-other', x = 560, y = 40, w = 220, h = 220,"
                   "             image = 'journal/seal' }),"
                   "    Window({ name = 'scn9-pick-ghost', x = 600, y = 400, w = 40, h = 40 }),"
                   "  }) }) })");
        mScene = Find<CHiddenObjectGame>("gadgets");
        ASSERT_NE(mScene, nullptr);
    }
    CPickableObject* Object(const char* name)
    {
        for (const auto& object : mScene->GetObjects())
            if (object->GetDisplayName() == name)
                return object.get();
        return nullptr;
    }

    CHiddenObjectGame* mScene = nullptr;
};

TEST_F(GadgetScene, ImageChildrenBecomeObjectsWhereTheyStood)
{
    // The inventory item first, then the drawn names.
    ASSERT_EQ(mScene->GetObjects().size(), 3u);
    CPickableObject* seal = Object("seal");
    CPickableObject* stamp = Object("stamp");
    CPickableObject* ghost = Object("ghost");
    ASSERT_NE(seal, nullptr);
    ASSERT_NE(stamp, nullptr);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(mScene->GetObjects()[0].get(), stamp);
    EXPECT_FALSE(Progress().HasInventoryItem("old")) << "a new scene's inventory starts empty";

    ASSERT_NE(seal->GetSprite(), nullptr);
    const TMat3& place = seal->GetSprite()->GetSpec().mMatrix;
    EXPECT_FLOAT_EQ(place.At(2, 0), 210.0f);
    EXPECT_FLOAT_EQ(place.At(2, 1), 210.0f);
    EXPECT_EQ(seal->GetX(), 210);
    EXPECT_EQ(seal->GetY(), 210);
    EXPECT_EQ(seal->GetSprite()->GetParent(), mScene->GetSceneRoot().get());
    EXPECT_EQ(seal->GetGadget(), nullptr);

    // The gadgets left the window; what is no object of this scene stays.
    EXPECT_EQ(mScene->FindChild("scn9-pick-seal", 1), nullptr);
    EXPECT_EQ(mScene->FindChild("scn9-inv-stamp", 1), nullptr);
    EXPECT_NE(mScene->FindChild("scn1-pick-other", 1), nullptr);
    // A gadget that is no image has no picture to give: no sprite.
    EXPECT_EQ(ghost->GetSprite(), nullptr);
    EXPECT_NE(mScene->FindChild("scn9-pick-ghost", 1), nullptr);
}

TEST_F(GadgetScene, PressesFindGadgetObjects)
{
    CPickableObject* seal = Object("seal");
    ASSERT_NE(seal, nullptr);
    Send(kEventMouseDown, 150, 150);
    Send(kEventMouseUp, 150, 150);
    EXPECT_TRUE(seal->IsFound());
    EXPECT_FALSE(seal->GetSprite()->IsVisible());
    // Where the ghost stands nothing can be found.
    CPickableObject* ghost = Object("ghost");
    Send(kEventMouseDown, 620, 420);
    Send(kEventMouseUp, 620, 420);
    EXPECT_FALSE(ghost->IsFound());
}

} // namespace
