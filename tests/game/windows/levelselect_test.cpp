// The map: which scene buttons are open, finished (hidden behind a done
// mark) or locked, by the player's solved scenes; "NextLevel"; and the
// round from the map into a scene and back with the scene marked done.

#include "core/graphics/sprites/sprite.h"
#include "core/platform/gamestate.h"
#include "game/windows/fade.h"
#include "game/windows/levelselect.h"
#include "game/windows/scriptglobal.h"

#include "tests/game/windows/gamewindowtestsupport.h"

#include <vector>

namespace {

using hmtest::GameWindowTest;

class LevelSelectTest : public GameWindowTest {
protected:
    TLevelSelect* OpenMap()
    {
        CFade::OpenTarget(CFade::kLevelMap, "");
        return Find<TLevelSelect>("levelselect");
    }
    static std::string Button(const std::string& scene) { return "find/" + scene + "/" + scene + ".lua"; }
    // "o" open, "-" hidden, per scene in map order.
    std::string Buttons()
    {
        std::string seen;
        for (const char* scene : TLevelSelect::kScenes)
            seen += Shown(Button(scene).c_str()) ? "o" : "-";
        return seen;
    }

    std::vector<std::string> mPortal;
};

TEST(LevelSelectNames, TheSceneKeyOfAButtonName)
{
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"find/study/study.lua", "study"},
        {"garden/garden.lua", "garden"},
        {"a/b/c/d.lua", "c/d"},
        {"cellar.lua", "cellar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLevelSelect::SceneKey(c.name), c.key) << c.name;
}

TEST_F(LevelSelectTest, OpenFinishedAndLockedScenes)
{
    const struct {
        std::vector<std::string> solved;
        const char* buttons;
        size_t marks;
    } cases[] = {
        {{}, "oo---", 0},
        {{"study"}, "-o---", 1},
        {{"study", "cellar"}, "-o-o-", 2},
        {{"study", "garden", "cellar", "office"}, "----o", 4},
        {{"study", "garden", "cellar", "office", "pub"}, "ooooo", 0},
        // A record from another version with more solved names than scenes.
        {{"study", "garden", "cellar", "office", "pub", "attic"}, "ooooo", 0},
        {{"study", "garden", "cellar", "office", "office1", "office2"}, "ooooo", 0},
        // Other levels count towards the rows too.
        {{"office1", "office2"}, "oooo-", 0},
    };
    for (const auto& c : cases) {
        Progress() = CGameProgress();
        for (const std::string& scene : c.solved)
            Progress().AddSolved(scene);
        TLevelSelect* map = OpenMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(Buttons(), c.buttons) << testing::PrintToString(c.solved);
        EXPECT_EQ(map->GetMarkers()->GetChildren().size(), c.marks) << testing::PrintToString(c.solved);
        EXPECT_TRUE(Shown("legend")) << "a button without \".lua\" is left alone";
        EXPECT_TRUE(Shown("find/pub/notabutton.lua")) << "so is a window that is no button";
        Idle();
    }
}

// A harness waits for the map's level to begin (its fade-in) before it
// clicks a plaque: a click before that is taken by the fade.
TEST_F(LevelSelectTest, SaysWhenItsLevelHasBegun)
{
    TLevelSelect* map = OpenMap();
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->DescribeState().CStr(), "levelselect\nbegun 0\n");
    map->Draw();
    Pass(64);
    EXPECT_STREQ(map->DescribeState().CStr(), "levelselect\nbegun 1\n");
}

