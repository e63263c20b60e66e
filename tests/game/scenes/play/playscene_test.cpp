// The study played as the player plays it: the level script opens the
// hidden-object scene, and presses at the points the scene generator
// recorded for each listed object find them one by one until the level
// completes. Wrong clicks and presses under a dialogue find nothing.

#include "core/graphics/display/renderer.h"
#include "core/graphics/fonts/vecdrawowner.h"
#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/os/display/pngfile.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/assetregistry.h"
#include "core/graphics/textures/texture.h"
// The display the renderer makes, whose faults a test arms.
#include "core/graphics/display/display.h"
#include "core/os/display/display.h"
#include "core/platform/event.h"
#include "core/platform/platform.h"
#include "core/windows/widgets/button.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/text.h"
#include "game/scenes/ephemeralsprite.h"
#include "game/scenes/hiddenobjectgame.h"
#include "game/scenes/hiddenobjectgamegui.h"
#include "game/scenes/hints.h"
#include "game/scenes/journal/journal.h"
#include "game/scenes/silhouette.h"
#include "game/scenes/torch.h"
#include "game/windows/dialogue.h"
#include "game/windows/fade.h"
#include "game/windows/timer.h"

#include "tests/game/scenes/displaychange.h"
#include "tests/game/windows/gamewindowtestsupport.h"
#include "tests/support/frontbuffer.h"
#include "tests/support/goldenimage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <typeinfo>

namespace {

struct THitPoint {
    int x = -1;
    int y = -1;
    // The centre of the layer's rectangle.
    int cx = -1;
    int cy = -1;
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
        THitPoint hit;
        if (fields >> label >> hit.cx >> hit.cy >> hit.x >> hit.y)
            points[label] = hit;
    }
    return points;
}

// A click on the HUD's list of names shows a silhouette and finds
// nothing: no object of any scene may have its only point under the list.
TEST(SceneManifests, EveryObjectHasItsPointBesideTheListOfNames)
{
    // The list's panel, as scripts/hiddenGUI.lua lays it out for fourteen
    // names: nothing to find may hide under it.
    constexpr int kPanelLeft = 10, kPanelTop = 117, kPanelWidth = 130, kPanelHeight = 296;
    const int right = kPanelLeft + kPanelWidth;
    const int bottom = kPanelTop + kPanelHeight;
    int scenes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(HM_SCENES_DIR)) {
        if (entry.path().extension() != ".objects")
            continue;
        ++scenes;
        for (const auto& [label, at] : ReadManifest(entry.path().string())) {
            const bool pickable = label.find("-pick-") != std::string::npos ||
                                  label.find("-key-") != std::string::npos ||
                                  label.find("-inv-") != std::string::npos;
            if (!pickable)
                continue;
            EXPECT_FALSE(at.x >= kPanelLeft && at.x < right && at.y >= kPanelTop && at.y < bottom)
                << entry.path().filename() << " " << label << " at " << at.x << " " << at.y;
        }
    }
    EXPECT_GE(scenes, 7);
}

class PlayScene : public hmtest::GameWindowTest {
protected:
    // Hit tests draw: the scene needs the renderer.
    bool WithDisplay() const override { return true; }
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // As the game has them: the effects' pictures load through them.
        RegisterGraphicsAssetLoaders();
        const std::string scene = Scene();
        mManifest = ReadManifest(std::string(mAssets) + "find/" + scene + "/" + scene + ".objects");
        ASSERT_GE(mManifest.size(), 17u);
        // A player past the first scene: no help texts come in the way.
        if (!FirstScene())
            Profile()->SetCompletedLevelName("find/garden/garden.lua");
        // A running game's clock is past zero, which the timer's stamps
        // take for "not set".
        Due(1000);
        CFade::OpenTarget("find/" + scene + "/" + scene + ".lua", "");
        mScene = Find<CHiddenObjectGame>(scene.c_str());
        ASSERT_NE(mScene, nullptr);
        mScene->Draw();
        Due(0);
        // The fade-in ends; the level has no opening conversation.
        Pass(61 * CFade::kTickMs, CFade::kTickMs);
    }
    void ToggleFullScreen() { hmtest::PressAltEnter(*mPlatform, *mManager); }
    // The picture of every sprite of the scene, decorations included, and
    // the background, each as its count of opaque pixels.
    std::vector<int> Pictures()
    {
        std::vector<int> opaque;
        if (TImage* background = Find<TImage>("backgroundimage"))
            opaque.push_back(hmtest::OpaquePixels(background->GetTexture().get()));
        for (const auto& sprite : mScene->GetSceneRoot()->GetChildren())
            opaque.push_back(hmtest::OpaquePixels(sprite->GetTexture().get()));
        return opaque;
    }
    // What the player did: each listed object's name and found flag.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> listed;
        for (const auto& object : mScene->GetObjects())
            listed.push_back(std::string(object->GetDisplayName().CStr()) + (object->IsFound() ? " found" : ""));
        return listed;
    }
    // Finds the listed objects from `first` on, in list order: `count` of
    // them, or all to the end of the level.
    void FindFrom(size_t first, size_t count = 0)
    {
        std::vector<CPickableObject*> order;
        for (const auto& object : mScene->GetObjects())
            order.push_back(object.get());
        const size_t last = count ? std::min(order.size(), first + count) : order.size();
        for (size_t i = first; i < last; ++i) {
            ASSERT_FALSE(mScene->IsLevelCompleted());
            Click(*order[i]);
            CloseKeyItemPopup();
            EXPECT_TRUE(order[i]->IsFound()) << order[i]->GetDisplayName().CStr();
            Pass(100);
        }
        EXPECT_EQ(mScene->IsLevelCompleted(), last == order.size());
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
    void Click(const CPickableObject& object)
    {
        const THitPoint at = PointOf(object);
        Click(at.x, at.y);
    }
    // The key item's popup closes with a click on it.
    void CloseKeyItemPopup()
    {
        if (TopName() != "scripts/keyitem.lua")
            return;
        Click(400, 300);
        Pass(100);
    }
    virtual bool FirstScene() const { return false; }
    virtual std::string Scene() const { return "study"; }
    // The cellar's torch, lit when the player holds the torch item (which
    // then stays held); named "litTorch" or "darkTorch".
    TTorch* MakeCellarTorch(bool lit)
    {
        if (lit)
            Progress().SetKeyItem("torch", "garden/torch");
        const std::string name = lit ? "litTorch" : "darkTorch";
        Run("MakeDialog({ Torch({ name = '" + name +
            "', x = 0, y = 0, w = 800, h = 600,"
            " Texture = 'find/cellar/light', NoTexture = 'find/cellar/dark' }) })");
        return Find<TTorch>(name.c_str());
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
    // What a test harness reads: the picture, its corner on screen, and
    // each object left by its centre, the chest wanting its key.
    const std::string state = mScene->DescribeState().CStr();
    EXPECT_EQ(state.rfind("hidden\nsolved 0\npicture find/study/study.psd\norigin 0 0\n", 0), 0u) << state;
    EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 4 + 12) << state;
    const bool chestListed = std::any_of(objects.begin(), objects.end(), [](const auto& object) {
        return object->GetDisplayName() == "chest-req-key";
    });
    EXPECT_EQ(state.find("object 700 550 1\n") != std::string::npos, chestListed) << state;
    EXPECT_NE(state.find("object 730 482 0\n"), std::string::npos) << "the amulet, by its centre";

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
        if (TopName() == "scripts/keyitem.lua") {
            EXPECT_NE(std::string(mScene->DescribeState().CStr()).find("\npopup 1\n"), std::string::npos);
        }
        CloseKeyItemPopup();
        EXPECT_TRUE(object->IsFound()) << object->GetDisplayName().CStr();
        ASSERT_TRUE(object->GetSprite());
        EXPECT_FALSE(object->GetSprite()->IsVisible());
        Pass(100);
    }
    EXPECT_TRUE(mScene->IsLevelCompleted());
    // The last find came quickly too: its bonus shows for its second,
    // though the same find completed the level and the countdown is gone
    // (here under the fade the level's end opened at once).
    EXPECT_EQ(TGameWindow::FindTimer(), nullptr);
    EXPECT_EQ(Text("mod"), "+15");
    Pass(500);
    EXPECT_EQ(TopName(), "fadeDialog");
    EXPECT_EQ(Text("mod"), "+15");
    EXPECT_EQ(std::string(mScene->DescribeState().CStr()).rfind("hidden\nsolved 1\n", 0), 0u);
    EXPECT_EQ(Progress().HasKeyItem("amulet"), true);
    EXPECT_EQ(Profile()->GetHints(), hintsBefore + 1);
    // The study leads on to its mini-game, whose end records the scene
    // and opens its journal page.
    EXPECT_STREQ(mScene->GetNextLevelScript().CStr(), "minigames/squares.lua");
    EXPECT_FALSE(Progress().IsSolved("study"));
}

