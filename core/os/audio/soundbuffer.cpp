/*
 * Implements the buffer side of the audio layer. Each TSoundBuffer owns a TBufferState that stays
 * registered with a shared mixer for the buffer's lifetime, and every read or write of that state
 * happens under the mixer's mutex, so the output thread never mixes a half-changed buffer. Lock
 * copies the requested ring range into a staging vector, and Unlock copies back as much as the
 * caller reports. Play, Stop, volume and frequency only set fields the mixer reads on its next
 * pull. Most operations first ask AudioFaults(), and an answer that tests true is returned in
 * place of the operation.
 */
#include "core/os/audio/soundbuffer.h"

#include "core/os/audio/audiofaults.h"

#include <algorithm>
#include <cstring>

namespace os {

TSoundBuffer::TSoundBuffer(std::shared_ptr<TAudioMixer> mixer, const TWaveFormat& format, uint32_t bytes,
                           uint32_t flags)
    : mMixer(std::move(mixer))
{
    mState.format = format;
    mState.flags = flags;
    // New bytes are silence: 0x80 is the middle of unsigned 8-bit samples and 0 the middle of
    // signed 16-bit ones.
    mState.bytes.assign(bytes, format.bits == 8 ? 0x80 : 0);
    // Registration takes the mutex because the output thread may be walking the mixer's buffer
    // list inside Mix.
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    mMixer->Add(&mState);
}

TSoundBuffer::~TSoundBuffer()
{
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    // Removal under the mutex means no mix touches mState after the destructor returns; the held
    // shared_ptr keeps the mixer alive until then.
    mMixer->Remove(&mState);
}

TAudioResult TSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                                void** second, uint32_t* secondBytes, uint32_t flags)
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::Lock))
        return fault;
    // first and firstBytes are required; second and secondBytes may be null when the caller
    // expects no wrap.
    if (!first || !firstBytes)
        return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    const uint32_t size = uint32_t(mState.bytes.size());
    if (flags & kLockEntireBuffer) {
        offset = 0;
        bytes = size;
    } else if (flags & kLockFromWriteCursor) {
        const uint32_t frame = uint32_t(mState.cursor >> 32);
        const uint32_t lead = mState.playing ? mMixer->LeadFrames(mState) : 0;
        // The write cursor is the play frame plus the lead, wrapped in frames and turned into
        // bytes. Example: 1000 frames of 4 bytes, frame 990 and lead 221 give (1211 % 1000) * 4 =
        // 844. The max with 1 avoids a modulo by zero on an empty buffer, which then fails the
        // offset check.
        offset = (frame + lead) % std::max<uint32_t>(mState.Frames(), 1) * mState.format.BlockAlign();
    }
    // An empty buffer fails here even with kLockEntireBuffer, since its size makes both offset and
    // bytes invalid.
    if (offset >= size || bytes == 0 || bytes > size)
        return kAudioErrInvalidParam;
    if (mState.lost)
        return kAudioErrBufferLost;
    // Only one lock at a time: the staging vector and the stored offset belong to the open lock.
    if (mState.locked)
        return kAudioErrInvalidCall;
    mState.locked = true;
    mState.lockOffset = offset;
    mState.lockBytes = bytes;
    mState.staging.resize(bytes);
    // Example: size 4000, offset 3600 and 1000 bytes give a head of 400 bytes from the end,
    // followed in the same staging vector by 600 bytes copied from offset 0.
    const uint32_t head = std::min(bytes, size - offset);
    std::memcpy(mState.staging.data(), mState.bytes.data() + offset, head);
    std::memcpy(mState.staging.data() + head, mState.bytes.data(), bytes - head);
    *first = mState.staging.data();
    *firstBytes = head;
    if (second)
        *second = head < bytes ? mState.staging.data() + head : nullptr;
    if (secondBytes)
        *secondBytes = bytes - head;
    return kAudioOk;
}

