#include "core/platform/animtask.h"
#include "core/platform/clock.h"
#include "core/platform/tasklist.h"

#include "core/os/system/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// TClock

TEST(Clock, PauseArithmeticFollowsThePlatformTime)
{
    os::TFakeClock fake(1000);
    os::TScopedClock scoped(fake);
    TClock clock;
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_EQ(clock.GetTime(), 0);
    EXPECT_EQ(clock.Start(), 0); // first start resets to 0
    fake.Set(1500);
    EXPECT_EQ(clock.GetTime(), 500);
    EXPECT_FALSE(clock.Pause());
    EXPECT_TRUE(clock.Pause()); // already paused: nothing changes
    fake.Set(2100);
    EXPECT_EQ(clock.GetTime(), 500);
    EXPECT_EQ(clock.Start(), 600); // length of the pause
    EXPECT_EQ(clock.Start(), 0);   // running: nothing changes
    fake.Set(2200);
    EXPECT_EQ(clock.GetTime(), 600);
    EXPECT_EQ(clock.Reset(50), 50);
    fake.Set(2230);
    EXPECT_EQ(clock.GetTime(), 80);
}

TEST(Clock, StopResetsToZeroAndLaterStartsAreNotFirstStarts)
{
    os::TFakeClock fake(100);
    os::TScopedClock scoped(fake);
    TClock clock;
    clock.Start();
    fake.Advance(700);
    clock.Stop();
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_EQ(clock.GetTime(), 0);
    fake.Advance(300);
    EXPECT_EQ(clock.Start(), 300); // the time stopped counts as a pause
    EXPECT_EQ(clock.GetTime(), 0);
    fake.Advance(25);
    EXPECT_EQ(clock.GetTime(), 25);
}

TEST(Clock, RunsOnAcrossThePlatformTimeWrap)
{
    os::TFakeClock fake(0xFFFFFF00u);
    os::TScopedClock scoped(fake);
    TClock clock;
    clock.Start();
    fake.Advance(0x200);
    EXPECT_EQ(clock.GetTime(), 0x200);
}

// TAnimTask

class TCountingTask : public TAnimTask {
public:
    using TAnimTask::TAnimTask;
    std::function<bool(TCountingTask&)> mOnAnimate;
    int mRuns = 0;
    bool Animate() override
    {
        ++mRuns;
        return mOnAnimate ? mOnAnimate(*this) : true;
    }
};

// A task can outlive the clock it runs on (a shared effects task on a
// level's clock, the level gone): it moves to the platform time, keeping
// how far it is from due, and never reads the clock that is gone.
TEST(AnimTask, MovesToThePlatformTimeWhenItsClockGoes)
{
    os::TFakeClock fake(5000);
    os::TScopedClock scoped(fake);
    TCountingTask survivor;
    TCountingTask gone;
    {
        auto clock = std::make_unique<TClock>();
        clock->Start();
        fake.Advance(100);
        survivor.SetClock(clock.get());
        survivor.Schedule(40, true, true, false);
        // A task that leaves first takes itself off the clock's list.
        auto early = std::make_unique<TCountingTask>(clock.get());
        early.reset();
        TCountingTask moved(clock.get());
        moved.SetClock(nullptr);
        gone.SetClock(clock.get());
    }
    EXPECT_EQ(survivor.GetTime(), 5100);
    EXPECT_EQ(survivor.GetLateness(), -40);
    EXPECT_FALSE(survivor.IsReady(kTaskPassDue));
    fake.Advance(40);
    EXPECT_TRUE(survivor.IsReady(kTaskPassDue));
    EXPECT_EQ(gone.GetTime(), 5140);
}

TEST(AnimTask, IsDueAtOnceAndAnswersTheFramePassWithItsFlag)
{
    os::TFakeClock fake(5000);
    os::TScopedClock scoped(fake);
    TCountingTask task;
    EXPECT_TRUE(task.IsReady(kTaskPassDue));
    EXPECT_EQ(task.GetLateness(), 0);
    EXPECT_FALSE(task.IsReady(kTaskPassFrame));
    task.SetFrameReady(true);
    EXPECT_TRUE(task.IsReady(kTaskPassFrame));
    task.Schedule(10, false, true, false);
    EXPECT_FALSE(task.IsReady(kTaskPassDue));
    fake.Advance(10);
    EXPECT_TRUE(task.IsReady(kTaskPassDue));
}