// Alt+Enter twice mid-play: the scene keeps every picture (the objects the
// list leaves out stay as decoration), its list and what was found, and
// the level still completes.
TEST_F(PlayScene, DisplayChangesMidPlayKeepTheSceneAndTheWayToTheEnd)
{
    FindFrom(0, 3);
    const std::vector<int> pictures = Pictures();
    const std::vector<std::string> listed = Listed();
    ASSERT_GE(pictures.size(), 19u);
    for (int opaque : pictures)
        ASSERT_GT(opaque, 0);
    for (int change = 0; change < 2; ++change) {
        const bool wasFull = mPlatform->IsFullScreen();
        ToggleFullScreen();
        ASSERT_NE(mPlatform->IsFullScreen(), wasFull) << "the display did not switch";
        Pass(200);
        EXPECT_FALSE(mScene->AreTexturesLost());
        EXPECT_EQ(Pictures(), pictures) << change;
        EXPECT_EQ(Listed(), listed) << change;
    }
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(mScene->GetObjects()[i]->GetSprite()->IsVisible());
    FindFrom(3);
}

// The display is not usable yet when the first rebuild is tried: the
// retry comes from the scene's own drawing, inside the window manager's
// frame, where no second frame may begin. Frames go on being completed,
// and the rebuild is made there.
TEST_F(PlayScene, AFailedFirstRebuildIsMadeByTheNextFrame)
{
    const std::vector<int> pictures = Pictures();
    const std::vector<std::string> listed = Listed();
    os::TFaultInjector* faults = nullptr;
    bool switching = true;
    CDisplay::SetDisplayMadeHook([&](os::TDisplay& display) {
        faults = &display.Faults();
        // No frame begins on the new display while the switch is made: the
        // rebuild's test of the display fails.
        faults->FailWhile(os::TDisplayOp::BeginScene, [&] { return switching; }, os::kResultFail);
    });
    ToggleFullScreen();
    switching = false;
    CDisplay::SetDisplayMadeHook({});
    ASSERT_NE(faults, nullptr);
    EXPECT_TRUE(mScene->AreTexturesLost()) << "the first rebuild should have failed";
    const uint32_t ended = faults->CallCount(os::TDisplayOp::EndScene);
    // The study at rest is drawn when its countdown changes, once a
    // second.
    Pass(2000);
    EXPECT_GE(faults->CallCount(os::TDisplayOp::EndScene), ended + 2) << "frames stopped";
    EXPECT_FALSE(mScene->AreTexturesLost());
    EXPECT_EQ(Pictures(), pictures);
    EXPECT_EQ(Listed(), listed);
    FindFrom(0);
}

