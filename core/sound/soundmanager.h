#pragma once
// The sound manager as the engine foundation sees it: created by the
// platform once the main window exists, serviced on every idle pass, told
// about activation changes, and asked for and given the master volume.
//
// This first version mixes nothing: it keeps the volumes so the game state's
// "mute" can save and restore them. Streams, groups and the sound thread
// arrive with the sound subsystem; everything here stays header-only until
// then so the platform library does not link against the sound library.

class TSoundManager {
public:
    TSoundManager() = default;
    virtual ~TSoundManager() = default;
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Starts the sound output; true on success. The start-up ignores it.
    virtual bool Init() { return true; }
    // Main-thread sound service, run first on every idle pass.
    virtual void Service() {}
    // False pauses every playing stream, true resumes them.
    virtual void SetActive(bool active) { mActive = active; }
    bool IsActive() const { return mActive; }
    // Volume 0..1 of a group; -1 is the master volume.
    virtual float GetGroupVolume(int group) const { return group == -1 ? mMasterVolume : 1.0f; }
    // Stores the master volume (0..1) and applies all volumes again.
    virtual void SetMasterVolume(float volume) { mMasterVolume = volume; }

private:
    float mMasterVolume = 1.0f;
    bool mActive = true;
};
