#pragma once
// A surface of the software display: the primary (front) buffer, a back
// buffer, an off-screen plain surface, a texture level or a Z buffer. Pixels
// live in memory owned by the surface, rows `pitch` bytes apart. Surfaces
// are made by TDisplay and held by shared pointer; a surface in video memory
// counts against its display's budget until it is destroyed.
//
// A new surface's pixels are all zero bytes, so a texture that must start
// clear needs no fill. Large surfaces leave their memory, when they go, for
// the next large surface (up to kIdlePixelBytes waiting): memory fresh from
// the system is faulted in page by page as it is first written, which costs
// far more than clearing memory already in use. A scene's textures thus
// take over the memory of the last scene's.
//
// Lost surfaces (the display went away under the program) refuse locks,
// blits and flips with kResultSurfaceLost until Restore, which brings the
// memory back with undefined (here: zeroed) contents.

#include "core/os/display/displaycore.h"
#include "core/os/display/pixelcodec.h"
#include "core/os/display/pixelformat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace os {

enum TSurfaceCaps : uint32_t {
    kCapsPrimary = 0x1,
    kCapsBackBuffer = 0x2,
    kCapsFlip = 0x4,
    kCapsComplex = 0x8,
    kCapsOffscreenPlain = 0x10,
    kCapsTexture = 0x20,
    kCapsZBuffer = 0x40,
    kCapsVideoMemory = 0x80,
    kCapsSystemMemory = 0x100,
    kCaps3dDevice = 0x200,
    kCapsMipMap = 0x400,
    kCapsHintAntialias = 0x800,
};

struct TSurfaceDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes from one row to the next; filled in by the display.
    int32_t pitch = 0;
    // An empty format (flags 0) takes the display mode's format.
    TPixelFormat format;
    uint32_t caps = 0;
    // Primary surfaces with kCapsFlip: back buffers in the chain (1 here).
    uint32_t backBufferCount = 0;
    // Textures with kCapsMipMap: levels including the top one; 0 = all down
    // to 1 x 1.
    uint32_t mipLevels = 1;
};

struct TLockedRect {
    uint8_t* bits = nullptr; // first pixel of the locked rectangle
    int32_t pitch = 0;       // bytes per row
};

enum TBltFlags : uint32_t {
    kBltWait = 0x1,
    kBltColorFill = 0x2,
    kBltNoTearing = 0x4,
};

struct TBltFx {
    // Raw pixel value in the destination's format for kBltColorFill.
    uint32_t fillColor = 0;
};

enum TLockFlags : uint32_t {
    kLockWait = 0x1,
    kLockReadOnly = 0x2,
};

class TSurface {
public:
    // Most bytes of freed surface memory kept for the next surfaces.
    static constexpr size_t kIdlePixelBytes = size_t(64) << 20;
    // Surfaces from this size on take part in the reuse.
    static constexpr size_t kReusedPixelBytes = size_t(64) << 10;

    // Made by TDisplay (and for tests by MakeFreeStanding); `desc` must be
    // complete (format, size).
    TSurface(std::shared_ptr<TDisplayCore> core, const TSurfaceDesc& desc, uint64_t reservedBytes);
    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    // A system-memory surface without a display (tests, tools).
    static std::shared_ptr<TSurface> MakeFreeStanding(uint32_t width, uint32_t height,
                                                      const TPixelFormat& format);

    const TSurfaceDesc& GetDesc() const { return mDesc; }
    const TPixelFormat& GetFormat() const { return mDesc.format; }
    uint32_t GetWidth() const { return mDesc.width; }
    uint32_t GetHeight() const { return mDesc.height; }

    // Locks `rect` (null: the whole surface) for direct pixel access until
    // Unlock. A second lock answers kResultSurfaceBusy.
    TResult Lock(const TPixelRect* rect, TLockedRect& out, uint32_t flags);
    TResult Unlock();
    bool IsLocked() const { return mLocked; }

