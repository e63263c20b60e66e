#include "core/os/display/presenter.h"

#include "core/os/display/display.h"
#include "core/os/system/oslog.h"

#include <SDL.h>

#include <algorithm>

namespace os {
namespace {

// The memory of a front buffer of 8-bit channels as an SDL surface (to be
// freed), or null.
SDL_Surface* Wrap(TSurface& front)
{
    const TPixelFormat& f = front.GetFormat();
    if (f.HasAlpha() || !(f == kFormatX8R8G8B8 || f == kFormatR8G8B8))
        return nullptr;
    const uint32_t format =
        SDL_MasksToPixelFormatEnum(int(f.bitCount), f.redMask, f.greenMask, f.blueMask, 0);
    if (format == SDL_PIXELFORMAT_UNKNOWN)
        return nullptr;
    SDL_Surface* wrapped = SDL_CreateRGBSurfaceWithFormatFrom(
        front.Bits(), int(front.GetWidth()), int(front.GetHeight()), int(f.bitCount), front.Pitch(), format);
    if (wrapped)
        SDL_SetSurfaceBlendMode(wrapped, SDL_BLENDMODE_NONE);
    return wrapped;
}

} // namespace

TPresenter::TPresenter(SDL_Window* window) : mWindow(window), mMainThread(std::this_thread::get_id())
{
    // The picture is made in software already: ask for the window system's
    // plain framebuffer rather than a GPU texture behind the window surface.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

TPresenter::~TPresenter()
{
    Detach();
    if (mFrame)
        SDL_FreeSurface(mFrame);
}

void TPresenter::SetWindow(SDL_Window* window)
{
    std::lock_guard<std::recursive_timed_mutex> lock(mMouseMutex);
    if (window == mWindow)
        return;
    mWindow = window;
    mReportedNoSurface = false;
}

void TPresenter::Attach(TDisplay& display)
{
    Detach();
    mCore = display.Core();
    mCore->SetFrontChangedHook([this](const TPixelRect& changed) { OnFrontChanged(changed); });
}

void TPresenter::Detach()
{
    if (mCore)
        mCore->SetFrontChangedHook({});
    mCore.reset();
    mFrameSource = nullptr;
}

void TPresenter::MarkDirty()
{
    std::lock_guard<std::mutex> lock(mDirtyMutex);
    mDirtyRegion.all = true;
    mDirty.store(true);
}

void TPresenter::MarkDirty(const TPixelRect& changed)
{
    if (changed.IsEmpty())
        return;
    std::lock_guard<std::mutex> lock(mDirtyMutex);
    TDirty& d = mDirtyRegion;
    if (!d.all) {
        // A rectangle inside one already listed adds nothing; when the list
        // is full, the listed ones merge into their bounding rectangle.
        bool covered = false;
        for (int i = 0; i < d.count && !covered; ++i)
            covered = changed.Intersect(d.rects[i]) == changed;
        if (!covered && d.count == TDirty::kMaxRects) {
            TPixelRect& box = d.rects[0];
            for (int i = 1; i < d.count; ++i)
                box = TPixelRect{std::min(box.left, d.rects[i].left), std::min(box.top, d.rects[i].top),
                                 std::max(box.right, d.rects[i].right),
                                 std::max(box.bottom, d.rects[i].bottom)};
            d.count = 1;
        }
        if (!covered)
            d.rects[d.count++] = changed;
    }
    mDirty.store(true);
}

void TPresenter::OnFrontChanged(const TPixelRect& changed)
{
    MarkDirty(changed);
    if (std::this_thread::get_id() == mMainThread)
        PresentDirty();
}

TResult TPresenter::PresentIfDirty()
{
    if (!mDirty.load())
        return kResultOk;
    return PresentDirty();
}

TResult TPresenter::Present()
{
    MarkDirty();
    return PresentDirty();
}

TResult TPresenter::PresentDirty()
{
    if (std::this_thread::get_id() != mMainThread)
        return kResultOk;
    std::lock_guard<std::recursive_timed_mutex> lock(mMouseMutex);
    TDirty dirty;
    {
        std::lock_guard<std::mutex> taken(mDirtyMutex);
        dirty = mDirtyRegion;
        mDirtyRegion = TDirty{};
        mDirty.store(false);
    }
    if (!mCore)
        return kResultOk;
    if (TResult r = mCore->Faults().Check(TDisplayOp::Present); Failed(r))
        return r;
    std::shared_ptr<TSurface> front = mCore->GetPrimary();
    if (!front)
        return kResultOk;
    if (Failed(front->IsLost()))
        return kResultSurfaceLost;
    return Show(*front, dirty);
}

bool TPresenter::Widen(const TSurface& front, const TDirty& dirty)
{
    const int w = int(front.GetWidth());
    const int h = int(front.GetHeight());
    bool whole = dirty.all || mFrameSource != &front;
    if (!mFrame || mFrame->w != w || mFrame->h != h) {
        if (mFrame)
            SDL_FreeSurface(mFrame);
        mFrame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!mFrame) {
            ReportFailure("Display: cannot make a %dx%d frame (%s)", w, h, SDL_GetError());
            return false;
        }
        SDL_SetSurfaceBlendMode(mFrame, SDL_BLENDMODE_NONE);
        whole = true;
    }
    mFrameSource = &front;
    if (SDL_LockSurface(mFrame) != 0)
        return false;
    uint8_t* pixels = static_cast<uint8_t*>(mFrame->pixels);
    const uint32_t bytes = front.GetFormat().BytesPerPixel();
    for (int i = 0; i < (whole ? 1 : dirty.count); ++i) {
        const TPixelRect r = whole ? front.Bounds() : dirty.rects[i].Intersect(front.Bounds());
        for (int y = r.top; y < r.bottom; ++y)
            front.Codec().ReadSpan(
                front.Row(uint32_t(y)) + size_t(r.left) * bytes,
                reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(mFrame->pitch)) + r.left, r.Width());
    }
    SDL_UnlockSurface(mFrame);
    return true;
}

