#pragma once
// Feeds a stream from a data source at its own byte position. One source
// serves every spooler of a sound, each reading where it is. Fills run under
// the sound lock.

#include <cstdint>
#include <memory>

class TSoundDataSource;

class TStreamSpooler {
public:
    explicit TStreamSpooler(std::shared_ptr<TSoundDataSource> source);
    virtual ~TStreamSpooler() = default;
    TStreamSpooler(const TStreamSpooler&) = delete;
    TStreamSpooler& operator=(const TStreamSpooler&) = delete;

    // Zeroes `bytes` bytes at `destination` and copies the next data into
    // them; `written` says how much came. With `loop` the data wraps to its
    // start, so a loop point can fall anywhere in the fill. False once the
    // data has ended without looping; a source with nothing to give has
    // ended even when looping.
    virtual bool Fill(uint32_t bytes, void* destination, uint32_t& written, bool loop);
    // Moves to the frame `seconds` into the data; past the end is the end.
    virtual void SetPosition(float seconds);
    // Seconds of data in the source.
    virtual float GetDuration() const;
    void Rewind() { SetPosition(0.0f); }

    uint32_t GetPosition() const { return mPosition; }

private:
    std::shared_ptr<TSoundDataSource> mSource;
    uint32_t mPosition = 0;
};
