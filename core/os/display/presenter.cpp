#include "core/os/display/presenter.h"

#include "core/os/display/display.h"
#include "core/os/system/oslog.h"

#include <SDL.h>

namespace os {

TPresenter::TPresenter(SDL_Window* window) : mWindow(window), mMainThread(std::this_thread::get_id())
{
    if (!mWindow)
        return;
    mRenderer = SDL_CreateRenderer(mWindow, -1, 0);
    if (!mRenderer)
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!mRenderer)
        ReportFailure("Display: no renderer for the window (%s); presenting nothing", SDL_GetError());
}

TPresenter::~TPresenter()
{
    Detach();
    if (mTexture)
        SDL_DestroyTexture(mTexture);
    if (mRenderer)
        SDL_DestroyRenderer(mRenderer);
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
    std::lock_guard<std::recursive_timed_mutex> lock(mMouseMutex);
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
    if (!mRenderer)
        return kResultOk;
    const int w = int(front.GetWidth());
    const int h = int(front.GetHeight());
    if (!mTexture || mTextureWidth != w || mTextureHeight != h) {
        if (mTexture)
            SDL_DestroyTexture(mTexture);
        mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        mTextureWidth = w;
        mTextureHeight = h;
        if (!mTexture) {
            ReportFailure("Display: cannot make a %dx%d window texture (%s)", w, h, SDL_GetError());
            return kResultOk;
        }
    }
    mScratch.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        front.Codec().ReadSpan(front.Row(uint32_t(y)), mScratch.data() + size_t(y) * size_t(w), w);
    SDL_UpdateTexture(mTexture, nullptr, mScratch.data(), w * 4);
    SDL_RenderClear(mRenderer);
    SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
    SDL_RenderPresent(mRenderer);
    return kResultOk;
}

} // namespace os
