#pragma once
// The sound manager: the output device, the streams that play, the group
// and master volumes, and the sound thread that keeps every stream's device
// buffer filled.
//
// The sound thread wakes every 50 ms and, under the sound lock, runs the
// refill pass, which acts only when more than 500 ms have passed on its
// clock since the last one: each stream refills the free half of its
// two-second buffer (a half lasts a second, so there is always about half a
// second in hand). Streams that finish there are parked on the release list;
// the main thread destroys them in Service, which is where their owners hear
// of the end (a stopped stream tells them at once, also on the main thread).
// Without an output device everything runs the same, silently, and streams
// time themselves.
//
// Volumes are linear, 0..1; a stream plays at master x its group's volume
// (the master alone for a group without an entry). The platform makes the
// manager (through the maker the program hands it), initialises it once,
// services it on every idle pass and tells it about activation; it reaches
// it only through TSoundService. Public operations are for the main thread.

#include "core/os/audio/audiodevice.h"
#include "core/platform/clock.h"
#include "core/platform/soundservice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TSoundStream;

// What tests replace of the sound thread's surroundings.
struct TSoundThreadHooks {
    // The pause between wakes; must return early once `wake` was called.
    // Empty: a timed wait on the manager's own condition.
    std::function<void(uint32_t ms)> wait;
    std::function<void()> wake;
    // Starts the thread; empty: std::thread. An unjoinable result means the
    // thread could not be started.
    std::function<std::thread(std::function<void()> body)> start;
};

class TSoundManager : public TSoundService {
public:
    static constexpr uint32_t kWakeMs = 50;
    static constexpr int kRefillMs = 500;
    // The output format set on the primary buffer.
    static constexpr uint32_t kOutputRate = 44100;

    TSoundManager();
    explicit TSoundManager(TSoundThreadHooks hooks);
    // Stops and joins the thread, then destroys the parked and the playing
    // streams (no completion is reported any more) and the device.
    ~TSoundManager() override;
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Starts the sound thread, then opens the device and its primary buffer;
    // true once the device is ready. A failed device is logged and not
    // retried: the manager then runs without one.
    bool Init() override;
    bool IsInitialised() const { return mInitialised; }
    bool IsShuttingDown() const { return mShuttingDown; }
    bool IsActive() const { return mActive; }
    // Null until Init has opened it.
    os::TAudioDevice* GetDevice() const { return mDevice.get(); }

    // The sound lock (recursive).
    void Lock() { mMutex.lock(); }
    void Unlock() { mMutex.unlock(); }

    // A new stream joins the end of the playing list (its constructor).
    void AddStream(const std::shared_ptr<TSoundStream>& stream);
    // A playing stream moves to the release list, to be destroyed by the
    // next Service.
    void ReleaseStream(TSoundStream* stream);
    // The stream leaves both lists; it is destroyed here unless someone else
    // holds it.
    void RemoveStream(TSoundStream* stream);
    size_t GetPlayingCount();
    size_t GetReleasedCount();

    // The refill pass (sound thread, under the lock).
    void Update();
    // Main thread, once per idle pass: destroys the released streams, then
    // tells the owners of streams that switched to a queued sound.
    void Service() override;

    // Stops every stream of `group` (every stream for -1); each is destroyed
    // at once unless someone else holds it.
    void StopStreams(int group);

    // master x the group's volume, or the master alone without an entry.
    float GetGroupVolume(int group) const override;
    void SetGroupVolume(int group, float volume);
    // Clamped to 0..1.
    void SetMasterVolume(float volume) override;
    void ApplyVolumes();
    // Sets the stream to its group's volume, nudged 0.05 aside first so
    // the device hears a change even where it rounds the value.
    void ApplyVolume(TSoundStream& stream);
    // False pauses every stream; true resumes those it paused, starts those
    // started meanwhile, and applies the volumes again.
    void SetActive(bool active) override;

    // The attenuation in hundredths of a decibel for a volume: the volume
    // clamped to 0..1, then -(1 - v) x 5000 truncated, and silence (-10000)
    // for 0.
    static int32_t DeviceVolume(float volume);

private:
    void ThreadMain();
    void Wait(uint32_t ms);
    void Wake();
    void RestartRefillClock();

    TSoundThreadHooks mHooks;
    TClock mRefillClock;
    bool mInitialised = false;
    std::atomic<bool> mShuttingDown{false};
    bool mActive = true;

    std::unique_ptr<os::TAudioDevice> mDevice;
    std::vector<std::shared_ptr<TSoundStream>> mPlaying;
    std::vector<std::shared_ptr<TSoundStream>> mReleased;
    std::map<int, float> mGroupVolumes;
    float mMasterVolume = 1.0f;

    mutable std::recursive_mutex mMutex;
    std::atomic<bool> mStop{false};
    std::thread mThread;
    std::mutex mWaitMutex;
    std::condition_variable mWaitCondition;
};

// The maker the program hands the platform.
std::unique_ptr<TSoundService> MakeSoundManager();
// The sound manager that runs: the one made last that still lives (the
// platform's in the program); null when there is none.
TSoundManager* GetSoundManager();
