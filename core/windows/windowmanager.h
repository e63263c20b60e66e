#pragma once
// The owner of the window tree's state: the screen root, the stack of modal
// windows, the hover list, the focus window, the windows waiting for
// deletion, the message queue and the binding to the window script. The
// platform makes one at start-up (through the maker the program hands it)
// and deletes it first at shutdown; the game loop hands it every engine
// event but quit.
//
// It routes input to windows (mouse events to the hover list when it holds
// windows, else to the deepest window under the pointer in the top modal
// window; keys to the focus window), delivers queued messages in order,
// runs the top modal window's tasks on idle events, deletes the windows
// handed to DeleteWindowLater at the start of the next event, and draws a
// frame when something changed: at most every kForegroundFrameMs while the
// window is in front (or hosted, or under "-pq="), else every
// kBackgroundFrameMs, from the highest opaque full-screen modal window up
// to the top one.
//
// The platform reaches it only through TWindowService. Main thread only,
// except IsSuspended, which the cursor thread reads.

#include "core/platform/event.h"
#include "core/platform/rect.h"
#include "core/platform/windowservice.h"
#include "core/windows/window.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class TDrawState;
class TMessage;
class TModalWindow;
class TPlatform;
class TTexture;
class TWindowScriptLink;

// Offered every message without a target before a window gets it; true
// consumes it.
class TMessageListener {
public:
    virtual ~TMessageListener() = default;
    virtual bool OnMessage(TMessage* message) = 0;
};

// Answers the hover events of every window.
class THoverHandler {
public:
    virtual ~THoverHandler() = default;
    virtual bool OnMouseHover(TWindow* window, const TPoint& point) = 0;
};

class TWindowManager : public TWindowService {
public:
    // Shortest time between frames while the window is in front (or hosted,
    // or under a portal), and otherwise.
    static constexpr uint32_t kForegroundFrameMs = 12;
    static constexpr uint32_t kBackgroundFrameMs = 200;

    TWindowManager();
    // Pops every modal window, deletes the waiting windows, the overlays and
    // the queued messages.
    ~TWindowManager() override;
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // The next idle pass draws a whole frame.
    void Invalidate() override { mDirty = true; }
    bool IsDirty() const { return mDirty; }
    // True while a movie covers the game: no frames are drawn.
    bool IsSuspended() const override { return mSuspended.load(); }
    void SetSuspended(bool suspended) { mSuspended.store(suspended); }
    // True while a movie takes the mouse buttons: the event pump drops them.
    bool IsInputBlocked() const override { return mInputBlocked; }
    void SetInputBlocked(bool blocked) { mInputBlocked = blocked; }
    // Sets the window script's UTF-8 flag; the previous value.
    bool SetUtf8Mode(bool utf8) override;
    bool IsUtf8Mode() const { return mUtf8; }
    // The first call makes the screen root and installs it (SetRoot); every
    // call sizes the root to the display.
    void SetScreenSize(int width, int height) override;

    // Consumes an engine event (see windowmanager.cpp). Events arriving
    // while no modal window is left are dropped.
    void HandleEvent(const TEvent& event);
    // Draws a frame when one is due (see the header comment); a frame that
    // cannot begin stays dirty. Without a draw state the frame is
    // bookkeeping only.
    void DrawFrame();
    // The top modal window's next task, and while the screen is dirty the
    // frame's turn (now when it cannot tell).
    uint32_t MsUntilDue() override;
    // Frames drawn so far.
    int GetFrameCount() const { return mFrameCount; }

    // Installs the root: the bottom of the modal stack, sized to the draw
    // state's viewport. Its OnAttached answers.
    bool SetRoot(TWindow* root);
    TWindow* GetRoot() const { return mRoot; }

    // Makes `window` (owned from now on) the top modal window, a child of
    // the previous top, whose clock pauses; it gets the focus. False when
    // the window's tree would nest past kMaxWindowDepth there (logged):
    // nothing changes and the window goes to the deferred deletion.
    bool PushModal(TWindow* window);
    // Unlinks the top modal window and hands it to the deferred deletion;
    // the window below becomes the top again and its clock resumes.
    void PopModal();
    // Pops down to, and including, the modal window named `name` (name or
    // id string) found from the top up its parent chain; nothing when there
    // is none.
    void PopModalByName(const TString& name);
    // Pops down to, and including, `window` when it is on the modal stack;
    // false (nothing done) when it is not.
    bool PopModalWindow(TWindow* window);
    // Whether the modal window whose id string is `id` is on the stack: a
    // window known by the id its push gave, which no other window bears.
    bool IsModalOpen(const TString& id) const;
    // Null when the stack is empty.
    TWindow* GetTopModal() const { return mModalStack.empty() ? nullptr : mModalStack.back(); }
    // Draw only the top modal window (scripts: "SetTopModalOnly").
    void SetTopModalOnly(bool only) { mTopModalOnly = only; }

    // Appends an owned message; delivered first in, first out.
    void PostMessage(TMessage* message);
    // Delivers the queue until it is empty, messages posted meanwhile too.
    void ProcessMessages();

