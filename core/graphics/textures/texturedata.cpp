/*
 * Loads image files into device surfaces, keeps them restorable, and locks, reads and copies them.
 * LoadTexture parses the name options, finds the file by retrying with extensions, decodes it,
 * merges in any mask as alpha, checks the size limits and records the file names, then makes the
 * surface through CreateTextureSurface and uploads the pixels. CreateTextureSurface picks a plain
 * offscreen surface or a texture; with no display it only records the sizes, and a later Restore
 * makes the surface. Lock either maps an A8R8G8B8 surface directly or copies it into a buffer that
 * Unlock writes back. Restore reloads from the recorded names or remakes a blank surface.
 */
#include "core/graphics/textures/texturedata.h"

#include "core/graphics/images/jp2decoder.h"
#include "core/graphics/images/jpegdecoder.h"
#include "core/graphics/images/pngdecoder.h"
#include "core/graphics/textures/rawpixels.h"
#include "core/graphics/textures/texture.h"
#include "core/graphics/textures/texturedevice.h"
#include "core/os/display/texturemaker.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// The module name appears in every failure line written by LogFailure.
constexpr const char* kModule = "dxtexturedata";

// The first alpha texture format of each display depth, chosen once.
std::map<uint32_t, os::TPixelFormat> gAlphaFormats;
// Each kind of blit, fast or stretched, logs only its first failure per process.
bool gBlitLogged = false;
bool gStretchLogged = false;

// Doubles `start` until it reaches `value`: start 1 and value 300 give 512, and start 2 and value
// 1 give 2. The cap at 2^30 keeps the doubling from overflowing.
uint32_t PowerOfTwoFrom(uint32_t start, long long value)
{
    uint32_t side = start;
    while (side < value && side < 0x40000000u)
        side *= 2;
    return side;
}

int BitCount(uint32_t mask)
{
    // A GCC/Clang builtin that counts set bits; it is used to compare channel widths by their
    // masks.
    return __builtin_popcount(mask);
}

TString OptionsOf(const TString& name)
{
    // Options begin at the last '?' and include it, so "a.png?slow" gives "?slow".
    const int mark = name.FindChar('?', TString::kBackwards);
    return mark < 0 ? TString() : name.Mid(mark);
}

TString WithoutOptions(const TString& name)
{
    const int mark = name.FindChar('?', TString::kBackwards);
    return mark < 0 ? name : name.Mid(0, mark);
}

bool Contains(const TString& text, const char* word)
{
    // A plain substring test, so an option word is found anywhere in the text, even inside another
    // word.
    return text.Find(word) >= 0;
}

// Decodes by the first known extension in the name, in the order png, jpg, jp2.
enum class TImageKind { kNone, kPng, kJpeg, kJp2 };

// The extension is found by substring too, and ".png" is tested first when a name holds more than
// one.
TImageKind KindOf(const TString& name)
{
    if (Contains(name, ".png"))
        return TImageKind::kPng;
    if (Contains(name, ".jpg"))
        return TImageKind::kJpeg;
    if (Contains(name, ".jp2"))
        return TImageKind::kJp2;
    return TImageKind::kNone;
}

} // namespace

TTextureData::~TTextureData()
{
    if (mSurface && mSurface->IsLocked())
        mSurface->Unlock();
}

void TTextureData::ForgetAlphaFormat()
{
    // Clearing the cache makes the next alpha plain surface enumerate the display's texture
    // formats again.
    gAlphaFormats.clear();
}

void TTextureData::LogFailure(uint32_t result, int line)
{
    // Running out of video memory is also reported to the device before the failure is logged.
    if (result == os::kResultOutOfVideoMemory)
        if (TTextureDevice* device = GetTextureDevice())
            device->OnOutOfVideoMemory();
    LogMessage("DX Error: %s (0x%x), File %s, Line %d", "", result, kModule, line);
}