// The main loop sleeps until the soonest of these: a task says how far it
// is from due on its own clock, and a stopped task, or one on a paused
// clock, is never due by time.
TEST(AnimTask, TellsHowLongUntilItIsDueAndTheListTheSoonest)
{
    os::TFakeClock fake(5000);
    os::TScopedClock scoped(fake);
    TClock running;
    running.Start();
    TClock paused;
    TTaskList list;
    auto* later = new TCountingTask();
    auto* sooner = new TCountingTask(&running);
    auto* frozen = new TCountingTask(&paused);
    auto* stopped = new TCountingTask();
    list.Add(later);
    list.Add(sooner);
    list.Add(frozen);
    list.Add(stopped);
    later->Schedule(70, false, true, false);
    sooner->Schedule(25, true, true, false);
    frozen->Schedule(5, false, true, false);
    stopped->Stop();

    const struct {
        uint32_t advance;
        uint32_t later, sooner, list;
    } steps[] = {
        {0, 70, 25, 25},
        {20, 50, 5, 5},
        {10, 40, 0, 0}, // overdue: due now, not "never"
    };
    for (const auto& step : steps) {
        fake.Advance(step.advance);
        EXPECT_EQ(later->MsUntilDue(), step.later);
        EXPECT_EQ(sooner->MsUntilDue(), step.sooner);
        EXPECT_EQ(MsUntilDue(list), step.list);
    }
    EXPECT_EQ(frozen->MsUntilDue(), TTask::kNeverDue);
    EXPECT_EQ(stopped->MsUntilDue(), TTask::kNeverDue);
    paused.Start();
    EXPECT_EQ(frozen->MsUntilDue(), 5u) << "the paused time does not count";

    // A task that answers the due pass without timing of its own is due
    // now while ready and never otherwise; a list of only those that are
    // not ready is never due.
    struct TUntimed : TTask {
        bool ready = false;
        bool IsReady(int pass) override { return pass == kTaskPassDue && ready; }
        bool DoTask() override { return true; }
    };
    TTaskList untimed;
    auto* task = new TUntimed();
    untimed.Add(task);
    EXPECT_EQ(MsUntilDue(untimed), TTask::kNeverDue);
    task->ready = true;
    EXPECT_EQ(MsUntilDue(untimed), 0u);
}

struct TCatchUpCase {
    const char* name;
    uint32_t start; // platform time when scheduled
    int period;
    bool fromNow;
    bool catchUp;
    int late; // ms past the due time when the task runs
    int runs;
    int lateness; // after the run
};

class AnimTaskCatchUp : public testing::TestWithParam<TCatchUpCase> {};

TEST_P(AnimTaskCatchUp, RunsAndReschedules)
{
    const TCatchUpCase& c = GetParam();
    os::TFakeClock fake(c.start);
    os::TScopedClock scoped(fake);
    TCountingTask task;
    task.Schedule(c.period, true, c.fromNow, c.catchUp);
    fake.Advance(static_cast<uint32_t>(c.period + c.late));
    ASSERT_TRUE(task.IsReady(kTaskPassDue));
    EXPECT_TRUE(task.DoTask());
    EXPECT_EQ(task.mRuns, c.runs);
    EXPECT_EQ(task.GetLateness(), c.lateness);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimTaskCatchUp,
    testing::Values(
        // Due at -90, -50, -10 and +30 relative to now; in the wrap case the
        // clock has just wrapped while the due times have not.
        TCatchUpCase{"CatchUpRunsUntilAhead", 1000, 40, false, true, 130, 4, -30},
        TCatchUpCase{"WithoutCatchUpRunsOnce", 1000, 40, false, false, 130, 1, 90},
        TCatchUpCase{"FromNowCountsFromTheRun", 1000, 40, true, true, 130, 1, -40},
        TCatchUpCase{"ExactlyASecondLateStillCatchesUp", 1000, 400, false, true, 1000, 3, -200},
        TCatchUpCase{"OverASecondLateResynchronises", 1000, 40, false, true, 1500, 1, -40},
        TCatchUpCase{"ZeroPeriodDoesNotSpin", 1000, 0, false, true, 500, 1, 500},
        TCatchUpCase{"CatchUpAcrossTheClockWrap", 0xFFFFFF66u, 40, false, true, 130, 4, -30}),
    [](const testing::TestParamInfo<TCatchUpCase>& param) { return std::string(param.param.name); });

