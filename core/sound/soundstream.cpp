/*
 * Drives one stream's device buffer as two halves that Update refills in turn. The manager's sound
 * thread calls Update, and Create calls it once to fill the first half. Each fill reads from the
 * current spooler. When that data ends, a spooler queued by QueueSpooler is swapped in by
 * TakeQueuedSpooler, inside the same half where it can be; without one, a countdown stops the
 * buffer after the remaining halves have played. Without a buffer, UpdateTimed compares the data's
 * duration with the stream clock instead. Pause, suspension and stop keep separate flags, so
 * manager activation resumes only what it suspended.
 */
#include "core/sound/soundstream.h"

#include "core/os/audio/audiodevice.h"
#include "core/sound/sounderror.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundlock.h"
#include "core/sound/soundmanager.h"
#include "core/sound/streamnotify.h"
#include "core/sound/streamspooler.h"

#include <algorithm>
#include <cmath>

namespace {

// Line codes of the stream's device calls in its failure lines.
constexpr int kLineRelease = 83;
constexpr int kLineCreateBuffer = 233;
constexpr int kLineGetPosition = 346;
constexpr int kLineStopAtEnd = 392;
constexpr int kLineLock = 409;
constexpr int kLineUnlock = 439;
constexpr int kLinePause = 477;
constexpr int kLinePlayOnce = 559;
constexpr int kLinePlayLooping = 561;
constexpr int kLineStop = 591;
constexpr int kLineGetStatus = 639;
constexpr int kLineRestore = 643;
constexpr int kLineSetVolume = 645;

// A failed position query leaves both cursors at this value, which is never below halfBytes, so
// Update then fills half 1.
constexpr uint32_t kUnknownCursor = 0xFFFFFFFF;
// Kept in double so the clamp happens before the conversion to uint32_t.
constexpr double kMaxBufferBytes = double(os::TAudioDevice::kMaxBufferBytes);

// The targets are weak, so data that is already destroyed is skipped.
void NotifyIfAlive(const std::weak_ptr<TStreamNotify>& target, TSoundStream& stream)
{
    if (std::shared_ptr<TStreamNotify> alive = target.lock())
        alive->Notify(stream);
}

} // namespace

std::shared_ptr<TSoundStream> TSoundStream::Make(TSoundManager* manager,
                                                 std::unique_ptr<TStreamSpooler> spooler, bool loop,
                                                 int group, const std::shared_ptr<TStreamNotify>& data)
{
    // Built with new rather than make_shared because the constructor is private.
    std::shared_ptr<TSoundStream> stream(new TSoundStream(manager, std::move(spooler), loop, group, data));
    // Without a manager, the returned pointer is the only owner.
    if (manager)
        manager->AddStream(stream);
    return stream;
}

TSoundStream::TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop,
                           int group, const std::shared_ptr<TStreamNotify>& data)
    : mManager(manager), mSpooler(std::move(spooler)), mCurrentData(data), mGroup(group), mLoop(loop)
{
}

TSoundStream::~TSoundStream()
{
    TSoundLockGuard lock;
    // Whatever the owners do when told, this stream is past stopping.
    mStopped = true;
    mSpooler.reset();
    // The order of notices is the data that ended at the last switch, then the current data, then
    // any queued data.
    NotifyIfAlive(mNotifyTarget, *this);
    NotifyIfAlive(mCurrentData, *this);
    NotifyIfAlive(mQueuedData, *this);
    mQueuedSpooler.reset();
    // Cleared only while the instance still points here, so an instance linked to another stream
    // keeps that link.
    if (std::shared_ptr<TSoundInstance> instance = mInstance.lock())
        if (instance->GetStream() == this)
            instance->SetStream(nullptr);
    if (mBuffer)
        SoundFailed(mBuffer->Stop(), kSoundStreamModule, kLineRelease);
}

