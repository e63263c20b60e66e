#include "game/scenes/ephemeralsprite.h"

#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/particles/fxspriteanimtask.h"
#include "core/graphics/sprites/sprite.h"
#include "core/platform/platform.h"
#include "core/windows/windowmanager.h"

void RenewEffect(std::shared_ptr<TSprite>& sprite, TClock* clock)
{
    // Only a particle sprite that has been drawn is replaced; any other sprite, and an effect not
    // yet drawn, stays as it is.
    const std::shared_ptr<TFxSprite> played = ToFxSprite(sprite);
    if (!played || !played->WasDrawn())
        return;
    std::shared_ptr<TFxSprite> fresh = CreateFxSprite(played->GetLayer(), played->GetScriptName(), nullptr);
    // The whole draw record is copied, so position, tint and flags carry over to the fresh sprite.
    fresh->GetSpec() = played->GetSpec();
    fresh->SetParticleOffset(played->GetParticleOffset());
    fresh->SetVisible(played->IsVisible());
    if (TSprite* parent = played->GetParent()) {
        parent->RemoveChild(played);
        parent->AddChild(fresh);
    }
    if (TFxSpriteAnimTask* task = TFxSpriteAnimTask::Peek())
        task->SetClock(clock);
    // The caller's holder now points at the fresh sprite.
    sprite = fresh;
}

CEphemeralSprite::CEphemeralSprite(const std::shared_ptr<TSprite>& sprite,
                                   const std::shared_ptr<TSprite>* parent, TClock* clock)
    : mSprite(sprite), mParent(parent), mClock(clock)
{
    if (TFxSpriteAnimTask* task = TFxSpriteAnimTask::Get())
        task->SetClock(clock);
}

void CEphemeralSprite::Show(int x, int y)
{
    Show(x, y, GetTimer());
}

void CEphemeralSprite::Show(int x, int y, uint32_t now)
{
    // With no sprite, or no parent sprite yet, nothing shows and the start time is untouched.
    if (!mSprite || !mParent || !*mParent)
        return;
    RenewEffect(mSprite, mClock);
    // 0 means "not showing".
    mStart = now ? now : 1;
    TMat3& place = mSprite->GetSpec().mMatrix;
    place.At(2, 0) = float(x);
    place.At(2, 1) = float(y);
    place.At(2, 2) = 1.0f;
    (*mParent)->AddChild(mSprite);
    // Seen at once: a scene at rest is not drawn until something marks it.
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

void CEphemeralSprite::Update()
{
    Update(GetTimer());
}

void CEphemeralSprite::Update(uint32_t now)
{
    // The unsigned difference stays right across a timer wrap: a start of 0xFFFFFF00 and now 0x700
    // give 0x800, that is 2048 ms, which is past kShowMs.
    if (mStart == 0 || uint32_t(now - mStart) < kShowMs)
        return;
    if (mSprite->GetParent())
        mSprite->GetParent()->RemoveChild(mSprite);
    mStart = 0;
}

void CEphemeralMovingSprite::Update(uint32_t now)
{
    if (IsShowing()) {
        TMat3& place = GetSprite()->GetSpec().mMatrix;
        // Each frame covers 6% of the remaining distance: from x 474, the first step adds 0.06 ×
        // (74 − 474) = −24, giving 450, so the glide slows as it nears the button.
        place.At(2, 0) += kStep * (kTargetX - place.At(2, 0));
        place.At(2, 1) += kStep * (kTargetY - place.At(2, 1));
    }
    // The position moves before the base Update, so the last frame before removal still moves.
    CEphemeralSprite::Update(now);
}
