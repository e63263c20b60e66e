/*
 * Implements the software surface. Pixel memory comes from a process-wide pool of freed large
 * blocks. Lock, Blt, BltFast and Flip first check for loss and ask the fault injector, then apply
 * pending deferred fills before touching pixels. Changes to a primary are reported to the display
 * core. A same-size, same-format blit from another surface onto the primary compares rows and
 * copies only the spans that differ. A surface is lost when its generation lags the core's lost
 * generation; restoring zeroes lost memory and recurses through attached surfaces.
 */
#include "core/os/display/surface.h"

#include "core/os/display/blitter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace os {
namespace {

// Bytes compared per call of memcmp while looking for a difference: the C
// library's memcmp compares a block many bytes at a time, far faster than
// a loop of our own, and a call per block costs little beside it.
constexpr size_t kCompareBlock = 256;

// Where a and b (of `size` bytes) first differ; `size` when they do not.
// The rows compared are long and mostly equal: whole blocks first, then
// the block that differs eight bytes and a byte at a time.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t size)
{
    // Skips equal 256-byte blocks with memcmp, so i stops at the start of the first block that
    // differs or when less than a block remains.
    size_t i = 0;
    while (i + kCompareBlock <= size && std::memcmp(a + i, b + i, kCompareBlock) == 0)
        i += kCompareBlock;
    // Eight-byte words are read through memcpy, so unaligned rows are fine. Example: rows first
    // differing at byte 261 leave the block loop at 256 and this loop at 256, since bytes 256..263
    // differ; the byte loop then ends at 261.
    for (uint64_t x, y; i + 8 <= size; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
    }
    while (i < size && a[i] == b[i])
        ++i;
    return i;
}

// Just past the last byte where a and b differ; 0 when they do not.
size_t DifferenceEnd(const uint8_t* a, const uint8_t* b, size_t size)
{
    // Mirrors FirstDifference from the end: i is the exclusive end of what is still unexamined,
    // falling by whole blocks, then words, then bytes while the bytes just before it match.
    size_t i = size;
    while (i >= kCompareBlock && std::memcmp(a + i - kCompareBlock, b + i - kCompareBlock, kCompareBlock) == 0)
        i -= kCompareBlock;
    for (uint64_t x, y; i >= 8; i -= 8) {
        std::memcpy(&x, a + i - 8, 8);
        std::memcpy(&y, b + i - 8, 8);
        if (x != y)
            break;
    }
    while (i > 0 && a[i - 1] == b[i - 1])
        --i;
    return i;
}

// Freed blocks of large surfaces, by size, waiting for the next surface.
class TPixelReuse {
public:
    // A zeroed block of at least `bytes`; `block` is set to its size.
    uint8_t* Take(size_t bytes, size_t& block)
    {
        // A zero request is raised to one byte, so the recorded block size is never zero.
        block = std::max<size_t>(bytes, 1);
        // Only requests of kReusedPixelBytes or more look in the pool; smaller ones always come
        // from calloc.
        if (bytes >= TSurface::kReusedPixelBytes) {
            std::unique_lock lock(mMutex);
            // A block up to twice the size serves; a larger one would keep
            // memory from the surfaces that fit it better.
            const auto it = mIdle.lower_bound(bytes);
            // lower_bound gives the smallest idle block of at least `bytes`, taken only if it is
            // at most about twice the request. Example: a 100 KiB request takes a 180 KiB block
            // (90 <= 100) but not a 250 KiB one (125 > 100).
            if (it != mIdle.end() && it->first / 2 <= bytes) {
                uint8_t* reused = it->second;
                block = it->first;
                mIdleBytes -= block;
                mIdle.erase(it);
                // The lock is released before clearing, and only the requested bytes are cleared;
                // the block's tail keeps its old contents.
                lock.unlock();
                std::memset(reused, 0, bytes);
                return reused;
            }
        }
        // calloc, not a fill: memory fresh from the system is zero already.
        return static_cast<uint8_t*>(std::calloc(block, 1));
    }