TEST_F(PlayScene, WrongClicksCostTimeAndQuickFindsGiveItBack)
{
    // The timer shows what it took or gave in "mod".
    // The window pane: background only.
    Click(560, 60);
    EXPECT_EQ(Text("mod"), "-10");
    // ... and a mark where the click went.
    const CEphemeralSprite* miss = mScene->GetMissEffect();
    ASSERT_NE(miss, nullptr);
    EXPECT_TRUE(miss->IsShowing());
    ASSERT_TRUE(miss->GetSprite());
    EXPECT_EQ(miss->GetSprite()->GetSpec().mMatrix.At(2, 0), 560.0f);
    EXPECT_EQ(miss->GetSprite()->GetSpec().mMatrix.At(2, 1), 60.0f);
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

// A display name is shown as it stands: a "<" in it starts no markup. The
// entry keeps the name itself for the silhouette.
TEST_F(PlayScene, HudShowsNamesAsTheyStand)
{
    auto* hud = Find<CHiddenObjectGameGUI>("HiddenGUI");
    ASSERT_NE(hud, nullptr);
    CPickableScene::TObjects objects;
    objects.push_back(mScene->CreateObjectForName("scn1-pick-a<b>c\\d"));
    hud->RefreshItemList(objects);
    TText* entry = WindowCast<TText>(hud->FindChild("a<b>c\\d", 1));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetText().CStr(), "a\\<b>c\\\\d");
}

// The scene's effects animate on the level's clock: a popup over the level
// stops them with it.
TEST_F(PlayScene, EffectsStandStillUnderAPopup)
{
    TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek();
    ASSERT_NE(task, nullptr);
    const int running = task->GetTime();
    mClock.Advance(500);
    EXPECT_EQ(task->GetTime(), running + 500);
    Push("popup");
    const int covered = task->GetTime();
    mClock.Advance(5000);
    EXPECT_EQ(task->GetTime(), covered);
}

// The study at rest is not drawn again on the game's ticks: between two
// changes of the countdown no frame is drawn. A miss or a hint moves for
// two seconds, and the scene is drawn on every tick while it shows.
TEST_F(PlayScene, TheStudyAtRestIsDrawnOnlyWhenSomethingChanges)
{
    // Until the countdown's next second, then how many frames were drawn
    // over the following `ms` that keep to that second.
    const auto framesWithinASecond = [&](int ms) {
        const std::string shown = Text("timerTxt");
        for (int waited = 0; Text("timerTxt") == shown && waited < 2000; waited += 10)
            Pass(10, 10);
        EXPECT_NE(Text("timerTxt"), shown) << "the countdown stopped";
        const int before = mManager->GetDrawnFrames();
        Pass(ms, 10);
        return mManager->GetDrawnFrames() - before;
    };
    // The "-10" of a miss goes after a while: that is a change too.
    Pass(5000);
    EXPECT_EQ(framesWithinASecond(800), 0);
    const int before = mManager->GetDrawnFrames();
    framesWithinASecond(0);
    EXPECT_GT(mManager->GetDrawnFrames(), before) << "the countdown's change is drawn";

    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"miss", [&] { Click(560, 60); }},
        {"hint", [&] {
             Profile()->SetHints(1);
             Run("ShowHint()");
         }},
    };
    for (const auto& [name, start] : moves) {
        SCOPED_TRACE(name);
        start();
        const int started = mManager->GetDrawnFrames();
        // Within the effect's two seconds, a frame at every chance a
        // window behind others (as this one is) has.
        Pass(1000, 10);
        EXPECT_GE(mManager->GetDrawnFrames() - started, int(1000 / TWindowManager::kBackgroundFrameMs) - 1);
        Pass(5000);
        EXPECT_EQ(framesWithinASecond(800), 0) << "drawn on after the effect";
    }
}

// Every find, hint and miss shows its effect, not only the first of each:
// three of each kind, three seconds apart, each draw around its point. A
// frame a moment after the press and one after the effect's two seconds
// differ there (in more than 100 pixels of the square of 81 a side, a
// channel by more than 24). Each miss also shows its "-10" again.
TEST_F(PlayScene, EveryFindHintAndMissShowsItsEffect)
{
    TRenderer* renderer = GetRenderer();
    ASSERT_NE(renderer, nullptr);
    if (!renderer->IsDisplayReady())
        GTEST_SKIP() << "no video driver";
    constexpr int kRadius = 40;
    // The study is drawn behind other windows: one frame at least.
    const auto around = [&](TPoint at) {
        mManager->Invalidate();
        Pass(int(TWindowManager::kBackgroundFrameMs), 10);
        return hmtest::FrontBufferAround(*renderer, at, kRadius);
    };
    std::vector<const CPickableObject*> plain;
    for (const auto& object : mScene->GetObjects())
        if (typeid(*object) == typeid(CPickableObject) && object->GetDisplayName().Find("-req-") < 0 &&
            plain.size() < 3)
            plain.push_back(object.get());
    ASSERT_EQ(plain.size(), 3u);
    Profile()->SetHints(3);
    const TPoint miss{560, 60};
    const std::vector<std::pair<const char*, std::function<TPoint(int)>>> kinds = {
        {"find", [&](int n) {
             const THitPoint at = PointOf(*plain[size_t(n)]);
             Click(at.x, at.y);
             EXPECT_TRUE(plain[size_t(n)]->IsFound());
             return TPoint{at.x, at.y};
         }},
        {"hint", [&](int n) {
             Run("ShowHint()");
             EXPECT_EQ(Profile()->GetHints(), 2 - n);
             const TMat3& place = mScene->GetHintEffect()->GetSprite()->GetSpec().mMatrix;
             return TPoint{int(place.At(2, 0)), int(place.At(2, 1))};
         }},
        {"miss", [&](int) {
             Click(miss.x, miss.y);
             EXPECT_EQ(Text("mod"), "-10");
             return miss;
         }},
    };
    for (const auto& [kind, show] : kinds) {
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(n + 1));
            const TPoint at = show(n);
            around(at);
            const std::vector<uint32_t> playing = around(at);
            Pass(3000, 50);
            EXPECT_GT(hmtest::CountChangedPixels(playing, around(at), 24), 100) << "nothing drawn";
        }
    }
}

