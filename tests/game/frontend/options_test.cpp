// The options screen: the widgets show the platform's and the player's
// state, slider moves reach the sound groups at once and SaveVolumes stores
// them in the profile; the switches go through the profile's functions.

#include "core/script/message.h"
#include "core/sound/soundmanager.h"
#include "core/windows/widgets/button.h"
#include "core/windows/widgets/slider.h"
#include "core/windows/windowmessages.h"
#include "game/frontend/options.h"

#include "tests/game/frontend/frontendtestsupport.h"
#include "tests/game/scenes/displaychange.h"

namespace {

// Fixture for the options screen built from a window description in the test; each test opens it
// with Open and reads the sound groups back through Group.
class OptionsTest : public hmtest::FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        // An ASSERT inside the base SetUp only returns from that function, so this check keeps
        // this SetUp from going on after a failed base.
        ASSERT_FALSE(HasFatalFailure());
        // The master volume starts at 1, so the mute test can read group -1 back as 1.0 once sound
        // is on again.
        mSound->SetMasterVolume(1);
        // The tests store and read per-user values such as "soundlevel" and "soundoff", which need
        // a current player.
        ASSERT_TRUE(Profile()->CreateNewUser("Ada"));
    }
    TOptions* Open()
    {
        // The names are the ones the screen looks its widgets up by; 'otherslider' is a slider the
        // screen does not own, used to check the messages it passes on. The toggles' commands call
        // the script functions ToggleFullScreen and ToggleSoundMute.
        Run("MakeDialog({ OptionsWindow({ name = 'options', x = 0, y = 0, w = 400, h = 400,"
            "  Button({ name = 'fullscreen', type = kToggle, x = 0, y = 0, w = 100, h = 30,"
            "           command = function() ToggleFullScreen() end }),"
            "  Button({ name = 'mutebox', type = kToggle, x = 0, y = 40, w = 100, h = 30,"
            "           command = function() ToggleSoundMute() end }),"
            "  Slider({ name = 'sfxlevelslider', x = 0, y = 80, w = 200, h = 20 }),"
            "  Slider({ name = 'musiclevelslider', x = 0, y = 120, w = 200, h = 20 }),"
            "  Slider({ name = 'otherslider', x = 0, y = 160, w = 200, h = 20 }) }) })");
        return Find<TOptions>("options");
    }
    float Group(int group) { return mSound->GetGroupVolume(group); }
};

