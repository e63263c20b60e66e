/*
 * Tracks a pausable clock through a base platform time, an offset, a pause stamp and a paused
 * total, all read through GetTime. Reset restamps the base. Start and Pause switch between running
 * and paused, and Start adds each finished pause to the total so that later readings skip it.
 */
#include "core/platform/clock.h"

#include "core/platform/animtask.h"
#include "core/platform/platformtime.h"

#include <cstdint>

TClock::~TClock()
{
    // Each task leaves the list as it moves.
    while (!mTasks.empty())
        mTasks.back()->SetClock(nullptr);
}

void TClock::CopyTime(const TClock& other)
{
    mPaused = other.mPaused;
    mStarted = other.mStarted;
    mBase = other.mBase;
    mOffset = other.mOffset;
    mPausedAt = other.mPausedAt;
    mPausedTotal = other.mPausedTotal;
}

int TClock::GetTime() const
{
    if (mPaused)
        return mPausedAt;
    // Unsigned subtraction wraps, so a platform time that rolled over past mBase still gives the
    // right elapsed count.
    uint32_t t = static_cast<uint32_t>(mOffset) + (GetPlatformTime() - static_cast<uint32_t>(mBase)) -
                 static_cast<uint32_t>(mPausedTotal);
    return static_cast<int>(t);
}

int TClock::Reset(int time)
{
    mBase = static_cast<int>(GetPlatformTime());
    mOffset = mPausedAt = time;
    mPausedTotal = 0;
    return time;
}

int TClock::Start()
{
    if (!mPaused)
        return 0;
    mPaused = false;
    if (!mStarted) {
        mStarted = true;
        Reset(0);
        return 0;
    }
    // mPaused is already false, so GetTime reads running time that still includes the pause. If
    // the clock was paused at 100 and resumed 40 ms later, it reads 140, the pause is 40, and
    // afterwards it reads 100 again.
    int pause = static_cast<int>(static_cast<uint32_t>(GetTime()) - static_cast<uint32_t>(mPausedAt));
    mPausedTotal = static_cast<int>(static_cast<uint32_t>(mPausedTotal) + static_cast<uint32_t>(pause));
    return pause;
}

bool TClock::Pause()
{
    if (mPaused)
        return true;
    mPausedAt = GetTime();
    mPaused = true;
    return false;
}

void TClock::Stop()
{
    Reset(0);
    mPaused = true;
}
