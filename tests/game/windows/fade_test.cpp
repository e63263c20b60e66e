// Fades: their 60 ticks of 16 ms, the picture's alpha and the master
// volume on the way (in range at the last tick, silent while the player is
// muted), the picture covering the whole screen, and where the end of a fade-out leads: the map, the office
// boards after the second and fourth solved scene (and later, while one is
// still due), the office itself.

#include "game/windows/fade.h"
#include "game/windows/levelselect.h"

#include "core/windows/widgets/image.h"

#include "core/graphics/display/renderer.h"
#include "core/os/display/pngfile.h"
#include "core/os/display/surface.h"
#include "core/platform/filemap.h"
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
    // The picture is an image outside the window tree over the whole screen.
    const TImage& overlay = fade->GetOverlay();
    EXPECT_EQ(overlay.GetParent(), nullptr);
    ASSERT_NE(overlay.GetTexture(), nullptr);
    EXPECT_NE(overlay.GetTexture()->GetFileName().Find(CFade::kPicture), -1);
    EXPECT_EQ(overlay.GetScale(), 1.0f);
    EXPECT_EQ(overlay.GetRect(), TRect(0, 0, CFade::kOverlayWidth, CFade::kOverlayHeight));
    fade->StartFadeOut("", "");
    EXPECT_EQ(overlay.GetAlpha(), 0.0f);
    float lastVolume = 1.0f;
    for (int tick = 1; tick < 60; ++tick) {
        Tick();
        ASSERT_EQ(TopName(), "fadeDialog") << "tick " << tick;
        EXPECT_LT(Master(), lastVolume) << "tick " << tick;
        EXPECT_NEAR(fade->GetOverlay().GetAlpha(), tick * CFade::kStep / CFade::kFull, 1e-4)
            << "tick " << tick;
        lastVolume = Master();
    }
    Tick();
    EXPECT_EQ(TopName(), "base") << "the 60th tick ends it";
    EXPECT_FLOAT_EQ(fade->GetOverlay().GetAlpha(), 1.0f) << "not past opaque on the last tick";
    EXPECT_FLOAT_EQ(Master(), 0.0f) << "not below silence on the last tick";
}

TEST_F(FadeTest, AFadeInUncoversTheSceneAndBringsTheSoundBack)
{
    CFade* fade = CFade::Open();
    ASSERT_NE(fade, nullptr);
    fade->StartFadeIn();
    EXPECT_FLOAT_EQ(fade->GetOverlay().GetAlpha(), 1.0f);
    for (int tick = 1; tick < 60; ++tick)
        Tick();
    EXPECT_EQ(TopName(), "fadeDialog");
    Tick();
    EXPECT_EQ(TopName(), "base");
    EXPECT_FLOAT_EQ(fade->GetOverlay().GetAlpha(), 0.0f);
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

// However many times the scene is left before its fade-out ends (the
// menu's start, a restart, a level's end), one fade runs and its target
// opens once. A fade-in under way is covered by a fade-out, never by a
// second fade-in.
TEST_F(FadeTest, AFadeOutUnderWayIsNotStackedAgain)
{
    for (int i = 0; i < 30000; ++i)
        CFade::FadeOut("find/test/next.lua", "");
    EXPECT_EQ(TopName(), "fadeDialog");
    EXPECT_EQ(mManager->GetTopModal()->GetParent(), mBase);
    Pass(60 * CFade::kTickMs, CFade::kTickMs);
    EXPECT_EQ(Global("gNext"), "1");
    EXPECT_EQ(TopName(), "GameModalWindow");

    TWindow* level = mManager->GetTopModal();
    CFade::FadeIn();
    CFade::FadeIn();
    EXPECT_EQ(TopName(), "fadeDialog");
    EXPECT_EQ(mManager->GetTopModal()->GetParent(), level);
    CFade::FadeOut("find/test/next.lua", "");
    CFade::FadeOut("find/test/next.lua", "");
    EXPECT_EQ(mManager->GetTopModal()->GetParent()->GetParent(), level);
    Pass(60 * CFade::kTickMs, CFade::kTickMs);
    EXPECT_EQ(Global("gNext"), "2");
    EXPECT_EQ(TopName(), "GameModalWindow");
    EXPECT_EQ(mManager->GetTopModal()->GetParent(), mBase);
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

// A board is due from the scene that leads to it until the player leaves
// it for the map; any other way to the map in between leads to it.
TEST_F(FadeTest, ADueBoardComesOnEveryWayToTheMapUntilItIsLeftForTheMap)
{
    // Four scenes recorded by their journal pages, the sessions ended
    // before either board.
    for (const char* scene : {"study", "garden", "cellar", "office"})
        CFade::RecordSolved(Progress(), scene);
    Profile()->SaveProgress();
    EXPECT_EQ(Progress().GetBoardsDue(),
              (std::vector<std::string>{CFade::kOfficeBoards1, CFade::kOfficeBoards2}));

    // From the main menu (no screens to close): the first board.
    EXPECT_EQ(CFade::OpenTarget(CFade::kLevelMap, ""), CFade::kOfficeBoards1);
    // Paused and left for the main menu, then Continue: the board again.
    while (TopName() != "base")
        mManager->PopModal();
    EXPECT_EQ(CFade::OpenTarget(CFade::kLevelMap, ""), CFade::kOfficeBoards1);
    // The board's end leads to the next board, that one's to the map.
    EXPECT_EQ(CFade::OpenTarget(CFade::kLevelMap, ""), CFade::kOfficeBoards2);
    EXPECT_EQ(CFade::OpenTarget(CFade::kLevelMap, ""), CFade::kLevelMap);
    EXPECT_TRUE(Progress().GetBoardsDue().empty());
    // Saved as it went: the record read back has none due.
    Progress().Load(Profile()->GetPrefs(), Profile()->GetCurrentUser());
    EXPECT_TRUE(Progress().GetBoardsDue().empty());
    EXPECT_EQ(CFade::OpenTarget(CFade::kLevelMap, ""), CFade::kLevelMap);

    // Recording a scene again does not make its board due again.
    CFade::RecordSolved(Progress(), "garden");
    EXPECT_TRUE(Progress().GetBoardsDue().empty());
}

TEST_F(FadeTest, ABoardWhoseScriptIsMissingLeavesThePlayerOnTheMap)
{
    // The board's script goes from the file map for the test.
    struct TMissing {
        TString name, path;
        ~TMissing() { FileMap()[name] = path; }
    } missing{CFade::kOfficeBoards1, FileMap()[CFade::kOfficeBoards1]};
    ASSERT_GT(missing.path.Length(), 0);
    FileMap().erase(missing.name);
    CFade::RecordSolved(Progress(), "study");
    EXPECT_EQ(CFade::OpenTarget(CFade::kLevelMap, "garden"), CFade::kLevelMap);
    EXPECT_EQ(CFade::OpenTarget(CFade::kLevelMap, ""), CFade::kLevelMap) << "nor on any later way there";
    EXPECT_NE(Find<TLevelSelect>("levelselect"), nullptr);
}

TEST_F(FadeTest, AMissingLevelScriptOpensTheMapInstead)
{
    EXPECT_EQ(CFade::OpenTarget("minigames/absent.lua", "study"), CFade::kLevelMap);
    EXPECT_TRUE(Progress().IsSolved("study")) << "the finished scene still counts";
    EXPECT_NE(Find<TLevelSelect>("levelselect"), nullptr);
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), CFade::kLevelMap);
}

