/*
 * Holds the state a display shares with its surfaces, each piece guarded by one mutex that every
 * method in this file takes: a video-memory counter checked against a budget, the windowed screen
 * origin, the front-changed hook, a weak reference to the primary surface and a weak list of
 * top-level surfaces. Surfaces are only referenced weakly, so the core never keeps one alive. The
 * hook is the path by which pixel changes reach the presenter.
 */
#include "core/os/display/displaycore.h"

namespace os {

void TDisplayCore::SetBudget(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBudget = bytes;
}

uint64_t TDisplayCore::GetBudget() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBudget;
}

uint64_t TDisplayCore::GetUsed() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mUsed;
}

bool TDisplayCore::Reserve(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Written as a subtraction so a huge request cannot wrap the sum. With a 64 MiB budget and 60
    // MiB used, 8 MiB fails because 60 > 64 - 8. If the budget was lowered below the amount used,
    // every non-zero request fails.
    if (bytes > mBudget || mUsed > mBudget - bytes)
        return false;
    mUsed += bytes;
    return true;
}

void TDisplayCore::Give(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Giving back more than is counted leaves 0 instead of wrapping around to a huge value.
    mUsed = bytes > mUsed ? 0 : mUsed - bytes;
}

void TDisplayCore::SetScreenOrigin(int32_t x, int32_t y)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOriginX = x;
    mOriginY = y;
}

void TDisplayCore::GetScreenOrigin(int32_t& x, int32_t& y) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    x = mOriginX;
    y = mOriginY;
}

void TDisplayCore::SetFrontChangedHook(std::function<void(const TPixelRect&)> hook)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFrontChanged = std::move(hook);
}

void TDisplayCore::NoteFrontChanged(const TPixelRect& changed)
{
    // The hook is copied under the lock and called outside it, so the hook can call back into this
    // core (the presenter's hook reaches GetPrimary) without deadlocking on the non-recursive
    // mutex.
    std::function<void(const TPixelRect&)> hook;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        hook = mFrontChanged;
    }
    if (hook)
        hook(changed);
}

void TDisplayCore::SetPrimary(const std::shared_ptr<TSurface>& primary)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPrimary = primary;
}

std::shared_ptr<TSurface> TDisplayCore::GetPrimary() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Null once the primary surface has been destroyed.
    return mPrimary.lock();
}

void TDisplayCore::AddSurface(const std::shared_ptr<TSurface>& surface)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Expired entries are pruned on each add, so the list only grows with surfaces that still
    // exist.
    std::erase_if(mSurfaces, [](const std::weak_ptr<TSurface>& w) { return w.expired(); });
    mSurfaces.push_back(surface);
}

std::vector<std::shared_ptr<TSurface>> TDisplayCore::LiveSurfaces()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Strong pointers keep the surfaces alive while the caller walks them after the lock is
    // released.
    std::vector<std::shared_ptr<TSurface>> out;
    for (const std::weak_ptr<TSurface>& w : mSurfaces)
        if (std::shared_ptr<TSurface> s = w.lock())
            out.push_back(std::move(s));
    return out;
}

} // namespace os
