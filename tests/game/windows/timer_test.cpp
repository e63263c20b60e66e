// The countdown: its display, bonuses and penalties, holds and pauses,
// game over, the fraction left that scores read, and untimed play.

#include "game/windows/timer.h"

#include "core/graphics/display/renderer.h"
#include "core/windows/widgets/image.h"
#include "tests/game/scenes/displaychange.h"
#include "tests/game/windows/gamewindowtestsupport.h"

#include <climits>
#include <vector>

namespace {

using hmtest::GameWindowTest;

class TimerTest : public GameWindowTest {
protected:
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Run("ReadFile('scripts/timer.lua')");
        mTimer = Find<TTimer>("Timer");
        ASSERT_NE(mTimer, nullptr);
    }
    // Clock time passes; then one tick.
    void Tick(uint32_t ms)
    {
        mClock.Advance(ms);
        mTimer->OnAnimate();
    }
    bool PlateShown()
    {
        TWindow* plate = mRoot->FindChild("timerPlate", -1);
        return plate && plate->IsShown();
    }

    TTimer* mTimer = nullptr;
};

TEST(TimerFormat, MinutesAndSecondsOfAtLeastTwoDigits)
{
    const struct {
        int seconds;
        const char* shown;
    } cases[] = {{0, "00:00"}, {59, "00:59"}, {90, "01:30"}, {605, "10:05"}, {6000, "100:00"}};
    for (const auto& c : cases)
        EXPECT_STREQ(TTimer::FormatTime(c.seconds).CStr(), c.shown) << c.seconds;
}

TEST_F(TimerTest, CountsDownFromTheLimit)
{
    mTimer->Start(90);
    EXPECT_EQ(Text("timerTxt"), "01:30");
    EXPECT_TRUE(PlateShown());
    Tick(1000);
    EXPECT_EQ(Text("timerTxt"), "01:29");
    Tick(44000);
    EXPECT_FLOAT_EQ(mTimer->GetFractionLeft(), 0.5f);
}

TEST_F(TimerTest, BonusesAddUpAndTheirTextGoesAfterASecond)
{
    mTimer->Start(60);
    Tick(100);
    mTimer->AddBonus(15);
    mClock.Advance(500);
    mTimer->AddBonus(15);
    EXPECT_EQ(mTimer->GetLimitMs(), 90000);
    EXPECT_EQ(Text("mod"), "+15");
    Tick(1000);
    EXPECT_EQ(Text("mod"), "+15") << "a second from the later bonus has not passed";
    Tick(1);
    EXPECT_EQ(Text("mod"), "");
    mTimer->Penalize();
    EXPECT_EQ(mTimer->GetLimitMs(), 80000);
    EXPECT_EQ(Text("mod"), "-10");
}

// From the longest or shortest limit a level may set, bonuses and
// penalties enough to pass the int range hold the limit at its end; the
// countdown still shows, and time given back adds nothing more.
TEST_F(TimerTest, BonusesAndPenaltiesHoldTheLimitAtTheEndsOfTheRange)
{
    constexpr int kLongest = INT_MAX / 2000;
    mTimer->Start(kLongest);
    for (int64_t limit = int64_t(kLongest) * 1000; limit <= INT_MAX; limit += 15000)
        mTimer->AddBonus(15);
    EXPECT_EQ(mTimer->GetLimitMs(), INT_MAX);
    mTimer->Pause();
    Tick(20000);
    EXPECT_EQ(mTimer->GetLimitMs(), INT_MAX);
    EXPECT_EQ(Text("timerTxt"), TTimer::FormatTime((INT_MAX - 20000) / 1000).CStr());
    EXPECT_FALSE(mTimer->IsGameOver());

    mTimer->Start(-kLongest);
    EXPECT_TRUE(mTimer->IsGameOver());
    for (int64_t limit = -int64_t(kLongest) * 1000; limit >= INT_MIN; limit -= 10000)
        mTimer->Penalize();
    EXPECT_EQ(mTimer->GetLimitMs(), INT_MIN);
    Tick(100);
    EXPECT_EQ(Text("timerTxt"), "00:00");
    EXPECT_EQ(mTimer->GetFractionLeft(), 0.0f);
}

