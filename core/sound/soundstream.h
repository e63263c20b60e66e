#pragma once
// One playing occurrence of sound data: a device buffer used as a ring of
// two halves. While the device plays one half, the sound thread fills the
// other from the current spooler (TSoundStream::Update). A stream can hold a
// queued spooler and switch to it inside a half, so a chained sound follows
// without a gap. Without a device buffer (no device, or its creation
// failed) the stream times itself on its clock and ends after the data's
// duration, so owners still hear of completion.
//
// After the data ends, a ring buffer plays on until the cursor has entered
// two more halves, by which time everything written before the end has been
// heard; a buffer played once (no device looping) ends when its play cursor
// catches up with the write cursor.
//
// Streams are owned by the sound manager's lists and destroyed only on the
// main thread; destruction tells the data it was playing. Every operation
// takes the sound lock. Made with TSoundStream::Make.

#include "core/os/audio/soundbuffer.h"
#include "core/platform/clock.h"

#include <cstdint>
#include <memory>

class TSoundInstance;
class TSoundManager;
class TStreamNotify;
class TStreamSpooler;

class TSoundStream : public std::enable_shared_from_this<TSoundStream> {
public:
    // Seconds of sound a sound's buffer holds.
    static constexpr float kBufferSeconds = 2.0f;

    // A stream over `spooler` for `data`, registered as playing with
    // `manager`, which holds it. No device buffer yet (Create).
    static std::shared_ptr<TSoundStream> Make(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler,
                                              bool loop, int group,
                                              const std::shared_ptr<TStreamNotify>& data);
    // Frees the spoolers, tells the data targets, unlinks the instance and
    // stops the buffer.
    ~TSoundStream();
    TSoundStream(const TSoundStream&) = delete;
    TSoundStream& operator=(const TSoundStream&) = delete;

    // Makes the device buffer for `seconds` of the format and fills its
    // first half. False (and no buffer) without a device or when the device
    // refuses.
    bool Create(int rate, int channels, int bits, float seconds);
    // Starts the buffer: once (no device looping) or as a ring. While the
    // manager is inactive it only waits to be started on reactivation.
    void Play(bool once);
    // The refill step; false when the stream has finished.
    bool Update(bool initial);
    void SetVolume(float volume);
    void SetPaused(bool pause);
    void SetSuspended(bool suspend);
    // Only the first call acts. With `release` the stream is destroyed at
    // the next service pass; without, at once unless someone holds it.
    void Stop(bool release);
    // Queues `spooler` to follow the current data. Refused (false, the
    // spooler stays with the caller) once the data has ended and been
    // played out.
    bool QueueSpooler(const std::shared_ptr<TStreamNotify>& data, std::unique_ptr<TStreamSpooler>& spooler);
    // The queued spooler becomes current; the data that ended is told at the
    // next service pass, and the instance now plays its next sound.
    void TakeQueuedSpooler();

    void SetInstance(const std::shared_ptr<TSoundInstance>& instance);
    std::weak_ptr<TSoundInstance> GetInstance() const { return mInstance; }
    std::weak_ptr<TStreamNotify> GetNotifyTarget() const { return mNotifyTarget; }
    void ClearNotifyTarget() { mNotifyTarget.reset(); }
    std::weak_ptr<TStreamNotify> GetCurrentData() const { return mCurrentData; }

    int GetGroup() const { return mGroup; }
    bool IsLooping() const { return mLoop; }
    bool IsPlayOnce() const { return mPlayOnce; }
    bool IsPaused() const { return mPaused; }
    bool IsSuspended() const { return mSuspended; }
    bool IsStopped() const { return mStopped; }
    bool HasDataEnded() const { return mDataEnded; }
    uint32_t GetBufferBytes() const { return mBufferBytes; }
    float GetBufferSeconds() const { return mBufferSeconds; }
    // Null without a device buffer.
    os::TSoundBuffer* GetBuffer() const { return mBuffer.get(); }

private:
    TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop, int group,
                 const std::shared_ptr<TStreamNotify>& data);
    bool UpdateTimed();

    TSoundManager* mManager;
    std::unique_ptr<TStreamSpooler> mSpooler;
    std::unique_ptr<TStreamSpooler> mQueuedSpooler;
    std::weak_ptr<TStreamNotify> mCurrentData;
    std::weak_ptr<TStreamNotify> mQueuedData;
    std::weak_ptr<TStreamNotify> mNotifyTarget;
    std::shared_ptr<os::TSoundBuffer> mBuffer;
    std::weak_ptr<TSoundInstance> mInstance;
    bool mDataEnded = true;
    bool mPlayOnce = false;
    uint32_t mBufferBytes = 0;
    float mBufferSeconds = 0.0f;
    int64_t mEndCountdown = 0;
    int mGroup;
    bool mLoop;
    bool mPaused = false;
    bool mSuspended = false;
    bool mStopped = false;
    bool mCreated = false;
    TClock mClock;
    int mLastHalf = 0;
};