    void Give(uint8_t* bytes, size_t block)
    {
        // Null and small blocks are freed at once. A large block is kept only while the pool's
        // total stays within kIdlePixelBytes; otherwise it is freed too.
        if (bytes && block >= TSurface::kReusedPixelBytes) {
            const std::lock_guard lock(mMutex);
            if (mIdleBytes + block <= TSurface::kIdlePixelBytes) {
                mIdle.emplace(block, bytes);
                mIdleBytes += block;
                return;
            }
        }
        std::free(bytes);
    }

private:
    std::mutex mMutex;
    // Keyed by block size; a multimap because several idle blocks may share a size.
    std::multimap<size_t, uint8_t*> mIdle;
    // Sum of the idle blocks' sizes, changed only under mMutex.
    size_t mIdleBytes = 0;
};

// Never destroyed: surfaces held by other static objects may go after it.
TPixelReuse& PixelReuse()
{
    static TPixelReuse* const reuse = new TPixelReuse;
    return *reuse;
}

} // namespace

TSurface::TSurface(std::shared_ptr<TDisplayCore> core, const TSurfaceDesc& desc, uint64_t reservedBytes)
    : mCore(std::move(core)), mDesc(desc), mCodec(desc.format), mReservedBytes(reservedBytes)
{
    // Rows are padded to a multiple of four bytes. Example: a 3-pixel-wide surface with 2-byte
    // pixels has 6 bytes of pixels per row and a pitch of 8.
    mDesc.pitch = int32_t((size_t(mDesc.width) * mDesc.format.BytesPerPixel() + 3) & ~size_t(3));
    // Take may hand back a larger block. Its size is kept in mBlockBytes so the destructor returns
    // the whole block.
    mPixels = PixelReuse().Take(PixelBytes(), mBlockBytes);
    if (!mPixels)
        throw std::bad_alloc();
    // Snapshot of the core's lost generation; the surface counts as lost once the core's value
    // moves past it.
    mGeneration = mCore->mLostGeneration.load();
}

TSurface::~TSurface()
{
    // Returns the pixel block to the pool, then the reserved budget to the core; free-standing
    // surfaces reserve zero and skip the second step.
    PixelReuse().Give(mPixels, mBlockBytes);
    if (mReservedBytes)
        mCore->Give(mReservedBytes);
}

std::shared_ptr<TSurface> TSurface::MakeFreeStanding(uint32_t width, uint32_t height,
                                                     const TPixelFormat& format)
{
    TSurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.caps = kCapsOffscreenPlain | kCapsSystemMemory;
    // Each free-standing surface gets its own TDisplayCore and reserves no budget.
    return std::make_shared<TSurface>(std::make_shared<TDisplayCore>(), desc, 0);
}

bool TSurface::CanBeLost() const
{
    // True only for a video-memory, primary or back-buffer surface whose generation lags the
    // core's; system-memory surfaces are never lost.
    return (mDesc.caps & (kCapsVideoMemory | kCapsPrimary | kCapsBackBuffer)) != 0 &&
           mGeneration != mCore->mLostGeneration.load();
}

TResult TSurface::Check(TDisplayOp op) const
{
    // Loss is checked before the fault injector, so a lost surface answers kResultSurfaceLost
    // whatever faults are armed.
    if (CanBeLost())
        return kResultSurfaceLost;
    return mCore->Faults().Check(op);
}

void TSurface::NoteChanged(const TPixelRect& changed)
{
    // Only primary surfaces report changes; drawing elsewhere shows only once copied or flipped to
    // the primary.
    if (mDesc.caps & kCapsPrimary)
        mCore->NoteFrontChanged(changed);
}

