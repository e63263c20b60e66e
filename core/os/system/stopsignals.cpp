#include "core/os/system/stopsignals.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <csignal>
#include <iterator>

namespace os {
namespace {

// Lock-free, so the handler's store is async-signal-safe.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGTERM, SIGINT};
struct sigaction gPrevious[std::size(kStopSignals)];

extern "C" void OnStopSignal(int signal)
{
    gStopSignal.store(signal, std::memory_order_relaxed);
}

} // namespace

TStopSignals::TStopSignals()
{
    // SDL installs its handlers when its event loop starts, and only where
    // none is set yet; the hint keeps it out for good.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    gStopSignal.store(0);
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a second signal ends the program whatever it is doing.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, &gPrevious[i]);
}

TStopSignals::~TStopSignals()
{
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &gPrevious[i], nullptr);
}

bool TStopSignals::Requested()
{
    return gStopSignal.load(std::memory_order_relaxed) != 0;
}

int TStopSignals::Signal()
{
    return gStopSignal.load(std::memory_order_relaxed);
}

} // namespace os
