/*
 * Stands in for the sound card in tests. While a TFakeAudioSink lives, the output factory makes
 * TFakeAudioOutput objects that attach their pull callback to the sink, and nothing is pulled
 * until the test calls Render or AdvanceMs. Attach refuses while SetAvailable(false) holds, so
 * Open then fails. Detach clears the pull, so later renders record silence. One mutex guards the
 * sink's state, but the pull itself runs outside it, and each rendered block, pulled or silent, is
 * appended to the recording.
 */
#include "core/os/audio/fakeaudiosink.h"

namespace os {

class TFakeAudioOutput final : public TAudioOutput {
public:
    explicit TFakeAudioOutput(TFakeAudioSink* sink) : mSink(sink) {}
    ~TFakeAudioOutput() override { Close(); }

    bool Open(uint32_t rate, TPull pull) override
    {
        Close();
        // mOpen records only whether this output attached, so Close detaches only after a
        // successful attach; a refused attach leaves the sink's pull untouched.
        mOpen = mSink->Attach(rate, std::move(pull));
        return mOpen;
    }
    void Close() override
    {
        // Detach clears the sink's single pull, whichever output set it.
        if (mOpen)
            mSink->Detach();
        mOpen = false;
    }
    // The sink's configured period is what the mixer sees as the output period, and from it the
    // buffers' write-cursor lead.
    uint32_t GetPeriodFrames() const override { return mSink->mPeriodFrames; }

private:
    TFakeAudioSink* mSink;
    bool mOpen = false;
};

TFakeAudioSink::TFakeAudioSink(uint32_t periodFrames) : mPeriodFrames(periodFrames)
{
    // The factory captures this, so the destructor clears it before the sink goes away; outputs
    // made earlier still hold a raw pointer to the sink.
    SetAudioOutputFactory([this] { return std::make_unique<TFakeAudioOutput>(this); });
}

TFakeAudioSink::~TFakeAudioSink()
{
    SetAudioOutputFactory(nullptr);
}

void TFakeAudioSink::SetAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mAvailable = available;
}

bool TFakeAudioSink::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPull != nullptr;
}

uint32_t TFakeAudioSink::GetRate() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRate;
}

bool TFakeAudioSink::Attach(uint32_t rate, TAudioOutput::TPull pull)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mAvailable)
        return false;
    mRate = rate;
    mPull = std::move(pull);
    // A new attach starts the millisecond carry afresh, so fractions left from an earlier rate are
    // not added to this one.
    mMsRemainder = 0;
    return true;
}

void TFakeAudioSink::Detach()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPull = nullptr;
}

void TFakeAudioSink::Render(uint32_t frames)
{
    TAudioOutput::TPull pull;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The pull is copied under the lock and called after it is released, so it runs without
        // the sink's mutex held; a Detach meanwhile does not stop a pull already copied.
        pull = mPull;
    }
    // Zero-filled first: with no pull, or with 0 frames, this silence is what gets recorded.
    std::vector<int16_t> mixed(size_t(frames) * 2, 0);
    if (pull && frames > 0)
        pull(mixed.data(), frames);
    std::lock_guard<std::mutex> lock(mMutex);
    mRecording.insert(mRecording.end(), mixed.begin(), mixed.end());
}

void TFakeAudioSink::AdvanceMs(uint32_t ms)
{
    uint32_t frames = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Example: rate 22050 and ms 1 give total 22050, so 22 frames with 50 carried; after 20
        // such calls the carries reach 1000 and one extra frame comes out. With no attach yet the
        // rate is 0 and nothing is rendered.
        const uint64_t total = uint64_t(ms) * mRate + mMsRemainder;
        frames = uint32_t(total / 1000);
        mMsRemainder = total % 1000;
    }
    Render(frames);
}

std::vector<int16_t> TFakeAudioSink::GetRecording() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRecording;
}

void TFakeAudioSink::ClearRecording()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRecording.clear();
}

} // namespace os
