#pragma once
// One playing occurrence of a sound, with the stream that plays it, the
// sound it plays now, a sound queued to follow it on the same stream, and
// the callback its owner registered for its end. It owns none of them: the
// stream belongs to the sound manager (and unlinks itself when destroyed),
// the sounds to their owners, the callback to whoever registered it.
//
// Main thread, except that the sound thread moves a chained instance on to
// its next sound; both do so under the sound lock.

#include <memory>

class TSound;
class TSoundCallBack;
class TSoundStream;

class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
public:
    TSoundInstance(TSoundStream* stream, const std::shared_ptr<TSound>& sound);
    virtual ~TSoundInstance() = default;
    TSoundInstance(const TSoundInstance&) = delete;
    TSoundInstance& operator=(const TSoundInstance&) = delete;

    // Registers `callback` for this instance's end and, with `next`, queues
    // that sound to follow without a gap (when the stream still takes it).
    // Both empty unregisters. Nothing happens once the current sound is gone.
    void SetSound(TSoundCallBack* callback, const std::shared_ptr<TSound>& next);

    TSoundStream* GetStream() const { return mStream; }
    void SetStream(TSoundStream* stream) { mStream = stream; }
    std::shared_ptr<TSound> GetSound() const { return mSound.lock(); }
    void SetCurrentSound(const std::weak_ptr<TSound>& sound) { mSound = sound; }
    std::shared_ptr<TSound> GetNext() const { return mNext.lock(); }
    void SetNext(const std::weak_ptr<TSound>& next) { mNext = next; }
    TSoundCallBack* GetCallBack() const { return mCallBack; }
    void SetCallBack(TSoundCallBack* callback) { mCallBack = callback; }
    // The next sound becomes the current one (the stream took it over).
    void AdvanceToNext()
    {
        mSound = mNext;
        mNext.reset();
    }

private:
    TSoundStream* mStream;
    std::weak_ptr<TSound> mSound;
    std::weak_ptr<TSound> mNext;
    TSoundCallBack* mCallBack = nullptr;
};