bool TTextureData::ProbeImageExtension(const TString& name)
{
    // This cuts at the first '?', whereas OptionsOf cuts at the last. True only means that some
    // candidate file exists.
    const int mark = name.FindChar('?');
    const TString base = mark < 0 ? name : name.Mid(0, mark);
    if (FileExists(base))
        return true;
    for (const char* extension : {".jp2", ".png", ".jpg"})
        if (FileExists(base + extension))
            return true;
    return false;
}

bool TTextureData::LoadTexture(const TString& requested, const TString* secondName)
{
    const TString options = OptionsOf(requested);
    TString name = requested;
    if (options.Length() != 0) {
        // "slow" makes both a plain surface and system memory; "alpha" overrides any alpha taken
        // from the image.
        if (Contains(options, "slow"))
            mFlags |= kFlagPlain | kFlagSystemMemory;
        if (Contains(options, "simple"))
            mFlags |= kFlagPlain;
        if (Contains(options, "alpha")) {
            SetFlag(kFlagAlpha, true);
            SetFlag(kFlagAlphaFromImage, false);
        }
        if (Contains(options, "mipmap"))
            mFlags |= kFlagMipMap;
        name = WithoutOptions(requested);
    }

    // A missing file with a known extension fails. Without one, the name is retried with ".png",
    // ".jpg" and then ".jp2", the options appended again so the retry applies them:
    // "ui/button?alpha" first becomes "ui/button.png?alpha".
    if (!FileExists(name)) {
        if (Contains(name, ".png") || Contains(name, ".jpg") || Contains(name, ".jp2"))
            return false;
        for (const char* extension : {".png", ".jpg"})
            if (LoadTexture(name + extension + options, secondName))
                return true;
        return LoadTexture(name + ".jp2" + options, secondName);
    }
    TString second = secondName ? *secondName : TString();
    // A mask without an extension is tried as ".jpg" and then as ".png"; a missing mask that has
    // one fails the whole load.
    if (secondName && !FileExists(second)) {
        if (Contains(second, ".png") || Contains(second, ".jpg"))
            return false;
        const TString jpg = second + ".jpg";
        if (LoadTexture(name, &jpg))
            return true;
        const TString png = second + ".png";
        return LoadTexture(name, &png);
    }

    TDecodedImage image;
    bool decoded = false;
    switch (KindOf(name)) {
    case TImageKind::kPng:
        decoded = DecodePngFile(name, image);
        if (decoded && HasFlag(kFlagAlphaFromImage))
            SetFlag(kFlagAlpha, image.hasAlpha);
        break;
    case TImageKind::kJpeg: {
        // For "x.jpg" the mask tried is "x.mask.png". A found mask forces alpha and becomes the
        // second file name recorded below, so Restore reloads it too.
        if (IsEnabled("automergemask")) {
            const int cut = name.Find(".jpg", TString::kBackwards);
            const TString mask = name.Mid(0, cut) + ".mask.png";
            if (FileExists(mask)) {
                second = mask;
                secondName = &second;
                SetFlag(kFlagAlpha, true);
                SetFlag(kFlagAlphaFromImage, false);
            }
        }
        decoded = DecodeJpegTexture(name, image);
        break;
    }
    case TImageKind::kJp2:
        decoded = DecodeJp2Texture(name, image);
        if (decoded && HasFlag(kFlagAlphaFromImage))
            SetFlag(kFlagAlpha, image.hasAlpha);
        break;
    case TImageKind::kNone:
        break;
    }
    if (!decoded)
        return false;

    if (secondName) {
        TDecodedImage mask;
        bool haveMask = false;
        // Only PNG and JPEG masks are merged; a mask with any other name loads the image without
        // one.
        if (Contains(second, ".png")) {
            haveMask = true;
            if (!DecodePngFile(second, mask))
                return false;
        } else if (Contains(second, ".jpg")) {
            haveMask = true;
            if (!DecodeJpegTexture(second, mask))
                return false;
        }
        // A mask of another size is ignored.
        if (haveMask && mask.side == image.side) {
            // Both buffers are treated as side × side four-byte pixels. Byte 2, the red channel,
            // of each mask pixel becomes byte 3, the alpha, of the image pixel.
            const size_t count = size_t(image.side) * size_t(image.side);
            uint8_t* to = image.pixels.get();
            const uint8_t* from = mask.pixels.get();
            for (size_t i = 0; i < count; ++i)
                to[i * 4 + 3] = from[i * 4 + 2];
        }
    }

    TTextureDevice* device = GetTextureDevice();
    const bool squareOnly = device && device->RequiresSquareTextures();
    // Plain surfaces, and devices that take any shape, get a power-of-two height (image height 300
    // gives 512); square-only devices use the image side.
    const int surfaceHeight =
        HasFlag(kFlagPlain) || !squareOnly ? int(PowerOfTwoFrom(1, image.height)) : image.side;
    // Only system-memory ("slow") loads may exceed kMaxLoadSide on either the side or the surface
    // height.
    if (!HasFlag(kFlagSystemMemory) && (image.side > kMaxLoadSide || surfaceHeight > kMaxLoadSide))
        return false;

    // The names are recorded before the surface is made, so Restore can reload even when the
    // surface was deferred.
    mFileName = requested;
    mSecondFileName = secondName ? second : TString();
    // The load counts as a success even when no surface could be made yet. The padding centres the
    // image: side 512 and width 500 give padX 6. Pixels are uploaded only when a surface exists.
    const bool made = CreateTextureSurface(image.side, surfaceHeight);
    mWidth = image.width;
    mHeight = image.height;
    mPadX = (image.side - image.width) / 2;
    mPadY = (surfaceHeight - image.height) / 2;
    if (made)
        UploadTexturePixels(image.side, surfaceHeight, image.pixels.get());
    return true;
}