// Escape pauses the study: the game stays in sight, dimmed under the
// pause overlay. Every eighth pixel of the frame is compared with the
// reference picture, each channel within 10 of it, and with the same frame
// before the pause, of which the dimmed one keeps 1 - 0.78125 of every
// channel.
TEST_F(PlayScene, ThePausedStudyIsDimmedNotBlack)
{
    TRenderer* renderer = GetRenderer();
    ASSERT_NE(renderer, nullptr);
    if (!renderer->IsDisplayReady())
        GTEST_SKIP() << "no video driver";
    constexpr int kStride = 8;
    constexpr int kWidth = 800 / kStride;
    constexpr int kHeight = 600 / kStride;
    auto frame = [&] {
        mManager->Invalidate();
        mClock.Advance(TWindowManager::kBackgroundFrameMs);
        mManager->DrawFrame();
        const std::shared_ptr<os::TSurface> front = renderer->GetContext().GetFrontBuffer();
        const std::vector<uint32_t> pixels = os::ReadSurfacePixels(*front);
        const size_t width = front->GetDesc().width;
        std::vector<uint32_t> samples;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                samples.push_back(pixels[size_t(y * kStride) * width + size_t(x * kStride)] | 0xFF000000u);
        return samples;
    };
    const std::vector<uint32_t> playing = frame();
    EXPECT_TRUE(mScene->OnChar(TGameWindow::kPauseKey));
    ASSERT_NE(Find<TTimer>("Timer")->GetPauseOverlay(), nullptr);
    const std::vector<uint32_t> paused = frame();
    int bright = 0;
    for (size_t i = 0; i < paused.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int before = int((playing[i] >> shift) & 0xFF);
            const int now = int((paused[i] >> shift) & 0xFF);
            bright += before > 64;
            EXPECT_NEAR(now, before * (1.0 - TTimer::kPauseDim), 3) << "sample " << i;
        }
    EXPECT_GT(bright, 1000) << "the study itself shows";
    hmtest::ExpectMatchesGolden(std::string(HM_TEST_DATA_DIR) + "/paused_study.png", kWidth, kHeight, paused, 10);
}

TEST_F(PlayScene, HintCounterSpendsHintsUntilNoneAreLeft)
{
    Profile()->SetHints(3);
    // A second counter beside the HUD's: the newest answers ShowHint.
    auto* hudHints = Find<THints>("Hints");
    ASSERT_NE(hudHints, nullptr);
    Run("MakeDialog({ Hints({ name = 'testHints', x = 0, y = 0, w = 100, h = 100,"
        " Text({ name = 'numHints', x = 0, y = 0, w = 60, h = 20 }),"
        " Button({ name = 'hint2', x = 0, y = 30, w = 20, h = 20 }) }) })");
    auto* hints = Find<THints>("testHints");
    ASSERT_NE(hints, nullptr);
    auto count = [&] { return WindowCast<TText>(hints->FindChild("numHints", -1))->GetText(); };
    EXPECT_STREQ(count().CStr(), "3");
    Run("ShowHint()");
    EXPECT_EQ(Profile()->GetHints(), 2);
    EXPECT_STREQ(count().CStr(), "2");
    EXPECT_FALSE(hints->FindChild("hint2", -1)->GetFlags() & kWindowVisible);
    // The older one follows the count too.
    EXPECT_STREQ(WindowCast<TText>(hudHints->FindChild("numHints", -1))->GetText().CStr(), "2");
    EXPECT_FALSE(hudHints->FindChild("hint2", -1)->GetFlags() & kWindowVisible);
    Profile()->SetHints(0);
    Run("ShowHint()");
    EXPECT_EQ(Profile()->GetHints(), 0);
    // The function stays while a counter lives, and goes with the last.
    hints->GetParent()->RemoveChild(hints);
    delete hints;
    EXPECT_NE(Global("ShowHint"), "<nil>");
    hudHints->GetParent()->RemoveChild(hudHints);
    delete hudHints;
    EXPECT_EQ(Global("ShowHint"), "<nil>");
}

