/*
 * Shows the front buffer of the software display in an SDL window. When the core reports changed
 * pixels, the front-changed hook records the rectangles. It presents at once on the main thread;
 * from any other thread it wakes the main loop. PresentDirty takes and resets the dirty region,
 * checks the fault injector and whether the primary is lost, then calls Show. Show uses the front
 * buffer's memory in place when its format allows, and otherwise converts it into a kept ARGB8888
 * frame. It then copies the changed rectangles, or scales the whole picture between black bars
 * when the window size differs.
 */
#include "core/os/display/presenter.h"

#include "core/os/display/display.h"
#include "core/os/system/mainloopwake.h"
#include "core/os/system/oslog.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace os {
namespace {

SDL_Window* Sdl(TNativeWindow* window)
{
    // The opaque native handles are SDL objects; these casts recover them.
    return reinterpret_cast<SDL_Window*>(window);
}

SDL_Surface* Sdl(TNativeSurface* surface)
{
    return reinterpret_cast<SDL_Surface*>(surface);
}

// The memory of a front buffer of 8-bit channels as an SDL surface (to be
// freed), or null.
SDL_Surface* Wrap(TSurface& front)
{
    const TPixelFormat& f = front.GetFormat();
    // Only these two formats can be shown from the front buffer's own memory; every other format
    // is converted by Widen.
    if (f.HasAlpha() || !(f == kFormatX8R8G8B8 || f == kFormatR8G8B8))
        return nullptr;
    const uint32_t format =
        SDL_MasksToPixelFormatEnum(int(f.bitCount), f.redMask, f.greenMask, f.blueMask, 0);
    if (format == SDL_PIXELFORMAT_UNKNOWN)
        return nullptr;
    // The wrapped surface borrows the front buffer's pixels, and Show frees it at the end of the
    // same present. With no blending, blits copy pixels unchanged.
    SDL_Surface* wrapped = SDL_CreateRGBSurfaceWithFormatFrom(
        front.Bits(), int(front.GetWidth()), int(front.GetHeight()), int(f.bitCount), front.Pitch(), format);
    if (wrapped)
        SDL_SetSurfaceBlendMode(wrapped, SDL_BLENDMODE_NONE);
    return wrapped;
}

// Copies `rect` of `from` to the same place in `to`, as SDL_BlitSurface
// without blending would (0 on success). Pictures of the window's own
// format, the usual case, are copied row by row with the C library's
// memcpy: SDL's own copy moves eight bytes at a time unless both sides
// are 16-byte aligned, which a rectangle that changed seldom is.
int CopyRect(SDL_Surface* from, SDL_Surface* to, const SDL_Rect& rect)
{
    SDL_Rect clipped;
    const SDL_Rect bounds{0, 0, std::min(from->w, to->w), std::min(from->h, to->h)};
    // Different formats, or surfaces that need locking, fall back to SDL's converting blit. It
    // gets a copy of the rectangle because SDL writes the clipped result back into the destination
    // rectangle.
    if (from->format->format != to->format->format || SDL_MUSTLOCK(from) || SDL_MUSTLOCK(to)) {
        SDL_Rect at = rect;
        return SDL_BlitSurface(from, &rect, to, &at);
    }
    // Clipped to the smaller of both surfaces, so neither is read or written outside its pixels;
    // an empty intersection copies nothing.
    if (!SDL_IntersectRect(&rect, &bounds, &clipped))
        return 0;
    const size_t bytes = from->format->BytesPerPixel;
    const size_t rowBytes = size_t(clipped.w) * bytes;
    const uint8_t* source = static_cast<const uint8_t*>(from->pixels) + size_t(clipped.y) * size_t(from->pitch) +
                            size_t(clipped.x) * bytes;
    uint8_t* target =
        static_cast<uint8_t*>(to->pixels) + size_t(clipped.y) * size_t(to->pitch) + size_t(clipped.x) * bytes;
    // Each side advances by its own pitch.
    for (int y = 0; y < clipped.h; ++y)
        std::memcpy(target + size_t(y) * size_t(to->pitch), source + size_t(y) * size_t(from->pitch), rowBytes);
    return 0;
}

} // namespace

