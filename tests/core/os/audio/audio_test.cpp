// The audio layer against the fake sink: what the mixer outputs for buffers
// of each format and volume, how the cursors move with output, locking,
// lost buffers, injected faults and the no-device path.

#include "core/os/audio/audiodevice.h"
#include "core/os/audio/audiofaults.h"
#include "core/os/audio/fakeaudiosink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace os;

// Frames the fake sink reads per output period; the looping test expects the write cursor to lead
// the play cursor by this many frames plus one.
constexpr uint32_t kPeriod = 441;

int16_t Pattern(uint32_t frame, uint32_t channel)
{
    // Values run from 1 to 20000, so a played sample is never 0 and can't be mistaken for silence,
    // and the two channels differ; frame 2, channel 1 gives (74 + 1000) % 20000 + 1 = 1075.
    return int16_t((frame * 37 + channel * 1000) % 20000 + 1);
}

TWaveFormat Format(uint16_t channels, uint32_t rate, uint16_t bits)
{
    TWaveFormat format;
    format.channels = channels;
    format.rate = rate;
    format.bits = bits;
    return format;
}

// Each test gets a device opened on the fake sink. mDevice is declared after mSink, so the device
// is destroyed before the sink it renders into.
class AudioDevice : public testing::Test {
protected:
    void SetUp() override
    {
        // Faults are cleared before Create so one left armed elsewhere can't fail the device's
        // creation.
        AudioFaults().Clear();
        ASSERT_EQ(TAudioDevice::Create(mDevice), kAudioOk);
        ASSERT_TRUE(mSink.IsOpen());
    }
    void TearDown() override { AudioFaults().Clear(); }

    // A buffer of `frames` frames whose samples come from `sample`.
    std::shared_ptr<TSoundBuffer> Make(const TWaveFormat& format, uint32_t frames,
                                       const std::function<int32_t(uint32_t frame, uint32_t channel)>& sample,
                                       uint32_t flags = kBufferCtrlVolume | kBufferCtrlFrequency)
    {
        std::shared_ptr<TSoundBuffer> buffer;
        // Size in bytes is frames times the format's block size; the stereo 16-bit format used
        // below takes 4 bytes a frame.
        EXPECT_EQ(mDevice->CreateSoundBuffer(format, frames * format.BlockAlign(), flags, buffer), kAudioOk);
        // A failed creation is already recorded by the EXPECT above, and null goes back to the
        // caller.
        if (!buffer)
            return nullptr;
        void* bytes = nullptr;
        uint32_t size = 0;
        // With kLockEntireBuffer the zero offset and size are not used, and the whole buffer comes
        // back as one region.
        EXPECT_EQ(buffer->Lock(0, 0, &bytes, &size, nullptr, nullptr, kLockEntireBuffer), kAudioOk);
        auto* out = static_cast<uint8_t*>(bytes);
        for (uint32_t f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < format.channels; ++c) {
                const int32_t s = sample(f, c);
                // Eight-bit samples keep only the low byte; 16-bit ones are written little-endian,
                // so -30000 (0x8AD0) becomes the bytes 0xD0 then 0x8A.
                if (format.bits == 8) {
                    *out++ = uint8_t(s);
                } else {
                    *out++ = uint8_t(s & 0xFF);
                    *out++ = uint8_t((s >> 8) & 0xFF);
                }
            }
        // Hands back the single region exactly as the lock gave it, with no second region.
        EXPECT_EQ(buffer->Unlock(bytes, size, nullptr, 0), kAudioOk);
        return buffer;
    }

    std::shared_ptr<TSoundBuffer> MakePattern(uint32_t frames)
    {
        // Stereo, 16-bit, 44100 Hz, the rate the tests read as one source frame per output frame,
        // so output frame f carries Pattern(f, c).
        return Make(Format(2, 44100, 16), frames, [](uint32_t f, uint32_t c) { return Pattern(f, c); });
    }

    // Renders `frames` and answers them.
    std::vector<int16_t> Render(uint32_t frames)
    {
        // The recording is cleared first so the result holds only these frames, interleaved left
        // then right.
        mSink.ClearRecording();
        mSink.Render(frames);
        return mSink.GetRecording();
    }