TEST_F(OptionsTest, TheScreenShowsTheStoredVolumesAndMuteAndAppliesThem)
{
    // Stored volumes are thousandths: 250 shows as 0.25 on the effects slider and 600 as 0.6 on
    // the music slider, while "soundoff" 1 ticks the mute box.
    Profile()->SetUserInt("soundlevel", 250);
    Profile()->SetUserInt("musiclevel", 600);
    Profile()->SetUserInt("soundoff", 1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_FLOAT_EQ(Find<TSlider>("sfxlevelslider")->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(Find<TSlider>("musiclevelslider")->GetValue(), 0.6f);
    EXPECT_TRUE(Find<TButton>("mutebox")->GetToggleState());
    EXPECT_EQ(Find<TButton>("fullscreen")->GetToggleState(), Profile()->IsFullScreen());
    // The sliders reported their values at once.
    EXPECT_FLOAT_EQ(Group(TOptions::kEffectsGroup), 0.25f);
    // The effects slider drives two groups: both the effects group and the default group take its
    // 0.25.
    EXPECT_FLOAT_EQ(Group(TOptions::kDefaultGroup), 0.25f);
    EXPECT_FLOAT_EQ(Group(TOptions::kMusicGroup), 0.6f);
}

TEST_F(OptionsTest, NewPlayersStartAtTheDefaultVolumes)
{
    ASSERT_NE(Open(), nullptr);
    // With no stored values, both sliders start at 0.75 and the mute box is unticked.
    EXPECT_FLOAT_EQ(Find<TSlider>("sfxlevelslider")->GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(Find<TSlider>("musiclevelslider")->GetValue(), 0.75f);
    EXPECT_FALSE(Find<TButton>("mutebox")->GetToggleState());
}

TEST_F(OptionsTest, SliderMovesPlayAtOnceAndReachTheProfileOnlyThroughSaveVolumes)
{
    Profile()->SetUserInt("musiclevel", 100);
    ASSERT_NE(Open(), nullptr);
    // The groups change at once, but the profile still holds the stored 100 until SaveVolumes
    // runs.
    Find<TSlider>("musiclevelslider")->SetValue(0.5f, false);
    Find<TSlider>("sfxlevelslider")->SetValue(0.3f, false);
    EXPECT_FLOAT_EQ(Group(TOptions::kMusicGroup), 0.5f);
    EXPECT_FLOAT_EQ(Group(TOptions::kEffectsGroup), 0.3f);
    EXPECT_FLOAT_EQ(Group(TOptions::kDefaultGroup), 0.3f);
    EXPECT_EQ(Profile()->GetUserInt("musiclevel", -1), 100);

    Run("SaveVolumes()");
    // SaveVolumes stores each slider value times 1000, so 0.5 becomes 500.
    EXPECT_EQ(Profile()->GetUserInt("musiclevel", -1), 500);
    // Truncated, as stored volumes always were.
    EXPECT_EQ(Profile()->GetUserInt("soundlevel", -1), int(0.3f * 1000.0f));
}

TEST_F(OptionsTest, AClickOnARailStepsItsVolumeTowardsTheClick)
{
    // Music starts at 0.5 and effects at 0.05. A rail click steps by 0.1: music goes to 0.6 and
    // back to 0.5, and effects go down to 0.0, where they stop, and then up to 0.1.
    Profile()->SetUserInt("musiclevel", 500);
    Profile()->SetUserInt("soundlevel", 50);
    TOptions* options = Open();
    ASSERT_NE(options, nullptr);
    const struct {
        const char* slider;
        int message;
        float value;
        int group;
    } cases[] = {
        {"musiclevelslider", kSliderPageDown, 0.6f, TOptions::kMusicGroup},  // right of the thumb
        {"musiclevelslider", kSliderPageUp, 0.5f, TOptions::kMusicGroup},    // left of it
        {"sfxlevelslider", kSliderPageUp, 0.0f, TOptions::kEffectsGroup},    // not below nothing
        {"sfxlevelslider", kSliderPageDown, 0.1f, TOptions::kEffectsGroup},
    };
    for (const auto& c : cases) {
        // The message names the slider as its source; OnMessage returns true when the screen
        // handled it.
        TMessage rail(c.message, c.slider, nullptr);
        EXPECT_TRUE(options->OnMessage(&rail)) << c.slider << " " << c.message;
        EXPECT_NEAR(Find<TSlider>(c.slider)->GetValue(), c.value, 1e-5f) << c.slider << " " << c.message;
        EXPECT_NEAR(Group(c.group), c.value, 1e-5f) << "played at once";
    }
    // A rail of another slider is not the screen's.
    TMessage other(kSliderPageDown, "otherslider", nullptr);
    EXPECT_FALSE(options->OnMessage(&other));
}

TEST_F(OptionsTest, OtherMessagesGoOnToTheParents)
{
    TOptions* options = Open();
    ASSERT_NE(options, nullptr);
    // Only a value change from one of the screen's own sliders is handled. The same message from
    // another slider, or a different message from a known slider, returns false, so it goes on to
    // the parents.
    TMessage other(kSliderValChanged, "otherslider", nullptr);
    TMessage press(kButtonPress, "musiclevelslider", nullptr);
    TMessage music(kSliderValChanged, "musiclevelslider", nullptr);
    EXPECT_FALSE(options->OnMessage(&other));
    EXPECT_FALSE(options->OnMessage(&press));
    EXPECT_TRUE(options->OnMessage(&music));
}

TEST_F(OptionsTest, TheSwitchesGoThroughTheProfile)
{
    ASSERT_NE(Open(), nullptr);
    TButton* mute = Find<TButton>("mutebox");
    // Each ToggleSoundMute call flips the profile's mute. The first stores "soundoff" 1 and
    // silences group -1, and the second stores 0 and brings it back to 1.0.
    mute->SetToggleState(true);
    Run("ToggleSoundMute()");
    EXPECT_EQ(Profile()->GetUserInt("soundoff", 0), 1);
    EXPECT_FLOAT_EQ(Group(-1), 0.0f);
    Run("ToggleSoundMute()");
    EXPECT_EQ(Profile()->GetUserInt("soundoff", 1), 0);
    EXPECT_FLOAT_EQ(Group(-1), 1.0f);
}

TEST_F(OptionsTest, SaveVolumesLivesAsLongAsTheScreen)
{
    TOptions* options = Open();
    ASSERT_NE(options, nullptr);
    // SaveVolumes is a script global only while the screen exists. After the delete it reads nil,
    // so the guarded call below does nothing.
    EXPECT_NE(Global("SaveVolumes"), "<nil>");
    options->GetParent()->RemoveChild(options);
    delete options;
    EXPECT_EQ(Global("SaveVolumes"), "<nil>");
    Run("if SaveVolumes then SaveVolumes() end");
}

// The game's own options screen (scripts/options.lua) on a display, with
// the pictures its switches take their size from.
class OptionsScreenScript : public hmtest::FrontEndTest {
protected:
    // A display is needed for the pictures the switches take their size from and for Alt+Enter.
    bool WithDisplay() const override { return true; }
    void SetUp() override
    {
        FrontEndTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Profile()->CreateNewUser("Ada"));
    }
    void Open()
    {
        // The game's own options script runs as a modal; the Idle lets it build before the lookup
        // of "optionsScreen".
        Run("gResult = DoModal('scripts/options.lua')");
        Idle();
        ASSERT_NE(Find<TOptions>("optionsScreen"), nullptr);
    }
    void Close()
    {
        // Pops whatever modal is on top by its id string, so each Open must be paired with one
        // Close before the next Open.
        mManager->PopModalByName(mManager->GetTopModal()->GetIdString());
        Idle();
        Idle();
    }
    bool Ticked(const char* name)
    {
        // False both for a missing button and for an unticked one.
        TButton* button = Find<TButton>(name);
        return button && button->GetToggleState();
    }
};

// One "Out of time" may have turned the countdown off: the screen shows
// the player's countdown and its switch turns it on and off again.
TEST_F(OptionsScreenScript, TheCountdownSwitchShowsAndSwitchesTimedMode)
{
    for (const bool timed : {true, false}) {
        SCOPED_TRACE(timed);
        // The timed mode is stored before the screen opens, so the tick shows what the profile
        // held; the click must flip both the profile and the tick.
        Profile()->SetUserTimedMode(timed);
        Open();
        EXPECT_EQ(Ticked("timedmode"), timed);
        Click("timedmode");
        EXPECT_EQ(Profile()->GetUserTimedMode() != 0, !timed);
        EXPECT_EQ(Ticked("timedmode"), !timed);
        Close();
    }
}

// Alt+Enter switches the display from outside the screen: the tick
// follows, both ways, and so does the screen's own switch.
TEST_F(OptionsScreenScript, TheFullScreenSwitchFollowsAltEnter)
{
    Open();
    // The window must start windowed for the loop's order, full screen first and then back, to
    // hold.
    ASSERT_FALSE(mPlatform->IsFullScreen());
    EXPECT_FALSE(Ticked("fullscreen"));
    for (const bool fullScreen : {true, false}) {
        // Each Alt+Enter flips the display, and after an Idle the screen's tick must match it.
        hmtest::PressAltEnter(*mPlatform, *mManager);
        Idle();
        ASSERT_EQ(mPlatform->IsFullScreen(), fullScreen);
        EXPECT_EQ(Ticked("fullscreen"), fullScreen);
    }
    // After the two presses the display is windowed again, so the screen's own switch turns full
    // screen on.
    Click("fullscreen");
    ASSERT_TRUE(mPlatform->IsFullScreen());
    EXPECT_TRUE(Ticked("fullscreen"));

    // A screen that is gone hears nothing of the next switch.
    Close();
    // The display was full screen from the click, so this press must bring it back to windowed
    // with the screen already closed.
    hmtest::PressAltEnter(*mPlatform, *mManager);
    EXPECT_FALSE(mPlatform->IsFullScreen());
}

} // namespace