TAudioResult TSoundBuffer::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes)
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::Unlock))
        return fault;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    // head is worked out again from the stored lock, so the caller's pointers must be exactly the
    // ones Lock handed out.
    const uint32_t head = std::min(mState.lockBytes, uint32_t(mState.bytes.size()) - mState.lockOffset);
    if (!mState.locked || first != mState.staging.data() || firstBytes > head ||
        (second && second != mState.staging.data() + head) || secondBytes > mState.lockBytes - head)
        return kAudioErrInvalidParam;
    // The lock is released even for a lost buffer, so Restore and a later Lock are not blocked by
    // it.
    mState.locked = false;
    // A buffer lost while locked keeps nothing of what was written.
    if (mState.lost)
        return kAudioOk;
    // Only the byte counts the caller reports are written back; the rest of the locked range keeps
    // its old contents.
    std::memcpy(mState.bytes.data() + mState.lockOffset, mState.staging.data(), firstBytes);
    if (second)
        std::memcpy(mState.bytes.data(), mState.staging.data() + head, secondBytes);
    return kAudioOk;
}

TAudioResult TSoundBuffer::Play(uint32_t flags)
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::Play))
        return fault;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    if (mState.lost)
        return kAudioErrBufferLost;
    // The cursor is not reset: playing resumes where Stop left it, or from 0 after a one-shot
    // buffer ran to its end.
    mState.playing = true;
    mState.looping = (flags & kPlayLooping) != 0;
    return kAudioOk;
}

TAudioResult TSoundBuffer::Stop()
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::Stop))
        return fault;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    mState.playing = false;
    return kAudioOk;
}

TAudioResult TSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::GetCurrentPosition))
        return fault;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    const uint32_t frames = mState.Frames();
    const uint32_t frame = uint32_t(mState.cursor >> 32);
    // A stopped buffer has no lead, so its write cursor equals its play cursor.
    const uint32_t lead = mState.playing ? mMixer->LeadFrames(mState) : 0;
    const uint32_t align = mState.format.BlockAlign();
    if (play)
        *play = frame * align;
    if (write)
        *write = frames ? (frame + lead) % frames * align : 0;
    return kAudioOk;
}

TAudioResult TSoundBuffer::SetVolume(int32_t hundredthsDb)
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::SetVolume))
        return fault;
    if (!(mState.flags & kBufferCtrlVolume))
        return kAudioErrControlUnavailable;
    if (hundredthsDb < kVolumeSilent || hundredthsDb > kVolumeFull)
        return kAudioErrInvalidParam;
    // Computed before taking the lock; rounded to 16.16, so full volume gives 65536 and the silent
    // end gives 0.
    const uint32_t gain = uint32_t(AttenuationGain(hundredthsDb) * 65536.0f + 0.5f);
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    mState.volume = hundredthsDb;
    mState.gain = gain;
    return kAudioOk;
}

TAudioResult TSoundBuffer::GetVolume(int32_t* hundredthsDb) const
{
    if (!(mState.flags & kBufferCtrlVolume))
        return kAudioErrControlUnavailable;
    if (!hundredthsDb)
        return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    *hundredthsDb = mState.volume;
    return kAudioOk;
}

TAudioResult TSoundBuffer::SetFrequency(uint32_t hz)
{
    if (!(mState.flags & kBufferCtrlFrequency))
        return kAudioErrControlUnavailable;
    // 0 is accepted and makes Frequency() fall back to the format's rate.
    if (hz != 0 && (hz < kFrequencyMin || hz > kFrequencyMax))
        return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    mState.frequency = hz;
    return kAudioOk;
}

TAudioResult TSoundBuffer::GetFrequency(uint32_t* hz) const
{
    if (!(mState.flags & kBufferCtrlFrequency))
        return kAudioErrControlUnavailable;
    if (!hz)
        return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    *hz = mState.Frequency();
    return kAudioOk;
}

TAudioResult TSoundBuffer::GetStatus(uint32_t* status) const
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::GetStatus))
        return fault;
    if (!status)
        return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    *status = (mState.playing ? kStatusPlaying : 0u) |
              (mState.playing && mState.looping ? kStatusLooping : 0u) |
              (mState.lost ? kStatusBufferLost : 0u);
    return kAudioOk;
}

TAudioResult TSoundBuffer::Restore()
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::Restore))
        return fault;
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    // Restoring a buffer that is not lost changes nothing, so its bytes and cursor survive.
    if (!mState.lost)
        return kAudioOk;
    mState.lost = false;
    // Playing stays false as the loss left it; the caller must Play again after refilling.
    mState.cursor = 0;
    std::fill(mState.bytes.begin(), mState.bytes.end(), mState.format.bits == 8 ? 0x80 : 0);
    return kAudioOk;
}

} // namespace os
