/*
 * Holds the installed output factory behind a mutex; an empty factory falls back to SDL's output.
 */
#include "core/os/audio/audiooutput.h"

#include <mutex>

namespace os {
namespace {

std::mutex gFactoryMutex;
TAudioOutputFactory gFactory;

} // namespace

void SetAudioOutputFactory(TAudioOutputFactory factory)
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    gFactory = std::move(factory);
}

std::unique_ptr<TAudioOutput> MakeAudioOutput()
{
    TAudioOutputFactory factory;
    {
        std::lock_guard<std::mutex> lock(gFactoryMutex);
        // Copied out so the factory runs without the lock held.
        factory = gFactory;
    }
    return factory ? factory() : MakeSdlAudioOutput();
}

} // namespace os
