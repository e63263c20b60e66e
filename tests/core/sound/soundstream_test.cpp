// Streams and spoolers: buffer sizes, the fill (loops inside a fill, the
// end, empty and short sources, positions past the end), the end countdown,
// queued spoolers, Stop, and device failures along the way.

#include "core/sound/sounddata.h"
#include "core/sound/soundstream.h"
#include "core/sound/streamspooler.h"
#include "soundtestsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using hmtest::Marked;
using hmtest::TRecordingCallBack;
using hmtest::TSoundTest;

// Builds 16-bit PCM at 44100 Hz in which sample i, counted across all channels, has low byte i + 1
// at its even offset and high byte 0. Counting(4) holds 1, 2, 3, 4, and a stereo source
// interleaves 1, 2 on frame 0 and 3, 4 on frame 1. The low byte wraps, so sample 255 reads as 0.
// The duration is frames / 44100.
std::shared_ptr<TMemDataSource> Counting(uint32_t frames, int channels = 1)
{
    std::vector<uint8_t> pcm(size_t(frames) * size_t(channels) * 2);
    for (size_t i = 0; i < pcm.size() / 2; ++i)
        pcm[i * 2] = uint8_t(i + 1);
    return std::make_shared<TMemDataSource>(std::move(pcm), 44100, channels, float(frames) / 44100.0f);
}

// Low bytes of the 16-bit samples in `bytes`.
std::vector<int> Samples(const std::vector<uint8_t>& bytes, uint32_t written)
{
    std::vector<int> out;
    // Steps two bytes at a time over the first `written` bytes, so `written` must not exceed
    // bytes.size(); with an odd count the last even offset below it is still read.
    for (uint32_t i = 0; i < written; i += 2)
        out.push_back(bytes[i]);
    return out;
}

TEST(StreamSpooler, LoopsInsideOneFillAndEndsWithoutLooping)
{
    TStreamSpooler looping(Counting(4));
    // 0xEE marks bytes Fill never touched, so a zero in the check proves Fill cleared that byte.
    std::vector<uint8_t> bytes(20, 0xEE);
    uint32_t written = 0;
    // 20 bytes are 10 mono samples, so the 8-byte source is copied whole twice and then 4 more
    // bytes, wrapping back to its start within one call.
    EXPECT_TRUE(looping.Fill(20, bytes.data(), written, true));
    EXPECT_EQ(written, 20u);
    EXPECT_EQ(Samples(bytes, written), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));

    TStreamSpooler once(Counting(4));
    std::fill(bytes.begin(), bytes.end(), 0xEE);
    // Without looping the source ends after 8 bytes: Fill reports the end by returning false, and
    // `written` counts only real data.
    EXPECT_FALSE(once.Fill(20, bytes.data(), written, false));
    EXPECT_EQ(written, 8u);
    // Reads all 20 bytes, not just `written`, to see the tail past the data.
    EXPECT_EQ(Samples(bytes, 20), (std::vector<int>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0})) << "the rest is zeroed";
    // A spooler already at its end writes nothing on the next call.
    EXPECT_FALSE(once.Fill(20, bytes.data(), written, false));
    EXPECT_EQ(written, 0u);
}

// A source that claims more than it gives.
class TShortSource : public TSoundDataSource {
public:
    // Read always gives 0 bytes although GetSize promises 1000.
    uint32_t Read(void*, uint32_t, uint32_t) override { return 0; }
    uint64_t GetSize() const override { return 1000; }
    int GetRate() const override { return 44100; }
    int GetChannels() const override { return 1; }
    float GetDuration() const override { return 1.0f; }
};

TEST(StreamSpooler, ASourceWithNothingToGiveEndsEvenALoop)
{
    std::vector<uint8_t> bytes(64);
    // Starting at 1 shows that Fill sets `written` itself.
    uint32_t written = 1;
    TStreamSpooler empty(Counting(0));
    // A zero-length source ends the fill even when looping, instead of looping on nothing.
    EXPECT_FALSE(empty.Fill(64, bytes.data(), written, true));
    EXPECT_EQ(written, 0u);
    TStreamSpooler liar(std::make_shared<TShortSource>());
    // A source whose reads return nothing ends the same way despite its size.
    EXPECT_FALSE(liar.Fill(64, bytes.data(), written, true));
    TStreamSpooler none(nullptr);
    // With no source the call returns true yet writes nothing.
    EXPECT_TRUE(none.Fill(64, bytes.data(), written, true));
    EXPECT_EQ(written, 0u);
}

