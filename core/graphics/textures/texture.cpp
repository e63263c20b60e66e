/*
 * Builds the registry keys for textures, then finds, creates and draws them. Each factory builds a
 * key from the name and its request flags, and FindOrLoad returns the living texture under that
 * key or makes one through CreateNamed, which registers it before anything is loaded. A lambda
 * then sets the TTextureData flags, and TTextureData::LoadTexture reads the file. Draw turns a
 * TDrawSpec into four corners and texture coordinates, may cull them against the device clip
 * rectangle, and hands the quad to the device. Blit clamps its source to the image and passes it
 * to TTextureData::BlitTexture.
 */
#include "core/graphics/textures/texture.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/vertexsource.h"
#include "core/graphics/textures/assetregistry.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/texturedevice.h"
#include "core/platform/assetmanager.h"
#include "core/platform/settings.h"

#include <algorithm>

namespace {

// The mip-map and plain-surface marks and the end every texture key shares.
TString WithTextureMarks(TString key, bool mipmap, bool plain)
{
    // Marks are appended in a fixed order, so a mip-mapped plain surface named "a" gives
    // "a:m:s:tex".
    if (mipmap)
        key += ":m";
    if (plain)
        key += ":s";
    return key + ":tex";
}

} // namespace

TString MakeTextureKey(const TString& name, bool alpha, bool mipmap, bool plain)
{
    TString key = name;
    // With backslashes turned into slashes, "ui\\a.png" and "ui/a.png" map to the same key and so
    // to the same living texture.
    key.Replace("\\", "/", TString::kAllOccurrences);
    if (alpha)
        key += ":a";
    return WithTextureMarks(key, mipmap, plain);
}

TString MakeTextureMaskKey(const TString& image, const TString& mask, bool mipmap, bool plain)
{
    return WithTextureMarks(image + ":" + mask, mipmap, plain);
}

TString MakeTextureObjectKey(const void* texture)
{
    // The address in hex keeps the key unique among living textures, since no two living objects
    // share an address.
    return TString::Format("%lx:tex:r", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(texture)));
}

TTexture::TTexture() : mData(std::make_unique<TTextureData>())
{
}

TTexture::~TTexture()
{
    // Only a texture with no recorded file name removes a registry entry, and the entry it removes
    // is the one under its own address key.
    if (mData->GetFileName().Length() == 0)
        if (TAssetManager* registry = GetAssetRegistry())
            registry->Remove(MakeTextureObjectKey(this));
}

std::shared_ptr<TTexture> TTexture::CreateNamed(const TString& key)
{
    auto texture = std::make_shared<TTexture>();
    // With an empty key, the texture is registered under its own address, so each blank texture
    // gets a name of its own.
    const TString name = key.Length() == 0 ? MakeTextureObjectKey(texture.get()) : key;
    if (TAssetManager* registry = GetAssetRegistry())
        registry->Register(name, texture);
    return texture;
}

namespace {

std::shared_ptr<TTexture> FindLiving(const TString& key)
{
    TAssetManager* registry = GetAssetRegistry();
    // Null when there is no registry, or when nothing under the key is a texture.
    return registry ? ToTexture(registry->Find(key)) : nullptr;
}

// The living texture under `key`, else a new one registered there, its
// flags set by `prepare`, loaded from `name` (masked by `mask` when given);
// null when it does not load.
template <class TPrepare>
std::shared_ptr<TTexture> FindOrLoad(const TString& key, const TString& name, const TString* mask,
                                     TPrepare prepare)
{
    // A living texture is returned before `prepare` runs, so a later request never changes the
    // flags of a texture that already exists.
    if (auto living = FindLiving(key))
        return living;
    auto texture = TTexture::CreateNamed(key);
    TTextureData* data = texture->GetTextureData();
    prepare(*data);
    // The texture is already registered under the key at this point; on a failed load the caller
    // only gets null.
    if (!data->LoadTexture(name, mask))
        return nullptr;
    return texture;
}

} // namespace

