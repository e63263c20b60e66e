// The SDL audio output: one device opened at the mixer's rate as 16-bit
// stereo (SDL converts when the hardware wants something else), pulled from
// SDL's audio thread. SDL's dummy driver plays nothing and is treated as no
// device, so the engine takes its silent path instead of mixing for nobody.

#include "core/os/audio/audiooutput.h"

#include <SDL.h>

#include <cstring>

namespace os {
namespace {

constexpr Uint16 kPeriodFrames = 1024;

class TSdlAudioOutput final : public TAudioOutput {
public:
    ~TSdlAudioOutput() override { Close(); }

    bool Open(uint32_t rate, TPull pull) override
    {
        Close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        mSubsystem = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        if (!driver || std::strcmp(driver, "dummy") == 0) {
            Close();
            return false;
        }
        mPull = std::move(pull);
        SDL_AudioSpec want{};
        want.freq = int(rate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kPeriodFrames;
        want.callback = &TSdlAudioOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0) {
            Close();
            return false;
        }
        mPeriodFrames = have.samples;
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    void Close() override
    {
        // Closing waits for a running callback, so the pull outlives it.
        if (mDevice != 0)
            SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
        mPull = nullptr;
        if (mSubsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mSubsystem = false;
    }

    uint32_t GetPeriodFrames() const override { return mPeriodFrames; }

private:
    static void SDLCALL Callback(void* user, Uint8* stream, int length)
    {
        auto* self = static_cast<TSdlAudioOutput*>(user);
        if (length <= 0)
            return;
        self->mPull(reinterpret_cast<int16_t*>(stream), uint32_t(length) / 4u);
    }

    SDL_AudioDeviceID mDevice = 0;
    bool mSubsystem = false;
    TPull mPull;
    uint32_t mPeriodFrames = kPeriodFrames;
};

} // namespace

std::unique_ptr<TAudioOutput> MakeSdlAudioOutput()
{
    return std::make_unique<TSdlAudioOutput>();
}

} // namespace os
