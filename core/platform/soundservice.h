#pragma once
// What the platform asks of the sound manager. The sound system is built on
// the platform, so the platform cannot name its classes; it owns this
// interface instead, and the sound manager implements it. The program hands
// the platform a maker for it (TPlatformServices).
//
// Main thread only.

class TSoundService {
public:
    virtual ~TSoundService() = default;

    // Starts the sound output; true on success. The start-up ignores it.
    virtual bool Init() = 0;
    // Main-thread sound service, run first on every idle pass.
    virtual void Service() = 0;
    // False pauses every playing stream, true resumes them and applies the
    // volumes again.
    virtual void SetActive(bool active) = 0;
    // Volume 0..1 of a group; -1 is the master volume.
    virtual float GetGroupVolume(int group) const = 0;
    // Stores the master volume (0..1) and applies all volumes again.
    virtual void SetMasterVolume(float volume) = 0;
};
