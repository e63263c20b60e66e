#pragma once
// Surroundings for the sound tests: a fake clock and a fake sound card, a
// sound manager whose thread runs one pass per step of the test, sounds made
// of known samples, a callback that records what it is told, and the log
// read back.
//
// A step is 50 ms of everything: the clock moves, the card plays 50 ms, the
// sound thread wakes once, and the main thread services the manager.

#include "core/os/audio/audiofaults.h"
#include "core/os/audio/fakeaudiosink.h"
#include "core/os/system/clock.h"
#include "core/platform/log.h"
#include "core/sound/sound.h"
#include "core/sound/soundcallback.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundmanager.h"
#include "core/sound/sources/memdatasource.h"
#include "core/sound/sources/oggdatasource.h"
#include "core/sound/sources/sounddatasource.h"
#include "oggencoder.h"
#include "synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hmtest {

// Lets the sound thread through its pause one wake at a time.
class TSoundGate {
public:
    TSoundThreadHooks Hooks()
    {
        TSoundThreadHooks hooks;
        hooks.wait = [this](uint32_t) { Park(); };
        hooks.wake = [this] { Open(); };
        return hooks;
    }
    // Waits until the thread has reached its pause `count` times in all.
    void WaitForArrivals(uint64_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mArrivals >= count || mOpen; });
    }
    // One more wake: the thread passes its pause, runs once and pauses again.
    void Step()
    {
        uint64_t arrived = 0;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            arrived = mArrivals;
            ++mPermits;
        }
        mChanged.notify_all();
        WaitForArrivals(arrived + 1);
    }

private:
    void Park()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        ++mArrivals;
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return mPermits > 0 || mOpen; });
        if (mPermits > 0)
            --mPermits;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mOpen = true;
        }
        mChanged.notify_all();
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    uint64_t mArrivals = 0;
    uint64_t mPermits = 0;
    bool mOpen = false;
};

// Sounds whose samples the test chose, found by name ("<name>.pcm").
class TPcmSounds : public TSoundDataSourceBuilder {
public:
    TPcmSounds() { RegisterSoundDataSource("pcm", this); }
    ~TPcmSounds() override { RegisterSoundDataSource("pcm", nullptr); }
    TPcmSounds(const TPcmSounds&) = delete;
    TPcmSounds& operator=(const TPcmSounds&) = delete;

    std::shared_ptr<TSoundDataSource> Build(const TString& name, bool) override
    {
        auto found = mSources.find(name.CStr());
        return found == mSources.end() ? nullptr : found->second;
    }
    // `frames` frames at 44100 Hz whose samples come from `sample`.
    void Add(const std::string& name, int channels, uint32_t frames,
             const std::function<int16_t(uint32_t frame, int channel)>& sample, int rate = 44100)
    {
        std::vector<uint8_t> pcm(size_t(frames) * size_t(channels) * 2);
        for (uint32_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) {
                const uint16_t s = uint16_t(sample(f, c));
                pcm[(size_t(f) * size_t(channels) + size_t(c)) * 2] = uint8_t(s & 0xFF);
                pcm[(size_t(f) * size_t(channels) + size_t(c)) * 2 + 1] = uint8_t(s >> 8);
            }
        mSources[name] =
            std::make_shared<TMemDataSource>(std::move(pcm), rate, channels, float(frames) / float(rate));
    }
    void AddSource(const std::string& name, std::shared_ptr<TSoundDataSource> source)
    {
        mSources[name] = std::move(source);
    }

private:
    std::map<std::string, std::shared_ptr<TSoundDataSource>> mSources;
};

// Samples that are never 0 and run through 30011 values before they repeat,
// different per channel and per `seed`; even seeds are positive, odd ones
// negative.
inline int16_t Marked(uint32_t frame, int channel, int seed)
{
    const uint32_t value = (frame * 3u + uint32_t(channel) * 11u + uint32_t(seed) * 7919u) % 30011u;
    return int16_t(seed % 2 == 0 ? int32_t(value) + 1 : -int32_t(value) - 1);
}