bool TTextureData::CreateTextureSurface(int w, int h)
{
    const int requestedWidth = w;
    const int requestedHeight = h;
    mPadX = mPadY = 0;
    // Each side must be in 1..16384.
    if (w < 1 || h < 1 || w > 0x4000 || h > 0x4000) {
        LogMessage("CreateTextureSurface: refused a %dx%d surface", w, h);
        return false;
    }
    TTextureDevice* device = GetTextureDevice();
    // On square-only devices a non-square drawable surface grows to the larger power of two,
    // centred: 100 × 40 gives side 128, padX 14 and padY 44.
    if (!HasFlag(kFlagPlain) && device && device->RequiresSquareTextures() && w != h) {
        const int side = int(std::max(PowerOfTwoFrom(2, w), PowerOfTwoFrom(2, h)));
        mPadX = (side - w) / 2;
        mPadY = (side - h) / 2;
        w = h = side;
    }
    // Without a display the surface is made by the next restore; only the
    // surface is rounded, the image keeps the size asked for.
    auto defer = [&] {
        mSurfaceWidth = PowerOfTwoFrom(2, w);
        mSurfaceHeight = PowerOfTwoFrom(2, h);
        mWidth = requestedWidth;
        mHeight = requestedHeight;
        return HasFlag(kFlagBlank);
    };
    if (!device || !device->HasDevice() || !device->GetDisplay())
        return defer();

    // Releasing first drops any earlier surface and any open lock before a new one is made.
    Release();
    uint32_t result = os::kResultOk;
    bool made = false;
    if (HasFlag(kFlagPlain)) {
        made = CreatePlainSurface(w, h, result);
        // A plain surface in an unsupported mode is deferred instead of failing.
        if (!made && result == os::kResultUnsupportedMode)
            return defer();
    }
    // A failed plain surface leaves mSurface null, so it falls back to an ordinary texture, just
    // as a drawable one is made.
    if (!mSurface)
        made = CreateOrdinarySurface(w, h, result);
    mWidth = requestedWidth;
    mHeight = requestedHeight;
    if (made)
        return true;
    LogFailure(result, __LINE__);
    // When the device check fails or the mode is unsupported, the texture is kept without a
    // surface and reported as made, to be restored later.
    if (!device->CheckDevice() || result == os::kResultUnsupportedMode)
        return true;
    LogMessage("CreateTextureSurface: failed to make a %dx%d surface", requestedWidth, requestedHeight);
    Release();
    return false;
}

