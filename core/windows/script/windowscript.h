#pragma once
// The window script: the one script state in which every window script of
// the game runs. Screens and dialogs are script files that describe windows
// and then wait for messages; this class binds the window API into the
// state, makes a constructor function for every registered window type,
// keeps the stack of current windows that script calls act on, creates
// windows from descriptions, and carries window messages into the script.
// The built-in prelude ("gScreenInit", windowscriptprelude.cpp) is the
// script half of the protocol below.
//
// Waiting. A screen script runs as the script's coroutine (a file or text
// answering a function, TScript). Its prelude call WaitForMessage first
// takes the newest entry of its message queue; with none it calls the
// engine's wait (Wait), which schedules the task for the optional timeout
// (or unschedules it), marks the script waiting and yields "gYieldResult"
// to the engine. The task falling due resumes it with no values: the wait
// answers nil. "HandleGetMessage" is the same wait for scripts, save that
// a call made into the script while it waits there is not handed to it.
// A wait counts as the script's when it runs on the script's coroutine or
// on a command coroutine the prelude runs (ResumeCommand) from one of the
// script's; a coroutine a script made itself waits for whoever resumes it.
// The mark holds until the next resume, whoever makes it.
//
// Delivery. DeliverToScript hands over a message and an optional command:
//   - coroutine not suspended (running, or not yet waiting), or waiting
//     with code running on top of its wait (a finalizer falling due in a
//     delivery): the message's script value and the command join the
//     prelude's queues (through the function the prelude answered when it
//     was taken up: no global a script can change takes part), where the
//     next waits find them, newest first;
//   - waiting: the coroutine is resumed with the message (a command-only
//     message when there is none) and the command, which become the results
//     of the wait;
//   - suspended elsewhere: the command runs at once and the message is
//     dropped.
// A coroutine that died of an error takes nothing more: its messages are
// dropped (logged once) instead of piling up in a queue no wait reads.
//
// Closures. A call made into the state while the coroutine waits is packed
// into a closure (TScript::RunFunction) and handed to DeliverClosure, which
// resumes the coroutine with nil and the closure when it waits in the
// prelude's own wait. WaitForMessage runs it inside the coroutine, so the
// called code (a script file run on a close request, say) may itself wait,
// and stores its result in "gYieldResult" for the engine to read at the
// next yield. Anywhere else (a plain yield, "HandleGetMessage", code
// running on top of the yield: a command run at once, a finalizer) the
// closure is refused and runs at once, on top.
//
// Commands. The prelude runs each command in a coroutine of its own and
// steps it through ResumeCommand, which resumes it with the values given
// and answers "yielded", "done" or "failed" with one value (the first
// yielded or answered, or the error): however many values a command gives,
// none of them stand on the script's stack.
//
// Current windows. Script calls act on the top of a stack of windows that
// follows the modal stack (the window manager resets it on every push and
// pop) and grows while descriptions build their windows; it is never empty
// (its last entry may be null).
//
// Main thread only.

#include "core/platform/tstring.h"
#include "core/script/script.h"
#include "core/windows/window.h"
#include "core/windows/windowscriptlink.h"

#include <map>
#include <memory>
#include <vector>

class TLuaFunction;
class TLuaTable;
class TMessage;
class TMovieHost;
class TWindowScriptApi;

// Told of every window created from a description.
class TWindowCreationListener {
public:
    virtual ~TWindowCreationListener() = default;
    virtual void OnWindowCreated(TWindow* window, TLuaTable* description) = 0;
};

class TWindowScript : public TScript, public TWindowScriptLink {
public:
    // The script's wait state.
    enum TWaitState {
        kStateFailed = 0,  // a resume for a message failed
        kStateReady = 1,   // made, or resumed by the engine
        kStateWaiting = 3, // inside a wait of its own
    };

    // A new state with the window API, the engine's window types, the
    // message metatable and the prelude.
    TWindowScript();
    // Stops the movie, collects the state's garbage and lets go of the
    // window manager when it is still bound there.
    ~TWindowScript() override;

