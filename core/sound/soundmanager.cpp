/*
 * Runs the output device, the stream lists and a background thread that calls Update periodically,
 * all guarded by one recursive mutex. Streams join mPlaying through AddStream; a refill pass that
 * finishes one moves it to mReleased, and Service on the main thread empties mReleased, so the
 * streams die there. Before streams are destroyed or walked, the lists are swapped or copied into
 * locals, so calls made during that work see consistent lists. The newest live manager is
 * published in gCurrent, which the free lock functions and TSoundLockGuard read.
 */
#include "core/sound/soundmanager.h"

#include "core/platform/log.h"
#include "core/sound/sounderror.h"
#include "core/sound/soundlock.h"
#include "core/sound/soundstream.h"
#include "core/sound/streamnotify.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// Set by each constructor and cleared by a destructor only while it still points at that manager,
// so destroying an older manager leaves a newer one published.
std::atomic<TSoundManager*> gCurrent{nullptr};

// Line codes of the manager's device calls in its failure lines.
constexpr int kLineCreateDevice = 163;
constexpr int kLineCreatePrimary = 183;

// Whichever way a list is searched, it holds each stream once.
std::shared_ptr<TSoundStream> TakeFrom(std::vector<std::shared_ptr<TSoundStream>>& list, TSoundStream* stream)
{
    // Linear search by raw pointer; a miss returns null and leaves the list untouched.
    auto found =
        std::find_if(list.begin(), list.end(), [stream](const auto& s) { return s.get() == stream; });
    if (found == list.end())
        return nullptr;
    // Moved out before the erase, so the caller, not the vector, holds what may be the last
    // reference.
    std::shared_ptr<TSoundStream> taken = std::move(*found);
    list.erase(found);
    return taken;
}

} // namespace

// Delegates with empty hooks, so the thread runs on std::thread and waits on the manager's own
// condition variable.
TSoundManager::TSoundManager() : TSoundManager(TSoundThreadHooks())
{
}

TSoundManager::TSoundManager(TSoundThreadHooks hooks) : mHooks(std::move(hooks))
{
    // Published before Init, so streams and lock guards made from now on already find this
    // manager.
    gCurrent.store(this);
}

TSoundManager::~TSoundManager()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // Set while holding the sound lock, so a pass already running finishes first and
        // ThreadMain's inner check then skips Update.
        mStop.store(true);
    }
    // Ends the thread's current wait, so the join does not sit out the rest of the interval.
    Wake();
    // A thread that never started has nothing to wait for.
    if (mThread.joinable())
        mThread.join();
    // Set after the join, so it is already true while the streams below are destroyed.
    mShuttingDown.store(true);
    std::vector<std::shared_ptr<TSoundStream>> released;
    std::vector<std::shared_ptr<TSoundStream>> playing;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        released.swap(mReleased);
        playing.swap(mPlaying);
    }
    // Destroyed outside the swap, as a stream's destruction comes back to
    // the lists.
    released.clear();
    playing.clear();
    // Released only after the streams held here, whose destructors still call Stop on their
    // buffers.
    mDevice.reset();
    TSoundManager* self = this;
    // On a mismatch, compare_exchange writes the current value into self and leaves the global as
    // it is.
    gCurrent.compare_exchange_strong(self, nullptr);
}