bool TTextureData::CreatePlainSurface(int w, int h, uint32_t& result)
{
    TTextureDevice* device = GetTextureDevice();
    os::TDisplay& display = *device->GetDisplay();
    const os::TPixelFormat screen = device->GetDisplayFormat();
    // Video memory is used only on a hardware renderer and only for surfaces not loaded "slow".
    uint32_t memory = device->IsHardwareRenderer() && !HasFlag(kFlagSystemMemory) ? os::kCapsVideoMemory
                                                                                  : os::kCapsSystemMemory;
    os::TSurfaceDesc desc;
    desc.width = uint32_t(w);
    desc.height = uint32_t(h);
    desc.caps = os::kCapsOffscreenPlain;

    auto attempt = [&](const os::TPixelFormat& format, uint32_t where) {
        desc.format = format;
        desc.caps = os::kCapsOffscreenPlain | where;
        result = display.CreateSurface(desc, mSurface);
        return os::Succeeded(result);
    };

    // Without alpha the screen format is tried in one memory kind, then in the other. An
    // unsupported mode returns at once so the caller can defer.
    if (!HasFlag(kFlagAlpha)) {
        if (!attempt(screen, memory)) {
            if (result == os::kResultUnsupportedMode)
                return false;
            LogFailure(result, __LINE__);
            memory = memory == os::kCapsVideoMemory ? os::kCapsSystemMemory : os::kCapsVideoMemory;
            if (!attempt(screen, memory)) {
                LogFailure(result, __LINE__);
                mSurface.reset();
            }
        }
    } else {
        // The alpha format is chosen once per display depth. The first matching format is taken,
        // and a later one replaces it only with more alpha bits and at least 3 blue bits.
        auto cached = gAlphaFormats.find(screen.bitCount);
        if (cached == gAlphaFormats.end()) {
            os::TPixelFormat best;
            for (const os::TPixelFormat& format : display.EnumerateTextureFormats()) {
                if (!format.IsRgb() || !format.HasAlpha() || format.bitCount != screen.bitCount)
                    continue;
                if (best.bitCount == 0 ||
                    (BitCount(format.alphaMask) > BitCount(best.alphaMask) && BitCount(format.blueMask) >= 3))
                    best = format;
            }
            cached = gAlphaFormats.emplace(screen.bitCount, best).first;
        }
        // Fallbacks in order: the cached format; a fixed alpha format (A4R4G4B4 at 16 bits,
        // otherwise A8R8G8B8 with the screen's colour masks), first in the chosen memory and then
        // in video memory; and finally the screen format, which may have no alpha.
        os::TPixelFormat added = screen.bitCount == 16 ? os::kFormatA4R4G4B4 : os::kFormatA8R8G8B8;
        if (screen.bitCount != 16) {
            added.redMask = screen.redMask;
            added.greenMask = screen.greenMask;
            added.blueMask = screen.blueMask;
        }
        bool done = false;
        if (cached->second.bitCount != 0) {
            done = attempt(cached->second, memory);
            if (!done)
                LogFailure(result, __LINE__);
        }
        done =
            done || attempt(added, memory) || attempt(added, os::kCapsVideoMemory) || attempt(screen, memory);
        if (!done)
            mSurface.reset();
        else if (!mSurface->GetFormat().HasAlpha())
            LogMessage("CreateTextureSurface: the surface was made without alpha pixels");
    }
    if (!mSurface)
        return false;
    mSurfaceWidth = mSurface->GetWidth();
    mSurfaceHeight = mSurface->GetHeight();
    // Plain surfaces are filled by locking them, at level 0.
    mMadeByTextureCreator = false;
    mUploadMipLevel = 0;
    return true;
}

