#pragma once
// An ordered list of owned tasks, run in passes by RunTasks.
//
// Tasks may change the list they run on: a task added during a pass joins at
// once and is visited later in the same pass; a removal requested during a
// pass takes effect when the pass ends; DestroyAll during a pass deletes
// every task, the caller included, once the pass is over.
//
// Main thread only: the running flag guards against the tasks, not threads.

#include <cstdint>
#include <list>

class TTask;

class TTaskList {
public:
    TTaskList() = default;
    // Deletes every task still owned.
    ~TTaskList();
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;

    // Appends `task` and takes ownership of it.
    void Add(TTask* task);
    // Hands `task` back to the caller undeleted (after the current pass when
    // one is running). False when the task is not in the list.
    bool Remove(TTask* task);
    // Deletes every task, after the current pass when one is running.
    void DestroyAll();
    // Deletes a task the caller owns (one not in the list), after the
    // current pass when one is running, so that a task that is running now
    // (or the caller's own) is never deleted under its feet.
    void DeleteLater(TTask* task);

    bool IsRunning() const { return mRunning; }

private:
    friend void RunTasks(TTaskList& list, int pass);
    friend uint32_t MsUntilDue(TTaskList& list);

    bool mRunning = false;
    std::list<TTask*> mTasks;         // owned, in order of addition
    std::list<TTask*> mPendingRemove; // leave mTasks when the pass ends
    std::list<TTask*> mPendingDelete; // deleted when the pass ends
};

// The soonest MsUntilDue of the list's tasks (TTask::kNeverDue when none
// is due by time).
uint32_t MsUntilDue(TTaskList& list);

// One pass: runs DoTask on every task ready for `pass` (kTaskPassDue or
// kTaskPassFrame); a task whose DoTask answers false is deleted.
void RunTasks(TTaskList& list, int pass);
