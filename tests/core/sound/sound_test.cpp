// Sounds, instances and completion callbacks, heard through the fake card:
// once, looping, chained, stopped, and the callbacks' life cycle.

#include "core/sound/sounddata.h"
#include "core/sound/soundstream.h"
#include "soundtestsupport.h"

#include <gtest/gtest.h>

namespace {

using hmtest::Marked;
using hmtest::TRecordingCallBack;
using hmtest::TSoundTest;

// 22050 frames at 44100 Hz are half a second.
constexpr uint32_t kHalfSecond = 22050;

// Each test adds three stereo PCM sounds whose frames come from Marked with their own seed (0, 2,
// 3), so Heard can tell both which sound and which frame reached the card; a.pcm lasts 2.5 s and
// b.pcm 1.5 s.
class Sound : public TSoundTest {
protected:
    void SetUp() override
    {
        TSoundTest::SetUp();
        mSounds.Add("short.pcm", 2, kHalfSecond, [](uint32_t f, int c) { return Marked(f, c, 0); });
        mSounds.Add("a.pcm", 2, 110250, [](uint32_t f, int c) { return Marked(f, c, 2); });
        mSounds.Add("b.pcm", 2, 66150, [](uint32_t f, int c) { return Marked(f, c, 3); });
    }
    // Whether the left channel from `at` on is `frames` frames of `seed`.
    ::testing::AssertionResult Heard(size_t at, uint32_t frames, int seed, uint32_t from = 0) const
    {
        // Only the left channel is compared; a recording too short to hold the span fails instead
        // of reading past its end.
        const std::vector<int16_t> left = Channel(0);
        if (left.size() < at + frames)
            return ::testing::AssertionFailure() << "only " << left.size() << " frames recorded";
        for (uint32_t f = 0; f < frames; ++f)
            if (left[at + f] != Marked(from + f, 0, seed))
                return ::testing::AssertionFailure() << "frame " << f << " differs";
        return ::testing::AssertionSuccess();
    }
    // True when every left sample from `at` to the end of the recording is zero, and also when
    // `at` is at or past the end.
    bool SilentFrom(size_t at) const
    {
        const std::vector<int16_t> left = Channel(0);
        for (size_t i = at; i < left.size(); ++i)
            if (left[i] != 0)
                return false;
        return true;
    }
};

TEST_F(Sound, PlayedOnceIsHeardOnceAndReportedOnceOnTheMainThread)
{
    auto sound = TSound::Get("short.pcm", true, 1000);
    ASSERT_NE(sound, nullptr);
    TRecordingCallBack done;
    auto instance = sound->Play(false);
    instance->SetSound(&done, nullptr);
    EXPECT_TRUE(instance->GetStream()->IsPlayOnce()) << "shorter than its buffer: no device looping";
    EXPECT_EQ(sound->GetData()->Instances().size(), 1u);

    // After the first report, 40 more steps give any second report time to show.
    ASSERT_TRUE(StepUntil([&] { return done.mCalls > 0; }));
    Step(40);
    EXPECT_EQ(done.mCalls, 1);
    EXPECT_EQ(done.mThread, std::this_thread::get_id());
    EXPECT_EQ(done.mInstance, instance);
    EXPECT_EQ(done.mNext, nullptr);
    // Once the callback has been called, it no longer watches the instance, and the sound's data
    // lists no instances.
    EXPECT_EQ(done.GetWatchedCount(), 0u);
    EXPECT_TRUE(sound->GetData()->Instances().empty());
    const size_t start = FirstSound();
    EXPECT_EQ(start, 0u);
    EXPECT_TRUE(Heard(start, kHalfSecond, 0));
    EXPECT_TRUE(SilentFrom(start + kHalfSecond));
}

TEST_F(Sound, LoopingPlaysUntilStopped)
{
    auto sound = TSound::Get("short.pcm", true, 1000);
    TRecordingCallBack done;
    auto instance = sound->Play(true);
    instance->SetSound(&done, nullptr);
    Step(100); // five seconds: ten times round, across refills
    EXPECT_EQ(done.mCalls, 0);
    const size_t start = FirstSound();
    // Nine laps are checked, not ten, because the sound starts at FirstSound, which need not be 0,
    // and a tenth lap need not fit in the recording.
    for (uint32_t lap = 0; lap < 9; ++lap)
        ASSERT_TRUE(Heard(start + lap * kHalfSecond, kHalfSecond, 0)) << "lap " << lap;

    // Stopping reports at once, without a service pass, and drops the stream; a null instance
    // stops nothing.
    EXPECT_TRUE(sound->StopInstance(instance));
    EXPECT_EQ(done.mCalls, 1);
    EXPECT_EQ(instance->GetStream(), nullptr);
    // Cleared so that the ten steps after stopping are judged on their own.
    mSink.ClearRecording();
    Step(10);
    EXPECT_TRUE(SilentFrom(0));
    EXPECT_FALSE(sound->StopInstance(nullptr));
}

TEST_F(Sound, AChainedSoundFollowsWithoutAGap)
{
    auto a = TSound::Get("a.pcm", true, 1000);
    auto b = TSound::Get("b.pcm", true, 1000);
    TRecordingCallBack done;
    auto instance = a->Play(false);
    instance->SetSound(&done, b);
    EXPECT_EQ(instance->GetNext(), b);

    ASSERT_TRUE(StepUntil([&] { return done.mCalls > 0; }));
    // Told at the service pass after the switch: the instance plays b now.
    EXPECT_EQ(instance->GetSound(), b);
    EXPECT_EQ(instance->GetNext(), nullptr);
    EXPECT_EQ(done.mNext, nullptr);
    // Waiting until nothing plays lets b run out too, and that must not bring a second report.
    ASSERT_TRUE(StepUntil([&] { return mManager->GetPlayingCount() == 0; }));
    EXPECT_EQ(done.mCalls, 1) << "told once per instance";
    const size_t start = FirstSound();
    EXPECT_TRUE(Heard(start, 110250, 2));
    EXPECT_TRUE(Heard(start + 110250, 66150, 3)) << "b starts on the frame after a's last";
    EXPECT_TRUE(SilentFrom(start + 110250 + 66150));
}

// Stopped before a ends, b never plays, so the callback receives it as mNext.
TEST_F(Sound, ANextSoundThatNeverStartedIsHandedToTheCallback)
{
    auto a = TSound::Get("short.pcm", true, 1000);
    auto b = TSound::Get("b.pcm", true, 1000);
    TRecordingCallBack done;
    auto instance = a->Play(false);
    instance->SetSound(&done, b);
    a->StopInstance(instance);
    EXPECT_EQ(done.mCalls, 1);
    EXPECT_EQ(done.mNext, b);
}

// A registration counts as one watched instance. Destroying the callback clears the instance's
// callback, and the instance then plays out without calling it.
TEST_F(Sound, ADestroyedCallbackIsToldNothing)
{
    auto sound = TSound::Get("short.pcm", true, 1000);
    auto instance = sound->Play(false);
    auto callback = std::make_unique<TRecordingCallBack>();
    instance->SetSound(callback.get(), nullptr);
    EXPECT_EQ(callback->GetWatchedCount(), 1u);
    callback.reset();
    EXPECT_EQ(instance->GetCallBack(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return instance->GetStream() == nullptr; }));