TEST_F(TimerTest, UntimedPlayShowsNothingAndTakesNoPenalty)
{
    Profile()->SetUserTimedMode(false);
    mTimer->Start(60);
    mTimer->Penalize();
    mTimer->AddBonus(15);
    EXPECT_EQ(mTimer->GetLimitMs(), 60000);
    Tick(100);
    EXPECT_EQ(Text("timerTxt"), "");
    EXPECT_FALSE(PlateShown()) << "no empty plate";
    EXPECT_EQ(Text("mod"), "");
    // The fraction left still scores.
    Tick(29900);
    EXPECT_FLOAT_EQ(mTimer->GetFractionLeft(), 0.5f);
}

TEST_F(TimerTest, HeldTimeIsGivenBack)
{
    mTimer->Start(90);
    mTimer->Hold();
    Tick(20000);
    EXPECT_EQ(Text("timerTxt"), "01:30");
    mTimer->Release();
    // The first tick after the release gives back everything up to itself.
    Tick(100);
    EXPECT_EQ(Text("timerTxt"), "01:30");
    EXPECT_EQ(mTimer->GetLimitMs(), 110100);
    Tick(1000);
    EXPECT_EQ(Text("timerTxt"), "01:29");
}

TEST_F(TimerTest, APauseDimsTheGameUntilTheNextTick)
{
    mTimer->Start(90);
    Tick(100);
    Profile()->PauseTimer();
    TWindow* overlay = mTimer->GetPauseOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetParent(), mTimer->GetParent());
    EXPECT_EQ(overlay->GetParent()->GetChildren().front(), overlay) << "in front of the game";
    // An image at alpha 0.78125, so the game shows through, dimmed.
    TImage* image = WindowCast<TImage>(overlay);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(overlay->GetRect(), TRect(0, 0, 800, 600));
    EXPECT_EQ(image->GetAlpha(), TTimer::kPauseDim);
    EXPECT_FALSE(overlay->GetFlags() & kWindowOpaque);
    Tick(30000);
    EXPECT_EQ(mTimer->GetPauseOverlay(), nullptr);
    EXPECT_EQ(Text("timerTxt"), "01:29");
}

// The pause overlay's picture needs a display to be written.
class PauseOverlayPicture : public TimerTest {
protected:
    bool WithDisplay() const override { return true; }
    void SetUp() override
    {
        TimerTest::SetUp();
        if (!HasFatalFailure() && (!GetRenderer() || !GetRenderer()->IsDisplayReady()))
            GTEST_SKIP() << "no video driver";
    }
    // The countdown started and paused: the dimming image, or null.
    TImage* Paused()
    {
        mTimer->Start(90);
        mTimer->Pause();
        return WindowCast<TImage>(mTimer->GetPauseOverlay());
    }
};

// Opaque black 4 x 3 pixels with an alpha channel, at 200 times their size.
TEST_F(PauseOverlayPicture, IsBlackStretchedOverTheGame)
{
    TImage* image = Paused();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetScale(), 200.0f);
    EXPECT_EQ(image->GetRect(), TRect(0, 0, 800, 600));
    const std::shared_ptr<TTexture> texture = image->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 4);
    EXPECT_EQ(texture->GetHeight(), 3);
    EXPECT_TRUE(texture->HasAlpha());
    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = pixels + 4 * (size_t(y) * size_t(pitch) + size_t(x));
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 0, 255}))
                << x << "," << y;
        }
    texture->Unlock();
}

