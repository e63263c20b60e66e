/*
 * Runs a task on a wrapping millisecond clock. The constructor joins the clock's task list,
 * IsReady and MsUntilDue compare the clock to the due time, and DoTask advances the due time by
 * the period before each Animate. Every time comparison goes through the signed distance, so
 * ordering holds across the clock's wrap while the two times stay within about 24 days of each
 * other.
 */
#include "core/platform/animtask.h"

#include "core/platform/clock.h"
#include "core/platform/platformtime.h"

#include <algorithm>
#include <cstdint>

namespace {

// a - b as a signed distance on the wrapping 32-bit clock.
int Distance(int a, int b)
{
    // For a just past the wrap (INT_MIN + 4) and b just before it (INT_MAX), the result is 5,
    // where plain int subtraction would overflow.
    return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int Add(int a, int b)
{
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int kResyncLateness = 1000;

} // namespace

TAnimTask::TAnimTask(TClock* clock) : mClock(clock)
{
    Attach();
    mDueTime = GetTime();
}

TAnimTask::~TAnimTask()
{
    Detach();
}

void TAnimTask::Attach()
{
    if (mClock)
        mClock->mTasks.push_back(this);
}

void TAnimTask::Detach()
{
    if (!mClock)
        return;
    std::vector<TAnimTask*>& tasks = mClock->mTasks;
    tasks.erase(std::remove(tasks.begin(), tasks.end(), this), tasks.end());
}

int TAnimTask::GetTime() const
{
    return mClock ? mClock->GetTime() : static_cast<int>(GetPlatformTime());
}

bool TAnimTask::IsReady(int pass)
{
    if (pass == kTaskPassFrame)
        return mFrameReady;
    return !mStopped && Distance(GetTime(), mDueTime) >= 0;
}

bool TAnimTask::DoTask()
{
    int now = GetTime();
    // More than 1000 ms late, the due time restarts from now, so the loop below runs once instead
    // of catching up every missed period.
    if (Distance(now, mDueTime) > kResyncLateness)
        mDueTime = GetTime();
    bool result;
    do {
        // Example with catch-up and not from now: period 100, due 1000, now 1250. The due time
        // becomes 1100, then 1200, then 1300, so Animate runs three times.
        mDueTime = Add(mFromNow ? now : mDueTime, mPeriod);
        result = Animate();
        // Catching up needs a positive period: with none the due time would
        // never get ahead of the clock. The signed distance keeps a wrap of
        // the clock from turning into billions of rounds.
    } while (result && mCatchUp && mPeriod > 0 && !mStopped && Distance(mDueTime, now) < 0);
    return result;
}

uint32_t TAnimTask::MsUntilDue()
{
    if (mStopped || (mClock && mClock->IsPaused()))
        return kNeverDue;
    // With the due time at 1200 and the clock at 1000 this gives 200; a due time already passed
    // gives 0.
    return static_cast<uint32_t>(std::max(0, -Distance(GetTime(), mDueTime)));
}

void TAnimTask::Schedule(int delay, bool repeat, bool fromNow, bool catchUp)
{
    mFromNow = fromNow;
    mCatchUp = catchUp;
    // A stopped task's due time is stale, so the delay is counted from now.
    int base = (fromNow || mStopped) ? GetTime() : mDueTime;
    mStopped = false;
    mDueTime = Add(base, delay);
    mPeriod = repeat ? delay : 0;
}

int TAnimTask::GetLateness() const
{
    if (mStopped)
        return -1;
    return Distance(GetTime(), mDueTime);
}

void TAnimTask::Stop()
{
    mStopped = true;
    mFrameReady = false;
}

void TAnimTask::SetClock(TClock* clock)
{
    int lateness = GetLateness();
    Detach();
    mClock = clock;
    Attach();
    // The new due time is the new clock's time minus the old lateness, so a task 200 ms early
    // (-200) stays 200 ms early on the new clock.
    if (!mStopped)
        mDueTime = Distance(GetTime(), lateness);
}