TResult TSurface::Lock(const TPixelRect* rect, TLockedRect& out, uint32_t flags)
{
    // Cleared first, so a failed lock leaves null bits and zero pitch.
    out = TLockedRect{};
    if (TResult r = Check(TDisplayOp::Lock); Failed(r))
        return r;
    if (mLocked)
        return kResultSurfaceBusy;
    ApplyDeferredFills();
    TPixelRect r = rect ? *rect : Bounds();
    // The rectangle must be non-empty and wholly inside the surface; nothing is clipped.
    if (r.IsEmpty() || r.Intersect(Bounds()) != r)
        return kResultInvalidRect;
    mLocked = true;
    mLockedRect = r;
    // bits points at the rectangle's top-left pixel, while pitch stays the full row stride.
    out.bits = Row(uint32_t(r.top)) + size_t(r.left) * mDesc.format.BytesPerPixel();
    out.pitch = mDesc.pitch;
    return kResultOk;
}

TResult TSurface::Unlock()
{
    if (!mLocked)
        return kResultNotLocked;
    mLocked = false;
    // The whole locked rectangle is reported, whether or not the caller wrote to it.
    NoteChanged(mLockedRect);
    return kResultOk;
}

TResult TSurface::Blt(const TPixelRect* dstRect, TSurface* src, const TPixelRect* srcRect, uint32_t flags,
                      const TBltFx* fx)
{
    if (TResult r = Check(TDisplayOp::Blt); Failed(r))
        return r;
    if (mLocked)
        return kResultSurfaceBusy;
    TPixelRect d = dstRect ? *dstRect : Bounds();
    const bool windowedPrimary = (mDesc.caps & kCapsPrimary) && mCore->IsWindowed();
    // On a windowed primary an explicit destination is in desktop coordinates; subtracting the
    // screen origin moves it into surface coordinates.
    if (windowedPrimary && dstRect) {
        int32_t ox = 0;
        int32_t oy = 0;
        mCore->GetScreenOrigin(ox, oy);
        d = d.Offset(-ox, -oy);
    }
    if (d.IsEmpty())
        return kResultInvalidRect;
    ApplyDeferredFills();

    if (flags & kBltColorFill) {
        if (!fx)
            return kResultInvalidParams;
        const TPixelRect clipped = d.Intersect(Bounds());
        // Except on a windowed primary, a fill must lie inside the surface; on a windowed primary
        // it is clipped to the surface.
        if (!windowedPrimary && clipped != d)
            return kResultInvalidRect;
        FillPixels(*this, clipped, fx->fillColor);
        NoteChanged(clipped);
        return kResultOk;
    }

    if (!src)
        return kResultInvalidParams;
    // Check covered this surface; the source is checked here only when it is another surface.
    if (src != this && src->CanBeLost())
        return kResultSurfaceLost;
    if (src->mLocked)
        return kResultSurfaceBusy;
    src->ApplyDeferredFills();
    TPixelRect s = srcRect ? *srcRect : src->Bounds();
    if (s.IsEmpty() || s.Intersect(src->Bounds()) != s)
        return kResultInvalidRect;
    const TPixelRect clipped = d.Intersect(Bounds());
    if (clipped != d) {
        if (!windowedPrimary)
            return kResultInvalidRect;
        if (clipped.IsEmpty())
            return kResultOk;
        // Cut the source by the same share the clipper took off each side.
        const int64_t dw = d.Width();
        const int64_t dh = d.Height();
        TPixelRect cs = s;
        // The source is cut by integer shares, rounded down. Example: d spans -10..90 (100 wide),
        // clipped to 0..90, and s is 50 wide: 10 * 50 / 100 = 5 source pixels come off the left.
        cs.left = s.left + int32_t((clipped.left - d.left) * int64_t(s.Width()) / dw);
        cs.right = s.right - int32_t((d.right - clipped.right) * int64_t(s.Width()) / dw);
        cs.top = s.top + int32_t((clipped.top - d.top) * int64_t(s.Height()) / dh);
        cs.bottom = s.bottom - int32_t((d.bottom - clipped.bottom) * int64_t(s.Height()) / dh);
        // Rounding can shrink a thin source to nothing; the call then copies nothing and still
        // succeeds.
        if (cs.IsEmpty())
            return kResultOk;
        s = cs;
        d = clipped;
    }
    // Only a copy from another surface of equal size and format maps pixels one to one; stretching
    // or format conversion goes through CopyPixels.
    if ((mDesc.caps & kCapsPrimary) && src != this && s.Width() == d.Width() && s.Height() == d.Height() &&
        src->GetFormat() == GetFormat()) {
        // A frame presented: what it leaves as it was is neither copied nor
        // shown again, and a frame that changed nothing is not shown.
        const TPixelRect changed = CopyChangedPixels(d, *src, s);
        if (!changed.IsEmpty())
            NoteChanged(changed);
        return kResultOk;
    }
    // On success the whole destination is reported as changed.
    const TResult r = CopyPixels(*this, d, *src, s);
    if (Succeeded(r))
        NoteChanged(d);
    return r;
}

