#pragma once
// The sound lock: the sound manager's one mutex, which every stream, spooler
// and data-source operation holds, on the main thread and on the sound
// thread alike. Its owner may take it again. Without a sound manager it is
// nothing.

class TSoundManager;

// Take and release the running sound manager's lock, when there is one.
void SoundLock();
void SoundUnlock();

// Holds the sound lock of the manager that runs when it is made, for its
// lifetime.
class TSoundLockGuard {
public:
    TSoundLockGuard();
    ~TSoundLockGuard();
    TSoundLockGuard(const TSoundLockGuard&) = delete;
    TSoundLockGuard& operator=(const TSoundLockGuard&) = delete;

private:
    TSoundManager* mManager;
};