void MapWindowToPicture(int& x, int& y, int pictureWidth, int pictureHeight, int windowWidth,
                        int windowHeight)
{
    const TPixelRect fit = FitPicture(pictureWidth, pictureHeight, windowWidth, windowHeight);
    if (fit.IsEmpty())
        return;
    const auto map = [](int at, int from, int length, int size) {
        // Floored, so a point just left of the picture does not round into it.
        const int64_t offset = int64_t(at) - from;
        // Scales the offset into the placed picture to picture pixels. If a 640-wide picture fills
        // 1280 window pixels from left 0, x = 641 maps to 320.
        int64_t mapped = offset * size / length;
        // Division truncates toward zero, so offset -1 would give 0 and land inside the picture;
        // it is stepped down to -1.
        if (offset < 0 && mapped * length != offset * size)
            --mapped;
        return int(mapped);
    };
    // The lengths are non-zero because an empty fit returned earlier.
    x = map(x, fit.left, fit.right - fit.left, pictureWidth);
    y = map(y, fit.top, fit.bottom - fit.top, pictureHeight);
}

TPresenter::TPresenter(TNativeWindow* window) : mWindow(window), mMainThread(std::this_thread::get_id())
{
    // The picture is made in software already: ask for the window system's
    // plain framebuffer rather than a GPU texture behind the window surface.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

TPresenter::~TPresenter()
{
    // Unhooks first, so the core cannot call into a presenter that is being destroyed.
    Detach();
    if (mFrame)
        SDL_FreeSurface(Sdl(mFrame));
}

void TPresenter::SetWindow(TNativeWindow* window)
{
    std::lock_guard<TTimedMutex> lock(mMouseMutex);
    // The same window keeps mReportedNoSurface, so its missing surface is reported only once.
    if (window == mWindow)
        return;
    mWindow = window;
    mReportedNoSurface = false;
}

void TPresenter::Attach(TDisplay& display)
{
    Detach();
    mCore = display.Core();
    // The hook captures this, which is why Detach and the destructor clear it.
    mCore->SetFrontChangedHook([this](const TPixelRect& changed) { OnFrontChanged(changed); });
}

void TPresenter::Detach()
{
    if (mCore)
        mCore->SetFrontChangedHook({});
    mCore.reset();
    // With no source remembered, the next Widen converts the whole picture.
    mFrameSource = nullptr;
}

void TPresenter::MarkDirty()
{
    std::lock_guard<std::mutex> lock(mDirtyMutex);
    // While all is set, the rectangle list is ignored and further rectangles are not recorded.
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
        // With a full list and a new rectangle, every listed rectangle merges into rects[0] and
        // the new one becomes rects[1]. Precision drops, but no changed pixel is left out.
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
    // SDL window calls are made only on the main thread; PresentDirty returns at once anywhere
    // else.
    if (std::this_thread::get_id() == mMainThread)
        PresentDirty();
    else
        WakeMainLoop(); // its idle sleep would hold the picture back
}

TResult TPresenter::PresentIfDirty()
{
    // An atomic check, so the common case takes no lock.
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
    // Calls from other threads leave the dirty region intact for the main thread.
    if (std::this_thread::get_id() != mMainThread)
        return kResultOk;
    // Held for the whole present, because the cursor thread's blits to the front buffer run under
    // this mutex.
    std::lock_guard<TTimedMutex> lock(mMouseMutex);
    TDirty dirty;
    {
        std::lock_guard<std::mutex> taken(mDirtyMutex);
        // Taken and reset together, so changes noted later go to the next present. The region is
        // also dropped when this present then returns early.
        dirty = mDirtyRegion;
        mDirtyRegion = TDirty{};
        mDirty.store(false);
    }
    if (!mCore)
        return kResultOk;
    // An injected Present failure returns its code before anything is shown.
    if (TResult r = mCore->Faults().Check(TDisplayOp::Present); Failed(r))
        return r;
    std::shared_ptr<TSurface> front = mCore->GetPrimary();
    if (!front)
        return kResultOk;
    // A lost front buffer shows nothing and reports kResultSurfaceLost.
    if (Failed(front->IsLost()))
        return kResultSurfaceLost;
    return Show(*front, dirty);
}

bool TPresenter::Widen(const TSurface& front, const TDirty& dirty)
{
    const int w = int(front.GetWidth());
    const int h = int(front.GetHeight());
    // The frame still holds another surface's pixels when the front surface changed, so everything
    // must be converted.
    bool whole = dirty.all || mFrameSource != &front;
    SDL_Surface* frame = Sdl(mFrame);
    if (!frame || frame->w != w || frame->h != h) {
        if (frame)
            SDL_FreeSurface(frame);
        frame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        // Stores null on failure, so the next present tries to allocate again.
        mFrame = reinterpret_cast<TNativeSurface*>(frame);
        if (!frame) {
            ReportFailure("Display: cannot make a %dx%d frame (%s)", w, h, SDL_GetError());
            return false;
        }
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        whole = true;
    }
    mFrameSource = &front;
    // If the lock fails nothing is converted, and Show presents nothing.
    if (SDL_LockSurface(frame) != 0)
        return false;
    uint8_t* pixels = static_cast<uint8_t*>(frame->pixels);
    const uint32_t bytes = front.GetFormat().BytesPerPixel();
    for (int i = 0; i < (whole ? 1 : dirty.count); ++i) {
        // Dirty rectangles are clipped to the front buffer; one outside it gives zero rows.
        const TPixelRect r = whole ? front.Bounds() : dirty.rects[i].Intersect(front.Bounds());
        for (int y = r.top; y < r.bottom; ++y)
            front.Codec().ReadSpan(
                front.Row(uint32_t(y)) + size_t(r.left) * bytes,
                reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(frame->pitch)) + r.left, r.Width());
    }
    SDL_UnlockSurface(frame);
    return true;
}

