#include "core/sound/soundcallback.h"

#include "core/sound/soundinstance.h"
#include "core/sound/soundlock.h"

TSoundCallBack::~TSoundCallBack()
{
    TSoundLockGuard lock;
    auto watched = std::move(mWatched);
    for (const std::weak_ptr<TSoundInstance>& entry : watched) {
        std::shared_ptr<TSoundInstance> instance = entry.lock();
        // An instance that moved on to another callback keeps it.
        if (!instance || instance->GetCallBack() != this)
            continue;
        instance->SetSound(nullptr, nullptr);
        // Also when its sound is gone, it must not point here any more.
        instance->SetCallBack(nullptr);
    }
}
