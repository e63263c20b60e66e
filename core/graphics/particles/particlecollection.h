#pragma once
// Particle storage: fixed-size float records in one buffer, each on exactly
// one of two lists, the live particles (in creation order) and the free
// records. Records move between the lists by splicing, so creating and
// killing particles allocates nothing. Main thread only.

#include <list>
#include <memory>

using TParticleList = std::list<float*>;

class TParticleCollection {
public:
    TParticleCollection() = default;
    ~TParticleCollection();
    TParticleCollection(const TParticleCollection&) = delete;
    TParticleCollection& operator=(const TParticleCollection&) = delete;

    // `count` records of `floatsPerParticle` floats, all free, in index
    // order. A given buffer (count × floatsPerParticle floats) stays the
    // caller's; without one the collection allocates and owns it. False
    // (and an empty collection) when the size is negative or reaches 2^30
    // floats.
    bool Init(int count, int floatsPerParticle, float* buffer);
    // Drops every record and the buffer when owned.
    void Reset();

    int GetLiveCount() const { return mLiveCount; }
    int GetCapacity() const { return mCapacity; }
    // Bytes per record.
    int GetStride() const { return mStride; }
    int GetFloatsPerRecord() const { return mStride / 4; }
    float* GetRecord(int index) const { return mBuffer + index * GetFloatsPerRecord(); }

    // Takes the first free record to the end of the live list; null when
    // none is free.
    float* Spawn();
    // Moves a live record to the end of the free list; answers the next
    // live position.
    TParticleList::iterator Kill(TParticleList::iterator live);
    TParticleList& GetLive() { return mLive; }
    const TParticleList& GetLive() const { return mLive; }
    const TParticleList& GetFree() const { return mFree; }

private:
    float* mBuffer = nullptr;
    std::unique_ptr<float[]> mOwned; // null for a buffer handed in
    int mCapacity = 0;
    int mStride = 0;
    TParticleList mLive;
    TParticleList mFree;
    int mLiveCount = 0;
};