// The map at rest draws no frame on its level's ticks: nothing on it moves
// until the player points at a plaque. A decoration of its level keys
// moves on every frame, so such a map is drawn at every chance a window
// behind others (as this one is) has.
TEST_F(LevelSelectTest, TheMapIsDrawnOnlyWhileSomethingOnItMoves)
{
    const struct {
        const char* keys;
        int frames;
    } cases[] = {
        {"{}", 0},
        {"{ AnimTex0 = 'anim/none' }", int(2000 / TWindowManager::kBackgroundFrameMs) - 1},
        {"{ Particle0 = 'fx/none.lua' }", int(2000 / TWindowManager::kBackgroundFrameMs) - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Run(std::string("gMapKeys = ") + c.keys);
        TLevelSelect* map = OpenMap();
        ASSERT_NE(map, nullptr);
        map->Draw();
        Due(0);
        // The fade-in ends; without a display the frames draw no window,
        // so the map's next draw, which starts its music, is made here.
        Pass(61 * CFade::kTickMs, CFade::kTickMs);
        ASSERT_EQ(TopName(), "GameModalWindow");
        map->Draw();
        Pass(500);
        const int before = mManager->GetDrawnFrames();
        Pass(2000, 10);
        const int drawn = mManager->GetDrawnFrames() - before;
        if (c.frames == 0)
            EXPECT_EQ(drawn, 0);
        else
            EXPECT_GE(drawn, c.frames);
        while (TopName() != "base")
            mManager->PopModal();
        Idle();
    }
}

// Two maps alive at once: "NextLevel" stays bound while either lives, and
// goes with the last.
TEST_F(LevelSelectTest, NextLevelStaysWhileAnyMapLives)
{
    const auto bound = [] {
        lua_State* L = WindowScriptState();
        if (!L)
            return false;
        lua_pushstring(L, "NextLevel");
        lua_gettable(L, LUA_GLOBALSINDEX);
        const bool function = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return function;
    };
    ASSERT_NE(WindowScriptState(), nullptr);
    auto* older = new TLevelSelect();
    auto* newer = new TLevelSelect();
    EXPECT_TRUE(bound());
    delete newer;
    EXPECT_TRUE(bound()) << "the older map still answers";
    delete older;
    EXPECT_FALSE(bound());
}

TEST_F(LevelSelectTest, TheDoneMarkSitsOnTheMiddleOfItsButton)
{
    Progress().AddSolved("garden");
    TLevelSelect* map = OpenMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetMarkers()->GetChildren().size(), 1u);
    const TDrawSpec& spec = map->GetMarkers()->GetChildren().front()->GetSpec();
    // Scene 2's button: x 200, y 100, 80 x 60.
    EXPECT_FLOAT_EQ(spec.mMatrix.At(2, 0), 240.0f);
    EXPECT_FLOAT_EQ(spec.mMatrix.At(2, 1), 130.0f);
}

TEST_F(LevelSelectTest, FromTheMapIntoASceneAndBackWithTheSceneDone)
{
    TGameState::GetInstance()->AddHandler(std::make_unique<hmtest::TPortalWatch>(mPortal));
    Profile()->SetHints(0);
    TLevelSelect* first = OpenMap();
    ASSERT_NE(first, nullptr);
    first->Draw();
    Due(0);
    EXPECT_TRUE(mPortal.empty()) << "the map is no game for a portal host";
    Run("NextLevel('find/study/study.lua')");
    EXPECT_EQ(Profile()->GetHints(), 3);
    EXPECT_EQ(TopName(), "fadeDialog");
    Pass(61 * CFade::kTickMs, CFade::kTickMs);
    EXPECT_EQ(Find<TLevelSelect>("levelselect"), nullptr) << "the map closed";
    hmtest::TTestLevel* scene = Find<hmtest::TTestLevel>("study");
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), "find/study/study.lua");

    scene->Draw();
    Due(0);
    Pass(61 * CFade::kTickMs, CFade::kTickMs);
    scene->score = 410;
    Run("LevelSkip()");
    Pass(61 * CFade::kTickMs, CFade::kTickMs);
    TLevelSelect* map = Find<TLevelSelect>("levelselect");
    ASSERT_NE(map, nullptr) << "back on the map";
    map->Draw();
    Due(0);
    EXPECT_EQ(mPortal,
              (std::vector<std::string>{"gamemode=marrowdale_gamemode1", "score=410", "gameover=1"}));
    EXPECT_EQ(Buttons(), "-o---");
    EXPECT_EQ(map->GetMarkers()->GetChildren().size(), 1u);
    CGameProgress saved;
    saved.Load(Profile()->GetPrefs(), Profile()->GetCurrentUser());
    EXPECT_TRUE(saved.IsSolved("study"));
}

} // namespace