bool TTextureData::CreateOrdinarySurface(int w, int h, uint32_t& result)
{
    TTextureDevice* device = GetTextureDevice();
    const bool sixteen = device->GetDisplayFormat().bitCount == 16;
    const bool alpha = HasFlag(kFlagAlpha);
    os::TTextureRequest request;
    request.width = uint32_t(w);
    request.height = uint32_t(h);
    // mipLevels is 0 for mip-mapped textures and 1 otherwise; 16-bit displays get 16-bit formats.
    request.mipLevels = HasFlag(kFlagMipMap) ? 0 : 1;
    request.format = sixteen ? (alpha ? os::kFormatA4R4G4B4 : os::kFormatR5G6B5)
                             : (alpha ? os::kFormatA8R8G8B8 : os::kFormatX8R8G8B8);
    const os::TPixelFormat asked = request.format;
    result = os::CreateFittedTexture(*device->GetDisplay(), device->GetDeviceCaps(), request, mSurface);
    if (!os::Succeeded(result) || !mSurface) {
        mSurface.reset();
        return false;
    }
    // The fitted request may come back with another size or format, so the surface size and
    // padding are taken from it.
    mSurfaceWidth = request.width;
    mSurfaceHeight = request.height;
    mPadX = (int(request.width) - w) / 2;
    mPadY = (int(request.height) - h) / 2;
    // On a deeper display, a fitted format that differs from the one asked for is treated like
    // running out of video memory.
    if (!sixteen && !(request.format == asked)) {
        LogMessage("D3DXCreateTexture::CreateSurface: Created a 16 bit texture when requesting 32 bits. "
                   "Switching to 16 bit mode");
        device->OnOutOfVideoMemory();
    }
    mMadeByTextureCreator = true;
    // Mip-mapped textures upload with level -1 and the linear filter, the others to level 0 with
    // the point filter.
    mUploadMipLevel = HasFlag(kFlagMipMap) ? -1 : 0;
    return true;
}

bool TTextureData::UploadTexturePixels(int pitch, int rows, const uint8_t* pixels)
{
    // The source must be at least the image size in pitch and rows.
    if (!mSurface || !pixels || pitch < mWidth || rows < mHeight)
        return false;
    if (mMadeByTextureCreator) {
        // Failures of the creator's loader are logged, yet the upload still reports success.
        const uint32_t result = os::LoadTexturePixels(
            *mSurface, mUploadMipLevel, reinterpret_cast<const uint32_t*>(pixels), uint32_t(pitch),
            uint32_t(pitch), uint32_t(rows), os::TPixelRect{0, 0, pitch, rows},
            mUploadMipLevel == -1 ? os::kLoadFilterLinear : os::kLoadFilterPoint);
        if (!os::Succeeded(result))
            LogFailure(result, __LINE__);
        return true;
    }
    os::TLockedRect locked;
    uint32_t result = mSurface->Lock(nullptr, locked, os::kLockWait);
    if (!os::Succeeded(result)) {
        LogFailure(result, __LINE__);
        return false;
    }
    const os::TPixelFormat& format = mSurface->GetFormat();
    const uint32_t bytes = format.BytesPerPixel();
    const bool alpha = HasFlag(kFlagAlpha);
    const int width = std::min<int>(mWidth, int(mSurface->GetWidth()));
    const int height = std::min<int>(mHeight, int(mSurface->GetHeight()));
    // Formats that are not packed are locked and unlocked with nothing written.
    if (IsPackedFormat(format)) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* from = pixels + size_t(y) * size_t(pitch) * 4;
            uint8_t* to = locked.bits + size_t(y) * size_t(locked.pitch);
            for (int x = 0; x < width; ++x, from += 4, to += bytes) {
                // Source pixels are blue, green, red, alpha bytes. Three-byte formats get no
                // alpha, and textures without the alpha flag get every alpha bit set.
                uint32_t v = PackChannel(from[2], format.redMask) | PackChannel(from[1], format.greenMask) |
                             PackChannel(from[0], format.blueMask);
                if (bytes != 3)
                    v |= alpha ? PackChannel(from[3], format.alphaMask) : format.alphaMask;
                WriteRaw(to, bytes, v);
            }
        }
    }
    result = mSurface->Unlock();
    if (!os::Succeeded(result)) {
        LogFailure(result, __LINE__);
        return false;
    }
    return true;
}

