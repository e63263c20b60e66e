#include "core/os/window/eventsource.h"

#include "core/os/system/clock.h"
#include "core/os/system/oslog.h"
#include "core/os/window/desktoppointer.h"
#include "core/os/window/sdlinput.h"

#include <SDL2/SDL.h>

namespace os {

TSdlEventSource::TSdlEventSource()
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        ReportFailure("Event source: SDL events unavailable: %s", SDL_GetError());
        return;
    }
    mReady = true;
    const uint32_t type = SDL_RegisterEvents(1);
    mWakeType = type == static_cast<uint32_t>(-1) ? 0 : type;
}

TSdlEventSource::~TSdlEventSource()
{
    if (mReady)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool TSdlEventSource::Poll(TInputEvent& event)
{
    if (!mReady)
        return false;
    // The window system is asked for new events once per drain of the
    // queue, not before every event, and not again within the millisecond
    // it was last asked (a wait asks it too): each asking costs a dozen
    // system calls, and a frame drains the queue several times. Input that
    // comes in between ends the next wait at once.
    SDL_Event raw;
    for (;;) {
        if (SDL_PeepEvents(&raw, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
            const uint64_t now = SDL_GetTicks64();
            if (mPumped || now == mPumpedAt) {
                mPumped = false;
                return false;
            }
            SDL_PumpEvents();
            mPumped = true;
            mPumpedAt = now;
            continue;
        }
        if (mWakeType != 0 && raw.type == mWakeType)
            continue;
        if (InputEventFromSdl(raw, event))
            return true;
    }
}

bool TSdlEventSource::WaitForEvent(uint32_t timeoutMs)
{
    // A fake clock moves only as the program sleeps: a wait on SDL's clock
    // would leave it standing and the waiter waiting.
    if (!mReady || !IsRealClock()) {
        SleepMs(timeoutMs);
        return false;
    }
    const bool arrived = SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs)) == 1;
    // The wait asked the window system as it ended.
    mPumpedAt = SDL_GetTicks64();
    return arrived;
}

void TSdlEventSource::Wake()
{
    if (!mReady || mWakeType == 0)
        return;
    SDL_Event event{};
    event.type = mWakeType;
    SDL_PushEvent(&event);
}

bool TSdlEventSource::CaptureMouse(bool capture)
{
    return mReady && SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE) == 0;
}

void TSdlEventSource::GetDesktopSize(int& width, int& height)
{
    SDL_DisplayMode mode{};
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    } else {
        width = 0;
        height = 0;
    }
}

bool TSdlEventSource::GetPointerPosition(int& x, int& y)
{
    return mReady && ReadDesktopPointer(x, y);
}

} // namespace os
