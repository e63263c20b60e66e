#include "game/shell/audio/audiomanager.h"

#include "core/sound/sound.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundmanager.h"

#include <algorithm>

vpCAudioManager& vpCAudioManager::Instance()
{
    static vpCAudioManager player;
    return player;
}

vpCAudioManager::~vpCAudioManager()
{
    Release();
}

std::shared_ptr<TSoundInstance> vpCAudioManager::Play(const std::string& name, bool loop, bool music)
{
    auto cached = mCache.find(name);
    if (cached == mCache.end()) {
        // Effects are short and frequent: held in memory. Music streams.
        std::shared_ptr<TSound> loaded =
            TSound::Get(TString(name.data(), int(name.size())), !music, music ? kMusicGroup : kEffectsGroup);
        // A failed load stays cached empty, so it is not retried (and not
        // logged again) before the next StopAll.
        cached = mCache.emplace(name, std::move(loaded)).first;
    }
    const std::shared_ptr<TSound>& sound = cached->second;
    if (!sound)
        return nullptr;
    std::shared_ptr<TSoundInstance> instance = sound->Play(loop);
    // No sound manager: nothing plays, and there is no end to wait for.
    if (!instance)
        return nullptr;
    auto record = std::make_unique<SPlaying>();
    if (!loop)
        record->completed = std::make_unique<SCompleted>(this);
    record->instance = instance;
    SCompleted* callback = record->completed.get();
    mPlaying.push_back(std::move(record));
    instance->SetSound(callback, nullptr);
    return instance;
}

void vpCAudioManager::StopAll()
{
    // Stopping reports each end at once, which removes those records here.
    if (TSoundManager* manager = GetSoundManager())
        manager->StopStreams(-1);
    Release();
}

void vpCAudioManager::SetMasterVolume(float volume)
{
    if (TSoundManager* manager = GetSoundManager())
        manager->SetMasterVolume(volume);
}

void vpCAudioManager::Release()
{
    // Moved out first: destroying a callback unregisters it, and nothing
    // may reach this list while it is being emptied.
    std::vector<std::unique_ptr<SPlaying>> playing = std::move(mPlaying);
    mPlaying.clear();
    playing.clear();
    std::map<std::string, std::shared_ptr<TSound>> cache = std::move(mCache);
    mCache.clear();
}

bool vpCAudioManager::Holds(const std::shared_ptr<TSoundInstance>& instance) const
{
    return std::any_of(mPlaying.begin(), mPlaying.end(),
                       [&](const std::unique_ptr<SPlaying>& record) { return record->instance == instance; });
}

void vpCAudioManager::OnSoundCompleted(const std::shared_ptr<TSoundInstance>& instance)
{
    auto found = std::find_if(mPlaying.begin(), mPlaying.end(), [&](const std::unique_ptr<SPlaying>& record) {
        return record->instance == instance;
    });
    if (found == mPlaying.end())
        return;
    // The record's callback is normally the one running; the sound layer
    // does not touch it after this returns.
    std::unique_ptr<SPlaying> record = std::move(*found);
    mPlaying.erase(found);
}

void vpCAudioManager::SCompleted::OnComplete(const std::shared_ptr<TSoundInstance>& instance,
                                             const std::shared_ptr<TSound>&)
{
    mOwner->OnSoundCompleted(instance);
}
