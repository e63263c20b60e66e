// Fades: their 60 ticks of 16 ms, the picture's alpha and the master
// volume on the way (in range at the last tick, silent while the player is
// muted), and where the end of a fade-out leads: the map, the office
// boards after the second and fourth solved scene, the office itself.

#include "game/windows/fade.h"

#include "tests/game/windows/gamewindowtestsupport.h"

namespace {

using hmtest::GameWindowTest;

class FadeTest : public GameWindowTest {
protected:
    float Master() const { return mSound->GetGroupVolume(-12345); }
    // One fade tick: 16 ms on the top modal window's clock.
    void Tick() { Pass(CFade::kTickMs, CFade::kTickMs); }
};

TEST_F(FadeTest, AFadeOutTakesSixtyTicksAndRampsTheVolumeDown)
{
    CFade* fade = CFade::Open();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(TopName(), "fadeDialog");
    fade->StartFadeOut("", "");
    float lastVolume = 1.0f;
    for (int tick = 1; tick < 60; ++tick) {
        Tick();
        ASSERT_EQ(TopName(), "fadeDialog") << "tick " << tick;
        EXPECT_LT(Master(), lastVolume) << "tick " << tick;
        EXPECT_NEAR(fade->GetAlpha(), tick * CFade::kStep / CFade::kFull, 1e-4) << "tick " << tick;
        lastVolume = Master();
    }
    Tick();
    EXPECT_EQ(TopName(), "base") << "the 60th tick ends it";
    EXPECT_FLOAT_EQ(fade->GetAlpha(), 1.0f) << "not past opaque on the last tick";
    EXPECT_FLOAT_EQ(Master(), 0.0f) << "not below silence on the last tick";
}

TEST_F(FadeTest, AFadeInUncoversTheSceneAndBringsTheSoundBack)
{
    CFade* fade = CFade::Open();
    ASSERT_NE(fade, nullptr);
    fade->StartFadeIn();
    EXPECT_FLOAT_EQ(fade->GetAlpha(), 1.0f);
    for (int tick = 1; tick < 60; ++tick)
        Tick();
    EXPECT_EQ(TopName(), "fadeDialog");
    Tick();
    EXPECT_EQ(TopName(), "base");
    EXPECT_FLOAT_EQ(fade->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(Master(), 1.0f) << "not above full on the last tick";
}

TEST_F(FadeTest, TheMutedPlayerHearsNothingDuringAFade)
{
    Profile()->ToggleSoundMute();
    ASSERT_TRUE(Profile()->IsSoundMuted());
    CFade* fade = CFade::Open();
    ASSERT_NE(fade, nullptr);
    fade->StartFadeIn();
    for (int tick = 0; tick < 60; ++tick) {
        Tick();
        ASSERT_FLOAT_EQ(Master(), 0.0f) << "tick " << tick;
    }
}

TEST_F(FadeTest, AFadeOutOpensItsTargetOverTheBottomScreen)
{
    Push("above");
    CFade* fade = CFade::Open();
    ASSERT_NE(fade, nullptr);
    fade->StartFadeOut("find/test/next.lua", "");
    Pass(60 * CFade::kTickMs, CFade::kTickMs);
    EXPECT_EQ(Global("gNext"), "1");
    EXPECT_EQ(TopName(), "GameModalWindow");
    EXPECT_EQ(mManager->GetTopModal()->GetParent(), mBase) << "the screens above the bottom one closed";
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), "find/test/next.lua");
}

TEST_F(FadeTest, TheMapRecordsTheSolvedSceneAndSendsThePlayerToTheBoards)
{
    const struct {
        std::vector<std::string> solvedBefore;
        const char* solved;
        const char* opened;
        int count;
    } cases[] = {
        {{}, "scene1", CFade::kLevelMap, 1},
        {{"scene1"}, "scene2", CFade::kOfficeBoards1, 2},
        {{"scene1", "scene2"}, "scene3", CFade::kLevelMap, 3},
        {{"scene1", "scene2", "scene3"}, "scene4", CFade::kOfficeBoards2, 4},
        // Solved twice counts once: the boards again.
        {{"scene1", "scene2"}, "scene2", CFade::kOfficeBoards1, 2},
        // Nothing solved: the map, whatever the count.
        {{"scene1"}, "", CFade::kLevelMap, 1},
    };
    for (const auto& c : cases) {
        // A fresh record for each case.
        Progress() = CGameProgress();
        Profile()->SaveProgress();
        for (const std::string& scene : c.solvedBefore)
            Progress().AddSolved(scene);
        const std::string opened = CFade::OpenTarget(CFade::kLevelMap, c.solved);
        EXPECT_EQ(opened, c.opened) << c.solved;
        EXPECT_EQ(Progress().GetSolvedCount(), c.count) << c.solved;
        EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), c.opened) << c.solved;
        // Saved with the scene: a reload brings the same list back.
        Progress().LoadSolved(Profile()->GetPrefs(), Profile()->GetCurrentUser());
        EXPECT_EQ(Progress().GetSolvedCount(), *c.solved ? c.count : 0) << c.solved;
        Idle();
    }
}

TEST_F(FadeTest, TheOfficeLeavesTheLevelPreferenceAlone)
{
    Profile()->SetCompletedLevelName("level/level.lua");
    EXPECT_EQ(CFade::OpenTarget(CFade::kOffice, "scene1"), CFade::kOffice);
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), "level/level.lua");
    EXPECT_EQ(Progress().GetSolvedCount(), 0) << "only the map records scenes";
}

} // namespace
