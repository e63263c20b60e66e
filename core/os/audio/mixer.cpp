/*
 * Mixes every registered buffer into interleaved stereo 16-bit output. Buffers are held as raw
 * TBufferState pointers that their owners add and remove under the mixer's mutex. Mix takes that
 * mutex, sums each playing, unlost buffer into a 32-bit accumulator and clips once at the end.
 * MixBuffer steps each buffer's 32.32 cursor by its frequency over the output rate, interpolates
 * between neighbouring frames, scales by the 16.16 gain, and stops or wraps the buffer at its last
 * frame.
 */
#include "core/os/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace os {
namespace {

// One channel of frame `frame`; a mono buffer answers its one sample.
int32_t SampleAt(const TBufferState& buffer, uint32_t frame, uint32_t channel)
{
    const TWaveFormat& format = buffer.format;
    // A channel the format lacks reads channel 0, so a mono buffer plays the same sample on both
    // sides.
    if (channel >= format.channels)
        channel = 0;
    const size_t at = size_t(frame) * format.BlockAlign() + size_t(channel) * (format.bits / 8);
    if (format.bits == 8)
        return (int32_t(buffer.bytes[at]) - 128) * 256;
    // 16-bit samples are read little-endian, byte by byte, whatever the host order.
    const uint16_t raw = uint16_t(buffer.bytes[at] | (uint16_t(buffer.bytes[at + 1]) << 8));
    return int16_t(raw);
}

} // namespace

float AttenuationGain(int32_t hundredthsDb)
{
    if (hundredthsDb <= kVolumeSilent)
        return 0.0f;
    if (hundredthsDb >= kVolumeFull)
        return 1.0f;
    // Hundredths of a decibel over 2000 is decibels over 20, the amplitude ratio: -600 gives
    // 10^-0.3, about 0.501.
    return float(std::pow(10.0, double(hundredthsDb) / 2000.0));
}

void TAudioMixer::Add(TBufferState* buffer)
{
    mBuffers.push_back(buffer);
}

void TAudioMixer::Remove(TBufferState* buffer)
{
    mBuffers.erase(std::remove(mBuffers.begin(), mBuffers.end(), buffer), mBuffers.end());
}

void TAudioMixer::SetOutput(uint32_t rate, uint32_t periodFrames)
{
    mRate = rate;
    mPeriodFrames = periodFrames;
}

uint32_t TAudioMixer::LeadFrames(const TBufferState& buffer) const
{
    // Example: a period of 441 at an output rate of 44100, for a 22050 Hz buffer, is 220 frames
    // (truncated from 220.5); plus one is 221, capped at the buffer's length. The max with 1
    // avoids dividing by a zero rate.
    const uint64_t frames = uint64_t(mPeriodFrames) * buffer.Frequency() / std::max<uint32_t>(mRate, 1);
    return uint32_t(std::min<uint64_t>(frames + 1, buffer.Frames()));
}

void TAudioMixer::LoseAll()
{
    for (TBufferState* buffer : mBuffers) {
        buffer->lost = true;
        buffer->playing = false;
    }
}

void TAudioMixer::Mix(int16_t* out, uint32_t frames)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The sum is kept in 32 bits, so several loud buffers add up without wrapping before the
    // single clamp below.
    mSum.assign(size_t(frames) * 2, 0);
    for (TBufferState* buffer : mBuffers)
        if (buffer->playing && !buffer->lost)
            MixBuffer(*buffer, frames);
    for (size_t i = 0; i < mSum.size(); ++i)
        out[i] = int16_t(std::clamp<int32_t>(mSum[i], -32768, 32767));
}

void TAudioMixer::MixBuffer(TBufferState& buffer, uint32_t frames)
{
    const uint32_t total = buffer.Frames();
    if (total == 0 || mRate == 0) {
        buffer.playing = false;
        return;
    }
    const uint64_t end = uint64_t(total) << 32;
    // For a 22050 Hz buffer at 44100 the step is half a frame (1 << 31), so each source frame
    // feeds two output frames; equal rates give exactly 1 << 32 and the fraction stays 0.
    const uint64_t step = (uint64_t(buffer.Frequency()) << 32) / mRate;
    const int64_t gain = buffer.gain;
    for (uint32_t i = 0; i < frames; ++i) {
        // A buffer at zero gain skips sampling but still advances, so its position moves as if it
        // were heard.
        if (gain != 0) {
            const uint32_t frame = uint32_t(buffer.cursor >> 32);
            const uint32_t fraction = uint32_t(buffer.cursor);
            for (uint32_t channel = 0; channel < 2; ++channel) {
                int64_t sample = SampleAt(buffer, frame, channel);
                if (fraction != 0) {
                    uint32_t next = frame + 1;
                    if (next >= total)
                        next = buffer.looping ? 0 : frame;
                    const int64_t following = SampleAt(buffer, next, channel);
                    // Moves fraction / 2^32 of the way to the neighbour: a fraction of 1 << 31
                    // lands halfway between the two samples.
                    sample += ((following - sample) * int64_t(fraction)) >> 32;
                }
                // Gain is 16.16, so shifting the product by 16 returns to sample scale; 65536
                // leaves the sample as it is.
                mSum[size_t(i) * 2 + channel] += int32_t((sample * gain) >> 16);
            }
        }
        buffer.cursor += step;
        if (buffer.cursor >= end) {
            if (!buffer.looping) {
                // A buffer played once stops at its end and rewinds.
                buffer.playing = false;
                buffer.cursor = 0;
                return;
            }
            // The part past the end is kept, so a looping buffer's pitch stays exact across the
            // wrap.
            buffer.cursor %= end;
        }
    }
}

} // namespace os
