#pragma once
// A sound held whole in memory as decoded PCM: short effects are decoded
// once, so playing them costs no decoding.

#include "core/sound/sources/sounddatasource.h"

#include <cstdint>
#include <memory>
#include <vector>

class TMemDataSource : public TSoundDataSource {
public:
    // The most PCM a memory source holds.
    static constexpr uint64_t kMaxBytes = 256u << 20;

    // Takes `pcm` (16-bit samples, interleaved).
    TMemDataSource(std::vector<uint8_t> pcm, int rate, int channels, float duration);
    // Decodes all of `source` (its size, rate, channels and duration); what
    // does not decode stays silent. Empty when its size is above kMaxBytes.
    static std::shared_ptr<TMemDataSource> FromSource(TSoundDataSource& source);

    uint32_t Read(void* destination, uint32_t position, uint32_t count) override;
    uint64_t GetSize() const override { return mPcm.size(); }
    int GetRate() const override { return mRate; }
    int GetChannels() const override { return mChannels; }
    float GetDuration() const override { return mDuration; }

private:
    std::vector<uint8_t> mPcm;
    int mRate;
    int mChannels;
    float mDuration;
};
