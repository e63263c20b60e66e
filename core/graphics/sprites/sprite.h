#pragma once
// The node of the retained 2D scene tree. A sprite has an optional texture,
// its own draw record, a layer and a visible flag, and owns its children
// through shared pointers; a child points back at its parent without owning
// it. Game windows own a root sprite, draw it inside a 2D block with an
// identity record and depth -1, and ask it for bounds and pixel-exact hit
// tests on clicks.
//
// Children are kept sorted by layer (stable, so equal layers stay in the
// order they were added): drawing is one in-order walk in which negative
// layers go beneath the sprite's own texture and the rest in front of it.
// Depth -1 is the whole subtree, 0 the sprite alone; each level passes
// depth - 1 on.
//
// The live sprite count is published as the setting "current_sprite_count".
// Pixel hit tests draw the subtree into one shared 4 x 4 render target with
// the tested point on pixel (1, 1) and read its alpha back; the target is
// dropped when the last sprite goes. Main thread only.

#include "core/graphics/display/drawspec.h"
#include "core/platform/asset.h"
#include "core/platform/rect.h"
#include "core/platform/tstring.h"

#include <memory>
#include <vector>

class TTexture;

class TSprite : public std::enable_shared_from_this<TSprite> {
public:
    // Bounds of a subtree with nothing to draw: contains no point and
    // vanishes in a union.
    static constexpr int32_t kEmptyBound = 10000000;

    explicit TSprite(int layer);
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    // A sprite of that layer showing `texture` (may be null: a container).
    static std::shared_ptr<TSprite> Create(int layer, const std::shared_ptr<TTexture>& texture);

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TSprite::GetClassId); }
    virtual TString GetClassName() const { return "TSprite"; }
    virtual bool IsKindOf(TClassId id) const { return id == GetClassId(); }

    // Draws the subtree under `parent` (the parent's combined record; an
    // identity record for a root). Needs an open 2D block; nothing when
    // hidden.
    virtual void Draw(const TDrawSpec& parent, int depth);
    // Detaches `child`; false (nothing changed) when it is not a child.
    virtual bool RemoveChild(const std::shared_ptr<TSprite>& child);
    // Screen bounds of the subtree in whole pixels (truncated), hidden parts
    // included; {kEmptyBound, kEmptyBound, -kEmptyBound, -kEmptyBound} when
    // nothing in it has a texture.
    virtual void GetBounds(TRect& out, const TDrawSpec& parent, int depth);
    // Whether the screen point (x, y) hits the subtree: inside its bounds,
    // and with threshold >= 0 also on a drawn pixel whose alpha is at least
    // `threshold`. Never hit when hidden, nor without a texture unless
    // "hittestchildren" is on. Must run outside a frame (it opens a
    // render-target pass); false when the pass or read-back fails.
    virtual bool HitTest(int x, int y, const TDrawSpec& parent, int threshold, int depth);
    // Null allowed.
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture);
    // Stable sort of the children by layer.
    virtual void SortChildren();

    // Inserts `child` after the children of its layer and below; a child of
    // another sprite moves here; one already here stays as it is.
    void AddChild(const std::shared_ptr<TSprite>& child);
    void RemoveAllChildren();

    void SetVisible(bool visible) { mVisible = visible; }
    bool IsVisible() const { return mVisible; }
    // A new layer re-sorts the parent's children at once.
    void SetLayer(int layer);
    int GetLayer() const { return mLayer; }
    std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
    // Null for a root or a detached sprite.
    TSprite* GetParent() const { return mParent; }
    const std::vector<std::shared_ptr<TSprite>>& GetChildren() const { return mChildren; }

    // The sprite's own draw record: callers move, turn, scale, tint, fade,
    // mirror and crop the sprite through it. Its matrix's third row is the
    // position.
    TDrawSpec& GetSpec() { return mSpec; }
    const TDrawSpec& GetSpec() const { return mSpec; }

    static bool CompareLayers(const std::shared_ptr<TSprite>& first, const std::shared_ptr<TSprite>& second)
    {
        return first->mLayer < second->mLayer;
    }

    // Sprites alive now (every derived kind counted).
    static int GetLiveCount();

protected:
    // What the sprite itself shows, between its negative-layer children and
    // the others: its texture under the combined record.
    virtual void DrawOwn(const TDrawSpec& combined);

private:
    TSprite* mParent = nullptr;
    bool mVisible = true;
    int mLayer;
    std::shared_ptr<TTexture> mTexture;
    TDrawSpec mSpec;
    std::vector<std::shared_ptr<TSprite>> mChildren;
};