TEST_F(PlayScene, TheHudsHintButtonSpendsAHintOnTheScene)
{
    Profile()->SetHints(2);
    auto* hud = Find<CHiddenObjectGameGUI>("HiddenGUI");
    ASSERT_NE(hud, nullptr);
    auto* button = WindowCast<TButton>(hud->FindChild("hint0", -1));
    ASSERT_NE(button, nullptr);
    const TRect at = button->GetScreenRect();
    Click((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    EXPECT_EQ(Profile()->GetHints(), 1);
    EXPECT_TRUE(mScene->GetHintEffect()->IsShowing());
    EXPECT_FALSE(hud->FindChild("hint1", -1)->GetFlags() & kWindowVisible) << "one button less";
}

// One "?" button for each hint left, whatever the count, from the moment
// the HUD is made, after a hint is spent and after one is earned (the
// hint object's way). The HUD has three buttons, "hint0" to "hint2".
TEST_F(PlayScene, TheHintButtonsFollowTheCount)
{
    struct Case {
        int count;
        const char *made, *spent, *earned;
    };
    const Case cases[] = {
        {0, "", "", "0"},
        {1, "0", "", "0"},
        {2, "01", "0", "01"},
        {3, "012", "01", "012"},
        {4, "012", "012", "012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Profile()->SetHints(c.count);
        // The HUD of a level begun with that count.
        TModalWindow* level = Push("hudLevel");
        mManager->DoScriptString(level, "ReadFile('scripts/hiddenGUI.lua')");
        THints* hints = WindowCast<THints>(level->FindChild("Hints", -1));
        ASSERT_NE(hints, nullptr);
        const auto shown = [&] {
            std::string numbers;
            for (const char* n : {"0", "1", "2"}) {
                TWindow* button = hints->FindChild(TString("hint") + n, -1);
                if (button && (button->GetFlags() & kWindowVisible))
                    numbers += n;
            }
            return numbers;
        };
        EXPECT_EQ(shown(), c.made);
        Run("ShowHint()");
        EXPECT_EQ(shown(), c.spent);
        mScene->SetHints(Profile()->GetHints() + 1);
        EXPECT_EQ(shown(), c.earned);
        EXPECT_EQ(Profile()->GetHints(), std::max(c.count - 1, 0) + 1);
        mManager->PopModal();
        Pass(16);
    }
}

// "Try again" after the hint star was found: the failed attempt takes the
// star back when its scene goes, which is either before the new attempt's
// counter is made or after it, when the new attempt's first frame has put
// its fade-in on top. Either way the new counter shows the player's count,
// and each "?" it shows spends one.
TEST_F(PlayScene, ARetryShowsTheCountLeftOnceTheFoundStarIsTakenBack)
{
    struct Case {
        const char* name;
        int count; // before the star was found
        bool sceneGoesFirst;
    };
    const Case cases[] = {
        {"none left, the scene goes after the counter is made", 0, false},
        {"none left, the scene goes before the counter is made", 0, true},
        {"two left, the scene goes after the counter is made", 2, false},
        {"two left, the scene goes before the counter is made", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile()->SetHints(c.count);
        CPickableObject* star = mScene->GetObjects()[1].get();
        ASSERT_NE(dynamic_cast<CHintObject*>(star), nullptr);
        Click(*star);
        ASSERT_EQ(Profile()->GetHints(), c.count + 1);

        CHiddenObjectGame* failed = mScene;
        Run("RestartLevel()");
        if (c.sceneGoesFirst) {
            failed->GetParent()->RemoveChild(failed);
            delete failed;
        }
        // The fade-out ends as the level opens again.
        for (int tick = 0; tick < 100 && TopName() != "GameModalWindow"; ++tick)
            Pass(CFade::kTickMs, CFade::kTickMs);
        mScene = Find<CHiddenObjectGame>("study");
        ASSERT_NE(mScene, nullptr);
        ASSERT_EQ(Profile()->GetHints(), c.sceneGoesFirst ? c.count : c.count + 1)
            << "the star goes with its scene";
        // The new level's first frame begins its fade-in; the failed
        // level's windows go at the next event.
        mScene->Draw();
        Due(0);
        EXPECT_EQ(TopName(), "fadeDialog");
        Idle();
        Pass(61 * CFade::kTickMs, CFade::kTickMs);
        ASSERT_EQ(Profile()->GetHints(), c.count);

        THints* hints = Find<THints>("Hints");
        ASSERT_NE(hints, nullptr);
        const auto shown = [&] {
            std::vector<TButton*> buttons;
            for (const char* n : {"0", "1", "2"}) {
                auto* button = WindowCast<TButton>(hints->FindChild(TString("hint") + n, -1));
                if (button && (button->GetFlags() & kWindowVisible))
                    buttons.push_back(button);
            }
            return buttons;
        };
        const auto count = [&] {
            return std::string(WindowCast<TText>(hints->FindChild("numHints", -1))->GetText().CStr());
        };
        EXPECT_EQ(count(), std::to_string(c.count));
        std::vector<TButton*> buttons = shown();
        EXPECT_EQ(int(buttons.size()), c.count);
        // From the last "?" back to the first, each spends one.
        for (int left = int(buttons.size()) - 1; left >= 0; --left) {
            const TRect at = buttons[size_t(left)]->GetScreenRect();
            Click((at.left + at.right) / 2, (at.top + at.bottom) / 2);
            EXPECT_EQ(Profile()->GetHints(), left);
            EXPECT_EQ(count(), std::to_string(left));
            EXPECT_EQ(shown().size(), size_t(left));
        }
    }
}

// A print found: in the frames the game draws over the panel's three
// seconds, the panel with its five cards, as the content tool drew it,
// stands in its place in most of them, and the print shows on its card:
// at least once while it blinks, and in every frame of the last second
// while the panel is still in. Then the panel's place shows the scene again.
TEST_F(PlayScene, AFoundPrintShowsInThePanelWithinItsThreeSeconds)
{
    TRenderer* renderer = GetRenderer();
    ASSERT_NE(renderer, nullptr);
    if (!renderer->IsDisplayReady())
        GTEST_SKIP() << "no video driver";
    auto* hud = Find<CHiddenObjectGameGUI>("HiddenGUI");
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->GetPanel(), nullptr);
    // The panel lies at its place, hidden, until a print is found: there
    // its picture shows once it is in.
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> panel;
    ASSERT_TRUE(os::ReadPngFile(std::string(mAssets) + "backgrounds/printspanel.png", width, height, panel));
    const TRect home = hud->GetPanel()->GetScreenRect();
    const TRect place(home.left, home.top, home.left + int(width), home.top + int(height));
    const TRect card = hud->FindChild("print1", -1)->GetScreenRect();
    const auto channelsDiffer = [](uint32_t a, uint32_t b, int tolerance) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
                return true;
        return false;
    };
    // The front buffer over the panel's place, row by row.
    const auto area = [&] {
        const std::shared_ptr<os::TSurface> front = renderer->GetContext().GetFrontBuffer();
        const std::vector<uint32_t> pixels = os::ReadSurfacePixels(*front);
        const size_t stride = front->GetDesc().width;
        std::vector<uint32_t> inside;
        for (int y = place.top; y < place.bottom; ++y)
            for (int x = place.left; x < place.right; ++x)
                inside.push_back(pixels[size_t(y) * stride + size_t(x)]);
        return inside;
    };
    const auto onCard = [&](int x, int y) {
        return x >= card.left && x < card.right && y >= card.top && y < card.bottom;
    };
    mManager->Invalidate();
    Pass(int(TWindowManager::kBackgroundFrameMs), 10);
    const std::vector<uint32_t> before = area();

    CPickableObject& print = *mScene->GetObjects()[2];
    ASSERT_STREQ(print.GetDisplayName().CStr(), "print1");
    Click(print);
    const uint32_t found = hud->GetPanelHideTime() - CHiddenObjectGameGUI::kPanelMs;
    int frames = 0, panelFrames = 0, printFrames = 0;
    for (int waited = 0; waited < int(CHiddenObjectGameGUI::kPanelMs); waited += 10) {
        const int drawn = mManager->GetDrawnFrames();
        Pass(10, 10);
        if (mManager->GetDrawnFrames() == drawn)
            continue;
        const uint32_t since = GetTimer() - found;
        const std::vector<uint32_t> now = area();
        // The panel's picture off the print's card, and the print's ink on
        // the card, where the picture has a pale, empty one.
        int offPanel = 0, ink = 0, cardPixels = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            const int x = place.left + int(i % width), y = place.top + int(i / width);
            if (!onCard(x, y))
                offPanel += channelsDiffer(now[i], panel[i], 8);
            else
                ink += channelsDiffer(now[i], panel[i], 48);
            cardPixels += onCard(x, y);
        }
        const bool panelIn = offPanel == 0;
        const bool printOn = ink * 5 > cardPixels;
        ++frames;
        panelFrames += panelIn;
        printFrames += panelIn && printOn;
        if (panelIn && since >= CHiddenObjectGameGUI::kPanelMs - CHiddenObjectGameGUI::kPrintSteadyMs) {
            EXPECT_TRUE(printOn) << "the print stays on its card in the last second, at " << since;
        }
    }
    EXPECT_GT(frames, 2);
    EXPECT_GT(panelFrames * 2, frames) << "the panel was in its place in " << panelFrames << " of " << frames
                                       << " frames";
    EXPECT_GT(printFrames, 0) << "the print never showed on its card";
    // The next frame takes the panel away.
    Pass(int(TWindowManager::kBackgroundFrameMs) + 20, 10);
    EXPECT_EQ(hud->GetPanelHideTime(), 0u);
    EXPECT_FALSE(hud->GetPanel()->GetFlags() & kWindowVisible);
    EXPECT_EQ(area(), before);
}

// However often the HUD is drawn, the prints panel is in from its first
// half second to its last, the new print blinks a quarter second on and
// a quarter off until the last second, when it stays, and the panel goes
// at the end of its three seconds.
TEST_F(PlayScene, ThePrintsPanelFollowsTheClockAtAnyDrawRate)
{
    auto* hud = Find<CHiddenObjectGameGUI>("HiddenGUI");
    ASSERT_NE(hud, nullptr);
    TWindow* panel = hud->GetPanel();
    TWindow* print = hud->FindChild("print1", -1);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(print, nullptr);
    const int home = panel->GetRect().left;
    constexpr uint32_t kFound = 100000;
    for (const uint32_t step : {4u, 50u, 200u}) {
        SCOPED_TRACE(step);
        hud->ShowPrint("print1", kFound);
        for (uint32_t since = 0; since < CHiddenObjectGameGUI::kPanelMs; since += step) {
            hud->AnimatePrintsPanel(kFound + since);
            const bool in = since >= CHiddenObjectGameGUI::kPanelSlideMs &&
                            since <= CHiddenObjectGameGUI::kPanelMs - CHiddenObjectGameGUI::kPanelSlideMs;
            if (in)
                ASSERT_EQ(panel->GetRect().left, home) << since;
            else
                ASSERT_LT(panel->GetRect().left, home) << since;
            const bool on = since >= CHiddenObjectGameGUI::kPanelMs - CHiddenObjectGameGUI::kPrintSteadyMs ||
                            (since / CHiddenObjectGameGUI::kPrintBlinkMs) % 2 == 0;
            ASSERT_EQ((print->GetFlags() & kWindowVisible) != 0, on) << since;
        }
        hud->AnimatePrintsPanel(kFound + CHiddenObjectGameGUI::kPanelMs);
        EXPECT_FALSE(panel->GetFlags() & kWindowVisible);
        EXPECT_TRUE(print->GetFlags() & kWindowVisible);
        EXPECT_EQ(hud->GetBlinkingPrint(), nullptr);
    }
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

TEST_F(PlayScene, AKeyItemOpensItsPopupWithItsPictureAndText)
{
    CPickableObject& amulet = *mScene->GetObjects()[0];
    ASSERT_NE(dynamic_cast<CKeyObject*>(&amulet), nullptr);
    Click(amulet);
    EXPECT_TRUE(amulet.IsFound());
    ASSERT_EQ(TopName(), "scripts/keyitem.lua");
    TWindow* popup = mManager->GetTopModal();
    auto* image = WindowCast<TImage>(popup->FindChild("image", -1));
    TWindow* background = popup->FindChild("backgroundimage", -1);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(background, nullptr);
    // The scene's folder and the item: "study/amulet".
    ASSERT_NE(image->GetTexture(), nullptr);
    EXPECT_NE(image->GetTexture()->GetFileName().Find("study/amulet"), -1)
        << image->GetTexture()->GetFileName().CStr();
    EXPECT_EQ(image->GetWidth(), image->GetTexture()->GetWidth()) << "sized to the picture";
    EXPECT_EQ(image->GetRect().left, background->GetWidth() / 2 - image->GetWidth() / 2);
    EXPECT_EQ(image->GetRect().top, background->GetHeight() / 2 - image->GetHeight() / 2);
    auto* description = WindowCast<TText>(popup->FindChild("description", -1));
    ASSERT_NE(description, nullptr);
    // The label is the item's name; this table has none.
    EXPECT_STREQ(description->GetText().CStr(), "#####");
    // A way on the player can see, and the card clear of the band at the
    // bottom, where the scene's closing words are spoken.
    TWindow* next = popup->FindChild("keyItemContinue", -1);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsShown());
    TWindow* card = popup->FindChild("keyItemPanel", -1);
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->GetScreenRect().bottom, 440);
    const TRect button = next->GetScreenRect();
    Click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    Pass(100);
    EXPECT_NE(TopName(), "scripts/keyitem.lua");
}