TPixelRect TSurface::CopyChangedPixels(const TPixelRect& d, const TSurface& src, const TPixelRect& s)
{
    const size_t bytes = GetFormat().BytesPerPixel();
    const size_t rowBytes = size_t(d.Width()) * bytes;
    // Starts inverted (left at d.right, top at d.bottom, right at d.left), so the first changed
    // row sets it; with no changed row it stays empty and an empty rect is returned.
    TPixelRect changed{d.right, d.bottom, d.left, d.top};
    for (int32_t row = 0; row < d.Height(); ++row) {
        uint8_t* to = Row(uint32_t(d.top + row)) + size_t(d.left) * bytes;
        const uint8_t* from = src.Row(uint32_t(s.top + row)) + size_t(s.left) * bytes;
        const size_t differs = FirstDifference(to, from, rowBytes);
        if (differs == rowBytes)
            continue;
        // The changed span of the row: from its first to its last
        // differing pixel.
        const size_t first = differs / bytes * bytes;
        const size_t last = (DifferenceEnd(to, from, rowBytes) + bytes - 1) / bytes * bytes;
        std::memcpy(to + first, from + first, last - first);
        changed.left = std::min(changed.left, d.left + int32_t(first / bytes));
        changed.right = std::max(changed.right, d.left + int32_t(last / bytes));
        changed.top = std::min(changed.top, d.top + row);
        // Rows go top to bottom, so each changed row is the lowest so far.
        changed.bottom = d.top + row + 1;
    }
    return changed.IsEmpty() ? TPixelRect{} : changed;
}

TResult TSurface::BltFast(int32_t x, int32_t y, TSurface* src, const TPixelRect* srcRect, uint32_t flags)
{
    if (TResult r = Check(TDisplayOp::BltFast); Failed(r))
        return r;
    if (!src)
        return kResultInvalidParams;
    if (src != this && src->CanBeLost())
        return kResultSurfaceLost;
    if (mLocked || src->mLocked)
        return kResultSurfaceBusy;
    ApplyDeferredFills();
    src->ApplyDeferredFills();
    // Unlike Blt, nothing is clipped or stretched: the destination has the source's size at (x, y)
    // and must fit inside this surface.
    const TPixelRect s = srcRect ? *srcRect : src->Bounds();
    if (s.IsEmpty() || s.Intersect(src->Bounds()) != s)
        return kResultInvalidRect;
    const TPixelRect d{x, y, x + s.Width(), y + s.Height()};
    if (d.Intersect(Bounds()) != d)
        return kResultInvalidRect;
    const TResult r = CopyPixels(*this, d, *src, s);
    if (Succeeded(r))
        NoteChanged(d);
    return r;
}

TResult TSurface::Flip(uint32_t flags)
{
    if (TResult r = Check(TDisplayOp::Flip); Failed(r))
        return r;
    if (!(mDesc.caps & kCapsPrimary) || !(mDesc.caps & kCapsFlip))
        return kResultInvalidObject;
    std::shared_ptr<TSurface> back = GetAttachedSurface(kCapsBackBuffer);
    if (!back)
        return kResultInvalidObject;
    if (back->CanBeLost())
        return kResultSurfaceLost;
    if (mLocked || back->mLocked)
        return kResultSurfaceBusy;
    ApplyDeferredFills();
    back->ApplyDeferredFills();
    // The memory blocks are exchanged, not their contents, so the old front pixels become the back
    // buffer's. Fills were applied first because they belong to each surface, not to its memory.
    // Block sizes move with the pointers so each destructor returns the right size.
    std::swap(mPixels, back->mPixels);
    std::swap(mBlockBytes, back->mBlockBytes);
    NoteChanged(Bounds());
    return kResultOk;
}

