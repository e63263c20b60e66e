/*
 * Builds the sound device around one shared mixer, which the output pulls from and every sound
 * buffer shares. Each operation asks AudioFaults first and returns a pending failure before doing
 * anything. The primary buffer must exist before SetPrimaryFormat, and a rate change there reopens
 * the output.
 */
#include "core/os/audio/audiodevice.h"

#include "core/os/audio/audiofaults.h"
#include "core/os/audio/mixer.h"

#include <new>

namespace os {
namespace {

TAudioOutput::TPull PullFrom(const std::shared_ptr<TAudioMixer>& mixer)
{
    // The lambda holds its own copy of the shared pointer, so the mixer stays alive as long as the
    // output can still pull.
    return [mixer](int16_t* out, uint32_t frames) { mixer->Mix(out, frames); };
}

} // namespace

TAudioResult TAudioDevice::Create(std::unique_ptr<TAudioDevice>& device)
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::CreateDevice))
        return fault;
    std::unique_ptr<TAudioOutput> output = MakeAudioOutput();
    if (!output)
        return kAudioErrNoDriver;
    auto mixer = std::make_shared<TAudioMixer>(kDefaultRate, 0);
    if (!output->Open(kDefaultRate, PullFrom(mixer)))
        return kAudioErrNoDriver;
    {
        // Open has already started pulling on the output's thread, so the period is set under the
        // mixer's mutex.
        std::lock_guard<std::mutex> lock(mixer->Mutex());
        mixer->SetOutput(kDefaultRate, output->GetPeriodFrames());
    }
    device.reset(new TAudioDevice(std::move(output), std::move(mixer)));
    return kAudioOk;
}

TAudioDevice::TAudioDevice(std::unique_ptr<TAudioOutput> output, std::shared_ptr<TAudioMixer> mixer)
    : mOutput(std::move(output)), mMixer(std::move(mixer))
{
    // Matches the rate Create opened at, so SetPrimaryFormat reopens the output only on a real
    // rate change.
    mPrimaryFormat.rate = kDefaultRate;
}

TAudioDevice::~TAudioDevice()
{
    mOutput->Close();
}

TAudioResult TAudioDevice::CreatePrimaryBuffer()
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::CreatePrimaryBuffer))
        return fault;
    mHasPrimary = true;
    return kAudioOk;
}

TAudioResult TAudioDevice::SetPrimaryFormat(const TWaveFormat& format)
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::SetPrimaryFormat))
        return fault;
    if (!mHasPrimary)
        return kAudioErrInvalidCall;
    if (!format.IsValid())
        return kAudioErrInvalidParam;
    // Going from 44100 to 22050 reopens the output, while 44100 mono 8-bit only records the
    // format.
    if (format.rate != mPrimaryFormat.rate) {
        // The output is reopened at the new rate; the cursors carry on.
        mOutput->Close();
        if (!mOutput->Open(format.rate, PullFrom(mMixer))) {
            // Falls back to the old rate; the mixer and the recorded format stay at it.
            mOutput->Open(mPrimaryFormat.rate, PullFrom(mMixer));
            return kAudioErrGeneric;
        }
        std::lock_guard<std::mutex> lock(mMixer->Mutex());
        mMixer->SetOutput(format.rate, mOutput->GetPeriodFrames());
    }
    mPrimaryFormat = format;
    return kAudioOk;
}

TAudioResult TAudioDevice::CreateSoundBuffer(const TWaveFormat& format, uint32_t bytes, uint32_t flags,
                                             std::shared_ptr<TSoundBuffer>& buffer)
{
    if (TAudioResult fault = AudioFaults().Check(TAudioOp::CreateBuffer))
        return fault;
    // IsValid comes first so BlockAlign is at least 1. A 16-bit stereo frame is 4 bytes, so 10
    // bytes is rejected and 8 is accepted.
    if (!format.IsValid() || bytes < kMinBufferBytes || bytes > kMaxBufferBytes ||
        bytes % format.BlockAlign() != 0)
        return kAudioErrInvalidParam;
    try {
        buffer = std::make_shared<TSoundBuffer>(mMixer, format, bytes, flags);
    } catch (const std::bad_alloc&) {
        return kAudioErrOutOfMemory;
    }
    return kAudioOk;
}

void TAudioDevice::LoseAllBuffers()
{
    std::lock_guard<std::mutex> lock(mMixer->Mutex());
    mMixer->LoseAll();
}

} // namespace os