bool TSoundManager::Init()
{
    // A second call after a success returns true without touching anything.
    if (mInitialised)
        return true;
    // Starting the clock now makes the first refill pass wait more than kRefillMs after Init.
    RestartRefillClock();
    // In the code shown, mStop is set only by the destructor, so no thread is started for a
    // manager that is stopping.
    if (!mThread.joinable() && !mStop.load()) {
        std::function<void()> body = [this] { ThreadMain(); };
        try {
            // std::thread throws system_error when it cannot start; that case is caught and turned
            // into an unjoinable thread, which the check below reports.
            mThread = mHooks.start ? mHooks.start(body) : std::thread(body);
        } catch (const std::system_error&) {
            mThread = std::thread();
        }
        if (!mThread.joinable()) {
            LogMessage("TSoundManager::Init: the sound thread could not be started");
            return false;
        }
    }

    std::unique_ptr<os::TAudioDevice> device;
    // On a device failure SoundFailed logs it under the fixed line code and mDevice stays null, so
    // a stream's Create returns false and the stream times itself.
    if (SoundFailed(os::TAudioDevice::Create(device), kSoundManagerModule, kLineCreateDevice))
        return false;
    if (SoundFailed(device->CreatePrimaryBuffer(), kSoundManagerModule, kLineCreatePrimary))
        return false;
    os::TWaveFormat primary;
    primary.channels = 2;
    primary.rate = kOutputRate;
    primary.bits = 16;
    // As on the original device, the primary format is a wish: its result
    // does not matter.
    device->SetPrimaryFormat(primary);
    // The device and the flag are published together under the lock, because the sound thread may
    // already be running.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mDevice = std::move(device);
    mInitialised = true;
    return true;
}

void TSoundManager::RestartRefillClock()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mRefillClock.Stop();
    mRefillClock.Start();
}

void TSoundManager::ThreadMain()
{
    // Each cycle runs one Update under the sound lock, then sleeps up to kWakeMs outside it, so
    // the main thread can take the lock in between.
    while (!mStop.load()) {
        {
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            // Checked again under the lock: the destructor sets mStop while holding it, so no pass
            // starts once shutdown has begun.
            if (!mStop.load())
                Update();
        }
        Wait(kWakeMs);
    }
}

void TSoundManager::Wait(uint32_t ms)
{
    if (mHooks.wait) {
        mHooks.wait(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(mWaitMutex);
    // The predicate ends the wait early for a stop that arrives before or during it; otherwise the
    // wait times out after ms.
    mWaitCondition.wait_for(lock, std::chrono::milliseconds(ms), [this] { return mStop.load(); });
}

void TSoundManager::Wake()
{
    // Both the hook and the condition are signalled; notifying under mWaitMutex means a waiter
    // caught between its predicate check and its sleep does not miss the wake.
    if (mHooks.wake)
        mHooks.wake();
    std::lock_guard<std::mutex> lock(mWaitMutex);
    mWaitCondition.notify_all();
}

void TSoundManager::AddStream(const std::shared_ptr<TSoundStream>& stream)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mPlaying.push_back(stream);
}

void TSoundManager::ReleaseStream(TSoundStream* stream)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // A stream no longer on the playing list is ignored, so releasing it twice is harmless.
    if (std::shared_ptr<TSoundStream> taken = TakeFrom(mPlaying, stream))
        mReleased.push_back(std::move(taken));
}

void TSoundManager::RemoveStream(TSoundStream* stream)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::shared_ptr<TSoundStream> fromPlaying = TakeFrom(mPlaying, stream);
    std::shared_ptr<TSoundStream> fromReleased = TakeFrom(mReleased, stream);
    // The last references go here, with both lists already consistent.
}

size_t TSoundManager::GetPlayingCount()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mPlaying.size();
}

size_t TSoundManager::GetReleasedCount()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mReleased.size();
}

void TSoundManager::Update()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Gates the pass by elapsed time: at 520 ms on the clock it refills, at 480 ms it returns and
    // tries again on a later wake.
    if (mRefillClock.GetTime() <= kRefillMs)
        return;
    bool again = true;
    while (again) {
        again = false;
        mRefillClock.Stop();
        mRefillClock.Start();
        // From the back, and from the back again after each finished stream:
        // a stream refills a half only once, so asking twice is harmless.
        for (size_t i = mPlaying.size(); i-- > 0;) {
            TSoundStream* stream = mPlaying[i].get();
            // False means the stream finished; ReleaseStream erases it from mPlaying, which
            // invalidates the index, so the walk starts over.
            if (!stream->Update(false)) {
                ReleaseStream(stream);
                again = true;
                break;
            }
        }
    }
}

