#pragma once
// A sprite sheet: one texture holding every frame of an animation, with
// the description of the frames and the script that plays them. Drawing and
// the size follow the current frame: the frame's rectangle of the sheet is
// drawn with its registration point on the position (mirrored with the
// draw record's flips), under the frame's own transform and alpha.
//
// Animated textures are assets registered under MakeKey, so every user of
// one animation shares the texture and its one current-frame cursor; each
// sprite sets the cursor to its own frame right before it draws, measures or
// hit-tests. Main thread only.

#include "core/graphics/sprites/animsequence.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/rect.h"

#include <memory>

class TAssetMap;

class TAnimatedTexture : public TTexture {
public:
    TAnimatedTexture() = default;
    ~TAnimatedTexture() override = default;

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TAnimatedTexture::GetClassId); }
    TString GetClassName() const override { return "TAnimatedTexture"; }
    bool IsKindOf(TClassId id) const override { return id == GetClassId() || TTexture::IsKindOf(id); }

    // The animation `name`: the file itself, else name + ".xml", else
    // name + ".anm", its sheet loaded from the animation's folder or, failing
    // that, under its own name. A non-empty `image` or `mask` replaces the
    // sheet or mask the description names. A living texture of the same key
    // is shared. Empty (logged) when the description or the sheet fails.
    static std::shared_ptr<TAnimatedTexture> Get(const TString& name, const TString& image = TString(),
                                                 const TString& mask = TString());
    // "<name>:<image>:<mask>".
    static TString MakeKey(const TString& name, const TString& image, const TString& mask);

    // Draws the current frame (nothing for -1, an invalid index or a frame
    // of width 0). A record with a valid anchor keeps it; a record with a
    // source rectangle crops inside the frame.
    void Draw(const TDrawSpec& spec) override;
    // The current frame's size; 0 without a valid current frame.
    int GetWidth() const override;
    int GetHeight() const override;

    // Ignored below -1 and at or above the frame count.
    void SetCurrentFrame(int index);
    int GetCurrentFrame() const { return mSequence.mCurrentFrame; }
    int GetFrameCount() const { return mSequence.GetFrameCount(); }
    TString GetScript() const { return mSequence.mScript; }
    // The animation file's folder with its trailing separator, or "".
    TString GetFolder() const { return mSequence.mFolder; }
    // The frame's registration point; (0, 0) for an invalid index.
    TPoint GetRegistration(int index) const;
    // {x, y, x + w, y + h} of the frame; {0, 0, 0, 0} for an invalid index.
    TRect GetFrameRect(int index) const;
    // The whole description (anchors and names for the game).
    const TAnimSequence& GetSequence() const { return mSequence; }

private:
    bool LoadFile(const TString& image, const TString& mask);
    bool LoadImage();

    TAnimSequence mSequence;
};

inline std::shared_ptr<TAnimatedTexture> ToAnimatedTexture(const std::shared_ptr<TAsset>& asset)
{
    return AssetCast<TAnimatedTexture>(asset);
}

// Registers the asset-table loaders for "xml" and "anm" (animations).
void RegisterAnimationAssetLoaders();
// The table's animation `name` (loaded first when the table auto-loads);
// empty when it holds none or another kind of asset, a miss logged.
std::shared_ptr<TAnimatedTexture> GetAnimatedTexture(TAssetMap& map, const TString& name);
