// The study played as the player plays it: the level script opens the
// hidden-object scene, and presses at the points the scene generator
// recorded for each listed object find them one by one until the level
// completes. Wrong clicks and presses under a dialogue find nothing.

#include "core/graphics/sprites/sprite.h"
#include "core/platform/event.h"
#include "game/scenes/hiddenobjectgame.h"
#include "game/windows/fade.h"
#include "game/windows/timer.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/text.h"

#include "tests/game/windows/gamewindowtestsupport.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

struct THitPoint {
    int x = -1;
    int y = -1;
};

// Layer label to click point, from the scene's manifest.
std::map<std::string, THitPoint> ReadManifest(const std::string& path)
{
    std::map<std::string, THitPoint> points;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string label;
        int cx, cy;
        THitPoint hit;
        if (fields >> label >> cx >> cy >> hit.x >> hit.y)
            points[label] = hit;
    }
    return points;
}

class PlayScene : public hmtest::GameWindowTest {
protected:
    // Hit tests draw: the scene needs the renderer.
    bool WithDisplay() const override { return true; }
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        mManifest = ReadManifest(std::string(mAssets) + "find/study/study.objects");
        ASSERT_GE(mManifest.size(), 17u);
        CFade::OpenTarget("find/study/study.lua", "");
        mScene = Find<CHiddenObjectGame>("study");
        ASSERT_NE(mScene, nullptr);
        mScene->Draw();
        Due(0);
        // The fade-in ends; the level has no opening conversation.
        Pass(61 * CFade::kTickMs, CFade::kTickMs);
    }
    // The manifest's point of the object's layer: the object's display
    // name follows from the label, so the labels are matched by it.
    THitPoint PointOf(const CPickableObject& object)
    {
        for (const auto& [label, point] : mManifest) {
            CPickableObject probe(*mScene, nullptr, label.c_str());
            if (probe.GetDisplayName() == object.GetDisplayName() && point.x >= 0)
                return point;
        }
        return {};
    }
    void Click(int x, int y)
    {
        Send(kEventMouseDown, x, y);
        Send(kEventMouseUp, x, y);
    }

    const char* mAssets = "assets/";
    std::map<std::string, THitPoint> mManifest;
    CHiddenObjectGame* mScene = nullptr;
};

TEST_F(PlayScene, ClickingEveryListedObjectCompletesTheLevel)
{
    const auto& objects = mScene->GetObjects();
    // Key, hint, print and inventory item, then ten drawn names.
    ASSERT_EQ(objects.size(), 14u);
    EXPECT_NE(dynamic_cast<CKeyObject*>(objects[0].get()), nullptr);
    EXPECT_EQ(mScene->CountRemaining(), 12);
    const int hintsBefore = Profile()->GetHints();

    // The background layer went into the level's image window.
    TImage* background = Find<TImage>("backgroundimage");
    ASSERT_NE(background, nullptr);
    EXPECT_NE(background->GetTexture(), nullptr);
    EXPECT_EQ(mScene->GetBackground(), nullptr);

    std::vector<CPickableObject*> order;
    for (const auto& object : objects)
        order.push_back(object.get());
    for (CPickableObject* object : order) {
        ASSERT_FALSE(mScene->IsLevelCompleted());
        const THitPoint at = PointOf(*object);
        ASSERT_GE(at.x, 0) << object->GetDisplayName().CStr();
        Click(at.x, at.y);
        EXPECT_TRUE(object->IsFound()) << object->GetDisplayName().CStr();
        ASSERT_TRUE(object->GetSprite());
        EXPECT_FALSE(object->GetSprite()->IsVisible());
        Pass(100);
    }
    EXPECT_TRUE(mScene->IsLevelCompleted());
    EXPECT_EQ(Progress().HasKeyItem("amulet"), true);
    EXPECT_EQ(Profile()->GetHints(), hintsBefore + 1);
}

TEST_F(PlayScene, WrongClicksCostTimeAndQuickFindsGiveItBack)
{
    // The timer shows what it took or gave in "mod".
    // The window pane: background only.
    Click(560, 60);
    EXPECT_EQ(Text("mod"), "-10");
    EXPECT_EQ(mScene->CountRemaining(), 12);
    for (const auto& object : mScene->GetObjects())
        EXPECT_FALSE(object->IsFound());

    CPickableObject& first = *mScene->GetObjects()[4];
    CPickableObject& next = *mScene->GetObjects()[5];
    CPickableObject& late = *mScene->GetObjects()[6];
    Click(PointOf(first).x, PointOf(first).y);
    EXPECT_EQ(Text("mod"), "-10") << "the first find gives nothing";
    Pass(4900);
    Click(PointOf(next).x, PointOf(next).y);
    EXPECT_EQ(Text("mod"), "+15");
    Pass(5100);
    Click(PointOf(late).x, PointOf(late).y);
    EXPECT_TRUE(late.IsFound());
    EXPECT_NE(Text("mod"), "+15") << "five seconds later: no bonus";
}

TEST_F(PlayScene, ObjectNeedingAnItemOpensThePopupUntilTheItemIsHeld)
{
    CPickableObject* chest = nullptr;
    CPickableObject* key = nullptr;
    for (const auto& object : mScene->GetObjects()) {
        if (object->GetDisplayName() == "chest-req-key")
            chest = object.get();
        if (object->GetDisplayName() == "key")
            key = object.get();
    }
    ASSERT_NE(key, nullptr);
    if (!chest)
        GTEST_SKIP() << "the chest was not drawn for the list this time";
    const THitPoint at = PointOf(*chest);
    Click(at.x, at.y);
    EXPECT_FALSE(chest->IsFound());
    EXPECT_EQ(TopName(), "scripts/requirement.lua");
    TText* description = Find<TText>("description");
    ASSERT_NE(description, nullptr);
    // No string table here: the label's "#####" is shown as it is.
    EXPECT_STREQ(description->GetText().CStr(), "#####");
    Click(400, 300);
    Pass(100);
    EXPECT_NE(TopName(), "scripts/requirement.lua");

    Click(PointOf(*key).x, PointOf(*key).y);
    Click(at.x, at.y);
    EXPECT_TRUE(chest->IsFound());
}

} // namespace