void TSoundManager::Service()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::vector<std::shared_ptr<TSoundStream>> released;
    // Swapped out first, so a stream released while these are destroyed lands on the fresh list
    // and waits for the next Service.
    released.swap(mReleased);
    // Finished streams die here, on the main thread, telling their owners.
    released.clear();
    for (size_t i = 0; i < mPlaying.size(); ++i) {
        // Held by value, which keeps the stream alive while its owner is notified.
        std::shared_ptr<TSoundStream> stream = mPlaying[i];
        if (std::shared_ptr<TStreamNotify> target = stream->GetNotifyTarget().lock())
            target->Notify(*stream);
    }
}

void TSoundManager::StopStreams(int group)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Walks a copy, because Stop(false) removes each stream from mPlaying while the loop runs; the
    // copy's reference is the one reset below.
    std::vector<std::shared_ptr<TSoundStream>> streams = mPlaying;
    for (std::shared_ptr<TSoundStream>& stream : streams) {
        if (group != -1 && stream->GetGroup() != group)
            continue;
        stream->Stop(false);
        // Unless someone else holds it, the stream dies now and its owner
        // hears of it during the walk.
        stream.reset();
    }
}

float TSoundManager::GetGroupVolume(int group) const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mGroupVolumes.find(group);
    // E.g. a master of 0.8 and a group volume of 0.5 give 0.4; a group that was never set gives
    // 0.8.
    return found == mGroupVolumes.end() ? mMasterVolume : mMasterVolume * found->second;
}

void TSoundManager::SetGroupVolume(int group, float volume)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // Stored unclamped, unlike the master; DeviceVolume clamps the product later.
        mGroupVolumes[group] = volume;
    }
    ApplyVolumes();
}

void TSoundManager::SetMasterVolume(float volume)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mMasterVolume = std::clamp(volume, 0.0f, 1.0f);
    }
    ApplyVolumes();
}

void TSoundManager::ApplyVolumes()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::vector<std::shared_ptr<TSoundStream>> streams = mPlaying;
    for (const std::shared_ptr<TSoundStream>& stream : streams)
        ApplyVolume(*stream);
}

void TSoundManager::ApplyVolume(TSoundStream& stream)
{
    const float volume = GetGroupVolume(stream.GetGroup());
    constexpr float kNudge = 0.05f;
    // Nudging toward the middle keeps the intermediate value inside 0..1: 0.3 goes via 0.35, and
    // 0.7 goes via 0.65.
    stream.SetVolume(volume < 0.5f ? volume + kNudge : volume - kNudge);
    stream.SetVolume(volume);
}

void TSoundManager::SetActive(bool active)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mActive = active;
    std::vector<std::shared_ptr<TSoundStream>> streams = mPlaying;
    for (const std::shared_ptr<TSoundStream>& stream : streams)
        stream->SetSuspended(!active);
    // ApplyVolume goes through SetVolume, which also restores a buffer the device reports as lost.
    if (active)
        ApplyVolumes();
}

int32_t TSoundManager::DeviceVolume(float volume)
{
    const float v = std::clamp(volume, 0.0f, 1.0f);
    // Anything that clamps to nothing is silence, not half-way down.
    if (v <= 0.0f)
        return os::kVolumeSilent;
    // E.g. 0.75 gives -(0.25) x 5000 = -1250 and 1.0 gives 0; 0.0001 gives -4999.5, which
    // truncates to -4999, so nothing above zero goes below -5000.
    return int32_t(-(1.0f - v) * 5000.0f);
}

std::unique_ptr<TSoundService> MakeSoundManager()
{
    return std::make_unique<TSoundManager>();
}

TSoundManager* GetSoundManager()
{
    return gCurrent.load();
}

void SoundLock()
{
    if (TSoundManager* manager = GetSoundManager())
        manager->Lock();
}

void SoundUnlock()
{
    if (TSoundManager* manager = GetSoundManager())
        manager->Unlock();
}

// The manager is captured once, so the destructor unlocks the same mutex even if another manager
// is published in the meantime.
TSoundLockGuard::TSoundLockGuard() : mManager(GetSoundManager())
{
    if (mManager)
        mManager->Lock();
}

TSoundLockGuard::~TSoundLockGuard()
{
    if (mManager)
        mManager->Unlock();
}
