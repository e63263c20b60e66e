#pragma once
// What the window manager asks of the window script: the script it runs
// (its state holds the window descriptions and the functions bound for
// scripts, and it runs as a task of the platform's frame list), the stack
// of current windows that script calls act on, the registered window types,
// and the hand-over of messages that no window consumed. The window script
// implements it and is bound with TWindowManager::BindScript.

#include "core/platform/tstring.h"
#include "core/windows/window.h"

class TLuaFunction;
class TMessage;
class TScript;

class TWindowScriptLink {
public:
    virtual ~TWindowScriptLink() = default;

    virtual TScript& GetScript() = 0;
    virtual void PushCurrentWindow(TWindow* window) = 0;
    // Keeps the last entry.
    virtual void PopCurrentWindow() = 0;
    // Empties the stack and pushes `window` (which may be null).
    virtual void ResetCurrentWindow(TWindow* window) = 0;
    // Takes `message` over (null stands for a kCommandOnly message) with an
    // optional command function (owned): a waiting script is resumed with
    // them, a running one finds them in its queues. False when the script
    // could take neither and the message was dropped.
    virtual bool DeliverToScript(TMessage* message, TLuaFunction* command) = 0;
    // Makes the script constructor function `name` for windows of `factory`.
    virtual void AddWindowType(const TString& name, WindowFactory factory) = 0;
    // Stops a playing movie (a close request is coming); a script without
    // movies has none.
    virtual void CancelMovie() {}
    // `window` is being deleted: the script lets go of it.
    virtual void ForgetWindow(TWindow* window) {}
};
