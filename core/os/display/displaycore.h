#pragma once
// State that a display shares with every surface it made: the fault
// injector, the video-memory budget, the windowed screen origin and the hook
// that tells the presenter the visible picture changed. Surfaces hold it by
// shared pointer, so a surface the engine still holds after its display was
// released keeps working (and reports itself lost).

#include "core/os/display/faultinjector.h"
#include "core/os/display/pixelformat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace os {

class TSurface;

class TDisplayCore {
public:
    TFaultInjector& Faults() { return mFaults; }

    // Video memory, in bytes. Reserve fails when the budget would be passed.
    void SetBudget(uint64_t bytes);
    uint64_t GetBudget() const;
    uint64_t GetUsed() const;
    bool Reserve(uint64_t bytes);
    void Give(uint64_t bytes);

    // Windowed displays: the desktop position of the window's client area,
    // which blits to the primary surface are given in.
    void SetScreenOrigin(int32_t x, int32_t y);
    void GetScreenOrigin(int32_t& x, int32_t& y) const;
    void SetWindowed(bool windowed) { mWindowed = windowed; }
    bool IsWindowed() const { return mWindowed; }

    // Called after the front buffer's pixels changed (flip, blit, unlock),
    // with the rectangle that changed, in front-buffer pixels.
    void SetFrontChangedHook(std::function<void(const TPixelRect&)> hook);
    void NoteFrontChanged(const TPixelRect& changed);

    // The current primary surface, for the presenter.
    void SetPrimary(const std::shared_ptr<TSurface>& primary);
    std::shared_ptr<TSurface> GetPrimary() const;

    // Every top-level surface made by the display, for restoring them all.
    void AddSurface(const std::shared_ptr<TSurface>& surface);
    std::vector<std::shared_ptr<TSurface>> LiveSurfaces();

    // Raised whenever the display's surfaces are lost (another program took
    // the display); a surface made or restored under an older value is lost.
    std::atomic<uint32_t> mLostGeneration{0};

private:
    TFaultInjector mFaults;
    mutable std::mutex mMutex;
    uint64_t mBudget = 64ull << 20;
    uint64_t mUsed = 0;
    int32_t mOriginX = 0;
    int32_t mOriginY = 0;
    std::atomic<bool> mWindowed{false};
    std::function<void(const TPixelRect&)> mFrontChanged;
    std::weak_ptr<TSurface> mPrimary;
    std::vector<std::weak_ptr<TSurface>> mSurfaces;
};

} // namespace os
