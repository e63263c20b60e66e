#pragma once
// The software mixer behind every sound buffer. The output pulls stereo
// frames at the output rate; each playing buffer contributes its samples,
// resampled from its own frequency by a 32.32 fixed-point cursor (linear
// interpolation between neighbours, the exact sample when the rates match),
// scaled by its gain, and summed with clipping. Pulling is what advances the
// cursors, so play and write positions move with real output.
//
// One mutex guards every buffer's state and bytes: the output's thread mixes
// under it, and every buffer operation takes it. Internal to the audio layer.

#include "core/os/audio/audiotypes.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace os {

struct TBufferState {
    TWaveFormat format;
    uint32_t flags = 0;
    std::vector<uint8_t> bytes;
    // Frames in 32.32 fixed point.
    uint64_t cursor = 0;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    int32_t volume = kVolumeFull;
    uint32_t gain = 1u << 16; // 16.16
    uint32_t frequency = 0;   // 0: the format's rate
    // A lock hands out copies of its regions; Unlock writes them back.
    bool locked = false;
    uint32_t lockOffset = 0;
    uint32_t lockBytes = 0;
    std::vector<uint8_t> staging;

    uint32_t Frames() const { return uint32_t(bytes.size() / format.BlockAlign()); }
    uint32_t Frequency() const { return frequency ? frequency : format.rate; }
};

class TAudioMixer {
public:
    TAudioMixer(uint32_t rate, uint32_t periodFrames) : mRate(rate), mPeriodFrames(periodFrames) {}

    std::mutex& Mutex() { return mMutex; }

    // Under Mutex().
    void Add(TBufferState* buffer);
    void Remove(TBufferState* buffer);
    void SetOutput(uint32_t rate, uint32_t periodFrames);
    uint32_t GetRate() const { return mRate; }
    // Frames of `buffer` ahead of its play cursor that the mixer may already
    // have read: one output period at the buffer's frequency, plus one for
    // the interpolation neighbour.
    uint32_t LeadFrames(const TBufferState& buffer) const;
    // Every buffer stops and is lost.
    void LoseAll();

    // Takes Mutex(): mixes `frames` stereo frames into `out`.
    void Mix(int16_t* out, uint32_t frames);

private:
    void MixBuffer(TBufferState& buffer, uint32_t frames);

    std::mutex mMutex;
    std::vector<TBufferState*> mBuffers;
    std::vector<int32_t> mSum;
    uint32_t mRate;
    uint32_t mPeriodFrames;
};

} // namespace os
