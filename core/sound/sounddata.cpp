#include "core/sound/sounddata.h"

#include "core/sound/sound.h"
#include "core/sound/soundcallback.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundlock.h"
#include "core/sound/soundmanager.h"
#include "core/sound/soundstream.h"

void TSoundData::Notify(TSoundStream& stream)
{
    TSoundLockGuard lock;
    // Callbacks may drop the last hold on the sound or on this data.
    std::shared_ptr<TSoundData> self = shared_from_this();
    stream.ClearNotifyTarget();
    std::shared_ptr<TAsset> owner = mOwner ? mOwner->weak_from_this().lock() : nullptr;
    TSoundManager* manager = GetSoundManager();
    const bool tell = !(manager && manager->IsShuttingDown());
    std::shared_ptr<TSoundInstance> instance = stream.GetInstance().lock();
    if (!instance)
        return;
    std::shared_ptr<TSound> next = instance->GetNext();
    instance->SetNext(std::weak_ptr<TSound>());
    if (TSoundCallBack* callback = instance->GetCallBack()) {
        // Told once per instance: the callback may be gone after this call.
        instance->SetCallBack(nullptr);
        callback->Unwatch(instance);
        if (tell)
            callback->OnComplete(instance, next);
    }
    if (!next)
        mInstances.erase(instance);
}
