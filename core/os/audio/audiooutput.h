#pragma once
// Where mixed sound goes: an output pulls 16-bit stereo frames from the
// mixer at its own pace (SDL's audio thread, or a test that asks for them),
// and that pull is what moves every playing buffer's cursors.
//
// Devices get their output from the installed factory: SDL's by default,
// a fake sink in tests (fakeaudiosink.h).

#include <cstdint>
#include <functional>
#include <memory>

namespace os {

class TAudioOutput {
public:
    // Fills `frames` interleaved stereo frames at `out`. Called from the
    // output's own thread; never while Close is waiting for it to return.
    using TPull = std::function<void(int16_t* out, uint32_t frames)>;

    virtual ~TAudioOutput() = default;
    // Starts pulling stereo frames at `rate` Hz. False when there is no
    // device to play on (SDL's dummy driver counts as none).
    virtual bool Open(uint32_t rate, TPull pull) = 0;
    // Stops pulling; returns once no pull is running. Safe when not open.
    virtual void Close() = 0;
    // Frames asked for per pull: how far ahead of the play cursor the mixer
    // has already read.
    virtual uint32_t GetPeriodFrames() const = 0;
};

using TAudioOutputFactory = std::function<std::unique_ptr<TAudioOutput>()>;

// Replaces the factory for every device made from now on; an empty one
// restores SDL's.
void SetAudioOutputFactory(TAudioOutputFactory factory);
std::unique_ptr<TAudioOutput> MakeAudioOutput();

// The SDL audio output.
std::unique_ptr<TAudioOutput> MakeSdlAudioOutput();

} // namespace os
