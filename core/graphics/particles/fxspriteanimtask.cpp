/*
 * Steps every registered effect sprite at a fixed rate from a frame task. The first instance built
 * becomes the one Get returns; Get creates one and hands it to the platform when none exists.
 * Sprites are held weakly, so the task never keeps an effect alive. Animate turns elapsed time
 * into a capped number of whole steps and applies them only to sprites that have drawn. It drops
 * sprites that are gone or done, removing them from their parent.
 */
#include "core/graphics/particles/fxspriteanimtask.h"

#include "core/graphics/particles/fxsprite.h"
#include "core/platform/platform.h"

#include <algorithm>
#include <cstdint>

namespace {

TFxSpriteAnimTask* gTask = nullptr;

} // namespace

TFxSpriteAnimTask::TFxSpriteAnimTask(TClock* clock) : TAnimTask(clock), mLastRun(GetTime())
{
    Schedule(kPeriod, true, true, false);
    if (!gTask)
        gTask = this;
}

TFxSpriteAnimTask::~TFxSpriteAnimTask()
{
    if (gTask == this)
        gTask = nullptr;
}

TFxSpriteAnimTask* TFxSpriteAnimTask::Get()
{
    if (gTask)
        return gTask;
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform)
        return nullptr;
    auto* task = new TFxSpriteAnimTask();
    platform->AddFrameTask(task);
    return task;
}

TFxSpriteAnimTask* TFxSpriteAnimTask::Peek()
{
    return gTask;
}

void TFxSpriteAnimTask::Add(const std::shared_ptr<TFxSprite>& sprite)
{
    if (sprite)
        mSprites.insert(sprite);
}

void TFxSpriteAnimTask::SetClock(TClock* clock)
{
    // Time since the last run is carried across the clock change, and the unsigned subtraction
    // stays right across wraparound.
    const int sinceLastRun = int(uint32_t(GetTime()) - uint32_t(mLastRun));
    TAnimTask::SetClock(clock);
    mLastRun = int(uint32_t(GetTime()) - uint32_t(sinceLastRun));
}

bool TFxSpriteAnimTask::Animate()
{
    const int now = GetTime();
    const uint32_t since = uint32_t(now) - uint32_t(mLastRun);
    // Only whole steps run and mLastRun jumps to now, so the remainder is lost; with a step of 10,
    // a gap of 35 runs 3 steps.
    const int steps = int(std::min<uint32_t>(since / kStep, kMaxSteps));
    // An update may add effects (CreateFx) or end other sprites, so the walk
    // holds each sprite while it runs and moves on before handling it.
    for (auto it = mSprites.begin(); it != mSprites.end();) {
        auto current = it++;
        std::shared_ptr<TFxSprite> sprite = current->lock();
        if (!sprite || sprite->GetParticleSystem().IsDone()) {
            mSprites.erase(current);
            if (sprite && sprite->GetParent())
                sprite->GetParent()->RemoveChild(sprite);
            continue;
        }
        if (sprite->WasDrawn()) {
            for (int i = 0; i < steps; ++i)
                sprite->Step(kStep);
        }
    }
    mLastRun = now;
    return !mSprites.empty();
}