TEST_F(FadeTest, TheOfficeLeavesTheLevelPreferenceAlone)
{
    Profile()->SetCompletedLevelName("level/level.lua");
    EXPECT_EQ(CFade::OpenTarget(CFade::kOffice, "scene1"), CFade::kOffice);
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), "level/level.lua");
    EXPECT_EQ(Progress().GetSolvedCount(), 0) << "only the map records scenes";
}

// The fade drawn on the software display over a screen of one bright
// colour: its picture is the game's generated curtain.
class FadeDrawing : public FadeTest {
protected:
    bool WithDisplay() const override { return true; }
    void SetUp() override
    {
        FadeTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        if (!GetRenderer() || !GetRenderer()->IsDisplayReady())
            GTEST_SKIP() << "no video driver";
        mRoot->SetBackgroundColor(TColor(1, 1, 0, 1));
        mRoot->SetAlwaysFill(true);
    }
    // Pixels of the frame just drawn that still show the bright screen
    // (each channel within a tolerance of 40).
    int OldScreenPixels()
    {
        mManager->Invalidate();
        mClock.Advance(TWindowManager::kBackgroundFrameMs);
        mManager->DrawFrame();
        const os::TSurface& front = *GetRenderer()->GetContext().GetFrontBuffer();
        const int width = int(front.GetDesc().width), height = int(front.GetDesc().height);
        const std::vector<uint32_t> pixels = os::ReadSurfacePixels(front);
        int bright = 0;
        for (int y = 0; y < std::min(height, CFade::kOverlayHeight); ++y)
            for (int x = 0; x < std::min(width, CFade::kOverlayWidth); ++x) {
                const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                bright += ((p >> 16) & 0xFF) > 215 && ((p >> 8) & 0xFF) > 215 && (p & 0xFF) < 40;
            }
        return bright;
    }
};

TEST_F(FadeDrawing, TheCoveredScreenIsHiddenEverywhereAndHalfwayShowsThroughEverywhere)
{
    EXPECT_GT(OldScreenPixels(), 400 * 300) << "the bright screen shows before the fade";
    CFade* fade = CFade::Open();
    ASSERT_NE(fade, nullptr);
    fade->StartFadeIn();
    EXPECT_EQ(OldScreenPixels(), 0) << "the opaque picture covers every corner";
    for (int tick = 0; tick < 30; ++tick)
        Tick();
    // Halfway the picture still tints every pixel: none is the bright
    // screen as it was.
    EXPECT_EQ(OldScreenPixels(), 0);
}

} // namespace