    TFakeAudioSink mSink{kPeriod};
    std::unique_ptr<TAudioDevice> mDevice;
};

TEST(AudioVolume, AttenuationFollowsTheDecibelCurve)
{
    // The gain is ten to the power of hundredths of a dB over 2000, so -600 gives 10^-0.3 =
    // 0.5012; -10000 and below are cut to silence rather than 10^-5, and a positive value stays at
    // unity gain.
    const struct {
        int32_t hundredthsDb;
        float gain;
    } cases[] = {{0, 1.0f},      {-600, 0.5012f}, {-2000, 0.1f}, {-6000, 0.001f},
                 {-10000, 0.0f}, {-12000, 0.0f},  {50, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(AttenuationGain(c.hundredthsDb), c.gain, 1e-4) << c.hundredthsDb;
}

TEST_F(AudioDevice, PlaysOnceThenStopsAndRewinds)
{
    auto buffer = MakePattern(1000);
    ASSERT_EQ(buffer->Play(0), kAudioOk);
    const std::vector<int16_t> out = Render(1500);
    for (uint32_t f = 0; f < 1500; ++f)
        for (uint32_t c = 0; c < 2; ++c)
            ASSERT_EQ(out[f * 2 + c], f < 1000 ? Pattern(f, c) : 0) << f;
    uint32_t status = 0;
    // Started at 1 so the zero checks below can pass only if GetCurrentPosition wrote them.
    uint32_t play = 1;
    uint32_t write = 1;
    EXPECT_EQ(buffer->GetStatus(&status), kAudioOk);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), kAudioOk);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
}

TEST_F(AudioDevice, LoopsAndMovesItsCursorsWithOutput)
{
    auto buffer = MakePattern(1000);
    ASSERT_EQ(buffer->Play(kPlayLooping), kAudioOk);
    const std::vector<int16_t> out = Render(2500);
    for (uint32_t f = 0; f < 2500; ++f)
        ASSERT_EQ(out[f * 2], Pattern(f % 1000, 0)) << f;
    uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, kStatusPlaying | kStatusLooping);

    // The write cursor leads by what one output period reads.
    uint32_t play = 0;
    uint32_t write = 0;
    buffer->GetCurrentPosition(&play, &write);
    // 2500 frames through a 1000-frame loop leave the play cursor at frame 500, or 2000 bytes.
    EXPECT_EQ(play, 500u * 4);
    EXPECT_EQ(write, (500u + kPeriod + 1) * 4);
    Render(300);
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 800u * 4);
    // 800 + 441 + 1 = 1242 frames runs past the 1000-frame end, so the write cursor sits at frame
    // 242, or 968 bytes.
    EXPECT_EQ(write, (800u + kPeriod + 1 - 1000) * 4); // wrapped

    // Stopping keeps the place; playing again goes on from there.
    buffer->Stop();
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 800u * 4);
    // A stopped buffer's write cursor no longer leads and equals the play cursor.
    EXPECT_EQ(write, play);
    EXPECT_EQ(Render(10), std::vector<int16_t>(20, 0));
    buffer->Play(kPlayLooping);
    // Playing again resumes from frame 800 rather than rewinding.
    EXPECT_EQ(Render(1)[0], Pattern(800, 0));
}

