#pragma once
// The sound manager: made by the platform once the main window exists
// (through the maker the program hands it), serviced on every idle pass,
// told about activation changes, and asked for and given the master volume
// by the game state's "mute".
//
// What stands so far is its state: the master volume and the active flag.
// Streams, the sound thread and the output device join with the sound
// subsystem and the audio layer; until then Init reports that there is no
// output.
//
// The platform reaches it only through TSoundService. Main thread only.

#include "core/platform/log.h"
#include "core/platform/soundservice.h"

#include <memory>

class TSoundManager : public TSoundService {
public:
    TSoundManager();
    ~TSoundManager() override;
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Starts the sound output; true on success. The start-up ignores it.
    bool Init() override
    {
        // No output device exists to open yet; say so rather than pretend.
        LogMessage("Sound: no sound output available, playing silently");
        return false;
    }
    // Main-thread sound service, run first on every idle pass.
    void Service() override {}
    // False pauses every playing stream, true resumes them and applies the
    // volumes again.
    void SetActive(bool active) override { mActive = active; }
    bool IsActive() const { return mActive; }
    // Volume 0..1 of a group; -1 is the master volume. Groups come with
    // the streams; until then each plays at full volume.
    float GetGroupVolume(int group) const override { return group == -1 ? mMasterVolume : 1.0f; }
    // Stores the master volume (0..1) and applies all volumes again.
    void SetMasterVolume(float volume) override { mMasterVolume = volume; }

private:
    float mMasterVolume = 1.0f;
    bool mActive = true;
};

// The maker the program hands the platform.
std::unique_ptr<TSoundService> MakeSoundManager();
// The platform's sound manager; null before InitSound, after shutdown, and
// when the platform was given another sound service (tests).
TSoundManager* GetSoundManager();