TEST(StreamSpooler, PositionsAreWholeFramesAndPastTheEndIsTheEnd)
{
    TStreamSpooler stereo(Counting(44100, 2));
    // Stereo frames are 4 bytes. Half a frame rounds down to byte 0 rather than to byte 2, which
    // would start on the right channel.
    stereo.SetPosition(0.5f / 44100.0f); // half a frame: not the right channel
    EXPECT_EQ(stereo.GetPosition(), 0u);
    // Just over one frame gives frame 1, byte 4.
    stereo.SetPosition(1.0f / 44100.0f + 1e-7f);
    EXPECT_EQ(stereo.GetPosition(), 4u);
    // Negative times clamp to the start.
    stereo.SetPosition(-1.0f);
    EXPECT_EQ(stereo.GetPosition(), 0u);

    // 5 s is past the 1 s source, so the position stops at its end: 44100 frames * 4 bytes.
    stereo.SetPosition(5.0f);
    EXPECT_EQ(stereo.GetPosition(), 44100u * 4);
    std::vector<uint8_t> bytes(16, 0xEE);
    uint32_t written = 1;
    // From the end, a non-looping fill writes no data, returns false and zeroes all 16 bytes.
    EXPECT_FALSE(stereo.Fill(16, bytes.data(), written, false));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(bytes, std::vector<uint8_t>(16, 0));
    // Looping from past the end starts over.
    stereo.SetPosition(5.0f);
    // A looping fill from the end wraps to the start. Its 16 bytes are 8 samples, the interleaved
    // 1 to 8 of frames 0 to 3.
    EXPECT_TRUE(stereo.Fill(16, bytes.data(), written, true));
    EXPECT_EQ(Samples(bytes, written), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(stereo.GetDuration(), 1.0f);
}

class SoundStream : public TSoundTest {};

// Each expected size is rate * channels * 2 bytes * 2 s, raised to a multiple of 8. For example,
// 11025 mono gives 44100, which rounds up to 44104; the other three are already multiples of 8.
TEST_F(SoundStream, BufferHoldsTwoSecondsInWholeEightByteSteps)
{
    const struct {
        int rate;
        int channels;
        uint32_t bytes;
    } cases[] = {{44100, 2, 352800}, {22050, 1, 88200}, {11025, 1, 44104}, {8000, 2, 64000}};
    for (const auto& c : cases) {
        // No spooler and no data: only the buffer sizing is exercised.
        auto stream = TSoundStream::Make(mManager.get(), nullptr, false, 0, nullptr);
        ASSERT_TRUE(stream->Create(c.rate, c.channels, 16, TSoundStream::kBufferSeconds));
        EXPECT_EQ(stream->GetBufferBytes(), c.bytes) << c.rate;
        EXPECT_EQ(stream->GetBuffer()->GetSize(), c.bytes);
        EXPECT_NEAR(stream->GetBufferSeconds(), 2.0f, 0.001f);
        stream->Stop(false);
    }
    EXPECT_EQ(mManager->GetPlayingCount(), 0u);
}

TEST_F(SoundStream, StopActsOnce)
{
    auto stream = TSoundStream::Make(mManager.get(), nullptr, true, 0, nullptr);
    ASSERT_TRUE(stream->Create(44100, 2, 16, 2.0f));
    // The first Stop releases the stream to the manager once.
    stream->Stop(true);
    EXPECT_EQ(mManager->GetReleasedCount(), 1u);
    // Device Stop calls are counted so the later Stops can be shown to make none.
    const uint32_t stops = os::AudioFaults().Calls(os::TAudioOp::Stop);
    stream->Stop(true);
    stream->Stop(false);
    EXPECT_EQ(os::AudioFaults().Calls(os::TAudioOp::Stop), stops);
    EXPECT_EQ(mManager->GetReleasedCount(), 1u);
    // After the test's reference goes and the manager is serviced, the released count is back to
    // 0.
    stream.reset();
    mManager->Service();
    EXPECT_EQ(mManager->GetReleasedCount(), 0u);
}

TEST_F(SoundStream, ALongSoundEndsTwoHalvesAfterItsDataAndIsHeardWhole)
{
    // 2.5 s: longer than the buffer, so a ring that stops after the end.
    mSounds.Add("long.pcm", 2, 110250, [](uint32_t f, int c) { return Marked(f, c, 5); });
    auto sound = TSound::Get("long.pcm", true, 1000);
    TRecordingCallBack done;
    auto instance = sound->Play(false);
    instance->SetSound(&done, nullptr);
    EXPECT_FALSE(instance->GetStream()->IsPlayOnce());
    // Steps 50 ms at a time until the completion callback has run, at most 400 steps.
    ASSERT_TRUE(StepUntil([&] { return done.mCalls > 0; }));
    const std::vector<int16_t> left = Channel(0);
    const std::vector<int16_t> right = Channel(1);
    // Marked samples are never 0, so the first non-zero frame is where playback begins.
    const size_t start = FirstSound();
    // Guarantees all 110250 frames were recorded before they are indexed.
    ASSERT_GE(left.size(), start + 110250);
    for (uint32_t f = 0; f < 110250; ++f) {
        ASSERT_EQ(left[start + f], Marked(f, 0, 5)) << f;
        ASSERT_EQ(right[start + f], Marked(f, 1, 5)) << f;
    }
    // After the data, the recording must stay silent until the buffer stops.
    for (size_t i = start + 110250; i < left.size(); ++i)
        ASSERT_EQ(left[i], 0) << i;
    // Data ends at 2.5 s; the buffer stops once the cursor has entered two
    // more halves, at the first pass after 3 s.
    EXPECT_NEAR(double(left.size()) / 44100.0, 3.3, 0.06);
    // The callback fires exactly once for the whole sound.
    EXPECT_EQ(done.mCalls, 1);
}

TEST_F(SoundStream, AQueuedSpoolerPlaysOutWholeWhateverTheFirstHadCountedDown)
{
    // The first sound ends early in the ring; the second is queued only
    // after that, then plays 1.5 halves.
    mSounds.Add("first.pcm", 2, 22050, [](uint32_t f, int c) { return Marked(f, c, 6); });
    // At 44100 Hz, 22050 frames are 0.5 s and 66150 frames are 1.5 s.
    mSounds.Add("second.pcm", 2, 66150, [](uint32_t f, int c) { return Marked(f, c, 7); });
    auto first = TSound::Get("first.pcm", true, 1000);
    auto second = TSound::Get("second.pcm", true, 1000);
    // A ring that plays its data once (a sound played once would not ring).
    auto stream = TSoundStream::Make(mManager.get(), std::make_unique<TStreamSpooler>(first->GetSource()),
                                     false, 1000, first->GetData());
    ASSERT_TRUE(stream->Create(44100, 2, 16, 2.0f));
    stream->Play(false);
    // Only a raw pointer is kept, and the test goes on driving the stream after dropping its own
    // reference. It therefore relies on the manager still holding the playing stream.
    TSoundStream* raw = stream.get();
    stream.reset();
    // 12 steps are 600 ms, past the 0.5 s of data.
    Step(12); // past the first pass: the countdown has begun
    ASSERT_TRUE(raw->HasDataEnded());
    auto spooler = std::make_unique<TStreamSpooler>(second->GetSource());
    // QueueSpooler takes the spooler, leaving the caller's pointer null.
    ASSERT_TRUE(raw->QueueSpooler(second->GetData(), spooler));
    EXPECT_EQ(spooler, nullptr);
    // 80 steps are 4 s, enough for the 1.5 s of queued data and the countdown after it.
    Step(80);
    const std::vector<int16_t> left = Channel(0);
    // The second sound is heard from its first frame to its last.
    size_t at = 0;
    // Seed 6 samples are all positive and seed 7 samples all negative, so the first match is the
    // second sound's frame 0.
    while (at < left.size() && left[at] != Marked(0, 0, 7))
        ++at;
    // This also fails when frame 0 was never found, since `at` is then the size.
    ASSERT_LT(at + 66150, left.size());
    for (uint32_t f = 0; f < 66150; ++f)
        ASSERT_EQ(left[at + f], Marked(f, 0, 7)) << f;
}

TEST_F(SoundStream, AStreamPlayedOutRefusesAQueuedSpooler)
{
    // 441 frames are 10 ms of mono.
    mSounds.Add("tick.pcm", 1, 441, [](uint32_t f, int c) { return Marked(f, c, 8); });
    auto tick = TSound::Get("tick.pcm", true, 0);
    auto stream = TSoundStream::Make(mManager.get(), std::make_unique<TStreamSpooler>(tick->GetSource()),
                                     false, 0, tick->GetData());
    ASSERT_TRUE(stream->Create(44100, 1, 16, 2.0f));
    stream->Play(false);
    // The data ended in the first fill; two half changes play it out.
    mSink.AdvanceMs(700);
    // The stream is still playing after the first half change.
    EXPECT_TRUE(stream->Update(false));
    mSink.AdvanceMs(700);
    // Update returns false once the second half change has played the stream out.
    EXPECT_FALSE(stream->Update(false));
    auto spooler = std::make_unique<TStreamSpooler>(tick->GetSource());
    // A played-out stream accepts no more data.
    EXPECT_FALSE(stream->QueueSpooler(tick->GetData(), spooler));
    EXPECT_NE(spooler, nullptr) << "a refused spooler stays with the caller";
    stream->Stop(false);
}

TEST_F(SoundStream, DeviceFailuresAreLoggedAndTheSoundStillEnds)
{
    // Opens a log in a folder of its own so its messages can be read back.
    hmtest::TLogCapture log;
    mSounds.Add("tone.pcm", 1, 44100, [](uint32_t f, int c) { return Marked(f, c, 9); });
    auto tone = TSound::Get("tone.pcm", true, 0);
    TRecordingCallBack done;

    // No buffer: the stream times itself.
    os::AudioFaults().Fail(os::TAudioOp::CreateBuffer, os::kAudioErrOutOfMemory);
    auto timed = tone->Play(false);
    timed->SetSound(&done, nullptr);
    EXPECT_EQ(timed->GetStream()->GetBuffer(), nullptr);
    // The logged text names the error code and the source line of the failed call.
    EXPECT_TRUE(log.Has("DX Error:  (0x8007000e), File .\\soundstream, Line 233"));
    // Without a buffer, the 1 s tone still completes within 40 steps (2 s).
    ASSERT_TRUE(StepUntil([&] { return done.mCalls == 1; }, 40));

    // A refill that cannot lock its half ends the stream.
    TRecordingCallBack locked;
    auto instance = tone->Play(false);
    instance->SetSound(&locked, nullptr);
    // Lock is made to fail; the refill that meets it ends the stream, and the callback still runs.
    os::AudioFaults().Fail(os::TAudioOp::Lock, os::kAudioErrBufferLost, 0);
    ASSERT_TRUE(StepUntil([&] { return locked.mCalls == 1; }, 40));
    EXPECT_TRUE(log.Has("Line 409"));
    // Clears the faults so the third play starts with a working Lock.
    os::AudioFaults().Clear();

    // Cursors that cannot be read count as unknown.
    TRecordingCallBack blind;
    auto third = tone->Play(false);
    third->SetSound(&blind, nullptr);
    // Position reads fail. The stream treats the cursors as unknown but still finishes within 80
    // steps.
    os::AudioFaults().Fail(os::TAudioOp::GetCurrentPosition, os::kAudioErrGeneric);
    Step(12);
    EXPECT_TRUE(log.Has("Line 346"));
    EXPECT_TRUE(StepUntil([&] { return blind.mCalls == 1; }, 80));
}

TEST_F(SoundStream, ALostBufferIsRestoredWhenItsVolumeIsSet)
{
    mSounds.Add("tone.pcm", 1, 44100 * 3, [](uint32_t f, int c) { return Marked(f, c, 10); });
    auto tone = TSound::Get("tone.pcm", true, 0);
    auto instance = tone->Play(true);
    os::TSoundBuffer* buffer = instance->GetStream()->GetBuffer();
    // Marks every device buffer lost.
    mManager->GetDevice()->LoseAllBuffers();
    uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, os::kStatusBufferLost);
    // Setting a group volume reaches the lost buffer, which ends up restored with the volume
    // applied.
    mManager->SetGroupVolume(0, 0.5f);
    buffer->GetStatus(&status);
    // Only the lost bit is checked; other status bits may stay set.
    EXPECT_EQ(status & os::kStatusBufferLost, 0u);
    int32_t volume = 0;
    buffer->GetVolume(&volume);
    EXPECT_EQ(volume, -2500);
}

} // namespace
