#include "core/graphics/sprites/sprite.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/intrange.h"
#include "core/platform/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int gLiveCount = 0;
// The one render target of every pixel hit test; made on the first one.
std::shared_ptr<TTexture>& HitTarget()
{
    static std::shared_ptr<TTexture> target;
    return target;
}

constexpr int kHitTargetSide = 4;
// Threshold above which a 16-bit surface, keeping four bits of alpha, can
// never answer; such thresholds lose their low four bits.
constexpr int kSixteenBitAlphaCeiling = 240;

void PublishLiveCount()
{
    SetSetting("current_sprite_count", TString::Format("%d", gLiveCount));
}

} // namespace

TSprite::TSprite(int layer) : mLayer(layer)
{
    ++gLiveCount;
    PublishLiveCount();
}

TSprite::~TSprite()
{
    RemoveAllChildren();
    if (--gLiveCount == 0)
        HitTarget().reset();
    PublishLiveCount();
}

int TSprite::GetLiveCount()
{
    return gLiveCount;
}

std::shared_ptr<TSprite> TSprite::Create(int layer, const std::shared_ptr<TTexture>& texture)
{
    auto sprite = std::make_shared<TSprite>(layer);
    if (texture)
        sprite->SetTexture(texture);
    return sprite;
}

void TSprite::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    mTexture = texture;
}

void TSprite::SortChildren()
{
    std::stable_sort(mChildren.begin(), mChildren.end(), &TSprite::CompareLayers);
}

void TSprite::AddChild(const std::shared_ptr<TSprite>& childIn)
{
    // A copy: the argument may be an entry of the old parent's list.
    std::shared_ptr<TSprite> child = childIn;
    if (!child || child->mParent == this)
        return;
    if (child->mParent)
        child->mParent->RemoveChild(child);
    // The list is kept sorted, so the child goes after every child of its
    // layer or a lower one, where a stable sort of the whole list would put
    // it; sorting on every add made building a large tree quadratic.
    mChildren.insert(std::upper_bound(mChildren.begin(), mChildren.end(), child, &TSprite::CompareLayers),
                     child);
    child->mParent = this;
}

bool TSprite::RemoveChild(const std::shared_ptr<TSprite>& child)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return false;
    (*it)->mParent = nullptr;
    // The erased entry may be the last owner; `child` may refer to it.
    std::shared_ptr<TSprite> removed = std::move(*it);
    mChildren.erase(it);
    return true;
}

void TSprite::RemoveAllChildren()
{
    std::vector<std::shared_ptr<TSprite>> children;
    children.swap(mChildren);
    for (const std::shared_ptr<TSprite>& child : children)
        child->mParent = nullptr;
}

void TSprite::SetLayer(int layer)
{
    if (layer == mLayer)
        return;
    mLayer = layer;
    if (mParent)
        mParent->SortChildren();
}

void TSprite::Draw(const TDrawSpec& parent, int depth)
{
    if (!mVisible)
        return;
    TDrawSpec combined;
    mSpec.Combine(combined, parent);
    // Walked by index and each child held while it draws: a child may leave
    // the list during its own drawing.
    size_t next = 0;
    if (depth != 0) {
        for (; next < mChildren.size() && mChildren[next]->mLayer < 0; ++next) {
            std::shared_ptr<TSprite> child = mChildren[next];
            child->Draw(combined, depth - 1);
        }
    }
    DrawOwn(combined);
    if (depth != 0) {
        for (; next < mChildren.size(); ++next) {
            std::shared_ptr<TSprite> child = mChildren[next];
            child->Draw(combined, depth - 1);
        }
    }
}

void TSprite::DrawOwn(const TDrawSpec& combined)
{
    if (mTexture)
        mTexture->Draw(combined);
}

void TSprite::GetBounds(TRect& out, const TDrawSpec& parent, int depth)
{
    TDrawSpec combined;
    mSpec.Combine(combined, parent);
    if (mTexture) {
        float w = 0, h = 0;
        if (combined.mFlags & TDrawSpec::kSourceRectValid) {
            w = float(combined.mSourceRect.right - combined.mSourceRect.left);
            h = float(combined.mSourceRect.bottom - combined.mSourceRect.top);
        } else {
            w = float(mTexture->GetWidth());
            h = float(mTexture->GetHeight());
        }
        // The quad the texture fills: placed by the hotspot, else centred.
        const TVec2 corner =
            (mSpec.mFlags & TDrawSpec::kAnchorValid) ? -mSpec.mAnchor : TVec2(-w / 2, -h / 2);
        const TVec2 corners[4] = {corner, TVec2(corner.x + w, corner.y), TVec2(corner.x, corner.y + h),
                                  TVec2(corner.x + w, corner.y + h)};
        float left = std::numeric_limits<float>::max(), top = left;
        float right = -left, bottom = -left;
        for (const TVec2& c : corners) {
            const TVec2 p = combined.mMatrix.Transform(c);
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
        out = TRect(TruncateToInt(left), TruncateToInt(top), TruncateToInt(right), TruncateToInt(bottom));
    } else {
        out = TRect(kEmptyBound, kEmptyBound, -kEmptyBound, -kEmptyBound);
    }
    if (depth == 0)
        return;
    for (size_t i = 0; i < mChildren.size(); ++i) {
        std::shared_ptr<TSprite> child = mChildren[i];
        TRect bounds;
        child->GetBounds(bounds, combined, depth - 1);
        out.left = std::min(out.left, bounds.left);
        out.top = std::min(out.top, bounds.top);
        out.right = std::max(out.right, bounds.right);
        out.bottom = std::max(out.bottom, bounds.bottom);
    }
}

bool TSprite::HitTest(int x, int y, const TDrawSpec& parent, int threshold, int depth)
{
    if (!mTexture && !IsEnabled("hittestchildren"))
        return false;
    if (!mVisible)
        return false;
    TRect bounds;
    GetBounds(bounds, parent, depth);
    if (!bounds.Contains(TPoint{x, y}))
        return false;
    if (threshold < 0)
        return true;

    TDrawState* state = TDrawState::Peek();
    if (!state)
        return false;
    std::shared_ptr<TTexture>& target = HitTarget();
    if (!target)
        target = TTexture::Create(kHitTargetSide, kHitTargetSide, true);
    if (!target || !state->BeginRenderTarget(target, 4))
        return false;
    state->FillRect(TRect(1, 1, 2, 2), TColor(0, 0, 0, 0), nullptr);
    {
        EndDraw2dIfBegun block(state->Begin2d());
        // Moved so that the tested point lands on pixel (1, 1).
        TDrawSpec moved = parent;
        moved.mMatrix.At(2, 0) -= float(x - 1);
        moved.mMatrix.At(2, 1) -= float(y - 1);
        Draw(moved, depth);
    }
    state->EndRenderTarget();

    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!target->Lock(pixels, pitch))
        return false;
    if (state->GetOption("16bitmode").ToInt() != 0 && threshold > kSixteenBitAlphaCeiling)
        threshold &= ~0xF;
    const bool hit = pixels[(size_t(pitch) + 1) * 4 + 3] >= threshold;
    target->Unlock();
    return hit;
}
