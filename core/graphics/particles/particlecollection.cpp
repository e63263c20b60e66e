/*
 * Implements the storage's lifetime and the moves between the free and live lists.
 */
#include "core/graphics/particles/particlecollection.h"

#include <cstdint>

namespace {

constexpr int64_t kMaxFloats = int64_t(1) << 30;

} // namespace

TParticleCollection::~TParticleCollection()
{
    Reset();
}

bool TParticleCollection::Init(int count, int floatsPerParticle, float* buffer)
{
    Reset();
    const int64_t floats = int64_t(count) * floatsPerParticle;
    // Multiplied in 64 bits before the check; Reset has already run, so a refused size leaves the
    // collection empty.
    if (count < 0 || floatsPerParticle < 0 || floats >= kMaxFloats)
        return false;
    // Stride is in bytes, four per float.
    mStride = 4 * floatsPerParticle;
    if (buffer) {
        mBuffer = buffer;
    } else {
        mOwned = std::make_unique<float[]>(size_t(floats));
        mBuffer = mOwned.get();
    }
    mCapacity = count;
    for (int i = 0; i < count; ++i)
        mFree.push_back(GetRecord(i));
    return true;
}

void TParticleCollection::Reset()
{
    mOwned.reset();
    mBuffer = nullptr;
    mLive.clear();
    mFree.clear();
    mCapacity = 0;
    mStride = 0;
    mLiveCount = 0;
}

float* TParticleCollection::Spawn()
{
    if (mFree.empty())
        return nullptr;
    // Splicing moves the list node itself, so nothing is allocated and other iterators stay valid.
    mLive.splice(mLive.end(), mFree, mFree.begin());
    ++mLiveCount;
    return mLive.back();
}

TParticleList::iterator TParticleCollection::Kill(TParticleList::iterator live)
{
    // The successor is taken before the splice moves live to the free list.
    auto next = std::next(live);
    mFree.splice(mFree.end(), mLive, live);
    --mLiveCount;
    return next;
}