bool TTextureData::ReadTexturePixels(int pitch, uint8_t* pixels)
{
    os::TLockedRect locked;
    uint32_t result = mSurface->Lock(nullptr, locked, os::kLockWait);
    if (!os::Succeeded(result)) {
        LogFailure(result, __LINE__);
        return false;
    }
    const os::TPixelFormat& format = mSurface->GetFormat();
    const bool known = IsPackedFormat(format);
    // Alpha is read back only for alpha textures in formats wider than three bytes.
    const bool alpha = HasFlag(kFlagAlpha) && format.BytesPerPixel() != 3;
    const int width = std::min<int>(mWidth, int(mSurface->GetWidth()));
    const int height = std::min<int>(mHeight, int(mSurface->GetHeight()));
    for (int y = 0; known && y < height; ++y) {
        UnpackRow(format, locked.bits + size_t(y) * size_t(locked.pitch),
                  pixels + size_t(y) * size_t(pitch) * 4, width, alpha);
    }
    result = mSurface->Unlock();
    if (!os::Succeeded(result))
        LogFailure(result, __LINE__);
    // Returns whether the format could be unpacked; otherwise the buffer is left as it was.
    return known;
}

bool TTextureData::Lock(uint8_t*& pixels, int& pitch)
{
    pixels = nullptr;
    pitch = 0;
    // Only one lock at a time, of either kind.
    if (!mSurface || mLockedBuffer || mLockedDirect)
        return false;
    if (mSurface->GetFormat() == os::kFormatA8R8G8B8) {
        os::TLockedRect locked;
        const uint32_t result = mSurface->Lock(nullptr, locked, os::kLockWait);
        if (!os::Succeeded(result)) {
            LogFailure(result, __LINE__);
            return false;
        }
        pixels = locked.bits;
        // Direct locks report the pitch in pixels, a quarter of the byte pitch.
        pitch = locked.pitch / 4;
        mLockedDirect = true;
        return true;
    }
    const size_t count = size_t(mSurface->GetWidth()) * size_t(mSurface->GetHeight());
    // The buffer covers the whole surface and starts zeroed, one surface width of pixels per row.
    mLockedBuffer.reset(new uint8_t[count * 4]());
    if (!ReadTexturePixels(int(mSurface->GetWidth()), mLockedBuffer.get())) {
        mLockedBuffer.reset();
        return false;
    }
    pixels = mLockedBuffer.get();
    pitch = int(mSurface->GetWidth());
    return true;
}

void TTextureData::Unlock()
{
    if (mLockedDirect) {
        mLockedDirect = false;
        if (mSurface)
            mSurface->Unlock();
        return;
    }
    if (!mLockedBuffer)
        return;
    if (mSurface) {
        // Write back through the locking path, also for creator-made surfaces.
        const bool madeByCreator = mMadeByTextureCreator;
        // Clearing the flag sends the write-back through the locking path; the flag is then put
        // back as it was.
        mMadeByTextureCreator = false;
        const bool ok =
            UploadTexturePixels(int(mSurface->GetWidth()), int(mSurface->GetHeight()), mLockedBuffer.get());
        mMadeByTextureCreator = madeByCreator;
        if (!ok)
            if (TTextureDevice* device = GetTextureDevice())
                device->MarkBrokenThrottled();
    }
    mLockedBuffer.reset();
}

void TTextureData::Release()
{
    if (mSurface && mSurface->IsLocked())
        mSurface->Unlock();
    mLockedBuffer.reset();
    mLockedDirect = false;
    mSurface.reset();
}