bool TSoundStream::Create(int rate, int channels, int bits, float seconds)
{
    TSoundLockGuard lock;
    // Returns false without a log line when there is no initialised device; the stream then stays
    // timed.
    if (!mManager || !mManager->IsInitialised() || !mManager->GetDevice())
        return false;
    os::TWaveFormat format;
    format.channels = uint16_t(channels);
    format.rate = uint32_t(rate);
    format.bits = uint16_t(bits);
    // These checks also reject values that the uint16_t casts above would wrap, e.g. 65537
    // channels becoming 1.
    if (rate <= 0 || channels <= 0 || channels > 0xFFFF || bits <= 0 || bits > 0xFFFF || !format.IsValid()) {
        SoundFailed(os::kAudioErrInvalidParam, kSoundStreamModule, kLineCreateBuffer);
        return false;
    }
    const double bytesPerSecond = double(format.BytesPerSecond());
    // E.g. 176400 bytes per second for 2.0 s rounds to 352800, already a multiple of 8; 1000 bytes
    // per second for 0.0013 s rounds to 1, which the next step pads to 8.
    double rounded = std::floor(bytesPerSecond * double(seconds) + 0.5);
    rounded = std::clamp(rounded, 0.0, kMaxBufferBytes);
    // Rounded up to a multiple of 8, so each half is a whole multiple of 4 bytes.
    uint32_t bytes = (uint32_t(rounded) + 7u) & ~7u;
    // A zero-length request still gets 4 bytes.
    if (bytes == 0)
        bytes = 4;
    // Padding can push a size at the cap past it; the cap is then rounded down to a multiple of 8.
    if (bytes > os::TAudioDevice::kMaxBufferBytes)
        bytes = os::TAudioDevice::kMaxBufferBytes & ~7u;

    std::shared_ptr<os::TSoundBuffer> buffer;
    const uint32_t flags = os::kBufferGetCurrentPosition2 | os::kBufferGlobalFocus |
                           os::kBufferCtrlPositionNotify | os::kBufferCtrlVolume;
    if (SoundFailed(mManager->GetDevice()->CreateSoundBuffer(format, bytes, flags, buffer),
                    kSoundStreamModule, kLineCreateBuffer))
        return false;
    mBuffer = std::move(buffer);
    mBufferBytes = bytes;
    // The real length after rounding, e.g. 352800 / 176400 = 2.0 s.
    mBufferSeconds = float(double(bytes) / bytesPerSecond);
    // The countdown starts at a full buffer: once the data has ended, two half switches each
    // subtract a half before the stream stops.
    mEndCountdown = bytes;
    mDataEnded = false;
    mCreated = true;
    // With initial set, the cursors are ignored and half 1 is filled at once.
    Update(true);
    return true;
}

void TSoundStream::Play(bool once)
{
    TSoundLockGuard lock;
    // Once set, play-once stays set, so a later Play(false) still plays once.
    if (once)
        mPlayOnce = true;
    if (mBuffer) {
        // The volume comes from the manager's group setting, or full volume without a manager.
        SetVolume(mManager ? mManager->GetGroupVolume(mGroup) : 1.0f);
        if (!mManager || mManager->IsActive()) {
            SoundFailed(mBuffer->Play(mPlayOnce ? 0 : os::kPlayLooping), kSoundStreamModule,
                        mPlayOnce ? kLinePlayOnce : kLinePlayLooping);
        } else {
            // Reactivation starts it.
            mPaused = true;
            mSuspended = true;
        }
    }
    // The clock restarts in every case; timed streams measure their data against it.
    mClock.Stop();
    mClock.Start();
}

bool TSoundStream::UpdateTimed()
{
    if (!mSpooler)
        return true;
    // Still within the data: e.g. 3.0 s of data at 2500 ms on the clock goes on.
    if (mSpooler->GetDuration() >= float(mClock.GetTime()) / 1000.0f)
        return true;
    if (mQueuedSpooler) {
        TakeQueuedSpooler();
    } else if (!mLoop) {
        return false;
    }
    // A loop goes round again, a chained sound starts: either way the clock
    // times the data from its start.
    mClock.Stop();
    mClock.Start();
    return true;
}

bool TSoundStream::Update(bool initial)
{
    TSoundLockGuard lock;
    if (!mBuffer)
        return UpdateTimed();

    // If the query fails, the cursors are reset to unknown below.
    uint32_t play = kUnknownCursor;
    uint32_t write = kUnknownCursor;
    if (SoundFailed(mBuffer->GetCurrentPosition(&play, &write), kSoundStreamModule, kLineGetPosition)) {
        play = kUnknownCursor;
        write = kUnknownCursor;
    }
    const uint32_t halfBytes = mBufferBytes / 2;
    int half = 1;
    uint32_t offset = 0;
    // With a 352800-byte buffer (halfBytes 176400): a write cursor at 100000 fills the second half
    // at offset 176400; write and play cursors both past 176400 fill the first half; a write
    // cursor past the middle with play not yet past it waits.
    if (!initial) {
        if (write < halfBytes) {
            half = 2;
            offset = halfBytes;
        } else if (play <= halfBytes) {
            return true;
        }
    }
    // Each half is filled once per lap; a repeat of the last half only checks whether a play-once
    // buffer has run out, that is, whether its play cursor has reached the write cursor.
    if (half == mLastHalf)
        return !(mPlayOnce && play >= write);

    mLastHalf = half;
    // E.g. a countdown of 352800 drops to 176400 at the first switch after the end and to 0 at the
    // second, which stops the stream.
    if (mDataEnded) {
        mEndCountdown -= halfBytes;
        // A queued spooler keeps the stream going, so the chained sound can take over in a later
        // fill.
        if (mEndCountdown <= 0 && !mQueuedSpooler) {
            SoundFailed(mBuffer->Stop(), kSoundStreamModule, kLineStopAtEnd);
            mSpooler.reset();
            return false;
        }
    }

    void* region = nullptr;
    uint32_t regionBytes = 0;
    // Only the first region is requested: the lock covers exactly one half starting at 0 or
    // halfBytes, so it does not wrap.
    if (SoundFailed(mBuffer->Lock(offset, halfBytes, &region, &regionBytes, nullptr, nullptr),
                    kSoundStreamModule, kLineLock))
        return false;
    uint32_t written = 0;
    if (mSpooler)
        mDataEnded = !mSpooler->Fill(regionBytes, region, written, mLoop);
    else
        mDataEnded = true;
    // When the data ends and a sound is queued, the switch happens inside this same half.
    if (mDataEnded && mQueuedSpooler) {
        TakeQueuedSpooler();
        if (written < regionBytes) {
            // The next sound starts right after the last byte of this one.
            uint32_t more = 0;
            // Rewound so the queued data is read from its start.
            mSpooler->Rewind();
            mDataEnded =
                !mSpooler->Fill(regionBytes - written, static_cast<uint8_t*>(region) + written, more, mLoop);
        }
    }
    // An unlock failure is logged but does not end the stream.
    SoundFailed(mBuffer->Unlock(region, regionBytes, nullptr, 0), kSoundStreamModule, kLineUnlock);
    return true;
}

