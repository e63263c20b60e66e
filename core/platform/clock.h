#pragma once
// A pausable millisecond clock over the platform time. Window animations run
// on their modal window's clock, so they stand still while it is paused.
//
// Times are int milliseconds; differences are taken in unsigned 32-bit
// arithmetic so the platform time may wrap.
//
// A clock knows the tasks timed by it: when it goes, they move to the
// platform time, so a task that outlives its window's clock never reads a
// clock that is gone. Main thread only, as the tasks are.

#include <vector>

class TAnimTask;

class TClock {
public:
    // Paused, never started, reading 0.
    TClock() = default;
    virtual ~TClock();
    // A copy takes the time, not the tasks: they stay with their clock.
    TClock(const TClock& other) { CopyTime(other); }
    TClock& operator=(const TClock& other)
    {
        CopyTime(other);
        return *this;
    }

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
    friend class TAnimTask;

    void CopyTime(const TClock& other);

    std::vector<TAnimTask*> mTasks;
    bool mPaused = true;
    bool mStarted = false;
    int mBase = 0;        // platform time of the last reset
    int mOffset = 0;      // clock time at the last reset
    int mPausedAt = 0;    // clock time when paused
    int mPausedTotal = 0; // paused milliseconds since the last reset
};
