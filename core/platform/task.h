#pragma once
// A unit of work run by a task list. A list runs in passes; each pass asks
// every task IsReady(pass) and runs DoTask on those that are. Tasks that do
// no timing answer ready in every pass.

// Pass codes handed to IsReady.
constexpr int kTaskPassDue = 0;   // timed work, run from the idle pass
constexpr int kTaskPassFrame = 1; // once per drawn frame

class TTask {
public:
    virtual ~TTask() = default;
    // True when the task wants to run in this pass.
    virtual bool IsReady(int pass) { return true; }
    // Does the work; false means finished, and the owning list deletes it.
    virtual bool DoTask() = 0;
};
