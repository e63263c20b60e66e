#pragma once
// A task due by time. It becomes due at mDueTime on its clock (the platform
// time when it has none), runs Animate, and is rescheduled by its period.
// More than a second late it resynchronises to now instead of bursting; with
// catch-up set it runs again until its due time is ahead of the clock.
//
// Stopping is a state of its own: every int is a possible due time, so no
// due-time value can mean "stopped".

#include "core/platform/task.h"

class TClock;

class TAnimTask : public TTask {
public:
    // Due at once on `clock` (not owned; nullptr: the platform time; when
    // the clock goes first, the task moves to the platform time).
    explicit TAnimTask(TClock* clock = nullptr);
    ~TAnimTask() override;
    TAnimTask(const TAnimTask&) = delete;
    TAnimTask& operator=(const TAnimTask&) = delete;

    // Per-frame pass: the frame-ready flag. Due pass: not stopped and the
    // clock has reached the due time.
    bool IsReady(int pass) override;
    // Advances the due time and runs Animate (see the header comment).
    // False (from Animate) means finished.
    bool DoTask() override;
    // Stopped, or on a paused clock: never by time.
    uint32_t MsUntilDue() override;
    // The task's work; false means finished.
    virtual bool Animate() = 0;

    // The time on this task's clock.
    int GetTime() const;
    // Next due in `delay` ms, counted from now when `fromNow` or when the
    // task is stopped, else from the current due time. `repeat` keeps
    // `delay` as the period (0: one shot). Clears the stopped state.
    void Schedule(int delay, bool repeat, bool fromNow, bool catchUp);
    // Milliseconds past the due time (negative before it); -1 when stopped.
    int GetLateness() const;
    // Never due again until the next Schedule.
    void Stop();
    void SetFrameReady(bool ready) { mFrameReady = ready; }
    // Moves the task to another clock (nullptr: the platform time), keeping
    // the distance to its due time.
    void SetClock(TClock* clock);

private:
    // Into and out of the clock's list of its tasks.
    void Attach();
    void Detach();

    bool mFrameReady = false;
    bool mStopped = false;
    int mDueTime = 0;
    int mPeriod = 0; // ms; 0 for a one-shot schedule
    bool mFromNow = false;
    bool mCatchUp = false;
    TClock* mClock = nullptr;
};
