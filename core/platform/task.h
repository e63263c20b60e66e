#pragma once
// A unit of work run by a task list. A list runs in passes; each pass asks
// every task IsReady(pass) and runs DoTask on those that are. Tasks that do
// no timing answer ready in every pass.

#include <cstdint>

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
    // Milliseconds until the task is next ready in a due pass, as far as
    // the task knows (kNeverDue: not by time). The main loop sleeps at most
    // this long. Without timing of its own, a task ready now is due now.
    static constexpr uint32_t kNeverDue = UINT32_MAX;
    virtual uint32_t MsUntilDue() { return IsReady(kTaskPassDue) ? 0 : kNeverDue; }
};
