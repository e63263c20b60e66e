#pragma once
// The engine's image asset: a picture loaded from a PNG, JPEG or JPEG 2000
// file (optionally with a separate mask), or a blank surface made to draw
// into. Shared through shared pointers and registered in the asset registry
// under a key; a second request for the key gets the living texture.
//
// Names may carry options after their last '?', each recognised anywhere
// in that part: "slow" (a plain surface in system memory, no size limit),
// "simple" (a plain surface), "alpha" (with alpha, whatever the image) and
// "mipmap". A name without a file is tried with ".png", ".jpg" and ".jp2";
// a mask without a file with ".jpg" and ".png". With "automergemask" on, a
// JPEG with a "<base>.mask.png" beside it takes its alpha from that mask's
// red channel. Images above 1024 pixels on the buffer side or surface
// height load only "slow". Main thread only.

#include "core/graphics/textures/texturedata.h"
#include "core/platform/asset.h"
#include "core/platform/rect.h"
#include "core/platform/tstring.h"

#include <memory>

class TDrawSpec;

// "<name>[:a][:m][:s]:tex" with backslashes turned into slashes.
TString MakeTextureKey(const TString& name, bool alpha, bool mipmap, bool plain);
// "<image>:<mask>[:m][:s]:tex", names as given.
TString MakeTextureMaskKey(const TString& image, const TString& mask, bool mipmap, bool plain);
// "%x:tex:r" of the texture's address.
TString MakeTextureObjectKey(const void* texture);

class TTexture : public TAsset {
public:
    // Request flags of Get and GetWithMask.
    enum TRequest : int { kRequestMipMap = 1, kRequestAlpha = 2, kRequestNoAlpha = 4 };

    TTexture();
    ~TTexture() override;

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TTexture::GetClassId); }
    TString GetClassName() const override { return "TTexture"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TAsset::IsKindOf(id); }

    // The texture of a file; kRequestAlpha forces alpha, kRequestNoAlpha
    // forbids it, neither lets the image decide. A living texture of the
    // same key is returned as it is. Empty when the file cannot be loaded.
    static std::shared_ptr<TTexture> Get(const TString& name, int request = 0);
    // An image with a mask whose red channel becomes the alpha.
    static std::shared_ptr<TTexture> GetWithMask(const TString& image, const TString& mask, int request = 0);
    // A plain surface (blitted, never drawn), for pointer images.
    static std::shared_ptr<TTexture> GetPlainSurface(const TString& name);
    // A blank, cleared texture of width × height to draw into; it survives
    // being made while the display is lost.
    static std::shared_ptr<TTexture> Create(int width, int height, bool alpha);
    // A new registered texture with nothing loaded; an empty key becomes the
    // object key.
    static std::shared_ptr<TTexture> CreateNamed(const TString& key);

    // Draws the texture as one quad under the draw record (nothing outside a 2D
    // block, for plain surfaces, or without a device).
    virtual void Draw(const TDrawSpec& spec);
    // Draw at (x, y) with alpha, scale, rotation (radians) and TDrawSpec flags.
    virtual void DrawAt(float x, float y, float alpha, float scale, float angle, int flags);
    // Copies `source` (clamped to the image; null: all of it) to (x, y) of
    // the target or of the back buffer; nothing while a frame is open.
    virtual void Blit(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target);

    // The image size in pixels.
    virtual int GetWidth() const { return mData->GetWidth(); }
    virtual int GetHeight() const { return mData->GetHeight(); }
    bool HasAlpha() const { return mData->HasFlag(TTextureData::kFlagAlpha); }
    bool IsPlainSurface() const { return mData->HasFlag(TTextureData::kFlagPlain); }
    // The image grown by its padding on both sides, rounded up to even.
    void GetPaddedSize(int& width, int& height) const;
    // File name and second file name joined with ".".
    TString GetFileName() const;
    // The surface as 4-byte blue, green, red, alpha pixels, `pitch` pixels a
    // row, until Unlock.
    bool Lock(uint8_t*& pixels, int& pitch) { return mData->Lock(pixels, pitch); }
    void Unlock() { mData->Unlock(); }

    TTextureData* GetTextureData() const { return mData.get(); }

    void Release() override { mData->Release(); }
    void Restore() override { mData->Restore(); }

private:
    std::unique_ptr<TTextureData> mData;
};

inline std::shared_ptr<TTexture> ToTexture(const std::shared_ptr<TAsset>& asset)
{
    return AssetCast<TTexture>(asset);
}
