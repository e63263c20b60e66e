/*
 * Constructs instances and hands SetSound, under the sound lock, to the sound the instance
 * currently plays.
 */
#include "core/sound/soundinstance.h"

#include "core/sound/sound.h"
#include "core/sound/soundlock.h"

TSoundInstance::TSoundInstance(TSoundStream* stream, const std::shared_ptr<TSound>& sound)
    : mStream(stream), mSound(sound)
{
}

void TSoundInstance::SetSound(TSoundCallBack* callback, const std::shared_ptr<TSound>& next)
{
    TSoundLockGuard lock;
    // shared_from_this requires this instance to be owned by a shared_ptr.
    if (std::shared_ptr<TSound> sound = mSound.lock())
        sound->SetInstanceSound(shared_from_this(), callback, next);
}
