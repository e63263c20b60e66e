#pragma once
// Told when a stream stops playing a sound's data: a sound's data learns
// this way that one of its instances has ended (or has moved on to a queued
// sound). Main thread, under the sound lock.

class TSoundStream;

class TStreamNotify {
public:
    virtual ~TStreamNotify() = default;
    virtual void Notify(TSoundStream& stream) = 0;
};