    // Deletes `window`, already unlinked, at the start of the next event.
    // Queued messages for it or a window inside it go to the focus window.
    void DeleteWindowLater(TWindow* window);

    // Windows that follow the pointer: they get every mouse event while the
    // list is not empty, and OnMouseLeave when the pointer leaves them.
    void AddHover(TWindow* window);
    void RemoveHover(TWindow* window);
    bool IsHovering(const TWindow* window) const;

    // The window that receives keys (null: the top modal window); gets
    // OnFocus with the previous one.
    void SetFocusWindow(TWindow* window);
    TWindow* GetFocusWindow() const { return mFocus; }

    // A window's destructor: it is forgotten wherever it is held.
    void OnWindowDeleted(TWindow* window);
    // A modal window's destructor: it leaves the stack (it may be deleted
    // without being popped, with the window it lies in).
    void ForgetModalWindow(TWindow* window);
    // The hover handler's answer for TWindow::OnMouseHover; false without one.
    bool OnHover(TWindow* window, const TPoint& point);

    // A hot key fired on this key press: the character it makes is
    // swallowed. Take answers and clears the latch.
    void SetHotKeyLatch() { mHotKeyLatch = true; }
    bool TakeHotKeyLatch();

    // Binds the window script: it acts on the top modal window, gets the
    // manager's script functions and the game-state functions, and joins
    // the platform's frame tasks (which own it from then on).
    void BindScript(TWindowScriptLink* script);
    TWindowScriptLink* GetScript() const { return mScript; }
    // Hands a message (owned) nobody consumed to the script; deleted
    // without one.
    void DeliverToScript(TMessage* message);
    void AddWindowType(const TString& name, WindowFactory factory);
    // Types of the layers above that every bound script gets, after the
    // manager's own functions (the services' "XSellWindow"). Main thread,
    // before the script is bound.
    static void AddBoundWindowType(const TString& name, WindowFactory factory);
    // Runs a script file or text with `window` as the current window.
    bool RunWindowScript(TWindow* window, const TString& file);
    void DoScriptString(TWindow* window, const TString& text);
    // Stops the script's movie (the event pump, before a close request).
    void CancelMovie() override;
    bool IsWindowShown(const char* name) const override;
    bool IsWindowReady(const char* name) const override;
    int GetDrawnFrames() const override { return mFrameCount; }
    bool GetWindowState(const char* name, std::string& state) const override;

    // The background cache (null: none); dropped on a display change.
    const std::shared_ptr<TTexture>& GetCacheTexture() const { return mCacheTexture; }
    // The window last found under the pointer.
    TWindow* GetOutlineWindow() const { return mOutline; }

private:
    // The shortest time between frames: quick in front, slow behind.
    static uint32_t FrameInterval(TPlatform& platform);
    TModalWindow* TopModalWindow() const;
    void FlushDeletes();
    void Deliver(TMessage* message);
    // Mouse events; false when the event was dropped (no messages follow).
    bool RouteMouse(const TEvent& event);
    // Calls `visit` on each hover window in order; stops when the top modal
    // window changes, resumes in place when the list changes.
    void WalkHover(const std::function<void(TWindow*)>& visit);
    void DispatchKey(const TEvent& event);
    void DrawModalPass(int pass);
    void DrawOutline(TDrawState& state);
    void ResumeTopClock();
    bool IsDisplayReady() const;

    std::shared_ptr<TTexture> mCacheTexture;
    TWindow* mRoot = nullptr;
    bool mDrawAbort = false;
    uint32_t mLastFrameTime = 0;
    bool mDrewFrame = false;
    // Back is the top; the root at the front.
    std::vector<TWindow*> mModalStack;
    // In the order they were queued; the set answers "queued already?" at
    // once, as popping a deep modal stack queues every window of it.
    std::vector<TWindow*> mPendingDeletes;
    std::unordered_set<const TWindow*> mPendingDeleteSet;
    std::vector<TWindow*> mOverlays;
    std::atomic<bool> mSuspended{false};
    bool mInputBlocked = false;
    bool mTopModalOnly = false;
    bool mDirty = true;
    bool mDebugOutline = false;
    bool mHoverChanged = false;
    bool mHotKeyLatch = false;
    bool mUtf8 = false;
    bool mShuttingDown = false;
    TWindow* mOutline = nullptr;
    std::vector<TWindow*> mHover;
    TWindow* mFocus = nullptr;
    TWindowScriptLink* mScript = nullptr;
    std::deque<TMessage*> mQueue;
    std::vector<std::unique_ptr<TMessageListener>> mListeners;
    THoverHandler* mHoverHandler = nullptr;
    int mFrameCount = 0;
};

// What a window reads of a message: the script's own message for one that
// came from a script, else the message itself.
TMessage* ReceivingForm(TMessage* message);

// The maker the program hands the platform.
std::unique_ptr<TWindowService> MakeWindowManager();
// The platform's window manager; null before start-up, after shutdown, and
// when the platform was given another window service (tests).
TWindowManager* GetWindowManager();