TEST_F(AudioDevice, LocksWrappingRangesAsTwoRegions)
{
    auto buffer = MakePattern(100); // 400 bytes
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    // Bytes 360 to 440 run past the 400-byte end, so the first region is bytes 360 to 399 and the
    // second wraps to bytes 0 to 39.
    ASSERT_EQ(buffer->Lock(360, 80, &first, &firstBytes, &second, &secondBytes), kAudioOk);
    EXPECT_EQ(firstBytes, 40u);
    EXPECT_EQ(secondBytes, 40u);
    ASSERT_NE(second, nullptr);
    // A lock hands out what the buffer holds.
    int16_t held = 0;
    std::memcpy(&held, first, 2);
    // The first region starts at byte 360, which is frame 90 at 4 bytes a frame.
    EXPECT_EQ(held, Pattern(90, 0));
    // One lock at a time.
    void* other = nullptr;
    uint32_t otherBytes = 0;
    // A second lock while the first is held is refused.
    EXPECT_EQ(buffer->Lock(0, 4, &other, &otherBytes, nullptr, nullptr), kAudioErrInvalidCall);
    std::memset(first, 0x11, firstBytes);
    std::memset(second, 0x22, secondBytes);
    // Swapped region pointers are refused, and the lock stays held, so the correct Unlock below
    // still succeeds.
    EXPECT_EQ(buffer->Unlock(second, firstBytes, first, secondBytes), kAudioErrInvalidParam);
    ASSERT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), kAudioOk);

    ASSERT_EQ(buffer->Play(kPlayLooping), kAudioOk);
    const std::vector<int16_t> out = Render(100);
    // Frames 0 to 9 come from the wrapped 40-byte second region, filled with 0x22 bytes, so each
    // sample reads 0x2222.
    EXPECT_EQ(out[0], 0x2222);
    EXPECT_EQ(out[9 * 2], 0x2222);
    EXPECT_EQ(out[10 * 2], Pattern(10, 0));
    EXPECT_EQ(out[89 * 2], Pattern(89, 0));
    // Frames 90 to 99 come from the first region, filled with 0x11 bytes.
    EXPECT_EQ(out[90 * 2], 0x1111);

    // An offset at the end, a zero length and a length past the end are each refused.
    for (const auto& [offset, bytes] : {std::pair<uint32_t, uint32_t>{400, 4}, {0, 0}, {0, 404}})
        EXPECT_EQ(buffer->Lock(offset, bytes, &first, &firstBytes, nullptr, nullptr), kAudioErrInvalidParam)
            << offset << " " << bytes;
}

TEST_F(AudioDevice, ScalesByVolumeAndClipsTheSum)
{
    auto loud = Make(Format(1, 44100, 16), 100, [](uint32_t, uint32_t) { return 30000; });
    loud->Play(kPlayLooping);
    const struct {
        int32_t volume;
        int16_t expected;
    } cases[] = {{0, 30000}, {-600, 15036}, {-2000, 3000}, {-10000, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(loud->SetVolume(c.volume), kAudioOk);
        const std::vector<int16_t> out = Render(4);
        EXPECT_NEAR(out[0], c.expected, 2) << c.volume;
        EXPECT_EQ(out[1], out[0]) << "a mono buffer feeds both sides";
    }
    // Only volumes from -10000 to 0 are taken.
    EXPECT_EQ(loud->SetVolume(1), kAudioErrInvalidParam);
    EXPECT_EQ(loud->SetVolume(-10001), kAudioErrInvalidParam);

    loud->SetVolume(0);
    auto second =
        Make(Format(2, 44100, 16), 100, [](uint32_t, uint32_t c) { return c == 0 ? 30000 : -30000; });
    second->Play(kPlayLooping);
    const std::vector<int16_t> out = Render(2);
    // Left sums 30000 + 30000 = 60000 and clips to 32767; right sums 30000 - 30000 = 0.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 0);

    auto fixed = Make(
        Format(1, 44100, 16), 10, [](uint32_t, uint32_t) { return 1; }, 0);
    EXPECT_EQ(fixed->SetVolume(-100), kAudioErrControlUnavailable);
    EXPECT_EQ(fixed->SetFrequency(22050), kAudioErrControlUnavailable);
}

TEST_F(AudioDevice, ResamplesOtherRatesAndFormats)
{
    // 22050 Hz mono: every source sample lands on an output frame, with the
    // straight line between neighbours in the frames between.
    auto mono = Make(Format(1, 22050, 16), 100, [](uint32_t f, uint32_t) { return int32_t(f) * 100; });
    mono->Play(0);
    std::vector<int16_t> out = Render(8);
    // Source frame n lands on output frame 2n with value 100n, and odd output frames take the
    // midpoint, so frame 1 reads 50.
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 50, 50, 100, 100, 150, 150, 200, 200, 250, 250, 300, 300, 350,
                                         350}));
    mono->Stop();

    // Eight-bit samples are unsigned around 128.
    auto bytes =
        Make(Format(2, 44100, 8), 2, [](uint32_t f, uint32_t c) { return f == 0 ? 0x80 : (c ? 0 : 0xFF); });
    bytes->Play(0);
    out = Render(2);
    // 0x80 is the unsigned midpoint and mixes to 0; 0xFF gives (255 - 128) × 256 and 0 gives -128
    // × 256.
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 127 * 256, -128 * 256}));

    // A higher frequency plays faster.
    auto fast = Make(Format(1, 44100, 16), 100, [](uint32_t f, uint32_t) { return int32_t(f); });
    ASSERT_EQ(fast->SetFrequency(88200), kAudioOk);
    uint32_t hz = 0;
    fast->GetFrequency(&hz);
    EXPECT_EQ(hz, 88200u);
    fast->Play(0);
    out = Render(3);
    // 88200 Hz is twice the 44100 Hz source rate, so each output frame steps two source frames: 0,
    // 2, 4.
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 2, 2, 4, 4}));
    // A frequency of 50 Hz is refused.
    EXPECT_EQ(fast->SetFrequency(50), kAudioErrInvalidParam);
}

