// The study played as the player plays it: the level script opens the
// hidden-object scene, and presses at the points the scene generator
// recorded for each listed object find them one by one until the level
// completes. Wrong clicks and presses under a dialogue find nothing.

#include "core/graphics/sprites/sprite.h"
#include "core/platform/event.h"
#include "core/windows/widgets/button.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/text.h"
#include "game/scenes/hiddenobjectgame.h"
#include "game/scenes/hiddenobjectgamegui.h"
#include "game/scenes/hints.h"
#include "game/scenes/torch.h"
#include "game/windows/fade.h"
#include "game/windows/timer.h"

#include "tests/game/windows/gamewindowtestsupport.h"

#include <algorithm>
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

TEST_F(PlayScene, HudListsTheNamesToFindAndShowsPrints)
{
    auto* hud = Find<CHiddenObjectGameGUI>("HiddenGUI");
    ASSERT_NE(hud, nullptr);
    auto entries = [&] {
        std::vector<TText*> texts;
        for (TWindow* child : hud->GetChildren())
            if (TText* text = WindowCast<TText>(child))
                texts.push_back(text);
        return texts;
    };
    // The key item, the inventory item and ten names; no hint, no print.
    std::vector<TText*> list = entries();
    ASSERT_EQ(list.size(), 12u);
    std::vector<int> tops;
    for (TText* text : list)
        tops.push_back(text->GetRect().top);
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(tops.front(), 125);
    EXPECT_EQ(tops.back(), 125 + 11 * 20);
    EXPECT_EQ(hud->FindChild("amulet", 1) != nullptr, true);
    for (TText* text : list)
        EXPECT_EQ(text->GetText().Find("-req-"), -1) << text->GetText().CStr();

    // A print: the panel comes in and the print blinks.
    CPickableObject* print = mScene->GetObjects()[2].get();
    ASSERT_STREQ(print->GetDisplayName().CStr(), "print1");
    Click(PointOf(*print).x, PointOf(*print).y);
    EXPECT_NE(hud->GetPanelHideTime(), 0u);
    EXPECT_TRUE(hud->GetPanel()->GetFlags() & kWindowVisible);
    EXPECT_EQ(hud->GetBlinkingPrint(), hud->FindChild("print1", -1));
    Pass(3100);
    mRoot->Draw();
    hud->Draw();
    EXPECT_EQ(hud->GetPanelHideTime(), 0u);
    EXPECT_FALSE(hud->GetPanel()->GetFlags() & kWindowVisible);

    // A find rebuilds the list: still one entry per name.
    Click(PointOf(*mScene->GetObjects()[0]).x, PointOf(*mScene->GetObjects()[0]).y);
    EXPECT_EQ(entries().size(), 12u);
}

TEST_F(PlayScene, HudCountsCopiesGreysDoneNamesAndSkipsHintsAndPrints)
{
    auto* hud = Find<CHiddenObjectGameGUI>("HiddenGUI");
    ASSERT_NE(hud, nullptr);
    CPickableScene::TObjects objects;
    for (const char* name : {"scn1-pick-cup", "hint-star", "scn1-pick-cup", "print-print1",
                             "scn1-pick-chest-req-key", "scn1-pick-cup"})
        objects.push_back(mScene->CreateObjectForName(name));
    auto texts = [&] {
        std::vector<std::string> shown;
        for (TWindow* child : hud->GetChildren())
            if (TText* text = WindowCast<TText>(child))
                shown.push_back(std::to_string(text->GetRect().top) + " " + text->GetText().CStr());
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    struct Case {
        int found;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {0, {"125 cup (3)", "145 chest"}},
        {1, {"125 cup (2)", "145 chest"}},
        {2, {"125 cup", "145 chest"}},
        {3, {"125 cup", "145 chest"}},
    };
    const size_t cups[] = {0, 2, 5};
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i)
            objects[cups[i]]->SetFound(i < c.found);
        hud->RefreshItemList(objects);
        EXPECT_EQ(texts(), c.shown) << c.found;
    }
    // The entry keeps the full name for the silhouette.
    EXPECT_NE(hud->FindChild("chest-req-key", 1), nullptr);
}

TEST_F(PlayScene, HintCounterSpendsHintsUntilNoneAreLeft)
{
    Profile()->SetHints(3);
    Run("MakeDialog({ Hints({ name = 'Hints', x = 0, y = 0, w = 100, h = 100,"
        " Text({ name = 'numHints', x = 0, y = 0, w = 60, h = 20 }),"
        " Button({ name = 'hint2', x = 0, y = 30, w = 20, h = 20 }) }) })");
    auto* hints = Find<THints>("Hints");
    ASSERT_NE(hints, nullptr);
    EXPECT_STREQ(Find<TText>("numHints")->GetText().CStr(), "3");
    Run("ShowHint()");
    EXPECT_EQ(Profile()->GetHints(), 2);
    EXPECT_STREQ(Find<TText>("numHints")->GetText().CStr(), "2");
    EXPECT_FALSE(Find<TButton>("hint2")->GetFlags() & kWindowVisible);
    Profile()->SetHints(0);
    Run("ShowHint()");
    EXPECT_EQ(Profile()->GetHints(), 0);
    // The last counter gone, the function goes with it.
    hints->GetParent()->RemoveChild(hints);
    delete hints;
    EXPECT_EQ(Global("ShowHint"), "<nil>");
}

TEST_F(PlayScene, TorchWithoutAPictureLetsThePointerPass)
{
    Run("MakeDialog({ Torch({ name = 'torch', x = 0, y = 0, w = 800, h = 600,"
        " Texture = 'find/none_lit', NoTexture = 'find/none_dark' }) })");
    auto* torch = Find<TTorch>("torch");
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->GetSprite(), nullptr);
    EXPECT_FALSE(torch->OnMouseMove(TPoint{10, 10}));
}

} // namespace
