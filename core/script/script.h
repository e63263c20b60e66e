#pragma once
// One script context: a thread of script code that is also a timed task.
//
// Code runs either as a protected call that returns at once, or, when the
// code answers a function, as a coroutine on the script's own thread: the
// function runs at once to its first yield, the task is scheduled on every
// due pass, and each pass resumes it once until it returns or fails. A call
// made while the coroutine is suspended is packed into a closure and offered
// to DeliverClosure; a subclass (the window script) takes it by resuming its
// coroutine with the closure, so the called function runs inside it.
//
// A main script owns a state of its own: the engine records it as the
// owner (SetLuaStateOwner), and its _SCRIPT global names it to scripts. A
// thread script runs on a coroutine thread of another script's state and
// shares its globals (and _SCRIPT) and its owner.

#include "core/platform/animtask.h"
#include "core/platform/tstring.h"

#include <memory>
#include <vector>

struct lua_State;
class TLuaObjectWrapper;
class TLuaThread;

class TScript : public TAnimTask {
public:
    // Null opens a new state owned by this script; otherwise the script runs
    // on `state` (a thread of another script's state). Starts unscheduled.
    explicit TScript(lua_State* state = nullptr);
    // Deletes pending wrappers, releases the thread of a thread script and
    // closes the state when this script opened it.
    ~TScript() override;
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    // A thread script on a new coroutine thread of this script's state; the
    // caller owns it. This script must outlive it.
    TScript* NewThread();

    // Base, string and table libraries and the functions of scriptapi.h.
    void OpenLibraries();

    // Calls the function lying below its nargs arguments on the top. 0 on
    // success, else the failed call's status with nil on the top: the error
    // went to _ALERT or the log (CallWithAlert). A single function result
    // starts a coroutine (see above). When that start fails at once the
    // coroutine is dead and the answer is still 0: the failure is logged, and the stack
    // holds nothing but the message (index 1), as lua_resume leaves it. While
    // the coroutine is suspended and at most one result is wanted, the call
    // goes through DeliverClosure; when that takes it, nresults nils stand in
    // for the results; when it refuses (the base always does, and so must a
    // coroutine that is not resumable), the closure is called at once.
    int RunFunction(int nargs, int nresults);
    // Compiles and runs `text` (`length` bytes, zeros and precompiled
    // chunks included, at most its buffer; -1: up to its first zero). With
    // nresults 0 the one result is dropped (so a text answering a function
    // starts a coroutine); otherwise the results stay for the caller.
    // Failures are logged; the error value stays on the stack.
    void DoLuaString(TString text, int length = -1, int nresults = 0);
    // Runs a script file, compiled through LoadScriptCode. False when the
    // name does not name a file (no log), or it fails to compile or run.
    // Stack height unchanged.
    bool RunScript(TString fileName);
    // Starts the function on the top as this script's coroutine and runs it
    // to its first yield or its end. Unlike a coroutine started by
    // RunFunction the task is not scheduled: the code it runs schedules it.
    // 0, or the resume status with the error text in `error` (may be null)
    // and the task stopped. The function and what it leaves are taken off
    // the stack either way.
    int StartThread(TString* error);
    // Resumes the suspended coroutine with the nargs values on the top.
    // Answers the status; a failure is logged and its message popped, which
    // leaves the stack empty. A thread that is not suspended is not resumed
    // (LUA_ERRRUN, logged).
    int Resume(int nargs);
    // The task body: one resume; unschedules itself when the coroutine
    // failed or is no longer suspended. Always true.
    bool Animate() override;
    // Offers the closure on the top to the suspended coroutine; true when
    // taken. This base pops it and refuses.
    virtual bool DeliverClosure();
    // The coroutine is inside a yield.
    bool IsSuspended() const { return mSuspended; }
    // Suspended with nothing running on top of the yield, so that a resume
    // takes the coroutine up where it stopped. Code the engine calls into a
    // suspended script (a command run at once, a finalizer falling due)
    // runs on top of its yield, on the same thread: until it returns the
    // coroutine can take nothing.
    bool IsResumable() const;
    // The last coroutine ended in an error (a failed start or resume); a
    // coroutine that starts afterwards clears it.
    bool HasFailed() const { return mFailed; }
    // How many times the coroutine was started or resumed so far: what a
    // coroutine noted while it ran holds until the next one.
    unsigned GetResumeCount() const { return mResumes; }
    // Takes ownership of `wrapper` until this script next runs.
    void DeferDelete(TLuaObjectWrapper* wrapper);

    // Stack helpers for engine callers; each pops what it reads.
    double PopNumber();
    TString PopString();
    // Entries 1 to 4 of the table on the top, raw, 0 when missing.
    void PopFloat4(float values[4]);
    void SetGlobalString(TString name, TString value);

    lua_State* GetState() const { return mState; }

    // A search path for this script's state alone, which DoLuaString copies
    // into LUA_PATH in place of the process-wide one; threads made later
    // take it over. Empty goes back to the process-wide path.
    void SetSearchPath(TString path) { mSearchPath = path; }
    // Copies the search path in force into the state's LUA_PATH, as every
    // DoLuaString and RunScript does before it runs.
    void ApplySearchPath();

private:
    void DeletePending();
    // Starts the function on the top as this thread's coroutine.
    int StartCoroutine();
    // The resume both starts share: the function at `function` runs to its
    // first yield or end. 0, or the status with the message alone on the
    // stack (lua_resume drops the rest) and the task stopped.
    int ResumeFromBase(int function);
    // Packs the call (function and nargs arguments) into a closure and
    // offers it to DeliverClosure. 0 with *taken set, or with the closure in
    // place of the call when refused; else the status of packing, with the
    // error value in place of the call.
    int OfferClosure(int nargs, bool* taken);

    lua_State* mState;
    bool mOwnsState = false;
    std::unique_ptr<TLuaThread> mThread;
    std::vector<std::unique_ptr<TLuaObjectWrapper>> mPendingDeletes;
    bool mSuspended = false;
    bool mFailed = false;
    unsigned mResumes = 0;
    // Stack height of the base frame below the coroutine's function.
    int mCoroutineBase = 0;
    TString mSearchPath; // empty: the process-wide one
};

// The process-wide script search path: ';'-separated engine file names in
// which '?' stands for the name given to require. Every DoLuaString copies it
// into LUA_PATH of its state, unless the script has a path of its own.
TString GetScriptSearchPath();
void SetScriptSearchPath(TString path);