TEST_F(AudioDevice, RefusesBadBuffersAndFormats)
{
    std::shared_ptr<TSoundBuffer> buffer;
    // Three channels and 24 bits are refused, as are 6 bytes (not a whole number of 4-byte stereo
    // frames), zero bytes and anything above kMaxBufferBytes.
    EXPECT_EQ(mDevice->CreateSoundBuffer(Format(3, 44100, 16), 600, 0, buffer), kAudioErrInvalidParam);
    EXPECT_EQ(mDevice->CreateSoundBuffer(Format(2, 44100, 24), 600, 0, buffer), kAudioErrInvalidParam);
    EXPECT_EQ(mDevice->CreateSoundBuffer(Format(2, 44100, 16), 6, 0, buffer), kAudioErrInvalidParam);
    EXPECT_EQ(mDevice->CreateSoundBuffer(Format(2, 44100, 16), 0, 0, buffer), kAudioErrInvalidParam);
    EXPECT_EQ(mDevice->CreateSoundBuffer(Format(2, 44100, 16), TAudioDevice::kMaxBufferBytes + 1, 0, buffer),
              kAudioErrInvalidParam);
    // None of the refused calls writes a buffer into the out parameter.
    EXPECT_EQ(buffer, nullptr);

    // The primary format can't be set before the primary buffer exists.
    EXPECT_EQ(mDevice->SetPrimaryFormat(Format(2, 44100, 16)), kAudioErrInvalidCall);
    ASSERT_EQ(mDevice->CreatePrimaryBuffer(), kAudioOk);
    EXPECT_EQ(mDevice->SetPrimaryFormat(Format(4, 44100, 16)), kAudioErrInvalidParam);
    // A new rate reopens the output at that rate.
    EXPECT_EQ(mDevice->SetPrimaryFormat(Format(2, 22050, 16)), kAudioOk);
    EXPECT_EQ(mSink.GetRate(), 22050u);
    EXPECT_TRUE(mSink.IsOpen());
}

TEST_F(AudioDevice, LostBuffersRefuseUntilRestoredEmpty)
{
    auto buffer = MakePattern(100);
    buffer->Play(kPlayLooping);
    Render(10);
    // A lost buffer's status keeps only the lost flag, so the playing and looping flags are gone.
    mDevice->LoseAllBuffers();
    uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, kStatusBufferLost);
    // Lost buffers add nothing to the mix, so the output is silent.
    EXPECT_EQ(Render(2), std::vector<int16_t>(4, 0));
    void* bytes = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(buffer->Lock(0, 4, &bytes, &size, nullptr, nullptr), kAudioErrBufferLost);
    EXPECT_EQ(buffer->Play(0), kAudioErrBufferLost);

    ASSERT_EQ(buffer->Restore(), kAudioOk);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(buffer->Play(0), kAudioOk);
    // After Restore the buffer plays, but its 100 frames render as 200 zero samples, so the
    // earlier contents do not come back.
    EXPECT_EQ(Render(100), std::vector<int16_t>(200, 0));
}