// A tone of `seconds`: 440 Hz on the left, 660 Hz on the right.
inline const std::string& Tone(double seconds, int channels)
{
    static std::map<std::pair<int, int>, std::string> made;
    std::string& file = made[{int(seconds * 1000), channels}];
    if (file.empty()) {
        const size_t frames = size_t(seconds * soundgen::kRate);
        std::vector<float> samples(frames * size_t(channels));
        for (size_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                samples[f * size_t(channels) + size_t(c)] =
                    0.5f *
                    float(std::sin(6.283185307 * (c == 0 ? 440.0 : 660.0) * double(f) / soundgen::kRate));
        const std::vector<uint8_t> bytes = soundgen::EncodeOggVorbis(samples, channels, soundgen::kRate, 0.4f,
                                                                     uint32_t(seconds * 1000) + 17);
        file.assign(bytes.begin(), bytes.end());
    }
    return file;
}

// What a callback was told, and on which thread.
class TRecordingCallBack : public TSoundCallBack {
public:
    void OnComplete(const std::shared_ptr<TSoundInstance>& instance,
                    const std::shared_ptr<TSound>& next) override
    {
        ++mCalls;
        mThread = std::this_thread::get_id();
        mInstance = instance;
        mNext = next;
        if (mOnComplete)
            mOnComplete();
    }

    int mCalls = 0;
    std::thread::id mThread;
    std::shared_ptr<TSoundInstance> mInstance;
    std::shared_ptr<TSound> mNext;
    std::function<void()> mOnComplete;
};

// The log of the test, in a folder of its own.
class TLogCapture {
public:
    TLogCapture()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        mFolder = std::filesystem::path(testing::TempDir()) / (std::string("hmsoundlog_") + info->name());
        std::filesystem::remove_all(mFolder);
        OpenLog(mFolder.c_str());
    }
    ~TLogCapture()
    {
        OpenLog(nullptr);
        std::filesystem::remove_all(mFolder);
    }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    std::string Text() const
    {
        std::ifstream in(mFolder / "logfile.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    std::filesystem::path mFolder;
};

// A sound manager on a fake clock and a fake card, its thread stepped by
// the test. Set mWithDevice to false before SetUp for a machine without
// sound.
class TSoundTest : public testing::Test {
protected:
    static constexpr uint32_t kStepMs = 50;

    void SetUp() override
    {
        os::AudioFaults().Clear();
        mSink.SetAvailable(mWithDevice);
        mManager = std::make_unique<TSoundManager>(mGate.Hooks());
        mInitialised = mManager->Init();
        // The thread's first pass runs before its first pause.
        mGate.WaitForArrivals(1);
    }
    void TearDown() override
    {
        mManager.reset();
        os::AudioFaults().Clear();
    }

    // `count` steps of 50 ms; without `service` the main thread does not
    // service the manager.
    void Step(int count = 1, bool service = true)
    {
        for (int i = 0; i < count; ++i) {
            mClock.Advance(kStepMs);
            mSink.AdvanceMs(kStepMs);
            mGate.Step();
            if (service)
                mManager->Service();
        }
    }
    // Steps without service until a stream has finished on the sound thread
    // (at most 60 steps); whether one did.
    bool StepUntilReleased()
    {
        for (int i = 0; i < 60 && mManager->GetReleasedCount() == 0; ++i)
            Step(1, false);
        return mManager->GetReleasedCount() > 0;
    }
    // Steps until `done` answers true, at most `limit` steps; whether it did.
    bool StepUntil(const std::function<bool()>& done, int limit = 400)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Step();
        }
        return done();
    }
    // Recorded frames of one channel.
    std::vector<int16_t> Channel(int channel) const
    {
        const std::vector<int16_t> all = mSink.GetRecording();
        std::vector<int16_t> one;
        for (size_t i = size_t(channel); i < all.size(); i += 2)
            one.push_back(all[i]);
        return one;
    }
    // Index of the first non-zero frame of the left channel, or the size.
    size_t FirstSound() const
    {
        const std::vector<int16_t> left = Channel(0);
        size_t i = 0;
        while (i < left.size() && left[i] == 0)
            ++i;
        return i;
    }

    bool mWithDevice = true;
    bool mInitialised = false;
    os::TFakeClock mClock{1000};
    os::TScopedClock mScopedClock{mClock};
    os::TFakeAudioSink mSink;
    TSoundGate mGate;
    TPcmSounds mSounds;
    std::unique_ptr<TSoundManager> mManager;
};

} // namespace hmtest
