#pragma once
// The test stand-in for a sound card. While a sink lives, every device made
// plays into it: nothing is pulled until the test says how much output time
// passes (Render, AdvanceMs), which moves the buffers' cursors exactly as
// real output would, and what was mixed is kept for the test to read.
// A sink can also refuse to open, as a machine without sound does.
//
// One sink at a time. Render from one thread; the rest from any.

#include "core/os/audio/audiooutput.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace os {

class TFakeAudioSink {
public:
    // `periodFrames`: frames per pull as the output reports them (the write
    // cursor's lead).
    explicit TFakeAudioSink(uint32_t periodFrames = 441);
    ~TFakeAudioSink();
    TFakeAudioSink(const TFakeAudioSink&) = delete;
    TFakeAudioSink& operator=(const TFakeAudioSink&) = delete;

    // False: outputs opened from now on fail (no device).
    void SetAvailable(bool available);
    bool IsOpen() const;
    uint32_t GetRate() const;

    // Pulls `frames` stereo frames from the open device and records them;
    // silence is recorded while nothing is open.
    void Render(uint32_t frames);
    // Renders what `ms` milliseconds take at the open rate, carrying the
    // fractions of a frame over to the next call.
    void AdvanceMs(uint32_t ms);

    // Interleaved stereo samples recorded so far.
    std::vector<int16_t> GetRecording() const;
    void ClearRecording();

private:
    friend class TFakeAudioOutput;
    bool Attach(uint32_t rate, TAudioOutput::TPull pull);
    void Detach();

    mutable std::mutex mMutex;
    uint32_t mPeriodFrames;
    bool mAvailable = true;
    TAudioOutput::TPull mPull;
    uint32_t mRate = 0;
    uint64_t mMsRemainder = 0;
    std::vector<int16_t> mRecording;
};

} // namespace os