TEST(AnimTask, AnimateEndingOrStoppingEndsTheCatchUp)
{
    os::TFakeClock fake(1000);
    os::TScopedClock scoped(fake);
    TCountingTask finished;
    finished.mOnAnimate = [](TCountingTask&) { return false; };
    finished.Schedule(40, true, false, true);
    TCountingTask stopped;
    stopped.mOnAnimate = [](TCountingTask& t) {
        t.Stop();
        return true;
    };
    stopped.Schedule(40, true, false, true);
    fake.Advance(500);
    EXPECT_FALSE(finished.DoTask());
    EXPECT_EQ(finished.mRuns, 1);
    EXPECT_TRUE(stopped.DoTask());
    EXPECT_EQ(stopped.mRuns, 1);
    EXPECT_FALSE(stopped.IsReady(kTaskPassDue));
}

TEST(AnimTask, StopIsAStateOfItsOwn)
{
    // Due exactly at time -1: a due-time mark for "stopped" would hide it.
    os::TFakeClock fake(0xFFFFFFFFu - 10);
    os::TScopedClock scoped(fake);
    TCountingTask task;
    task.Schedule(10, false, true, false);
    fake.Advance(10);
    EXPECT_TRUE(task.IsReady(kTaskPassDue));
    EXPECT_EQ(task.GetLateness(), 0);

    task.SetFrameReady(true);
    task.Stop();
    fake.Advance(5000);
    EXPECT_FALSE(task.IsReady(kTaskPassDue));
    EXPECT_FALSE(task.IsReady(kTaskPassFrame));
    EXPECT_EQ(task.GetLateness(), -1);

    // A stopped task counts from now even when asked to count from its due time.
    task.Schedule(20, false, false, false);
    EXPECT_EQ(task.GetLateness(), -20);
}

TEST(AnimTask, MovingToAnotherClockKeepsTheDistanceToItsDueTime)
{
    os::TFakeClock fake(10000);
    os::TScopedClock scoped(fake);
    TClock clock;
    clock.Start();
    fake.Advance(250);
    TCountingTask task;
    task.Schedule(100, false, true, false);
    task.SetClock(&clock);
    EXPECT_EQ(task.GetLateness(), -100);
    clock.Pause();
    fake.Advance(1000);
    EXPECT_FALSE(task.IsReady(kTaskPassDue)); // the paused clock holds it
    clock.Start();
    fake.Advance(100);
    EXPECT_TRUE(task.IsReady(kTaskPassDue));

    task.Stop();
    task.SetClock(nullptr);
    EXPECT_EQ(task.GetLateness(), -1);
}

// TTaskList

// Records its runs in a shared journal and its deletion in a counter.
class TJournalTask : public TTask {
public:
    TJournalTask(std::string name, std::vector<std::string>& journal, int& deletions)
        : mName(std::move(name)), mJournal(journal), mDeletions(deletions)
    {
    }
    ~TJournalTask() override { ++mDeletions; }
    bool IsReady(int pass) override { return mReadyPass < 0 || pass == mReadyPass; }
    bool DoTask() override
    {
        mJournal.push_back(mName);
        return mOnRun ? mOnRun() : true;
    }

    std::string mName;
    std::vector<std::string>& mJournal;
    int& mDeletions;
    int mReadyPass = -1; // -1: every pass
    std::function<bool()> mOnRun;
};

class TaskList : public testing::Test {
protected:
    TJournalTask* Make(const std::string& name)
    {
        auto* task = new TJournalTask(name, mJournal, mDeletions);
        mList.Add(task);
        return task;
    }

    std::vector<std::string> mJournal;
    int mDeletions = 0;
    TTaskList mList;
};

using Journal = std::vector<std::string>;

TEST_F(TaskList, RunsReadyTasksInOrderAndForwardsThePass)
{
    Make("a");
    Make("b")->mReadyPass = kTaskPassFrame;
    Make("c");
    RunTasks(mList, kTaskPassDue);
    EXPECT_EQ(mJournal, (Journal{"a", "c"}));
    RunTasks(mList, kTaskPassFrame);
    EXPECT_EQ(mJournal, (Journal{"a", "c", "a", "b", "c"}));
}