// File-backed textures reload from the recorded names, options included. Blank ones are remade at
// mWidth × mHeight.
bool TTextureData::Restore()
{
    TTextureDevice* device = GetTextureDevice();
    if (mFileName.Length() != 0) {
        const TString fileName = mFileName;
        if (mSecondFileName.Length() != 0) {
            const TString second = mSecondFileName;
            if (LoadTexture(fileName, &second))
                return true;
            LogMessage("TDxTextureData::Restore: Failed to restore from file %s and %s.", fileName.CStr(),
                       second.CStr());
            // The device is marked broken only when the files still exist, so a deleted file alone
            // does not mark it.
            if (ProbeImageExtension(fileName) && ProbeImageExtension(second) && device)
                device->MarkBrokenThrottled();
            return false;
        }
        if (LoadTexture(fileName, nullptr))
            return true;
        LogMessage("TDxTextureData::Restore: Failed to restore from file %s.", fileName.CStr());
        if (ProbeImageExtension(fileName) && device)
            device->MarkBrokenThrottled();
        return false;
    }
    if (CreateTextureSurface(mWidth, mHeight))
        return true;
    LogMessage("TDxTextureData::Restore: Failed to restore %dx%d texture (%u,%u)", mWidth, mHeight,
               mSurfaceWidth, mSurfaceHeight);
    if (device)
        device->MarkBrokenThrottled();
    return false;
}

void TTextureData::BlitTexture(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target)
{
    if (!mSurface)
        return;
    TTextureDevice* device = GetTextureDevice();
    std::shared_ptr<os::TSurface> destination;
    // A target that has no surface leaves the destination null and marks the device broken.
    if (target)
        destination = target->GetTextureData() ? target->GetTextureData()->GetSurface() : nullptr;
    else if (device)
        destination = device->GetBackBuffer();
    if (!destination) {
        if (device)
            device->MarkBrokenThrottled();
        return;
    }
    os::TPixelRect from{0, 0, mWidth, mHeight};
    if (source)
        from = os::TPixelRect{source->left, source->top, source->right, source->bottom};
    // The copy stays inside both surfaces.
    from = from.Intersect(mSurface->Bounds());
    float scale = 1.0f;
    // Scaling applies only to back-buffer copies on a device that reports a display scale. The
    // destination then scales the source rectangle and ignores (x, y): scale 1.5 maps (0, 0, 100,
    // 50) to (0, 0, 150, 75).
    const bool scaled = !target && device && device->GetDisplayScale(scale);
    os::TPixelRect to{x, y, x + from.Width(), y + from.Height()};
    if (scaled)
        to = os::TPixelRect{int(from.left * scale + 0.5f), int(from.top * scale + 0.5f),
                            int(from.right * scale + 0.5f), int(from.bottom * scale + 0.5f)};
    const os::TPixelRect inside = to.Intersect(destination->Bounds());
    if (from.IsEmpty() || inside.IsEmpty())
        return;
    // An unscaled copy trims the source by as much as the destination was clipped: x = -10 with
    // width 100 gives an inside left of 0, so from.left grows by 10.
    if (!scaled) {
        from.right -= to.right - inside.right;
        from.bottom -= to.bottom - inside.bottom;
        from.left += inside.left - to.left;
        from.top += inside.top - to.top;
        to = inside;
    }
    uint32_t result = scaled ? destination->Blt(&to, mSurface.get(), &from, os::kBltWait, nullptr)
                             : destination->BltFast(to.left, to.top, mSurface.get(), &from, os::kBltWait);
    if (os::Succeeded(result))
        return;
    // A lost surface marks the device broken and is not retried.
    if (result == os::kResultSurfaceLost) {
        if (device)
            device->MarkBrokenThrottled();
        return;
    }
    bool& logged = scaled ? gStretchLogged : gBlitLogged;
    if (!logged) {
        logged = true;
        LogFailure(result, __LINE__);
    }
    // The general copy converts formats that the fast one refuses.
    result = destination->Blt(&to, mSurface.get(), &from, os::kBltWait, nullptr);
    if (result == os::kResultSurfaceLost && device)
        device->MarkBrokenThrottled();
}
