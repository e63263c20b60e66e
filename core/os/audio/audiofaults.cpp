/*
 * Keeps a call count and a pending failure for each TAudioOp in arrays indexed by the op, all
 * under one mutex.
 */
#include "core/os/audio/audiofaults.h"

namespace os {

TAudioResult TAudioFaults::Check(TAudioOp op)
{
    const size_t i = size_t(op);
    // Out-of-range ops, Count included, pass without being counted.
    if (i >= kOps)
        return kAudioOk;
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCalls[i];
    TPending& pending = mPending[i];
    if (pending.always)
        return pending.code;
    // After Fail(Lock, code, 2), two Lock calls return code and the third returns kAudioOk. Times
    // 0 sets always, which never runs out.
    if (pending.left == 0)
        return kAudioOk;
    --pending.left;
    return pending.code;
}

void TAudioFaults::Fail(TAudioOp op, TAudioResult code, uint32_t times)
{
    if (size_t(op) >= kOps)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mPending[size_t(op)] = TPending{code, times, times == 0};
}

void TAudioFaults::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPending.fill(TPending{});
    mCalls.fill(0);
}

uint32_t TAudioFaults::Calls(TAudioOp op) const
{
    if (size_t(op) >= kOps)
        return 0;
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls[size_t(op)];
}

TAudioFaults& AudioFaults()
{
    static TAudioFaults faults;
    return faults;
}

} // namespace os