TEST_F(AudioDevice, InjectedFaultsFailTheirCallsOnly)
{
    auto buffer = MakePattern(100);
    // A count of 2 fails the next two Lock calls; the third goes through.
    AudioFaults().Fail(TAudioOp::Lock, kAudioErrOutOfMemory, 2);
    void* bytes = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(buffer->Lock(0, 4, &bytes, &size, nullptr, nullptr), kAudioErrOutOfMemory);
    EXPECT_EQ(buffer->Lock(0, 4, &bytes, &size, nullptr, nullptr), kAudioErrOutOfMemory);
    EXPECT_EQ(buffer->Lock(0, 4, &bytes, &size, nullptr, nullptr), kAudioOk);
    EXPECT_EQ(buffer->Unlock(bytes, size, nullptr, 0), kAudioOk);

    // With a count of 0, each of the three Play calls that follow fails.
    AudioFaults().Fail(TAudioOp::Play, kAudioErrGeneric, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buffer->Play(0), kAudioErrGeneric);
    uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // Calls counts attempts, the failed ones included.
    EXPECT_EQ(AudioFaults().Calls(TAudioOp::Play), 3u);

    AudioFaults().Fail(TAudioOp::CreateBuffer, kAudioErrOutOfMemory);
    std::shared_ptr<TSoundBuffer> none;
    EXPECT_EQ(mDevice->CreateSoundBuffer(Format(2, 44100, 16), 400, 0, none), kAudioErrOutOfMemory);
    EXPECT_EQ(none, nullptr);

    AudioFaults().Clear();
    EXPECT_EQ(buffer->Play(0), kAudioOk);
    // Clear also resets the call counts, so only the one Play since then is counted.
    EXPECT_EQ(AudioFaults().Calls(TAudioOp::Play), 1u);
}

TEST(AudioNoDevice, CreationFailsWithoutAnOutput)
{
    AudioFaults().Clear();
    std::unique_ptr<TAudioDevice> device;
    {
        TFakeAudioSink sink;
        sink.SetAvailable(false);
        EXPECT_EQ(TAudioDevice::Create(device), kAudioErrNoDriver);
        sink.SetAvailable(true);
        AudioFaults().Fail(TAudioOp::CreateDevice, kAudioErrNoDriver);
        EXPECT_EQ(TAudioDevice::Create(device), kAudioErrNoDriver);
        // A device whose creation fails on an injected fault leaves the sink unopened.
        EXPECT_FALSE(sink.IsOpen());
    }
    // SDL's dummy driver, which the tests run under, is no device either.
    EXPECT_EQ(TAudioDevice::Create(device), kAudioErrNoDriver);
    // After each failed Create the out parameter stays null.
    EXPECT_EQ(device, nullptr);
    AudioFaults().Clear();
}

// The output's thread mixes while another thread fills, steers and asks;
// every buffer operation and the mix share one lock.
TEST_F(AudioDevice, MixesWhileAnotherThreadFillsAndSteers)
{
    // 4410 frames, 17640 bytes, so each 8820-byte lock starting past byte 8820 wraps into a second
    // region.
    auto buffer = MakePattern(4410);
    buffer->Play(kPlayLooping);
    std::atomic<bool> stop{false};
    std::atomic<int> pulls{0};
    std::thread output([&] {
        while (!stop.load()) {
            mSink.Render(64);
            ++pulls;
        }
    });
    // Runs at least 300 rounds and keeps going until the output thread has rendered 100 times, so
    // the two threads overlap.
    for (int i = 0; i < 300 || pulls.load() < 100; ++i) {
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstBytes = 0;
        uint32_t secondBytes = 0;
        if (buffer->Lock(uint32_t(i % 4410) * 4, 8820, &first, &firstBytes, &second, &secondBytes) ==
            kAudioOk) {
            // Only the first region is zeroed; the second is handed back untouched.
            std::memset(first, 0, firstBytes);
            buffer->Unlock(first, firstBytes, second, secondBytes);
        }
        // Steps the volume from 0 down to -990 while the mix reads it.
        buffer->SetVolume(-(i % 100) * 10);
        uint32_t play = 0;
        uint32_t write = 0;
        buffer->GetCurrentPosition(&play, &write);
        // Under concurrent mixing the play cursor must still stay inside the 17640-byte buffer.
        EXPECT_LT(play, 4410u * 4);
    }
    stop.store(true);
    output.join();
    // The recording is never cleared here, so 100 pulls of 64 stereo frames leave at least 12800
    // samples.
    EXPECT_GE(mSink.GetRecording().size(), 100u * 64 * 2);
}

} // namespace
