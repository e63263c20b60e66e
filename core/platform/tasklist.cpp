/*
 * Holds owned task pointers in a std::list, whose nodes stay in place while a pass walks the list
 * and tasks append to it. Removals and deletions asked for during a pass go into two pending
 * lists, and RunTasks settles them when the pass ends: it removes first, so mTasks never keeps a
 * pointer that has been deleted, and deletes after.
 */
#include "core/platform/tasklist.h"

#include "core/platform/task.h"

#include <algorithm>

namespace {

bool Contains(const std::list<TTask*>& list, TTask* task)
{
    return std::find(list.begin(), list.end(), task) != list.end();
}

} // namespace

TTaskList::~TTaskList()
{
    DestroyAll();
}

void TTaskList::Add(TTask* task)
{
    mTasks.push_back(task);
}

bool TTaskList::Remove(TTask* task)
{
    auto it = std::find(mTasks.begin(), mTasks.end(), task);
    if (it == mTasks.end())
        return false;
    // The task stays in mTasks and RunTasks skips it for the rest of the pass. RunTasks calls
    // Remove again once mRunning is false.
    if (mRunning)
        mPendingRemove.push_back(task);
    else
        mTasks.erase(it);
    return true;
}

void TTaskList::DestroyAll()
{
    // Each task goes into both lists, so after the pass it is first erased from mTasks and then
    // deleted.
    if (mRunning) {
        for (TTask* task : mTasks) {
            mPendingRemove.push_back(task);
            mPendingDelete.push_back(task);
        }
        return;
    }
    // A task waiting for removal goes back to its caller, so it is not deleted here.
    for (TTask* task : mTasks)
        if (mPendingRemove.empty() || !Contains(mPendingRemove, task))
            delete task;
    for (TTask* task : mPendingDelete)
        delete task;
    mTasks.clear();
    mPendingRemove.clear();
    mPendingDelete.clear();
}

void TTaskList::DeleteLater(TTask* task)
{
    if (mRunning)
        mPendingDelete.push_back(task);
    else
        delete task;
}

uint32_t MsUntilDue(TTaskList& list)
{
    uint32_t wait = TTask::kNeverDue;
    for (TTask* task : list.mTasks) {
        if (!Contains(list.mPendingRemove, task))
            wait = std::min(wait, task->MsUntilDue());
    }
    return wait;
}

void RunTasks(TTaskList& list, int pass)
{
    list.mRunning = true;
    for (auto it = list.mTasks.begin(); it != list.mTasks.end();) {
        // Moving on before DoTask runs keeps the iterator valid when the current node is erased.
        auto current = it++;
        TTask* task = *current;
        if (!list.mPendingRemove.empty() && Contains(list.mPendingRemove, task))
            continue;
        if (!task->IsReady(pass) || task->DoTask())
            continue;
        list.mTasks.erase(current);
        // Forget every pending mention too: the address may be reused by a
        // task allocated before the pass ends.
        list.mPendingRemove.remove(task);
        list.mPendingDelete.remove(task);
        delete task;
    }
    list.mRunning = false;
    if (!list.mPendingRemove.empty()) {
        std::list<TTask*> removed;
        removed.swap(list.mPendingRemove);
        for (TTask* task : removed)
            list.Remove(task);
    }
    if (!list.mPendingDelete.empty()) {
        std::list<TTask*> doomed;
        doomed.swap(list.mPendingDelete);
        for (TTask* task : doomed)
            delete task;
    }
}