// A display switch (Alt+Enter, or the options' switch under the pause
// screen) makes every texture anew and blank: the black is written again,
// so the game stays dimmed under the popup.
TEST_F(PauseOverlayPicture, StaysBlackThroughADisplaySwitch)
{
    TImage* image = Paused();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(hmtest::OpaquePixels(image->GetTexture().get()), 12);
    for (const bool fullScreen : {true, false}) {
        hmtest::PressAltEnter(*mPlatform, *mManager);
        ASSERT_EQ(mPlatform->IsFullScreen(), fullScreen);
        EXPECT_EQ(hmtest::OpaquePixels(image->GetTexture().get()), 12) << "full screen " << fullScreen;
    }
}

// A popup that does not pause the timer (the popup of an object that
// needs another) still covers the level, whose clock stands still: the
// time it was open is given back, as a pause's is.
TEST_F(TimerTest, TimeUnderAnyPopupIsGivenBack)
{
    mTimer->Start(90);
    Tick(500);
    EXPECT_EQ(Text("timerTxt"), "01:29");
    Push("popup");
    mClock.Advance(20000);
    mManager->PopModal();
    Tick(100);
    EXPECT_EQ(Text("timerTxt"), "01:29");
    EXPECT_EQ(mTimer->GetLimitMs(), 110000);
    EXPECT_FALSE(mTimer->IsIdleLong());
    // The pause screen's own pause is given back once, not twice.
    mTimer->Pause();
    Push("pause");
    mClock.Advance(20000);
    mManager->PopModal();
    Tick(100);
    EXPECT_EQ(mTimer->GetLimitMs(), 130100);
    EXPECT_EQ(Text("timerTxt"), "01:29") << "600 ms played in all";
}

// The clock's reading passes 2^31 after 24.8 days of uptime; a pause then
// must still be given back.
TEST_F(TimerTest, PausesCountOnAClockPastTwoToTheThirtyOne)
{
    mClock.Advance(0x80000000u);
    mTimer->Start(90);
    mTimer->Pause();
    Tick(20000);
    EXPECT_EQ(Text("timerTxt"), "01:30");
    EXPECT_EQ(mTimer->GetLimitMs(), 110000);
}

TEST_F(TimerTest, TimeRunningOutOpensTheGameOverScreenOnce)
{
    mTimer->Start(2);
    Tick(1000);
    EXPECT_EQ(Global("gGameOvers"), "<nil>");
    Tick(1000);
    EXPECT_EQ(Global("gGameOvers"), "1");
    EXPECT_EQ(Text("timerTxt"), "00:00");
    EXPECT_TRUE(mTimer->IsGameOver());
    // The screen closes and the level plays on.
    if (mManager->GetTopModal() != mBase)
        mManager->PopModal();
    for (int i = 0; i < 5; ++i)
        Tick(100);
    EXPECT_EQ(Global("gGameOvers"), "1") << "the screen closed and the level plays on";
    EXPECT_LT(mTimer->GetFractionLeft(), 0.0f);
}

// A limit of 0 is no countdown: no game over at the first tick, and the
// score's fraction is whole instead of a division by zero.
TEST_F(TimerTest, ALimitOfZeroIsNoCountdown)
{
    mTimer->Start(0);
    Tick(5000);
    EXPECT_EQ(Global("gGameOvers"), "<nil>");
    EXPECT_FALSE(mTimer->IsGameOver());
    EXPECT_FLOAT_EQ(mTimer->GetFractionLeft(), 1.0f);
    EXPECT_EQ(Text("timerTxt"), "");
    EXPECT_FALSE(PlateShown());
}

TEST_F(TimerTest, IdleAndHelpDelayStamps)
{
    mTimer->Start(600);
    EXPECT_FALSE(mTimer->IsIdleLong());
    mClock.Advance(90001);
    EXPECT_TRUE(mTimer->IsIdleLong());
    mTimer->ResetIdle();
    EXPECT_FALSE(mTimer->IsIdleLong());
    mTimer->RestartHelpDelay();
    EXPECT_NE(mTimer->GetHelpDelayStamp(), 0u);
    Tick(29999);
    EXPECT_NE(mTimer->GetHelpDelayStamp(), 0u);
    Tick(1);
    EXPECT_EQ(mTimer->GetHelpDelayStamp(), 0u);
}

} // namespace
