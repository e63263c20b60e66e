// The game's sound player over a sound manager on the fake card: what it
// loads, what it remembers, and how ends and stops empty it.

#include "game/shell/audio/audiomanager.h"

#include "tests/core/sound/soundtestsupport.h"

#include <gtest/gtest.h>

namespace {

using hmtest::Marked;

constexpr uint32_t kHalfSecond = 22050;

class AudioManager : public hmtest::TSoundTest {
protected:
    void SetUp() override
    {
        TSoundTest::SetUp();
        // Two stereo test sounds, each made with its own mark value (0 and 2).
        mSounds.Add("find.pcm", 2, kHalfSecond, [](uint32_t f, int c) { return Marked(f, c, 0); });
        mSounds.Add("music.pcm", 2, kHalfSecond, [](uint32_t f, int c) { return Marked(f, c, 2); });
    }
    void TearDown() override
    {
        // As the program does: the player is emptied before the manager goes.
        mPlayer.Release();
        TSoundTest::TearDown();
    }

    // TearDown releases it before the base class's TearDown, so the player holds no records when
    // the manager is shut down.
    vpCAudioManager mPlayer;
};

TEST_F(AudioManager, EachEndRemovesItsOwnRecordWhenOneFilePlaysTwice)
{
    // The two plays of one file share one loaded sound, so the cache holds one entry while two
    // instances are playing.
    auto first = mPlayer.Play("find.pcm", false, false);
    Step(2);
    auto second = mPlayer.Play("find.pcm", false, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetSound(), second->GetSound()) << "loaded once";
    EXPECT_EQ(mPlayer.GetCachedCount(), 1u);
    EXPECT_EQ(mPlayer.GetPlayingCount(), 2u);

    // The later instance ends first.
    EXPECT_TRUE(second->GetSound()->StopInstance(second));
    EXPECT_FALSE(mPlayer.Holds(second));
    EXPECT_TRUE(mPlayer.Holds(first)) << "the earlier record still waits for its own end";
    EXPECT_EQ(second->GetCallBack(), nullptr);
    EXPECT_NE(first->GetCallBack(), nullptr);

    // Steps until the earlier instance ends by itself; its callback is cleared then, but the sound
    // stays cached.
    ASSERT_TRUE(StepUntil([&] { return mPlayer.GetPlayingCount() == 0; }));
    EXPECT_EQ(first->GetCallBack(), nullptr);
    EXPECT_EQ(mPlayer.GetCachedCount(), 1u) << "sounds stay loaded until StopAll";
}

TEST_F(AudioManager, LoopsStayUntilStopAllWhichStopsAndForgetsEverything)
{
    // The second argument loops the sound and the third puts it in the music group; a loop gets no
    // end callback.
    auto loop = mPlayer.Play("music.pcm", true, true);
    auto effect = mPlayer.Play("find.pcm", false, false);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetSound()->GetGroup(), vpCAudioManager::kMusicGroup);
    EXPECT_EQ(effect->GetSound()->GetGroup(), vpCAudioManager::kEffectsGroup);
    EXPECT_EQ(loop->GetCallBack(), nullptr) << "a loop has no end to hear of";
    // After 40 steps the effect has ended and dropped out, while the loop is still held and is the
    // manager's only playing sound.
    Step(40);
    EXPECT_TRUE(mPlayer.Holds(loop));
    EXPECT_FALSE(mPlayer.Holds(effect));
    EXPECT_EQ(mManager->GetPlayingCount(), 1u);

    mPlayer.Play("find.pcm", false, false);
    // StopAll stops the loop as well, empties both the records and the cache, and leaves the loop
    // without a stream.
    mPlayer.StopAll();
    EXPECT_EQ(mPlayer.GetPlayingCount(), 0u);
    EXPECT_EQ(mPlayer.GetCachedCount(), 0u);
    EXPECT_EQ(mManager->GetPlayingCount(), 0u);
    EXPECT_EQ(loop->GetStream(), nullptr);
}

TEST_F(AudioManager, AFileKeepsTheGroupOfItsFirstPlayUntilStopAll)
{
    // The second play reuses the cached sound, so its request for the music group is ignored until
    // StopAll empties the cache.
    auto asEffect = mPlayer.Play("find.pcm", false, false);
    auto asMusic = mPlayer.Play("find.pcm", false, true);
    EXPECT_EQ(asMusic->GetSound()->GetGroup(), vpCAudioManager::kEffectsGroup);
    EXPECT_EQ(asMusic->GetSound(), asEffect->GetSound());

    mPlayer.StopAll();
    auto again = mPlayer.Play("find.pcm", false, true);
    EXPECT_EQ(again->GetSound()->GetGroup(), vpCAudioManager::kMusicGroup);
}

TEST_F(AudioManager, AMissingFilePlaysNothingUntilStopAll)
{
    hmtest::TLogCapture log;
    // A failed load is cached as well, so adding the file afterwards changes nothing until StopAll
    // clears the cache.
    EXPECT_EQ(mPlayer.Play("missing.pcm", false, false), nullptr);
    mSounds.Add("missing.pcm", 2, kHalfSecond, [](uint32_t f, int c) { return Marked(f, c, 4); });
    EXPECT_EQ(mPlayer.Play("missing.pcm", false, false), nullptr) << "the failed load is remembered";
    EXPECT_EQ(mPlayer.GetPlayingCount(), 0u);
    EXPECT_EQ(mPlayer.GetCachedCount(), 1u);

    mPlayer.StopAll();
    EXPECT_NE(mPlayer.Play("missing.pcm", false, false), nullptr);
}

TEST_F(AudioManager, MasterVolumeGoesToTheSoundManager)
{
    mManager->SetGroupVolume(vpCAudioManager::kMusicGroup, 0.5f);
    // The master volume scales each group: the music group's 0.5 becomes 0.5 × 0.25 = 0.125, and
    // group -1 reports the master itself.
    mPlayer.SetMasterVolume(0.25f);
    EXPECT_FLOAT_EQ(mManager->GetGroupVolume(-1), 0.25f);
    EXPECT_FLOAT_EQ(mManager->GetGroupVolume(vpCAudioManager::kMusicGroup), 0.125f);
}

// Released while sounds still play, the player holds nothing that the
// manager's shutdown could report to.
TEST_F(AudioManager, ReleasedWhilePlayingLeavesTheManagerToStopAlone)
{
    auto effect = mPlayer.Play("find.pcm", false, false);
    mPlayer.Play("music.pcm", true, true);
    // Release drops every record and callback while the manager still plays; once the manager is
    // gone, Play starts nothing.
    mPlayer.Release();
    EXPECT_EQ(mPlayer.GetPlayingCount(), 0u);
    EXPECT_EQ(effect->GetCallBack(), nullptr);
    mManager.reset();
    mPlayer.Play("find.pcm", false, false);
    EXPECT_EQ(mPlayer.GetPlayingCount(), 0u) << "no manager, nothing plays";
}

} // namespace