void TSoundStream::SetVolume(float volume)
{
    TSoundLockGuard lock;
    // With no buffer, the call does nothing beyond this conversion.
    const int32_t deviceVolume = TSoundManager::DeviceVolume(volume);
    if (!mBuffer)
        return;
    uint32_t status = 0;
    // A lost buffer is restored before the volume is set; a failed status query skips the restore
    // and still sets the volume.
    if (!SoundFailed(mBuffer->GetStatus(&status), kSoundStreamModule, kLineGetStatus) &&
        (status & os::kStatusBufferLost))
        SoundFailed(mBuffer->Restore(), kSoundStreamModule, kLineRestore);
    SoundFailed(mBuffer->SetVolume(deviceVolume), kSoundStreamModule, kLineSetVolume);
}

void TSoundStream::SetPaused(bool pause)
{
    TSoundLockGuard lock;
    if (mBuffer) {
        if (pause) {
            mPaused = true;
            SoundFailed(mBuffer->Stop(), kSoundStreamModule, kLinePause);
            // A pause on purpose clears the suspension, so reactivation does not resume this
            // stream.
            mSuspended = false;
        } else {
            mPaused = false;
            // Resuming goes through Play with the stored mode, so it respects an inactive manager
            // and applies the group volume.
            Play(mPlayOnce);
        }
    }
    if (pause)
        mClock.Pause();
    else
        mClock.Start();
}

void TSoundStream::SetSuspended(bool suspend)
{
    TSoundLockGuard lock;
    if (suspend) {
        // A stream that is already paused is left alone and not marked, so activation will not
        // start it.
        if (!mPaused) {
            SetPaused(true);
            // Set after SetPaused, which clears it.
            mSuspended = true;
        }
    } else if (mSuspended) {
        SetPaused(false);
        mSuspended = false;
    }
}

void TSoundStream::Stop(bool release)
{
    TSoundLockGuard lock;
    // The destructor sets mStopped, so Stop does nothing on a stream being destroyed.
    if (mStopped)
        return;
    mStopped = true;
    if (mBuffer)
        SoundFailed(mBuffer->Stop(), kSoundStreamModule, kLineStop);
    // Queued data is dropped, so nothing chains after a stop.
    mQueuedSpooler.reset();
    mQueuedData.reset();
    if (!mManager)
        return;
    // Last: without release this may destroy the stream.
    if (release)
        mManager->ReleaseStream(this);
    else
        mManager->RemoveStream(this);
}

bool TSoundStream::QueueSpooler(const std::shared_ptr<TStreamNotify>& data,
                                std::unique_ptr<TStreamSpooler>& spooler)
{
    TSoundLockGuard lock;
    // Refused only after Create succeeded and the countdown reached zero; a stream that never
    // created a buffer always accepts. On refusal the spooler is left with the caller.
    if (mCreated && mDataEnded && mEndCountdown <= 0)
        return false;
    mQueuedData = data;
    mQueuedSpooler = std::move(spooler);
    return true;
}

void TSoundStream::TakeQueuedSpooler()
{
    TSoundLockGuard lock;
    // Called from both the timed and the buffered path; the old spooler is destroyed here.
    mSpooler = std::move(mQueuedSpooler);
    mDataEnded = false;
    // The new data plays out in full, whatever the old one had counted down.
    mEndCountdown = mBufferBytes;
    // The data that ended becomes the notify target that Service reports, replacing any earlier
    // target.
    mNotifyTarget = mCurrentData;
    mCurrentData = mQueuedData;
    mQueuedData.reset();
    // The instance moves on to its next sound and is linked to this stream again.
    if (std::shared_ptr<TSoundInstance> instance = mInstance.lock()) {
        instance->AdvanceToNext();
        instance->SetStream(this);
    }
}

void TSoundStream::SetInstance(const std::shared_ptr<TSoundInstance>& instance)
{
    TSoundLockGuard lock;
    mInstance = instance;
}