TEST_F(TaskList, TaskAddedDuringAPassRunsInThatPassAfterTheOthers)
{
    TJournalTask* a = Make("a");
    Make("b");
    a->mOnRun = [this, a] {
        a->mOnRun = nullptr;
        Make("new");
        return true;
    };
    RunTasks(mList, kTaskPassDue);
    EXPECT_EQ(mJournal, (Journal{"a", "b", "new"}));
}

TEST_F(TaskList, RemovalDuringAPassIsDeferredAndHandsTheTaskBack)
{
    TJournalTask* a = Make("a");
    TJournalTask* b = Make("b");
    TJournalTask* c = Make("c");
    a->mOnRun = [this, a, c] {
        EXPECT_TRUE(mList.Remove(a));
        EXPECT_TRUE(mList.Remove(c)); // not yet visited: skipped
        return true;
    };
    RunTasks(mList, kTaskPassDue);
    EXPECT_EQ(mJournal, (Journal{"a", "b"}));
    EXPECT_EQ(mDeletions, 0);
    EXPECT_FALSE(mList.Remove(a));
    EXPECT_FALSE(mList.Remove(c));
    EXPECT_TRUE(mList.Remove(b));
    delete a;
    delete b;
    delete c;
}

TEST_F(TaskList, FinishedTaskIsDeletedOnceEvenWhenAlsoRemoved)
{
    Make("done")->mOnRun = [] { return false; };
    TJournalTask* self = Make("self");
    self->mOnRun = [this, self] {
        mList.Remove(self);
        return false;
    };
    Make("keep");
    RunTasks(mList, kTaskPassDue);
    EXPECT_EQ(mDeletions, 2);
    mJournal.clear();
    RunTasks(mList, kTaskPassDue);
    EXPECT_EQ(mJournal, (Journal{"keep"}));
}

TEST_F(TaskList, DestroyAllDuringAPassDeletesEverythingAfterIt)
{
    Make("a");
    Make("b")->mOnRun = [this] {
        mList.DestroyAll();
        return true;
    };
    Make("c");
    RunTasks(mList, kTaskPassDue);
    EXPECT_EQ(mJournal, (Journal{"a", "b"}));
    EXPECT_EQ(mDeletions, 3);
    mJournal.clear();
    RunTasks(mList, kTaskPassDue);
    EXPECT_TRUE(mJournal.empty());
}

TEST_F(TaskList, DestroyAllByATaskThatAlsoFinishesDeletesItOnce)
{
    Make("a")->mOnRun = [this] {
        mList.DestroyAll();
        return false;
    };
    Make("b");
    RunTasks(mList, kTaskPassDue);
    EXPECT_EQ(mDeletions, 2);
}

TEST_F(TaskList, DeleteLaterWaitsForTheEndOfThePass)
{
    // A task hands itself back and disposes of itself while running: it
    // lives until the pass is over. Outside a pass the deletion is at once.
    TJournalTask* a = Make("a");
    a->mOnRun = [this, a] {
        mList.Remove(a);
        mList.DeleteLater(a);
        EXPECT_EQ(mDeletions, 0);
        return true;
    };
    Make("b");
    RunTasks(mList, kTaskPassDue);
    EXPECT_EQ(mJournal, (Journal{"a", "b"}));
    EXPECT_EQ(mDeletions, 1);
    mList.DeleteLater(new TJournalTask("owned", mJournal, mDeletions));
    EXPECT_EQ(mDeletions, 2);
    mJournal.clear();
    RunTasks(mList, kTaskPassDue);
    EXPECT_EQ(mJournal, (Journal{"b"}));
}

TEST(TaskListOwnership, DestructorDeletesOwnedTasksAndRemoveRejectsStrangers)
{
    Journal journal;
    int deletions = 0;
    TJournalTask stranger("x", journal, deletions);
    {
        TTaskList list;
        list.Add(new TJournalTask("a", journal, deletions));
        list.Add(new TJournalTask("b", journal, deletions));
        EXPECT_FALSE(list.Remove(&stranger));
    }
    EXPECT_EQ(deletions, 2);
}

} // namespace
