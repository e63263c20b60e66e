/*
 * Holds a whole sound as decoded PCM bytes in a vector. FromSource sizes a zeroed buffer from
 * another source's GetSize, fills it with one Read from position 0 and copies that source's rate,
 * channels and duration. Read then serves byte ranges straight from the vector under the sound
 * lock.
 */
#include "core/sound/sources/memdatasource.h"

#include "core/sound/soundlock.h"

#include <algorithm>
#include <cstring>
#include <new>

TMemDataSource::TMemDataSource(std::vector<uint8_t> pcm, int rate, int channels, float duration)
    : mPcm(std::move(pcm)), mRate(rate), mChannels(channels), mDuration(duration)
{
}

std::shared_ptr<TMemDataSource> TMemDataSource::FromSource(TSoundDataSource& source)
{
    const uint64_t size = source.GetSize();
    if (size > kMaxBytes)
        return nullptr;
    std::vector<uint8_t> pcm;
    try {
        // The buffer is zero-filled, so bytes the source does not deliver play as silence; a
        // failed allocation gives an empty result instead of throwing.
        pcm.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (size > 0)
        source.Read(pcm.data(), 0, uint32_t(size));
    return std::make_shared<TMemDataSource>(std::move(pcm), source.GetRate(), source.GetChannels(),
                                            source.GetDuration());
}

uint32_t TMemDataSource::Read(void* destination, uint32_t position, uint32_t count)
{
    TSoundLockGuard lock;
    if (!destination || position >= mPcm.size())
        return 0;
    // Clipped to what lies past `position`: with 100 bytes, position 90 and count 50, only 10
    // bytes are copied.
    const uint32_t n = uint32_t(std::min<uint64_t>(count, mPcm.size() - position));
    std::memcpy(destination, mPcm.data() + position, n);
    return n;
}