TEST_F(PlayScene, AFreeHintComesAfterNinetySecondsWithoutAFind)
{
    const CEphemeralSprite* effect = mScene->GetFreeHintEffect();
    ASSERT_NE(effect, nullptr);
    Pass(89000, 500);
    EXPECT_FALSE(effect->IsShowing());
    Pass(2000, 500);
    EXPECT_TRUE(effect->IsShowing());
    EXPECT_EQ(Find<TDialogue>("Dialogue"), nullptr) << "no help texts past the first scene";
    // It has gone after its two seconds, and the idle time starts again.
    Pass(3000, 500);
    EXPECT_FALSE(effect->IsShowing());
    Pass(80000, 500);
    EXPECT_FALSE(effect->IsShowing());
}

TEST_F(PlayScene, PastTheFirstSceneAPrintShowsNoHelp)
{
    Click(*mScene->GetObjects()[2]);
    EXPECT_TRUE(mScene->GetObjects()[2]->IsFound());
    EXPECT_EQ(Find<TDialogue>("Dialogue"), nullptr);
}

TEST_F(PlayScene, TheTorchLightsOnlyWithTheTorchItem)
{
    for (const bool lit : {false, true}) {
        const std::string name = lit ? "litTorch" : "darkTorch";
        TTorch* torch = MakeCellarTorch(lit);
        ASSERT_NE(torch, nullptr);
        ASSERT_NE(torch->GetSprite(), nullptr) << name;
        EXPECT_NE(torch->GetSprite()->GetTexture()->GetFileName().Find(lit ? "light" : "dark"), -1) << name;
        EXPECT_TRUE(torch->OnMouseMove(TPoint{120, 80}));
        const TMat3& place = torch->GetSprite()->GetSpec().mMatrix;
        EXPECT_FLOAT_EQ(place.At(2, 0), 120.0f);
        EXPECT_FLOAT_EQ(place.At(2, 1), 80.0f);
    }
}

