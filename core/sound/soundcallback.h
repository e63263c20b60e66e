#pragma once
// What an owner of a playing instance implements to hear of its end. It is
// told once per instance, on the main thread from the sound manager's
// service pass (or when the instance is stopped), with the sound lock held:
// it may play or stop sounds, and it may destroy itself.
//
// A callback remembers the instances that name it; destroying it
// unregisters it from those that still live, so none calls it afterwards.

#include <map>
#include <memory>
#include <set>

class TSound;
class TSoundInstance;

class TSoundCallBack {
public:
    TSoundCallBack() = default;
    virtual ~TSoundCallBack();
    TSoundCallBack(const TSoundCallBack&) = delete;
    TSoundCallBack& operator=(const TSoundCallBack&) = delete;

    // `next` is the sound that had been queued after the instance but was
    // not started (empty in the normal case).
    virtual void OnComplete(const std::shared_ptr<TSoundInstance>& instance,
                            const std::shared_ptr<TSound>& next) = 0;

    void Watch(const std::shared_ptr<TSoundInstance>& instance) { mWatched.insert(instance); }
    void Unwatch(const std::shared_ptr<TSoundInstance>& instance) { mWatched.erase(instance); }
    size_t GetWatchedCount() const { return mWatched.size(); }

private:
    std::set<std::weak_ptr<TSoundInstance>, std::owner_less<std::weak_ptr<TSoundInstance>>> mWatched;
};
