#include "core/os/display/presenter.h"

#include "core/os/display/display.h"
#include "core/os/system/oslog.h"

#include <SDL.h>

namespace os {
namespace {

SDL_Window* Sdl(TNativeWindow* window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

SDL_Surface* Sdl(TNativeSurface* surface)
{
    return reinterpret_cast<SDL_Surface*>(surface);
}

} // namespace

TPresenter::TPresenter(TNativeWindow* window) : mWindow(window), mMainThread(std::this_thread::get_id())
{
    // The picture is made in software already: ask for the window system's
    // plain framebuffer rather than a GPU texture behind the window surface.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

TPresenter::~TPresenter()
{
    Detach();
    if (mFrame)
        SDL_FreeSurface(Sdl(mFrame));
}

void TPresenter::SetWindow(TNativeWindow* window)
{
    std::lock_guard<TTimedMutex> lock(mMouseMutex);
    if (window == mWindow)
        return;
    mWindow = window;
    mReportedNoSurface = false;
}

void TPresenter::Attach(TDisplay& display)
{
    Detach();
    mCore = display.Core();
    mCore->SetFrontChangedHook([this] { OnFrontChanged(); });
}

void TPresenter::Detach()
{
    if (mCore)
        mCore->SetFrontChangedHook({});
    mCore.reset();
}

void TPresenter::OnFrontChanged()
{
    if (std::this_thread::get_id() == mMainThread)
        Present();
    else
        MarkDirty();
}

TResult TPresenter::PresentIfDirty()
{
    if (!mDirty.load())
        return kResultOk;
    return Present();
}

TResult TPresenter::Present()
{
    if (std::this_thread::get_id() != mMainThread) {
        MarkDirty();
        return kResultOk;
    }
    std::lock_guard<TTimedMutex> lock(mMouseMutex);
    mDirty.store(false);
    if (!mCore)
        return kResultOk;
    if (TResult r = mCore->Faults().Check(TDisplayOp::Present); Failed(r))
        return r;
    std::shared_ptr<TSurface> front = mCore->GetPrimary();
    if (!front)
        return kResultOk;
    if (Failed(front->IsLost()))
        return kResultSurfaceLost;
    return Show(*front);
}

TResult TPresenter::Show(const TSurface& front)
{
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
    const int w = int(front.GetWidth());
    const int h = int(front.GetHeight());
    SDL_Surface* frame = Sdl(mFrame);
    if (!frame || frame->w != w || frame->h != h) {
        if (frame)
            SDL_FreeSurface(frame);
        frame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        mFrame = reinterpret_cast<TNativeSurface*>(frame);
        if (!frame) {
            ReportFailure("Display: cannot make a %dx%d frame (%s)", w, h, SDL_GetError());
            return kResultOk;
        }
    }
    if (SDL_LockSurface(frame) != 0)
        return kResultOk;
    uint8_t* pixels = static_cast<uint8_t*>(frame->pixels);
    for (int y = 0; y < h; ++y)
        front.Codec().ReadSpan(front.Row(uint32_t(y)),
                               reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(frame->pitch)), w);
    SDL_UnlockSurface(frame);
    const int result = (window->w == w && window->h == h) ? SDL_BlitSurface(frame, nullptr, window, nullptr)
                                                          : SDL_BlitScaled(frame, nullptr, window, nullptr);
    if (result != 0 || SDL_UpdateWindowSurface(Sdl(mWindow)) != 0)
        ReportFailure("Display: presenting failed (%s)", SDL_GetError());
    return kResultOk;
}

} // namespace os
