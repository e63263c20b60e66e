#pragma once
// The game's sound player: music, ambient loops and effects by file name.
// Each file is loaded once and kept (effects preloaded in group 1000, music
// streamed in group 1001, as chosen by the file's first play), and every
// instance started is remembered until it ends or until StopAll, which the
// game calls whenever it changes screens.
//
// An effect's end is matched to its own record by instance, so the same
// file playing twice keeps both records until each one's own end.
//
// Main thread only; completions arrive there from the sound manager's
// service pass or from a stop.

#include "core/platform/tstring.h"
#include "core/sound/soundcallback.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TSound;
class TSoundInstance;

class vpCAudioManager {
public:
    static constexpr int kEffectsGroup = 1000;
    static constexpr int kMusicGroup = 1001;

    // The one player, made empty on first use; it lives until program exit.
    static vpCAudioManager& Instance();

    vpCAudioManager() = default;
    // Empties the player without stopping streams (see Release).
    ~vpCAudioManager();
    vpCAudioManager(const vpCAudioManager&) = delete;
    vpCAudioManager& operator=(const vpCAudioManager&) = delete;

    // Starts `name` once more: looping until StopAll, or once. A name that
    // loads nothing plays nothing until the next StopAll. The instance
    // started, empty when nothing plays.
    std::shared_ptr<TSoundInstance> Play(const std::string& name, bool loop, bool music);
    // Stops every stream of every group (also those this player did not
    // start), then forgets the records and the loaded sounds.
    void StopAll();
    // The sound manager's master volume (0..1); the player keeps no copy.
    void SetMasterVolume(float volume);
    // Forgets the records and the loaded sounds without stopping anything.
    // The program calls it before the sound manager shuts down, so nothing
    // of the player outlives the manager.
    void Release();

    // The end of `instance`, from its record's callback.
    void OnSoundCompleted(const std::shared_ptr<TSoundInstance>& instance);

    // Records still held: effects not yet ended and every loop.
    size_t GetPlayingCount() const { return mPlaying.size(); }
    size_t GetCachedCount() const { return mCache.size(); }
    // Whether a record holds `instance`.
    bool Holds(const std::shared_ptr<TSoundInstance>& instance) const;

    // Tells the player of its record's instance ending.
    class SCompleted : public TSoundCallBack {
    public:
        explicit SCompleted(vpCAudioManager* owner) : mOwner(owner) {}
        void OnComplete(const std::shared_ptr<TSoundInstance>& instance,
                        const std::shared_ptr<TSound>& next) override;

    private:
        vpCAudioManager* mOwner;
    };

private:
    struct SPlaying {
        std::unique_ptr<SCompleted> completed; // null for a loop
        std::shared_ptr<TSoundInstance> instance;
    };

    std::map<std::string, std::shared_ptr<TSound>> mCache;
    std::vector<std::unique_ptr<SPlaying>> mPlaying;
};