std::shared_ptr<TTexture> TTexture::Get(const TString& name, int request)
{
    // The key carries only alpha and mip-map, so Get("a.png") and Get("a.png", kRequestNoAlpha)
    // both give "a.png:tex" and share whichever texture was loaded first.
    const TString key =
        MakeTextureKey(name, (request & kRequestAlpha) != 0, (request & kRequestMipMap) != 0, false);
    return FindOrLoad(key, name, nullptr, [request](TTextureData& data) {
        // kRequestAlpha wins when both alpha flags are given; with neither, LoadTexture sets alpha
        // from the decoded PNG or JPEG 2000 image.
        if (request & kRequestAlpha)
            data.SetFlag(TTextureData::kFlagAlpha, true);
        else if (request & kRequestNoAlpha)
            data.SetFlag(TTextureData::kFlagAlpha, false);
        else
            data.SetFlag(TTextureData::kFlagAlphaFromImage, true);
        data.SetFlag(TTextureData::kFlagMipMap, (request & kRequestMipMap) != 0);
    });
}

std::shared_ptr<TTexture> TTexture::GetWithMask(const TString& image, const TString& mask, int request)
{
    // The alpha request is left out of the key because a masked texture always has alpha.
    const TString key = MakeTextureMaskKey(image, mask, (request & kRequestMipMap) != 0, false);
    return FindOrLoad(key, image, &mask, [request](TTextureData& data) {
        data.SetFlag(TTextureData::kFlagAlpha, true);
        data.SetFlag(TTextureData::kFlagMipMap, (request & kRequestMipMap) != 0);
    });
}

std::shared_ptr<TTexture> TTexture::GetPlainSurface(const TString& name)
{
    // Plain surfaces get a key of their own, "<name>:s:tex", apart from drawable textures of the
    // same file.
    return FindOrLoad(MakeTextureKey(name, false, false, true), name, nullptr, [](TTextureData& data) {
        data.SetFlag(TTextureData::kFlagPlain, true);
        data.SetFlag(TTextureData::kFlagAlphaFromImage, true);
    });
}

std::shared_ptr<TTexture> TTexture::Create(int width, int height, bool alpha)
{
    auto texture = CreateNamed(TString());
    TTextureData* data = texture->GetTextureData();
    data->SetFlag(TTextureData::kFlagAlpha, alpha);
    // kFlagBlank makes CreateTextureSurface report success when no display exists yet, so the
    // surface is made at the next restore.
    data->SetFlag(TTextureData::kFlagBlank, true);
    if (!data->CreateTextureSurface(width, height))
        return nullptr;
    return texture;
}

void TTexture::GetPaddedSize(int& width, int& height) const
{
    // Adding 1 and clearing bit 0 rounds up to even: width 100 with padX 6 gives 113 & ~1 = 112,
    // and width 101 with no padding gives 102.
    width = (mData->GetWidth() + 2 * mData->GetPadX() + 1) & ~1;
    height = (mData->GetHeight() + 2 * mData->GetPadY() + 1) & ~1;
}

TString TTexture::GetFileName() const
{
    return mData->GetFileName() + "." + mData->GetSecondFileName();
}

