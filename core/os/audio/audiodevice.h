#pragma once
// The sound device: the output it mixes into, the primary buffer whose
// format is the output's, and the secondary buffers it hands out. Creating a
// device opens the output; without an output device (SDL's dummy driver, or
// none at all) creation fails with kAudioErrNoDriver and the caller goes on
// silently.
//
// Main-thread object; the buffers it makes are usable from any thread.

#include "core/os/audio/audiooutput.h"
#include "core/os/audio/audiotypes.h"
#include "core/os/audio/soundbuffer.h"

#include <cstdint>
#include <memory>

namespace os {

class TAudioMixer;

class TAudioDevice {
public:
    // Buffer sizes a caller may ask for.
    static constexpr uint32_t kMinBufferBytes = 4;
    static constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
    // The output's rate until the primary format says otherwise.
    static constexpr uint32_t kDefaultRate = 44100;

    // Opens the default output; `device` is set only on success.
    static TAudioResult Create(std::unique_ptr<TAudioDevice>& device);
    // Closes the output; buffers still held elsewhere fall silent.
    ~TAudioDevice();
    TAudioDevice(const TAudioDevice&) = delete;
    TAudioDevice& operator=(const TAudioDevice&) = delete;

    // Takes the primary buffer, which must come before its format is set.
    TAudioResult CreatePrimaryBuffer();
    // Sets the output's rate to the format's (the output stays 16-bit
    // stereo; mono and 8-bit primaries are mixed as such). The format must
    // be valid PCM.
    TAudioResult SetPrimaryFormat(const TWaveFormat& format);
    TWaveFormat GetPrimaryFormat() const { return mPrimaryFormat; }

    // A stopped, silent buffer at volume 0 and cursor 0. `bytes` must be a
    // whole number of frames within kMinBufferBytes..kMaxBufferBytes.
    TAudioResult CreateSoundBuffer(const TWaveFormat& format, uint32_t bytes, uint32_t flags,
                                   std::shared_ptr<TSoundBuffer>& buffer);

    // Another program took the device: every buffer stops and is lost.
    void LoseAllBuffers();

private:
    TAudioDevice(std::unique_ptr<TAudioOutput> output, std::shared_ptr<TAudioMixer> mixer);

    std::unique_ptr<TAudioOutput> mOutput;
    std::shared_ptr<TAudioMixer> mMixer;
    bool mHasPrimary = false;
    TWaveFormat mPrimaryFormat;
};

} // namespace os
