/*
 * Loads and draws animated textures. Get shares a registered texture per key or builds a new one,
 * reading its description through LoadFile and then its sheet through LoadImage. The drawing and
 * measuring methods all read the frame at the shared current-frame index. LoadFile picks the file
 * and its reader and sets the folder that LoadImage searches first. The asset-loader functions
 * route the asset table's "xml" and "anm" entries to Get.
 */
#include "core/graphics/sprites/animatedtexture.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/sprites/animxmlreader.h"
#include "core/graphics/sprites/anmreader.h"
#include "core/graphics/textures/assetregistry.h"
#include "core/platform/assetmanager.h"
#include "core/platform/assetmap.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"

#include <algorithm>

namespace {

// Everything up to and including the last '/' or '\\'; "" when none.
TString FolderOf(const TString& path)
{
    // Takes whichever separator comes last; for "anims/hero.xml" the slash is at 5, giving
    // "anims/".
    const int slash =
        std::max(path.FindChar('/', TString::kBackwards), path.FindChar('\\', TString::kBackwards));
    return slash < 0 ? TString() : path.Mid(0, slash + 1);
}

bool ContainsNoCase(const TString& text, const char* part)
{
    // A case-insensitive substring test, not a suffix test.
    return text.Find(part, TString::kIgnoreCase) >= 0;
}

} // namespace

TString TAnimatedTexture::MakeKey(const TString& name, const TString& image, const TString& mask)
{
    return name + ":" + image + ":" + mask;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const TString& name, const TString& image,
                                                        const TString& mask)
{
    const TString key = MakeKey(name, image, mask);
    TAssetManager* registry = GetAssetRegistry();
    // Without a registry nothing is shared, and every call builds and loads its own texture.
    if (registry)
        if (auto living = ToAnimatedTexture(registry->Find(key)))
            return living;
    auto texture = std::make_shared<TAnimatedTexture>();
    // LoadFile reads this name as the animation to find and uses it in its log lines, so it must
    // be set first.
    texture->mSequence.mFileName = name;
    // A weak entry: it expires with the texture when the load fails.
    if (registry)
        registry->Register(key, texture);
    // LoadImage reads the folder and sheet names that LoadFile sets, so it runs second and is
    // skipped when LoadFile fails.
    if (!texture->LoadFile(image, mask) || !texture->LoadImage())
        return nullptr;
    return texture;
}

