// The game's menu music as the build made it, played through the sound
// manager into the fake card: what comes out is music all the way through,
// neither silent anywhere nor clipped.

#include "soundtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

class MenuMusic : public hmtest::TSoundTest {
protected:
    void SetUp() override
    {
        RegisterOggDataSource();
        TSoundTest::SetUp();
    }
};

double Rms(const std::vector<int16_t>& samples, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += double(samples[i]) * double(samples[i]);
    return std::sqrt(sum / double(count));
}

TEST_F(MenuMusic, SoundsThroughoutAndNeverClips)
{
    const std::filesystem::path file =
        std::filesystem::path(HM_GENERATED_ASSETS) / "audio/music/mainmenumusic.ogg";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // Streamed in the music group, as the start screen plays it.
    auto music = TSound::Get(("::" + file.string()).c_str(), false, 1001);
    ASSERT_NE(music, nullptr);
    EXPECT_GT(music->GetSource()->GetDuration(), 10.0f);
    EXPECT_EQ(music->GetSource()->GetChannels(), 2);
    auto instance = music->Play(true);
    ASSERT_NE(instance, nullptr);
    Step(160); // eight seconds: four refills of each half

    const std::vector<int16_t> mixed = mSink.GetRecording();
    ASSERT_EQ(mixed.size(), size_t(8 * 44100 * 2));
    int peak = 0;
    for (int16_t s : mixed)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_GT(peak, 8000);
    EXPECT_GT(Rms(mixed, 0, mixed.size()), 1500.0);
    // No tenth of a second falls silent: every refill came in time.
    const size_t window = 4410 * 2;
    for (size_t at = 0; at + window <= mixed.size(); at += window)
        ASSERT_GT(Rms(mixed, at, window), 200.0) << "silent at " << double(at) / 88200.0 << " s";
    for (const std::vector<int16_t>& side : {Channel(0), Channel(1)})
        EXPECT_GT(Rms(side, 0, side.size()), 1000.0);
}

} // namespace