TEST_F(PlayScene, TheSilhouetteShowsTheObjectsPictureInBlack)
{
    Run("ReadFile('scripts/silhouette.lua')");
    auto* silhouette = Find<TSilhouette>("Silhouette");
    if (!silhouette) {
        Run("MakeDialog({ Silhouette({ name = 'Silhouette', x = 20, y = 420, w = 128, h = 128 }) })");
        silhouette = Find<TSilhouette>("Silhouette");
    }
    ASSERT_NE(silhouette, nullptr);
    struct Case {
        const char* name;
        bool picture;
    };
    // ".png." and ".jpg." are cut from the name; an unknown name keeps the
    // picture before it.
    const Case cases[] = {{"nothing", false}, {"teacup", true}, {"tea.png.cup", true}, {"none", true}};
    for (const Case& c : cases) {
        silhouette->SetImage(c.name);
        EXPECT_STREQ(silhouette->GetImageName().CStr(), c.name);
        ASSERT_EQ(silhouette->GetSprite() != nullptr, c.picture) << c.name;
        if (!c.picture)
            continue;
        EXPECT_NE(silhouette->GetSprite()->GetTexture()->GetFileName().Find("cup"), -1) << c.name;
        EXPECT_EQ(silhouette->GetSprite()->GetSpec().mColor.red, 0.0f);
    }
}

// A player's pointer crosses the list's panel before it presses a name.
// The panel keeps presses beside the names from the scene but never holds
// the pointer: each name pressed shows its silhouette, and a press beside
// the names is no wrong click.
TEST_F(PlayScene, APointerOverTheListShowsEachNamesSilhouette)
{
    auto* hud = Find<CHiddenObjectGameGUI>("HiddenGUI");
    ASSERT_NE(hud, nullptr);
    std::vector<TWindow*> entries;
    for (TWindow* child : hud->GetChildren())
        if (WindowCast<TText>(child))
            entries.push_back(child);
    ASSERT_GE(entries.size(), 2u);
    // From the scene onto the panel's margin, then to the point.
    auto moveAndClick = [&](int x, int y) {
        for (const TPoint at : {TPoint{300, 250}, TPoint{14, y}, TPoint{x, y}})
            Send(kEventMouseMove, at.x, at.y);
        Click(x, y);
    };
    const std::vector<std::string> listed = Listed();
    const std::string before = Text("mod");
    for (TWindow* entry : {entries[0], entries[1], entries[0]}) {
        const TRect r = entry->GetRect();
        moveAndClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        auto* silhouette = Find<TSilhouette>("Silhouette");
        ASSERT_NE(silhouette, nullptr) << entry->GetName().CStr();
        EXPECT_EQ(silhouette->GetImageName(), entry->GetName());
        // Beside the names, below the last of them.
        moveAndClick(75, 395);
        EXPECT_EQ(Text("mod"), before) << "no wrong click";
    }
    EXPECT_EQ(Listed(), listed) << "nothing found";
}

// The first scene a player meets explains itself.
class PlayFirstScene : public PlayScene {
protected:
    bool FirstScene() const override { return true; }
};

TEST_F(PlayFirstScene, APrintShowsTheFingerprintHelpOnce)
{
    EXPECT_FALSE(mScene->AreTipsShown());
    Click(*mScene->GetObjects()[2]);
    EXPECT_TRUE(mScene->GetObjects()[2]->IsFound());
    EXPECT_NE(Find<TDialogue>("Dialogue"), nullptr);
    EXPECT_TRUE(Shown("convTxt"));
    // While the help shows, the scene takes no presses.
    CPickableObject& next = *mScene->GetObjects()[4];
    Click(next);
    EXPECT_FALSE(next.IsFound());
}

TEST_F(PlayFirstScene, TheStuckHelpComesAfterThirtySecondsWithoutAFind)
{
    // Play began with the fade-in, about a second ago; the help delay
    // starts again when the timer first runs.
    Pass(28000, 250);
    EXPECT_EQ(Find<TDialogue>("Dialogue"), nullptr);
    Pass(3000, 250);
    EXPECT_NE(Find<TDialogue>("Dialogue"), nullptr);
    EXPECT_TRUE(Shown("convTxt"));
}

TEST_F(PlayFirstScene, AFindBeforeThirtySecondsMeansNoStuckHelp)
{
    Click(*mScene->GetObjects()[4]);
    ASSERT_TRUE(mScene->GetObjects()[4]->IsFound());
    // The hint help follows thirty seconds after the find instead.
    Pass(29000, 250);
    EXPECT_EQ(Find<TDialogue>("Dialogue"), nullptr);
    Pass(1500, 250);
    EXPECT_NE(Find<TDialogue>("Dialogue"), nullptr);
    EXPECT_EQ(Text("convTxt"), "Use a hint");
}