    // A callback replaced by another does not take the newer one with it.
    auto again = sound->Play(false);
    auto first = std::make_unique<TRecordingCallBack>();
    TRecordingCallBack second;
    again->SetSound(first.get(), nullptr);
    again->SetSound(&second, nullptr);
    // Destroying the replaced callback leaves the current one registered and still called.
    first.reset();
    EXPECT_EQ(again->GetCallBack(), &second);
    ASSERT_TRUE(StepUntil([&] { return second.mCalls > 0; }));
}

// The completion handler resets the test's handle to the sound and deletes its own callback while
// it is being called; the test asks only that this returns and that the sound pointer ends up
// cleared.
TEST_F(Sound, ACallbackMayDestroyItselfAndTheSound)
{
    auto sound = TSound::Get("short.pcm", true, 1000);
    auto instance = sound->Play(false);
    auto* callback = new TRecordingCallBack();
    bool ran = false;
    callback->mOnComplete = [&] {
        ran = true;
        sound.reset();
        delete callback;
    };
    instance->SetSound(callback, nullptr);
    ASSERT_TRUE(StepUntil([&] { return ran; }));
    EXPECT_EQ(sound, nullptr);
}

TEST_F(Sound, DestroyingASoundStopsItsInstancesSilently)
{
    auto sound = TSound::Get("short.pcm", true, 1000);
    TRecordingCallBack done;
    auto one = sound->Play(true);
    auto two = sound->Play(false);
    one->SetSound(&done, nullptr);
    two->SetSound(&done, nullptr);
    EXPECT_EQ(mManager->GetPlayingCount(), 2u);
    // Resetting the sound handle here stops both instances, the looping one too, without calling
    // the callback they share.
    sound.reset();
    EXPECT_EQ(mManager->GetPlayingCount(), 0u);
    EXPECT_EQ(done.mCalls, 0);
    EXPECT_EQ(one->GetStream(), nullptr);
    // With its sound gone, an instance takes no registration.
    one->SetSound(&done, nullptr);
    EXPECT_EQ(one->GetCallBack(), nullptr);
}

