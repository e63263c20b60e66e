#pragma once
// A pausable millisecond clock over the platform time. Window animations run
// on their modal window's clock, so they stand still while it is paused.
//
// Times are int milliseconds; differences are taken in unsigned 32-bit
// arithmetic so the platform time may wrap.

class TClock {
public:
    // Paused, never started, reading 0.
    TClock() = default;
    virtual ~TClock() = default;

    // Paused: the time at which it was paused. Running: time since the last
    // reset plus the reset value, less the time spent paused since then.
    int GetTime() const;
    // Restarts the count at `time` (the pause total is cleared); returns time.
    int Reset(int time);
    // Resumes a paused clock. The first start resets it to 0 and returns 0;
    // later starts return the length of the pause just ended. A running clock
    // is left alone and 0 is returned.
    int Start();
    // Freezes the clock. Returns true when it was already paused (nothing
    // changes), false when this call paused it.
    bool Pause();
    // Resets to 0 and pauses; the next Start is not a first start.
    void Stop();

    bool IsPaused() const { return mPaused; }

private:
    bool mPaused = true;
    bool mStarted = false;
    int mBase = 0;        // platform time of the last reset
    int mOffset = 0;      // clock time at the last reset
    int mPausedAt = 0;    // clock time when paused
    int mPausedTotal = 0; // paused milliseconds since the last reset
};