bool TAnimatedTexture::LoadFile(const TString& image, const TString& mask)
{
    const TString& name = mSequence.mFileName;
    TString path;
    // For name "hero" the tries are "hero", "hero.xml" and "hero.anm" in that order; the first
    // that exists wins.
    for (const TString& candidate : {name, name + ".xml", name + ".anm"}) {
        if (FileExists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.Length() == 0) {
        LogMessage("TAnimatedTexture::LoadFile: animation %s not found", LoggedText(name).CStr());
        return false;
    }
    bool read = false;
    // Because the match ignores case and position, ".XML" counts, and a path holding both, like
    // "a.xml.anm", is read as XML.
    if (ContainsNoCase(path, ".xml")) {
        read = ReadAnimationXml(path, mSequence);
    } else if (ContainsNoCase(path, ".anm")) {
        read = ReadAnimationAnm(path, mSequence);
    } else {
        LogMessage("TAnimatedTexture::LoadFile: %s is neither an .xml nor an .anm animation", path.CStr());
        return false;
    }
    if (!read)
        return false;
    // Set only after a successful read; LoadImage joins it to the sheet and mask names.
    mSequence.mFolder = FolderOf(path);
    if (image.Length() > 0)
        mSequence.mImageName = image;
    if (mask.Length() > 0)
        mSequence.mMaskName = mask;
    return true;
}

bool TAnimatedTexture::LoadImage()
{
    TTextureData* data = GetTextureData();
    data->SetFlag(TTextureData::kFlagAlpha, true);
    data->SetFlag(TTextureData::kFlagAlphaFromImage, false);
    const TString& folder = mSequence.mFolder;
    const TString& image = mSequence.mImageName;
    const TString& mask = mSequence.mMaskName;
    const bool masked = mask.Length() > 0;
    // With folder "anims/" and sheet "hero.png", the first try is "anims/hero.png" with the mask
    // prefixed the same way, and the second is the bare "hero.png".
    const TString folderMask = folder + mask;
    if (data->LoadTexture(folder + image, masked ? &folderMask : nullptr))
        return true;
    if (data->LoadTexture(image, masked ? &mask : nullptr))
        return true;
    LogMessage("TAnimatedTexture::LoadImage: sheet %s of animation %s does not load",
               LoggedText(image).CStr(), LoggedText(mSequence.mFileName).CStr());
    return false;
}

void TAnimatedTexture::SetCurrentFrame(int index)
{
    // -1 is let through as the no-frame value; for 5 frames the accepted inputs are -1 to 4.
    if (index < -1 || index >= mSequence.GetFrameCount())
        return;
    mSequence.mCurrentFrame = index;
}

int TAnimatedTexture::GetWidth() const
{
    const int current = mSequence.mCurrentFrame;
    return mSequence.IsFrame(current) ? mSequence.mFrames[size_t(current)].mW : 0;
}

int TAnimatedTexture::GetHeight() const
{
    const int current = mSequence.mCurrentFrame;
    return mSequence.IsFrame(current) ? mSequence.mFrames[size_t(current)].mH : 0;
}

TPoint TAnimatedTexture::GetRegistration(int index) const
{
    if (!mSequence.IsFrame(index))
        return TPoint{};
    const TAnimFrame& frame = mSequence.mFrames[size_t(index)];
    return TPoint{frame.mRegX, frame.mRegY};
}

TRect TAnimatedTexture::GetFrameRect(int index) const
{
    if (!mSequence.IsFrame(index))
        return TRect(0, 0, 0, 0);
    const TAnimFrame& frame = mSequence.mFrames[size_t(index)];
    return TRect(frame.mX, frame.mY, frame.mX + frame.mW, frame.mY + frame.mH);
}

void TAnimatedTexture::Draw(const TDrawSpec& specIn)
{
    const int current = mSequence.mCurrentFrame;
    if (!mSequence.IsFrame(current))
        return;
    const TAnimFrame& frame = mSequence.mFrames[size_t(current)];
    TDrawSpec spec = specIn;
    // Without an anchor from the caller, the frame's registration point becomes the anchor, and a
    // flip mirrors it inside the frame: width 40 with regx 10, flipped horizontally, gives 30.
    if (!(spec.mFlags & TDrawSpec::kAnchorValid)) {
        spec.mFlags |= TDrawSpec::kAnchorValid;
        spec.mAnchor = TVec2(float(frame.mRegX), float(frame.mRegY));
        if (spec.mFlags & TDrawSpec::kFlipHorizontal)
            spec.mAnchor.x = float(frame.mW - frame.mRegX);
        if (spec.mFlags & TDrawSpec::kFlipVertical)
            spec.mAnchor.y = float(frame.mH - frame.mRegY);
    }
    if (frame.HasTransform()) {
        const std::array<float, 6>& t = frame.mTransform;
        // The frame's a..f are laid out as a 3x3 matrix and multiplied on the left of the record's
        // matrix.
        const TMat3 own(t[0], t[1], 0, t[2], t[3], 0, t[4], t[5], 1);
        spec.mMatrix = own * spec.mMatrix;
    }
    if (frame.mW == 0)
        return;
    const TRect whole(frame.mX, frame.mY, frame.mX + frame.mW, frame.mY + frame.mH);
    // A caller's source rectangle is in frame coordinates. For a 32x32 frame at (100, 50), source
    // (8, 8, 40, 40) moves to (108, 58, 140, 90) and is cut to the frame, giving (108, 58, 132,
    // 82).
    if (spec.mFlags & TDrawSpec::kSourceRectValid) {
        const TRect& s = spec.mSourceRect;
        const TRect moved(s.left + frame.mX, s.top + frame.mY, s.right + frame.mX, s.bottom + frame.mY);
        spec.mSourceRect.Intersect(moved, whole);
    } else {
        spec.mFlags |= TDrawSpec::kSourceRectValid;
        spec.mSourceRect = whole;
    }
    // The frame's alpha scales the caller's alpha rather than replacing it.
    spec.mAlpha *= frame.mAlpha;
    TTexture::Draw(spec);
}

void RegisterAnimationAssetLoaders()
{
    TAssetLoader animation;
    // Image and mask are dropped, so the key matches the one Get(name) registers with its empty
    // defaults, "name::".
    animation.makeKey = [](const TString& name, const TString&, const TString&) {
        return TAnimatedTexture::MakeKey(name, TString(), TString());
    };
    animation.load = [](const TString& name, const TString&) -> std::shared_ptr<TAsset> {
        return TAnimatedTexture::Get(name);
    };
    for (const char* extension : {"xml", "anm"})
        RegisterAssetLoader(extension, animation);
}

std::shared_ptr<TAnimatedTexture> GetAnimatedTexture(TAssetMap& map, const TString& name)
{
    // The map fills the message's two %s; an asset of another kind under the name casts to empty.
    return ToAnimatedTexture(map.GetTyped(name, TAnimatedTexture::GetClassId(),
                                          "Animated texture asset not found: %s (auto load set to %s)"));
}