TEST_F(Sound, RegisteringOnAFinishedInstanceReportsAtTheNextService)
{
    auto sound = TSound::Get("short.pcm", true, 1000);
    auto instance = sound->Play(false);
    // Waits until the instance has finished and lost its stream before anything is registered on
    // it.
    ASSERT_TRUE(StepUntil([&] { return instance->GetStream() == nullptr; }));
    TRecordingCallBack late;
    instance->SetSound(&late, nullptr);
    // SetSound itself makes no call; the report comes from the Service pass, on this thread.
    EXPECT_EQ(late.mCalls, 0);
    mManager->Service();
    EXPECT_EQ(late.mCalls, 1);
    EXPECT_EQ(late.mThread, std::this_thread::get_id());
    EXPECT_NE(late.mInstance, nullptr);
    EXPECT_EQ(late.mInstance->GetSound(), sound);
    EXPECT_EQ(mManager->GetPlayingCount(), 0u);
    EXPECT_TRUE(sound->GetData()->Instances().empty());
}

TEST_F(Sound, NoCompletionIsReportedWhileTheManagerShutsDown)
{
    auto sound = TSound::Get("short.pcm", true, 1000);
    TRecordingCallBack finished;
    TRecordingCallBack playing;
    auto one = sound->Play(false);
    one->SetSound(&finished, nullptr);
    auto two = sound->Play(true);
    two->SetSound(&playing, nullptr);
    // Finished on the sound thread, not yet serviced.
    ASSERT_TRUE(StepUntilReleased());
    // One released stream: the instance played once, finished on the sound thread but not yet
    // serviced.
    ASSERT_EQ(mManager->GetReleasedCount(), 1u);
    // Destroying the manager clears both streams without reporting either the finished instance or
    // the looping one.
    mManager.reset();
    EXPECT_EQ(finished.mCalls, 0);
    EXPECT_EQ(playing.mCalls, 0);
    EXPECT_EQ(one->GetStream(), nullptr);
    EXPECT_EQ(two->GetStream(), nullptr);
    // Without a manager nothing plays.
    hmtest::TLogCapture log;
    EXPECT_EQ(sound->Play(false), nullptr);
    EXPECT_TRUE(log.Has("No Sound Manager"));
}

TEST_F(Sound, NamesCarryTheirGroupAndMissingSoundsAreLogged)
{
    hmtest::TLogCapture log;
    // The query after '?' sets the group and is stripped from the name. An unrecognised key such
    // as volume leaves the group passed in (1000), and a group too large for int32 is clamped to
    // INT32_MAX.
    auto grouped = TSound::Get("short.pcm?group=5", true, 1000);
    ASSERT_NE(grouped, nullptr);
    EXPECT_EQ(grouped->GetName(), TString("short.pcm"));
    EXPECT_EQ(grouped->GetGroup(), 5);
    auto other = TSound::Get("short.pcm?volume=3", true, 1000);
    EXPECT_EQ(other->GetName(), TString("short.pcm"));
    EXPECT_EQ(other->GetGroup(), 1000);
    EXPECT_EQ(TSound::Get("short.pcm?group=99999999999", true, 0)->GetGroup(), INT32_MAX);
    // The key joins the name, preload as 1 or 0, and the group with semicolons.
    EXPECT_EQ(TSound::MakeKey("audio/sfx/find.ogg", true, 1000), TString("audio/sfx/find.ogg;1;1000"));
    EXPECT_EQ(TSound::Get("", true, 0), nullptr);
    EXPECT_EQ(TSound::Get("missing.pcm", true, 0), nullptr);
    EXPECT_TRUE(log.Has("TSound::Get: No valid sound file found: missing.pcm"));
    EXPECT_TRUE(grouped->IsKindOf(TSound::GetClassId()));
    EXPECT_TRUE(grouped->IsKindOf(TAsset::GetClassId()));
    EXPECT_EQ(grouped->GetClassName(), TString("TSound"));
    EXPECT_NE(AssetCast<TSound>(std::shared_ptr<TAsset>(grouped)), nullptr);
}

} // namespace
