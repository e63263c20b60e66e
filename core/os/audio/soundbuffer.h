#pragma once
// A secondary sound buffer: a ring of PCM bytes in its own format that the
// mixer plays once or looping, with play and write cursors, a volume in
// hundredths of a decibel and a frequency. Callers fill it through Lock and
// Unlock, which hand out the one or two regions a (possibly wrapping) range
// covers; the regions are copies that Unlock writes back, so filling never
// races the mixer.
//
// A buffer can be lost (the device was taken away): it stops, every Lock
// and Play answers kAudioErrBufferLost, and Restore brings it back empty.
// Made by TAudioDevice::CreateSoundBuffer; usable from any thread, though a
// buffer has one lock at a time. Outliving its device is harmless: it just
// is not heard.

#include "core/os/audio/audiotypes.h"
#include "core/os/audio/mixer.h"

#include <cstdint>
#include <memory>

namespace os {

class TSoundBuffer {
public:
    TSoundBuffer(std::shared_ptr<TAudioMixer> mixer, const TWaveFormat& format, uint32_t bytes,
                 uint32_t flags);
    ~TSoundBuffer();
    TSoundBuffer(const TSoundBuffer&) = delete;
    TSoundBuffer& operator=(const TSoundBuffer&) = delete;

    const TWaveFormat& GetFormat() const { return mState.format; }
    uint32_t GetSize() const { return uint32_t(mState.bytes.size()); }

    // Locks `bytes` from `offset` (or see kLockFromWriteCursor and
    // kLockEntireBuffer). The range may wrap: `second` then covers its part
    // from offset 0, else it is null with size 0. kAudioErrInvalidParam for
    // an offset outside the buffer or a size of 0 or above the buffer's;
    // kAudioErrInvalidCall while locked already.
    TAudioResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                      uint32_t* secondBytes, uint32_t flags = 0);
    // Takes back what Lock handed out; the sizes say how much was written.
    TAudioResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);

    // Starts (or keeps) playing from the play cursor; kPlayLooping wraps at
    // the end, otherwise the buffer stops there and rewinds to 0.
    TAudioResult Play(uint32_t flags);
    // Stops; the cursor stays where it is.
    TAudioResult Stop();
    // Byte offsets. The write cursor is where filling is safe again: the play
    // cursor plus what the mixer may already have read; equal to it while
    // stopped.
    TAudioResult GetCurrentPosition(uint32_t* play, uint32_t* write) const;

    // kVolumeSilent..kVolumeFull; needs kBufferCtrlVolume.
    TAudioResult SetVolume(int32_t hundredthsDb);
    TAudioResult GetVolume(int32_t* hundredthsDb) const;
    // kFrequencyMin..kFrequencyMax, or 0 for the format's rate; needs
    // kBufferCtrlFrequency.
    TAudioResult SetFrequency(uint32_t hz);
    TAudioResult GetFrequency(uint32_t* hz) const;
    // kStatus* bits.
    TAudioResult GetStatus(uint32_t* status) const;
    // Brings a lost buffer back, silent and stopped at 0.
    TAudioResult Restore();

private:
    std::shared_ptr<TAudioMixer> mMixer;
    TBufferState mState;
};

} // namespace os
