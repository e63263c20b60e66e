#pragma once
// The device side of a texture: its surface on the display, how to make it,
// fill it, read it back, copy it and rebuild it after a display loss, and
// the loading of image files into it. Pixel work converts between the
// engine's 4-byte blue, green, red, alpha pixels and the surface's format.
// One per TTexture. Main thread only. Failures are logged with the shared
// display failure line under "dxtexturedata".

#include "core/os/display/surface.h"
#include "core/platform/rect.h"
#include "core/platform/tstring.h"

#include <cstdint>
#include <memory>

class TTexture;

class TTextureData {
public:
    enum TFlags : uint8_t {
        kFlagAlpha = 0x02,          // the surface has alpha; uploads take it from the pixels
        kFlagAlphaFromImage = 0x04, // the decoded image decides kFlagAlpha
        kFlagMipMap = 0x08,         // a full mip chain
        kFlagPlain = 0x10,          // an off-screen plain surface: blitted, never drawn or bound
        kFlagSystemMemory = 0x20,   // with kFlagPlain: in system memory; lifts the load size limit
        kFlagBlank = 0x80,          // made by TTexture::Create, without a file
    };

    // Largest surface side a load accepts without kFlagSystemMemory.
    static constexpr int kMaxLoadSide = 1024;

    TTextureData() = default;
    virtual ~TTextureData();
    TTextureData(const TTextureData&) = delete;
    TTextureData& operator=(const TTextureData&) = delete;

    // Loads `name` (options after the last '?' allowed) with the optional
    // mask `second` (null: none). See texture.h for the rules. True also
    // when the surface could not be made now; the restore makes it.
    bool LoadTexture(const TString& name, const TString* second);
    // Whether an image file of that name exists as given or with ".jp2",
    // ".png" or ".jpg" (options cut at the first '?').
    static bool ProbeImageExtension(const TString& name);

    // Makes the surface for an image of w × h; see texturedata.cpp. A new
    // surface starts clear (every byte zero), so blank textures need no
    // fill and loaded ones are written once.
    bool CreateTextureSurface(int w, int h);
    // Writes `rows` rows of `pitch` pixels (blue, green, red, alpha) into
    // the surface, `width` × `height` of them landing in its top-left.
    bool UploadTexturePixels(int pitch, int rows, const uint8_t* pixels);
    // Copies `source` (null: the whole image) to (x, y) of the target's
    // surface or, without a target, of the back buffer.
    void BlitTexture(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target);
    // The surface as rows of blue, green, red, alpha pixels (`pitch` pixels
    // a row) until Unlock, which writes them back.
    bool Lock(uint8_t*& pixels, int& pitch);
    void Unlock();
    // Drops the surface (display loss).
    void Release();
    // Rebuilds the surface from the recorded file names, or a blank one of
    // the recorded size.
    bool Restore();

    const std::shared_ptr<os::TSurface>& GetSurface() const { return mSurface; }
    const TString& GetFileName() const { return mFileName; }
    const TString& GetSecondFileName() const { return mSecondFileName; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t GetSurfaceWidth() const { return mSurfaceWidth; }
    uint32_t GetSurfaceHeight() const { return mSurfaceHeight; }
    int GetPadX() const { return mPadX; }
    int GetPadY() const { return mPadY; }
    uint8_t GetFlags() const { return mFlags; }
    bool HasFlag(uint8_t flag) const { return (mFlags & flag) != 0; }
    void SetFlag(uint8_t flag, bool on) { mFlags = on ? uint8_t(mFlags | flag) : uint8_t(mFlags & ~flag); }

    // Forgets the cached alpha format of plain surfaces (a new display).
    static void ForgetAlphaFormat();

private:
    bool CreatePlainSurface(int w, int h, uint32_t& result);
    bool CreateOrdinarySurface(int w, int h, uint32_t& result);
    bool ReadTexturePixels(int pitch, uint8_t* pixels);
    // Logs a display failure; out of video memory is reported first.
    void LogFailure(uint32_t result, int line);

    TString mFileName;
    TString mSecondFileName;
    int mWidth = 0;
    int mHeight = 0;
    uint32_t mSurfaceWidth = 0;
    uint32_t mSurfaceHeight = 0;
    int mPadX = 0;
    int mPadY = 0;
    uint8_t mFlags = 0;
    std::shared_ptr<os::TSurface> mSurface;
    int mUploadMipLevel = 0;
    bool mMadeByTextureCreator = false;
    // The read-back copy between Lock and Unlock; empty when the surface
    // memory was handed out directly.
    std::unique_ptr<uint8_t[]> mLockedBuffer;
    bool mLockedDirect = false;
};