TResult TPresenter::Show(TSurface& front, const TDirty& dirty)
{
    mPresents.fetch_add(1);
    if (!mWindow)
        return kResultOk;
    SDL_Surface* window = SDL_GetWindowSurface(mWindow);
    if (!window) {
        if (!mReportedNoSurface)
            ReportFailure("Display: the window has no surface (%s); presenting nothing", SDL_GetError());
        mReportedNoSurface = true;
        return kResultOk;
    }
    SDL_Surface* picture = Wrap(front);
    if (!picture) {
        if (!Widen(front, dirty))
            return kResultOk;
        picture = mFrame;
    }
    const int w = int(front.GetWidth());
    const int h = int(front.GetHeight());
    int result = 0;
    if (window->w != w || window->h != h) {
        // A scaled picture is shown whole: parts scaled alone could seam.
        result = SDL_BlitScaled(picture, nullptr, window, nullptr);
        if (result == 0)
            result = SDL_UpdateWindowSurface(mWindow);
    } else if (dirty.all) {
        result = SDL_BlitSurface(picture, nullptr, window, nullptr);
        if (result == 0)
            result = SDL_UpdateWindowSurface(mWindow);
    } else {
        SDL_Rect rects[TDirty::kMaxRects];
        int count = 0;
        for (int i = 0; i < dirty.count; ++i) {
            const TPixelRect r = dirty.rects[i].Intersect(front.Bounds());
            if (r.IsEmpty())
                continue;
            SDL_Rect& rect = rects[count++];
            rect = SDL_Rect{r.left, r.top, r.Width(), r.Height()};
            SDL_Rect to = rect;
            if (result == 0)
                result = SDL_BlitSurface(picture, &rect, window, &to);
        }
        if (result == 0 && count > 0)
            result = SDL_UpdateWindowSurfaceRects(mWindow, rects, count);
    }
    if (picture != mFrame)
        SDL_FreeSurface(picture);
    if (result != 0)
        ReportFailure("Display: presenting failed (%s)", SDL_GetError());
    return kResultOk;
}

} // namespace os