    // TWindowScriptLink.
    TScript& GetScript() override { return *this; }
    void PushCurrentWindow(TWindow* window) override;
    void PopCurrentWindow() override;
    void ResetCurrentWindow(TWindow* window) override;
    bool DeliverToScript(TMessage* message, TLuaFunction* command) override;
    void AddWindowType(const TString& name, WindowFactory factory) override;
    // StopMovie, leaving the script stack as it found it.
    void CancelMovie() override;
    void ForgetWindow(TWindow* window) override;

    // Resumes the suspended coroutine with nil and the closure on the top.
    // True when the coroutine took the closure (a resume that then fails is
    // logged); false, the closure popped, unless the coroutine waits in the
    // prelude's wait with nothing running on top of it.
    bool DeliverClosure() override;
    // The task's resume, with the wait state kept.
    bool Animate() override;

    // The top of the current-window stack (may be null).
    TWindow* GetCurrentWindow() const { return mCurrentWindows.back(); }
    // kStateWaiting only while the script's last yield to the engine was a
    // wait of its own, with no resume since.
    int GetWaitState() const;

    // Creates a window of the description's "typename" in the current
    // window. False when the type is unknown or the window was refused.
    bool GenericCreate(TLuaTable* description);
    // Adds `window` (owned from now on) to the current window, initialises
    // it from the description, makes it the current window and sets
    // "gDialogWidth" and "gDialogHeight" to its size. A window the current
    // window refuses (or that has no current window) is deleted: false.
    bool AttachNewWindow(TWindow* window, TLuaTable* description);
    // Null removes it; not owned.
    void SetCreationListener(TWindowCreationListener* listener) { mCreationListener = listener; }

    // The wait: "HandleGetMessage", and with `takesCalls` the prelude's own
    // (see above). The optional timeout (ms) is argument 1. Yields.
    int Wait(lua_State* L, bool takesCalls);
    // The step of a command's coroutine: argument 1 the coroutine, the rest
    // what it is resumed with. See above.
    int ResumeCommand(lua_State* L);

    // A movie host for `file` becomes the script's movie and starts; false
    // (and no movie) for an empty name, a missing player or a failed start.
    bool StartMovie(const TString& file, bool translate, bool allowInput);
    bool IsMoviePlaying() const;
    void StopMovie();

private:
    // Pushes the message's script value; the message (owned) goes to the
    // script or, for a wrapper of a script's message, is deleted.
    void PushMessage(TMessage* message);
    // `L` is the script's coroutine, or the command coroutine being resumed
    // from one of the script's.
    bool IsOwnThread(lua_State* L) const;
    // The script's last yield was a wait of its own, not resumed since.
    bool IsWaitMarked() const;

    struct TCommandThread {
        lua_State* thread;
        bool ours; // resumed from one of the script's own threads
    };

    std::vector<TWindow*> mCurrentWindows{nullptr};
    std::map<TString, WindowFactory> mWindowTypes;
    int mWaitState = kStateReady;
    // Of the marked wait: whether it is the prelude's, and the resume it
    // happened in.
    bool mWaitTakesCalls = false;
    unsigned mWaitMark = 0;
    // The command coroutines being resumed, innermost last.
    std::vector<TCommandThread> mCommandThreads;
    TWindowCreationListener* mCreationListener = nullptr;
    std::unique_ptr<TMovieHost> mMovie;
    std::unique_ptr<TWindowScriptApi> mApi;
    // Makes a type's constructor function from its name.
    std::unique_ptr<TLuaFunction> mConstructorMaker;
    // The prelude's: queues a message and a command (either may be nil).
    std::unique_ptr<TLuaFunction> mQueue;
    bool mFailureReported = false;
};

// Makes the window script and binds it to the platform's window manager,
// whose frame tasks own it from then on. Nothing without a manager. The
// platform's start-up calls it (TPlatformServices::createWindowScript).
void CreateWindowScript();