// The garden's brass key and ring are open in the middle, where a player
// clicks them: the middle finds them too. The fixture's generator starts
// from the same seed every time, and the garden's list then holds the ring.
class PlayGarden : public PlayScene {
protected:
    std::string Scene() const override { return "garden"; }
};

TEST_F(PlayGarden, TheMiddleOfARingOrAKeysBowFindsIt)
{
    // The key's picture is 80 wide with its bow's middle 14 from its left;
    // the ring's middle is its picture's middle.
    const struct {
        const char* label;
        const char* name;
        int dx, dy;
    } cases[] = {{"scn2-inv-key", "key", 14 - 40, 0}, {"scn2-pick-ring", "ring", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPickableObject* object = nullptr;
        for (const auto& candidate : mScene->GetObjects())
            if (candidate->GetDisplayName() == c.name)
                object = candidate.get();
        // Not listed, it could not be found: the case would test nothing.
        ASSERT_NE(object, nullptr) << "not among the objects to find";
        const auto centre = mManifest.at(c.label);
        const std::string before = Text("mod");
        Click(centre.cx + c.dx, centre.cy + c.dy);
        CloseKeyItemPopup();
        EXPECT_TRUE(object->IsFound());
        EXPECT_NE(Text("mod"), "-10") << "no wrong click";
    }
}

// The dark cellar: the torch lies over the scene, and clicks still find.
class PlayCellar : public PlayScene {
protected:
    std::string Scene() const override { return "cellar"; }
};

TEST_F(PlayCellar, ClicksReachTheSceneUnderTheTorch)
{
    auto* torch = Find<TTorch>("torch");
    ASSERT_NE(torch, nullptr);
    ASSERT_NE(torch->GetSprite(), nullptr) << "the faint glow without the torch item";
    CPickableObject& object = *mScene->GetObjects()[4];
    Click(object);
    EXPECT_TRUE(object.IsFound()) << object.GetDisplayName().CStr();
}

// Wherever the pointer is, the dark picture covers the whole scene: near an
// edge no part of the vault is left fully lit.
TEST_F(PlayCellar, TheDarkCoversTheSceneWhereverTheTorchIs)
{
    for (const bool lit : {false, true}) {
        const std::string name = lit ? "litTorch" : "darkTorch";
        TTorch* torch = MakeCellarTorch(lit);
        ASSERT_NE(torch, nullptr);
        ASSERT_NE(torch->GetSprite(), nullptr) << name;
        for (const TPoint at : {TPoint{0, 0}, TPoint{799, 0}, TPoint{0, 599}, TPoint{799, 599}, TPoint{400, 300}}) {
            torch->OnMouseMove(at);
            TRect bounds;
            torch->GetSprite()->GetBounds(bounds, TDrawSpec(), -1);
            EXPECT_TRUE(bounds.left <= 0 && bounds.top <= 0 && bounds.right >= 800 && bounds.bottom >= 600)
                << name << " at " << at.x << "," << at.y << ": " << bounds.left << "," << bounds.top << " "
                << bounds.right << "," << bounds.bottom;
        }
    }
}

// A scene whose picture cannot be loaded: the log says whether it is
// damaged or missing, nothing of the level begins (no conversation, no
// help text, no countdown) and the player is taken back to the map,
// the scene unsolved.
class UnplayableScene : public hmtest::GameWindowTest {
protected:
    bool WithDisplay() const override { return true; }
};

TEST_F(UnplayableScene, ADamagedOrMissingPictureTakesThePlayerBackToTheMap)
{
    std::ifstream in("assets/find/study/study.psd", std::ios::binary);
    const std::string study((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(study.size(), 1000u);
    struct TCase {
        const char* id;
        std::string bytes; // the picture, or none at all
        const char* logged;
    };
    const TCase cases[] = {
        {"cutshort", study.substr(0, study.size() / 2), "its picture \"find/cutshort/cutshort.psd\" is damaged"},
        {"garbled", "8BPS" + std::string(4000, '\x5A'), "its picture \"find/garbled/garbled.psd\" is damaged"},
        {"gone", "", "its picture \"find/gone/gone.psd\" is missing"},
    };
    // The files are registered by their text's address, which must stay.
    std::vector<std::string> scripts;
    scripts.reserve(std::size(cases));
    for (const TCase& c : cases) {
        if (!c.bytes.empty())
            RegisterMemoryFile((std::string("find/") + c.id + "/" + c.id + ".psd").c_str(), c.bytes.data(),
                               c.bytes.size());
        scripts.push_back(std::string("ReadFile(\"find/hiddenscene.lua\")\nMakeHiddenScene(\"") + c.id +
                          "\", \"" + c.id + "\", \"" + c.id + "\", \"scn1\", \"minigames/squares.lua\", 180)\n");
        RegisterMemoryFile((std::string("find/") + c.id + "/" + c.id + ".lua").c_str(), scripts.back().data(),
                           scripts.back().size());
    }
    Due(1000);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        CFade::OpenTarget(std::string("find/") + c.id + "/" + c.id + ".lua", "");
        auto* scene = Find<CHiddenObjectGame>(c.id);
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(scene->IsUnplayable());
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
        EXPECT_EQ(Find<TTimer>("Timer"), nullptr);
        scene->Draw();
        Due(0);
        EXPECT_EQ(Find<TDialogue>("Dialogue"), nullptr) << "a conversation over an empty room";
        // The fade out, then the map.
        Pass(70 * CFade::kTickMs, CFade::kTickMs);
        EXPECT_EQ(Find<CHiddenObjectGame>(c.id), nullptr);
        EXPECT_NE(Find<TWindow>("levelselect"), nullptr) << TopName();
        EXPECT_FALSE(Progress().IsSolved(c.id));
    }
}

} // namespace
