#pragma once
// Result codes, flags and formats of the audio layer: the streaming-buffer
// services the engine's sound code was written against. Codes keep the
// numbering that code logs and compares (0 is success, failures have the top
// bit set); flags keep the bit values its callers pass.

#include <cstdint>

namespace os {

using TAudioResult = uint32_t;

constexpr TAudioResult kAudioOk = 0;
constexpr TAudioResult kAudioErrGeneric = 0x80004005;
constexpr TAudioResult kAudioErrInvalidParam = 0x80070057;
constexpr TAudioResult kAudioErrOutOfMemory = 0x8007000E;
constexpr TAudioResult kAudioErrControlUnavailable = 0x8878001E;
constexpr TAudioResult kAudioErrInvalidCall = 0x88780032;
constexpr TAudioResult kAudioErrNoDriver = 0x88780078;
constexpr TAudioResult kAudioErrBufferLost = 0x88780096;

constexpr bool AudioFailed(TAudioResult r)
{
    return (r & 0x80000000u) != 0;
}

// Creation flags of a sound buffer.
constexpr uint32_t kBufferCtrlFrequency = 0x20;
constexpr uint32_t kBufferCtrlVolume = 0x80;
constexpr uint32_t kBufferCtrlPositionNotify = 0x100;
constexpr uint32_t kBufferGlobalFocus = 0x8000;
constexpr uint32_t kBufferGetCurrentPosition2 = 0x10000;

// Play flags.
constexpr uint32_t kPlayLooping = 0x1;

// Lock flags: start at the write cursor (the offset is ignored), or take the
// whole buffer (offset and size are ignored).
constexpr uint32_t kLockFromWriteCursor = 0x1;
constexpr uint32_t kLockEntireBuffer = 0x2;

// Status bits.
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusBufferLost = 0x2;
constexpr uint32_t kStatusLooping = 0x4;

// Volumes are attenuations in hundredths of a decibel.
constexpr int32_t kVolumeSilent = -10000;
constexpr int32_t kVolumeFull = 0;

// Buffer frequencies a caller may set (0 restores the format's rate).
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 200000;

// Linear PCM: 1 or 2 channels of 8-bit unsigned or 16-bit signed
// little-endian samples.
struct TWaveFormat {
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;

    uint32_t BlockAlign() const { return uint32_t(channels) * bits / 8; }
    uint32_t BytesPerSecond() const { return BlockAlign() * rate; }
    bool IsValid() const
    {
        return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= kFrequencyMin &&
               rate <= kFrequencyMax;
    }
};

// The linear gain of an attenuation: 10^(v / 2000), 0 at kVolumeSilent and
// below, 1 at 0 and above.
float AttenuationGain(int32_t hundredthsDb);

} // namespace os