    // Copies `srcRect` (null: all of `src`) of `src` into `dstRect` (null:
    // all of this surface), stretching with point sampling and converting
    // between colour formats. With kBltColorFill `src` is unused and the
    // destination is filled with fx->fillColor. Rectangles must lie inside
    // their surfaces (kResultInvalidRect), except on a windowed primary,
    // where `dstRect` is in desktop coordinates and clipped to the window.
    // Depth surfaces take colour fills only (kResultUnsupported otherwise).
    TResult Blt(const TPixelRect* dstRect, TSurface* src, const TPixelRect* srcRect, uint32_t flags,
                const TBltFx* fx);
    // Unscaled copy of `srcRect` to (x, y); no clipping.
    TResult BltFast(int32_t x, int32_t y, TSurface* src, const TPixelRect* srcRect, uint32_t flags);

    // On a flipping primary: exchange the front buffer's and the back
    // buffer's pixels, then show the new front buffer.
    TResult Flip(uint32_t flags);
    // kResultOk when the last flip or blit is done, kResultWasStillDrawing
    // while it is pending (only ever pending through the fault injector).
    TResult GetFlipStatus(uint32_t flags);
    TResult GetBltStatus(uint32_t flags);

    // kResultSurfaceLost while lost.
    TResult IsLost() const;
    TResult Restore();
    // Restore without asking the fault injector (the display's restore-all).
    void RestoreMemory();

    // Attaching keeps a reference: a Z buffer on a render target, the back
    // buffer of a flip chain, the next mip level of a texture.
    TResult AddAttachedSurface(const std::shared_ptr<TSurface>& surface);
    TResult DeleteAttachedSurface(const TSurface* surface);
    // First attached surface whose caps contain `caps`, or null.
    std::shared_ptr<TSurface> GetAttachedSurface(uint32_t caps) const;

    // Fills `rect` with the raw value `raw` later: before the pixels are
    // next used through Lock, Blt, BltFast, Flip or ApplyDeferredFills. A
    // fill replaces earlier pending ones it covers; a restore drops them.
    // For depth buffers cleared every frame and rarely read.
    void DeferFill(const TPixelRect& rect, uint32_t raw);
    void ApplyDeferredFills();

    // Raw access for the device: no locking protocol, no faults, and
    // deferred fills not applied.
    uint8_t* Bits() { return mPixels; }
    const uint8_t* Bits() const { return mPixels; }
    int32_t Pitch() const { return mDesc.pitch; }
    const TPixelCodec& Codec() const { return mCodec; }
    uint8_t* Row(uint32_t y) { return mPixels + size_t(y) * size_t(mDesc.pitch); }
    const uint8_t* Row(uint32_t y) const { return mPixels + size_t(y) * size_t(mDesc.pitch); }
    TPixelRect Bounds() const { return TPixelRect{0, 0, int32_t(mDesc.width), int32_t(mDesc.height)}; }

    TDisplayCore* Core() const { return mCore.get(); }

private:
    bool CanBeLost() const;
    size_t PixelBytes() const { return size_t(mDesc.pitch) * mDesc.height; }
    TResult Check(TDisplayOp op) const;
    void NoteChanged(const TPixelRect& changed);
    // Copies src's `s` onto this surface's `d` (same size and format),
    // writing only the pixels that differ; the rectangle that changed
    // (empty: none).
    TPixelRect CopyChangedPixels(const TPixelRect& d, const TSurface& src, const TPixelRect& s);

    std::shared_ptr<TDisplayCore> mCore;
    TSurfaceDesc mDesc;
    TPixelCodec mCodec;
    // Owned: taken from and given back to the reuse in surface.cpp. The
    // block may be larger than the pixels.
    uint8_t* mPixels = nullptr;
    size_t mBlockBytes = 0;
    std::vector<std::shared_ptr<TSurface>> mAttached;
    struct TDeferredFill {
        TPixelRect rect;
        uint32_t raw = 0;
    };
    std::vector<TDeferredFill> mDeferredFills;
    uint64_t mReservedBytes = 0;
    std::atomic<uint32_t> mGeneration{0};
    bool mLocked = false;
    TPixelRect mLockedRect;
};

} // namespace os
