// The sound manager: the volume mapping, group and master volumes, stopping
// by group, activation, the thread's refill cadence, the release list, the
// silent path without a device, and a thread that cannot start.

#include "core/sound/soundstream.h"
#include "soundtestsupport.h"

#include <gtest/gtest.h>

namespace {

using hmtest::Marked;
using hmtest::TRecordingCallBack;
using hmtest::TSoundTest;

// The cases fit -5000 × (1 − volume) between 0 and 1: 0.75 gives -1250 and 0.01 gives -4950. A
// volume of 0 or below gives -10000, and anything above 1 gives 0.
TEST(SoundVolume, DeviceVolumeIsHundredthsOfADecibelDownToSilence)
{
    const struct {
        float volume;
        int32_t device;
    } cases[] = {{1.0f, 0},      {0.5f, -2500},   {0.01f, -4950},   {0.75f, -1250},
                 {0.0f, -10000}, {-0.3f, -10000}, {-1e-6f, -10000}, {1.7f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TSoundManager::DeviceVolume(c.volume), c.device) << c.volume;
}

// Two 3 s stereo sounds and a mono blip of 4410 frames (0.1 s), with distinct seeds so that their
// frames can be told apart.
class SoundManager : public TSoundTest {
protected:
    void SetUp() override
    {
        TSoundTest::SetUp();
        mSounds.Add("effect.pcm", 2, 44100 * 3, [](uint32_t f, int c) { return Marked(f, c, 0); });
        mSounds.Add("music.pcm", 2, 44100 * 3, [](uint32_t f, int c) { return Marked(f, c, 1); });
        mSounds.Add("blip.pcm", 1, 4410, [](uint32_t f, int c) { return Marked(f, c, 2); });
    }
    // Reads the device volume set on the instance's buffer; it needs a stream with a buffer, which
    // the fixture without a device does not have.
    static int32_t VolumeOf(const std::shared_ptr<TSoundInstance>& instance)
    {
        int32_t volume = 1;
        instance->GetStream()->GetBuffer()->GetVolume(&volume);
        return volume;
    }
    // True when the buffer's status has the playing bit set.
    static bool IsPlaying(const std::shared_ptr<TSoundInstance>& instance)
    {
        uint32_t status = 0;
        instance->GetStream()->GetBuffer()->GetStatus(&status);
        return (status & os::kStatusPlaying) != 0;
    }
};

TEST_F(SoundManager, StreamsFollowGroupAndMasterVolumes)
{
    ASSERT_TRUE(mInitialised);
    auto effect = TSound::Get("effect.pcm", true, 1000);
    auto music = TSound::Get("music.pcm", true, 1001);
    auto effects = effect->Play(true);
    auto song = music->Play(true);

    // Group volume 0.5 maps to -2500 on the effect stream, while group 1001 has no entry and stays
    // at 0.
    mManager->SetGroupVolume(1000, 0.5f);
    EXPECT_FLOAT_EQ(mManager->GetGroupVolume(1000), 0.5f);
    EXPECT_EQ(VolumeOf(effects), -2500);
    // No entry: the master volume alone.
    EXPECT_FLOAT_EQ(mManager->GetGroupVolume(1001), 1.0f);
    EXPECT_EQ(VolumeOf(song), 0);

    // A master volume of 0 silences every stream (-10000), and two steps then record only zeros.
    mManager->SetMasterVolume(0.0f);
    EXPECT_EQ(VolumeOf(effects), -10000);
    EXPECT_EQ(VolumeOf(song), -10000);
    mSink.ClearRecording();
    Step(2);
    for (int16_t s : mSink.GetRecording())
        ASSERT_EQ(s, 0);

    // Coming back, each stream hears two settings, the last one exact.
    const uint32_t before = os::AudioFaults().Calls(os::TAudioOp::SetVolume);
    mManager->SetMasterVolume(1.0f);
    EXPECT_EQ(os::AudioFaults().Calls(os::TAudioOp::SetVolume) - before, 4u);
    EXPECT_EQ(VolumeOf(effects), -2500);
    EXPECT_EQ(VolumeOf(song), 0);

    // The master volume is clamped to 0..1 and is read back as the volume of group -1.
    mManager->SetMasterVolume(3.0f);
    EXPECT_FLOAT_EQ(mManager->GetGroupVolume(-1), 1.0f);
    mManager->SetMasterVolume(-1.0f);
    EXPECT_FLOAT_EQ(mManager->GetGroupVolume(-1), 0.0f);
}

TEST_F(SoundManager, StoppingAGroupStopsItsStreamsAndMinusOneStopsAll)
{
    auto effect = TSound::Get("effect.pcm", true, 1000);
    auto music = TSound::Get("music.pcm", true, 1001);
    auto other = TSound::Get("blip.pcm", true, 7); // no volume entry
    TRecordingCallBack effectDone;
    TRecordingCallBack musicDone;
    auto a = effect->Play(true);
    auto b = music->Play(true);
    auto c = other->Play(true);
    a->SetSound(&effectDone, nullptr);
    b->SetSound(&musicDone, nullptr);
    ASSERT_EQ(mManager->GetPlayingCount(), 3u);

    // Only group 1000 stops, and its callback is called inside StopStreams; the music and the blip
    // keep playing.
    mManager->StopStreams(1000);
    EXPECT_EQ(effectDone.mCalls, 1) << "reported at once";
    EXPECT_EQ(a->GetStream(), nullptr);
    EXPECT_EQ(mManager->GetPlayingCount(), 2u);
    EXPECT_EQ(musicDone.mCalls, 0);

    // Group -1 stops everything, including group 7, which has no volume entry.
    mManager->StopStreams(-1);
    EXPECT_EQ(musicDone.mCalls, 1);
    EXPECT_EQ(mManager->GetPlayingCount(), 0u);
    EXPECT_EQ(c->GetStream(), nullptr);
}

TEST_F(SoundManager, DeactivationPausesAndReactivationResumes)
{
    auto effect = TSound::Get("effect.pcm", true, 1000);
    auto music = TSound::Get("music.pcm", true, 1001);
    auto playing = effect->Play(true);
    auto heldBack = music->Play(true);
    // Paused by its own stream before deactivation, this instance must stay paused after
    // reactivation.
    heldBack->GetStream()->SetPaused(true);
    mManager->SetGroupVolume(1000, 0.5f);

    // Deactivating stops the playing buffers; two steps then record nothing.
    mManager->SetActive(false);
    EXPECT_FALSE(IsPlaying(playing));
    // Started while inactive: waits for activation.
    auto late = effect->Play(true);
    EXPECT_FALSE(IsPlaying(late));
    mSink.ClearRecording();
    Step(2);
    for (int16_t s : mSink.GetRecording())
        ASSERT_EQ(s, 0);

    // Reactivation restarts both the stream that was playing and the one started while inactive,
    // at their group volume of -2500.
    mManager->SetActive(true);
    EXPECT_TRUE(IsPlaying(playing));
    EXPECT_TRUE(IsPlaying(late));
    EXPECT_FALSE(IsPlaying(heldBack)) << "paused for its own reasons";
    EXPECT_EQ(VolumeOf(playing), -2500);
    EXPECT_EQ(VolumeOf(late), -2500);
}

TEST_F(SoundManager, ThreadRefillsAboutEveryHalfSecondOfItsClock)
{
    auto music = TSound::Get("music.pcm", true, 1001);
    auto song = music->Play(true);
    // Each refill pass asks the stream for its cursors once.
    std::vector<int> passes;
    uint32_t seen = os::AudioFaults().Calls(os::TAudioOp::GetCurrentPosition);
    // A step counts as a pass when the GetCurrentPosition call count grew during it.
    for (int step = 1; step <= 45; ++step) {
        Step();
        const uint32_t now = os::AudioFaults().Calls(os::TAudioOp::GetCurrentPosition);
        if (now != seen)
            passes.push_back(step);
        seen = now;
    }
    // More than 500 ms since the last pass, seen at a 50 ms wake.
    EXPECT_EQ(passes, (std::vector<int>{11, 22, 33, 44}));

    // And those passes keep the ring ahead of the card: 2.25 s of the
    // sound came out whole, through a wrap of its 2 s buffer.
    const std::vector<int16_t> left = Channel(0);
    const size_t start = FirstSound();
    ASSERT_LT(start, left.size());
    // Every left sample from the first sound onward must be music frame i − start, so no refill
    // left a gap or a repeat.
    for (size_t i = start; i < left.size(); ++i)
        ASSERT_EQ(left[i], Marked(uint32_t(i - start), 0, 1)) << i - start;
}

TEST_F(SoundManager, FinishedStreamsWaitForTheMainThread)
{
    auto blip = TSound::Get("blip.pcm", true, 0);
    TRecordingCallBack done;
    auto instance = blip->Play(false);
    instance->SetSound(&done, nullptr);
    // Run the thread (not the service) until the stream has finished.
    ASSERT_TRUE(StepUntilReleased());
    ASSERT_EQ(mManager->GetReleasedCount(), 1u);
    EXPECT_EQ(done.mCalls, 0);
    EXPECT_NE(instance->GetStream(), nullptr) << "not destroyed on the sound thread";
    // Service on the main thread empties the release list, calls the callback and drops the
    // stream.
    mManager->Service();
    EXPECT_EQ(mManager->GetReleasedCount(), 0u);
    EXPECT_EQ(done.mCalls, 1);
    EXPECT_EQ(done.mThread, std::this_thread::get_id());
    EXPECT_EQ(instance->GetStream(), nullptr);
}

// Builds the manager without a device; mLog is a member, so it exists before SetUp and catches the
// initialisation error.
class SoundManagerWithoutDevice : public TSoundTest {
protected:
    void SetUp() override
    {
        mWithDevice = false;
        TSoundTest::SetUp();
    }
    hmtest::TLogCapture mLog;
};

TEST_F(SoundManagerWithoutDevice, RunsSilentlyAndStillReportsCompletion)
{
    EXPECT_FALSE(mInitialised);
    EXPECT_EQ(mManager->GetDevice(), nullptr);
    EXPECT_TRUE(mLog.Has("DX Error:  (0x88780078), File .\\soundmanager, Line 163"));

    mSounds.Add("half.pcm", 2, 22050, [](uint32_t f, int c) { return Marked(f, c, 3); });
    mSounds.Add("loop.pcm", 2, 22050, [](uint32_t f, int c) { return Marked(f, c, 4); });
    TRecordingCallBack done;
    TRecordingCallBack loopDone;
    auto sound = TSound::Get("half.pcm", true, 1000);
    auto loop = TSound::Get("loop.pcm", true, 1000);
    auto instance = sound->Play(false);
    auto looping = loop->Play(true);
    instance->SetSound(&done, nullptr);
    looping->SetSound(&loopDone, nullptr);
    // Without a device, the stream has no buffer.
    EXPECT_EQ(instance->GetStream()->GetBuffer(), nullptr);
    // Timed by the stream's clock: done once its half second has passed.
    Step(10);
    // Ten steps of 50 ms make 500 ms, not yet past the 22050-frame half second; thirty more are
    // enough.
    EXPECT_EQ(done.mCalls, 0);
    Step(30);
    EXPECT_EQ(done.mCalls, 1);
    EXPECT_EQ(done.mThread, std::this_thread::get_id());
    // A loop without a device goes round until it is stopped.
    EXPECT_EQ(loopDone.mCalls, 0);
    // Stopping the loop reports it at once.
    loop->StopInstance(looping);
    EXPECT_EQ(loopDone.mCalls, 1);
}

TEST(SoundManagerThread, AThreadThatCannotStartLeavesNothingToWaitFor)
{
    hmtest::TLogCapture log;
    TSoundThreadHooks hooks;
    // A default-constructed std::thread runs nothing and is not joinable, so Init must fail and
    // the destructor has no thread to join.
    hooks.start = [](std::function<void()>) { return std::thread(); };
    {
        TSoundManager manager(hooks);
        EXPECT_FALSE(manager.Init());
        EXPECT_FALSE(manager.IsInitialised());
    } // the destructor returns
    // Checked after the destructor has returned, the log holds the start failure.
    EXPECT_TRUE(log.Has("TSoundManager::Init: the sound thread could not be started"));
}

} // namespace
