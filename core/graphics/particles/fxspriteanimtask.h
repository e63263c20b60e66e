#pragma once
// The one task that advances every effect sprite: due every 15 ms, it steps
// each sprite that has been drawn in whole 12 ms updates for the time since
// its last run (at most four, so a stall costs at most 48 ms of effect),
// and drops each sprite that is gone or done, removing a done one from its
// parent. The remainder below 12 ms is dropped. With no sprite left it
// finishes, and its task list deletes it; the next Get makes a new one.
// Main thread only.

#include "core/platform/animtask.h"

#include <memory>
#include <set>

class TClock;
class TFxSprite;

class TFxSpriteAnimTask : public TAnimTask {
public:
    static constexpr int kPeriod = 15;
    static constexpr int kStep = 12;
    static constexpr int kMaxSteps = 4;

    // Scheduled every kPeriod ms from now, without catch-up; its last run
    // counts as now. Becomes the task Get answers when there is none.
    explicit TFxSpriteAnimTask(TClock* clock = nullptr);
    ~TFxSpriteAnimTask() override;

    // The task, made and added to the platform's frame task list when there
    // is none; null without a platform.
    static TFxSpriteAnimTask* Get();
    // The task when one exists, else null.
    static TFxSpriteAnimTask* Peek();

    bool Animate() override;
    // Null is ignored; a sprite already in is kept once.
    void Add(const std::shared_ptr<TFxSprite>& sprite);
    size_t GetCount() const { return mSprites.size(); }
    // Moves the task to another clock (null: the platform time) as
    // TAnimTask::SetClock does, keeping the time since the last run, so the
    // first run on the new clock is not a jump.
    void SetClock(TClock* clock);

private:
    std::set<std::weak_ptr<TFxSprite>, std::owner_less<std::weak_ptr<TFxSprite>>> mSprites;
    int mLastRun;
};