TResult TSurface::GetFlipStatus(uint32_t flags)
{
    // Nothing is ever queued here, so the status is just the loss and fault check.
    return Check(TDisplayOp::GetFlipStatus);
}

TResult TSurface::GetBltStatus(uint32_t flags)
{
    return Check(TDisplayOp::GetBltStatus);
}

TResult TSurface::IsLost() const
{
    return CanBeLost() ? kResultSurfaceLost : kResultOk;
}

TResult TSurface::Restore()
{
    if (TResult r = mCore->Faults().Check(TDisplayOp::RestoreSurface); Failed(r))
        return r;
    RestoreMemory();
    return kResultOk;
}

void TSurface::RestoreMemory()
{
    // Only a lost surface is cleared: its pending fills, pixels and lock are dropped. A surface
    // that is not lost keeps its pixels.
    if (CanBeLost()) {
        mDeferredFills.clear();
        std::memset(mPixels, 0, PixelBytes());
        mLocked = false;
    }
    // Catching up with the core's generation ends the loss. Attached surfaces, such as a flip
    // chain's back buffer, are restored with it.
    mGeneration = mCore->mLostGeneration.load();
    for (const std::shared_ptr<TSurface>& s : mAttached)
        s->RestoreMemory();
}

void TSurface::DeferFill(const TPixelRect& rect, uint32_t raw)
{
    // Clipped to the surface; a fill wholly outside it is dropped.
    const TPixelRect r = rect.Intersect(Bounds());
    if (r.IsEmpty())
        return;
    // Pending fills the new rectangle wholly covers are removed, since it would overwrite them
    // anyway.
    std::erase_if(mDeferredFills, [&](const TDeferredFill& f) { return f.rect.Intersect(r) == f.rect; });
    // A pile of small fills is not worth keeping.
    if (mDeferredFills.size() >= 8)
        ApplyDeferredFills();
    // Fills are applied in the order added, so a later fill wins where rectangles overlap.
    mDeferredFills.push_back(TDeferredFill{r, raw});
}

void TSurface::ApplyDeferredFills()
{
    for (const TDeferredFill& f : mDeferredFills)
        FillPixels(*this, f.rect, f.raw);
    mDeferredFills.clear();
}

TResult TSurface::AddAttachedSurface(const std::shared_ptr<TSurface>& surface)
{
    if (!surface || surface.get() == this)
        return kResultInvalidParams;
    // A surface may be attached only once.
    if (std::find(mAttached.begin(), mAttached.end(), surface) != mAttached.end())
        return kResultInvalidParams;
    // A Z buffer must be at least as wide and as tall as this surface.
    if ((surface->mDesc.caps & kCapsZBuffer) &&
        (surface->GetWidth() < GetWidth() || surface->GetHeight() < GetHeight()))
        return kResultInvalidParams;
    mAttached.push_back(surface);
    return kResultOk;
}

TResult TSurface::DeleteAttachedSurface(const TSurface* surface)
{
    auto it = std::find_if(mAttached.begin(), mAttached.end(),
                           [&](const std::shared_ptr<TSurface>& s) { return s.get() == surface; });
    if (it == mAttached.end())
        return kResultNotFound;
    mAttached.erase(it);
    return kResultOk;
}

std::shared_ptr<TSurface> TSurface::GetAttachedSurface(uint32_t caps) const
{
    for (const std::shared_ptr<TSurface>& s : mAttached)
        if ((s->mDesc.caps & caps) == caps)
            return s;
    return nullptr;
}

} // namespace os
