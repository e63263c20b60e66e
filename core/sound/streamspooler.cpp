#include "core/sound/streamspooler.h"

#include "core/sound/soundlock.h"
#include "core/sound/sources/sounddatasource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TStreamSpooler::TStreamSpooler(std::shared_ptr<TSoundDataSource> source) : mSource(std::move(source))
{
}

bool TStreamSpooler::Fill(uint32_t bytes, void* destination, uint32_t& written, bool loop)
{
    TSoundLockGuard lock;
    written = 0;
    if (!destination || bytes == 0)
        return true;
    std::memset(destination, 0, bytes);
    if (!mSource)
        return true;
    auto* out = static_cast<uint8_t*>(destination);
    const uint64_t size = mSource->GetSize();
    while (written < bytes) {
        // A position past the data (set beyond the end) is its end.
        if (mPosition > size)
            mPosition = uint32_t(std::min<uint64_t>(size, UINT32_MAX));
        const uint32_t remaining = bytes - written;
        uint32_t chunk = remaining;
        bool ended = false;
        if (size < uint64_t(mPosition) + remaining) {
            chunk = uint32_t(size - mPosition);
            ended = true;
        }
        const uint32_t got = chunk ? std::min(mSource->Read(out + written, mPosition, chunk), chunk) : 0;
        if (got < chunk)
            ended = true;
        const bool nothingFromStart = mPosition == 0 && got == 0;
        mPosition += got;
        written += got;
        if (!ended)
            continue;
        // An empty source (or one that yields nothing from its start) ends
        // even a loop, which would otherwise go round for ever.
        if (!loop || nothingFromStart)
            return false;
        mPosition = 0;
    }
    return true;
}

void TStreamSpooler::SetPosition(float seconds)
{
    TSoundLockGuard lock;
    if (!mSource || !(seconds > 0.0f)) {
        mPosition = 0;
        return;
    }
    const int channels = std::max(mSource->GetChannels(), 0);
    // Whole frames, so a stereo source never starts on its right channel.
    const double frames = std::floor(double(mSource->GetRate()) * double(seconds));
    const double bytes = frames * channels * 2.0;
    const double end = double(std::min<uint64_t>(mSource->GetSize(), UINT32_MAX));
    mPosition = uint32_t(std::min(bytes, end));
}

float TStreamSpooler::GetDuration() const
{
    return mSource ? mSource->GetDuration() : 0.0f;
}
