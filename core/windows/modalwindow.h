#pragma once
// A modal window: a screen or dialog that owns the input while it is on top
// of the window manager's modal stack. Events and messages rise no further
// than it; its windows' animations and tasks run on its own task list and
// clock, which stands still while another modal window lies above it; it
// turns Enter, Escape and registered hot keys into button clicks; and when
// it is deleted it posts kModalClosed with its id string, which is how the
// script that opened it learns that it closed.
//
// Modal windows are pushed and popped by the window manager; they cannot be
// made from window descriptions (no factory).

#include "core/platform/clock.h"
#include "core/platform/tasklist.h"
#include "core/windows/window.h"

#include <map>
#include <memory>
#include <set>

class TTask;

class TModalWindow : public TWindow {
public:
    TModalWindow();
    // Leaves the window manager's stack and posts kModalClosed with the id
    // string (when a window manager exists), then deletes the tasks and the
    // children.
    ~TModalWindow() override;

    static TWindow* Identity();
    static WindowFactory GetFactory() { return &TModalWindow::Identity; }
    TString GetClassName() const override { return "TModalWindow"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Resumes the clock.
    bool OnAttached() override;
    // Grows over the children before the layout runs again.
    void PostInit(TWindowStyle& style) override;
    // kCloseWindow is consumed; its text pops down to the modal window of
    // that name or id string.
    bool OnMessage(TMessage* message) override;
    // Enter and Escape: the default or cancel button, else kDefaultAction.
    bool OnChar(unsigned char c) override;
    // Registered hot keys activate their buttons.
    bool OnKeyDown(unsigned char key, int modifiers) override;
    // The focus goes on to the focus child.
    void OnFocus(TWindow* previous) override;
    // Stores NormaliseHotKey(key) -> button name; an empty button name
    // removes the key.
    virtual void RegisterHotKey(const TString& key, const TString& buttonName);

    // Pass kTaskPassDue or kTaskPassFrame of the task list.
    void RunTasks(int pass);
    // Takes ownership.
    void AddTask(TTask* task);
    void ClearTasks();
    // The soonest due time of the window's tasks (MsUntilDue(TTaskList&)).
    uint32_t MsUntilTaskDue();
    TClock& GetClock() { return mClock; }

    TWindow* GetFocusChild() const { return mFocusChild; }
    // When this window has the focus now, the focus moves to `child`.
    void SetFocusChild(TWindow* child);
    // `window` is being deleted: no longer the focus child.
    void ForgetFocusChild(const TWindow* window)
    {
        if (mFocusChild == window)
            mFocusChild = nullptr;
    }
    // A descendant reports whether it covers this window; the window is
    // opaque while any does. True when that changed the window's opacity,
    // which the caller then reports to the modal window below (this reports
    // nothing itself).
    bool NotifyOpaqueChild(TWindow* window, bool covering);
    // The descendant of that name, when it is a button, is activated;
    // otherwise the failure is logged.
    void ActivateHotKey(const TString& buttonName);

private:
    std::unique_ptr<TTaskList> mTasks;
    TWindow* mFocusChild = nullptr;
    std::set<TWindow*> mCovering;
    TClock mClock;
    std::map<TString, TString> mHotKeys;
};

// The hot-key form of a key text: "@" and the key for any modifiers, else
// "shift-", "ctrl-", "alt-" (in that order, for those the text names, with
// "control-" as "ctrl-"), then its last character upper-cased. Control-Alt-q
// and alt-ctrl-Q both give ctrl-alt-Q.
TString NormaliseHotKey(const TString& key);