void TTexture::Draw(const TDrawSpec& spec)
{
    TTextureDevice* device = GetTextureDevice();
    if (!device || !device->IsIn2d() || IsPlainSurface())
        return;
    // With no valid source rectangle, the whole image is drawn.
    float left = 0, top = 0, right = float(GetWidth()), bottom = float(GetHeight());
    if (spec.mFlags & TDrawSpec::kSourceRectValid) {
        left = float(spec.mSourceRect.left);
        top = float(spec.mSourceRect.top);
        right = float(spec.mSourceRect.right);
        bottom = float(spec.mSourceRect.bottom);
    }
    const float w = right - left;
    const float h = bottom - top;
    // Without an anchor, the quad is centred on the position: w 64 and h 32 give corners from
    // (-32, -16) to (32, 16).
    const TVec2 offset = (spec.mFlags & TDrawSpec::kAnchorValid) ? TVec2(-spec.mAnchor.x, -spec.mAnchor.y)
                                                                 : TVec2(-w / 2, -h / 2);
    TVec2 corners[4] = {offset, TVec2(offset.x + w, offset.y), TVec2(offset.x + w, offset.y + h),
                        TVec2(offset.x, offset.y + h)};
    // Flipping swaps corner positions and keeps the texture coordinates as they are.
    if (spec.mFlags & TDrawSpec::kFlipVertical) {
        std::swap(corners[0].y, corners[2].y);
        std::swap(corners[1].y, corners[3].y);
    }
    if (spec.mFlags & TDrawSpec::kFlipHorizontal) {
        std::swap(corners[0].x, corners[1].x);
        std::swap(corners[2].x, corners[3].x);
    }
    // Texture coordinates are divided by the surface size, which may be larger than the image. A
    // 100-pixel-wide image on a 128 surface gives u = 0.78125 on the right. The max with 1 avoids
    // a division by zero while no surface size is recorded.
    const float surfaceWidth = float(std::max(1u, mData->GetSurfaceWidth()));
    const float surfaceHeight = float(std::max(1u, mData->GetSurfaceHeight()));
    const TVec2 uv[2] = {TVec2(left / surfaceWidth, top / surfaceHeight),
                         TVec2(right / surfaceWidth, bottom / surfaceHeight)};
    TTexturedVertex vertices[4];
    FillQuadVertices(TVec2(0, 0), vertices, corners, uv, spec, spec.mAlpha, &spec.mColor);

    if (IsEnabled("softwaretextureculling")) {
        TRect clip = device->GetClipRect();
        // An empty clip rectangle (right not past left) turns culling off, and the quad is always
        // drawn.
        if (clip.right > clip.left) {
            const TRect viewport = device->GetViewport();
            // The clip rectangle is moved into viewport-relative coordinates to match the vertex
            // positions.
            clip = TRect(clip.left - viewport.left, clip.top - viewport.top, clip.right - viewport.left,
                         clip.bottom - viewport.top);
            float minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
            for (const TTexturedVertex& v : vertices) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
            // The quad is skipped only when its bounding box lies wholly outside the clip; a box
            // that touches an edge is still drawn.
            if (clip.right < minX || clip.left > maxX || clip.bottom < minY || clip.top > maxY)
                return;
        }
    }
    // shared_from_this needs the texture to be owned by a shared pointer, as the factories above
    // make it.
    device->DrawQuad(std::static_pointer_cast<TTexture>(shared_from_this()), vertices, spec.mBlendMode);
}

void TTexture::DrawAt(float x, float y, float alpha, float scale, float angle, int flags)
{
    TTextureDevice* device = GetTextureDevice();
    // DrawAt checks for a 2D block before it builds the spec; Draw checks again, and also refuses
    // plain surfaces.
    if (!device || !device->IsIn2d())
        return;
    const TVec2 position(x, y);
    TDrawSpec spec(&position, alpha, scale, flags);
    spec.mMatrix.Rotate(angle);
    Draw(spec);
}

void TTexture::Blit(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target)
{
    TTextureDevice* device = GetTextureDevice();
    // Blitting is refused while the device is drawing, but allowed when no device is installed.
    if (device && device->IsDrawing())
        return;
    if (!source) {
        mData->BlitTexture(x, y, nullptr, target);
        return;
    }
    TRect clamped = *source;
    // A source of (-5, 0, 300, 50) on a 256-wide image becomes (0, 0, 256, 50).
    clamped.left = std::max(clamped.left, 0);
    clamped.top = std::max(clamped.top, 0);
    // The image's own size: a derived texture's GetWidth may be a frame's.
    clamped.right = std::min(clamped.right, mData->GetWidth());
    clamped.bottom = std::min(clamped.bottom, mData->GetHeight());
    mData->BlitTexture(x, y, &clamped, target);
}