TResult TPresenter::Show(TSurface& front, const TDirty& dirty)
{
    // Counted even when there is no window or nothing reaches it.
    mPresents.fetch_add(1);
    if (!mWindow)
        return kResultOk;
    SDL_Surface* window = SDL_GetWindowSurface(Sdl(mWindow));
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
        picture = Sdl(mFrame);
    }
    const int w = int(front.GetWidth());
    const int h = int(front.GetHeight());
    int result = 0;
    // A size mismatch always shows the whole picture scaled, whatever the dirty region.
    if (window->w != w || window->h != h) {
        // A scaled picture is shown whole: parts scaled alone could seam.
        // The bars are filled each time, as the window may have been resized
        // since the last picture.
        const TPixelRect fit = FitPicture(w, h, window->w, window->h);
        SDL_Rect to{fit.left, fit.top, fit.Width(), fit.Height()};
        // Bars left and right of the picture, or above and below it.
        const bool pillars = fit.left > 0;
        const SDL_Rect bars[2] = {
            pillars ? SDL_Rect{0, 0, fit.left, window->h} : SDL_Rect{0, 0, window->w, fit.top},
            pillars ? SDL_Rect{fit.right, 0, window->w - fit.right, window->h}
                    : SDL_Rect{0, fit.bottom, window->w, window->h - fit.bottom}};
        result = SDL_FillRects(window, bars, 2, SDL_MapRGB(window->format, 0, 0, 0));
        // An empty fit leaves only the black fill.
        if (result == 0 && !fit.IsEmpty())
            result = SDL_BlitScaled(picture, nullptr, window, &to);
        if (result == 0)
            result = SDL_UpdateWindowSurface(Sdl(mWindow));
    } else if (dirty.all) {
        result = CopyRect(picture, window, SDL_Rect{0, 0, w, h});
        if (result == 0)
            result = SDL_UpdateWindowSurface(Sdl(mWindow));
    } else {
        // Only non-empty clipped rectangles are listed, at most kMaxRects. After a failed copy the
        // remaining ones are skipped and the window is not updated.
        SDL_Rect rects[TDirty::kMaxRects];
        int count = 0;
        for (int i = 0; i < dirty.count; ++i) {
            const TPixelRect r = dirty.rects[i].Intersect(front.Bounds());
            if (r.IsEmpty())
                continue;
            SDL_Rect& rect = rects[count++];
            rect = SDL_Rect{r.left, r.top, r.Width(), r.Height()};
            if (result == 0)
                result = CopyRect(picture, window, rect);
        }
        if (result == 0 && count > 0)
            result = SDL_UpdateWindowSurfaceRects(Sdl(mWindow), rects, count);
    }
    // A wrapped surface is freed each present; mFrame is kept for the next one.
    if (picture != Sdl(mFrame))
        SDL_FreeSurface(picture);
    if (result != 0)
        ReportFailure("Display: presenting failed (%s)", SDL_GetError());
    // SDL failures are only logged; presenting reports success so the caller's operation does not
    // fail.
    return kResultOk;
}

} // namespace os
