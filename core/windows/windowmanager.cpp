/*
 * Routes engine events to windows, queues and delivers messages, and keeps the modal stack, hover
 * list, focus and deferred deletions in step as windows come and go. HandleEvent first deletes the
 * windows queued on the previous event, then dispatches by event type. Mouse events go through
 * RouteMouse, keys go to the focus window, and redraws run tasks and draw. Each branch that posts
 * messages drains the queue within the same event. PushModal and PopModal keep the stack, focus,
 * the script's current window and the modal clocks consistent, and popped windows go through
 * DeleteWindowLater, which also strips queued messages of targets inside them so Deliver reroutes
 * those messages. OnWindowDeleted clears every pointer held here to a dying window, and every
 * script call first checks that a script is bound.
 */
#include "core/windows/windowmanager.h"

#include "core/graphics/display/drawstate.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/task.h"
#include "core/script/luabinding.h"
#include "core/script/luamessagewrapper.h"
#include "core/script/script.h"
#include "core/windows/modalwindow.h"
#include "core/windows/screen.h"
#include "core/windows/windowmanagerapi.h"
#include "core/windows/windowmessages.h"
#include "core/windows/windowscriptlink.h"
#include "core/windows/windowspider.h"

#include <algorithm>
#include <vector>

namespace {

bool Contains(const std::vector<TWindow*>& list, const TWindow* window)
{
    return std::find(list.begin(), list.end(), window) != list.end();
}

// A window matches by either its name or its id string, so a lookup by either one succeeds.
bool Named(const TWindow* window, const TString& name)
{
    return window->GetName() == name || window->GetIdString() == name;
}

// False without a platform instance, so routing then falls back to absolute coordinates.
bool IsRelativeMouse()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform && platform->GetMouseMode() == 1;
}

struct TBoundWindowType {
    TString name;
    WindowFactory factory;
};

// This is a function-local static, so the list exists before any manager does. AddBoundWindowType
// fills it, and BindScript replays it into each script it binds.
std::vector<TBoundWindowType>& BoundWindowTypes()
{
    static std::vector<TBoundWindowType> types;
    return types;
}

} // namespace

// Unwraps a Lua wrapper only when it actually carries a script message; a wrapper whose inner
// message is null is returned as it is.
TMessage* ReceivingForm(TMessage* message)
{
    if (message->IsKindOf(TLuaMessageWrapper::GetClassId())) {
        if (TMessage* inner = static_cast<TLuaMessageWrapper*>(message)->GetScriptMessage())
            return inner;
    }
    return message;
}

TWindowManager::TWindowManager() = default;

TWindowManager::~TWindowManager()
{
    // The window script's state may outlive the manager.
    RevokeLuaMembers(this);
    // Windows deleted from here on post nothing: their notices have no one
    // left to read them.
    mShuttingDown = true;
    mListeners.clear();
    while (!mModalStack.empty())
        PopModal();
    // PopModal only queues windows, and the actual deletion happens here, with mShuttingDown
    // already set so that those destructors post nothing.
    FlushDeletes();
    // Overlays are owned here directly and never pass through the deferred deletion list.
    for (TWindow* overlay : mOverlays)
        delete overlay;
    mOverlays.clear();
    // Undelivered messages are owned by the queue and freed without being sent.
    for (TMessage* message : mQueue)
        delete message;
    mQueue.clear();
    mCacheTexture.reset();
}

bool TWindowManager::SetUtf8Mode(bool utf8)
{
    const bool previous = mUtf8;
    mUtf8 = utf8;
    return previous;
}

// The root is created on the first size report, and SetRoot may size it to the viewport before
// this SetSize applies the reported size.
void TWindowManager::SetScreenSize(int width, int height)
{
    if (!mRoot)
        SetRoot(new TScreen());
    mRoot->SetSize(width, height);
}

TModalWindow* TWindowManager::TopModalWindow() const
{
    return WindowCast<TModalWindow>(GetTopModal());
}

void TWindowManager::HandleEvent(const TEvent& event)
{
    switch (event.type) {
    // An empty event does nothing at all, not even the deferred deletions below.
    case kEventNone:
        return;
    case kEventDisplayChanged:
        mCacheTexture.reset();
        break;
    case kEventClose:
        // A script waiting for a message wakes with none.
        if (mScript && mScript->GetScript().IsSuspended())
            mScript->GetScript().Resume(0);
        break;
    default:
        break;
    }
    // Windows handed to DeleteWindowLater during the previous event are deleted here, before
    // anything can reach them again, so popped windows stay valid until the next event.
    FlushDeletes();
    // With no modal window left there is nowhere to route the event, so it is dropped after the
    // deletions above.
    if (mModalStack.empty())
        return;
    switch (event.type) {
    // The queue is drained before drawing, so the frame sees the state the handlers left, and
    // drained again afterwards, so anything posted while drawing is still delivered in this event.
    case kEventRedraw:
        if (TModalWindow* top = TopModalWindow())
            top->RunTasks(kTaskPassDue);
        ProcessMessages();
        DrawFrame();
        ProcessMessages();
        break;
    case kEventPaint:
        // Paint forces a whole frame by marking the screen dirty before drawing.
        Invalidate();
        ProcessMessages();
        DrawFrame();
        ProcessMessages();
        break;
    case kEventMouseDown:
    case kEventMouseButton:
    case kEventMouseUp:
    case kEventMouseMove:
    case kEventMouseHover:
        // When RouteMouse drops the event, no messages are processed for it.
        if (RouteMouse(event))
            ProcessMessages();
        break;
    case kEventMouseLeave:
        WalkHover([](TWindow* window) { window->OnMouseLeave(); });
        ProcessMessages();
        break;
    case kEventKeyDown:
    case kEventKeyUp:
        // The hot-key latch swallows the character of its own key press
        // only: a chord that makes none (Alt, Ctrl+Alt) leaves it set until
        // the key goes up or another goes down.
        mHotKeyLatch = false;
        DispatchKey(event);
        ProcessMessages();
        break;
    case kEventChar:
    case kEventUnicodeChar:
        DispatchKey(event);
        ProcessMessages();
        break;
    // Activation is ignored and, unlike the default case, drains no messages.
    case kEventActivate:
        break;
    default:
        // Other events drain the queue first and then go to the top modal window only, never to
        // the focus window.
        ProcessMessages();
        if (TWindow* top = GetTopModal())
            top->DispatchEvent(event, false);
        break;
    }
}

void TWindowManager::DispatchKey(const TEvent& event)
{
    // Keys go to the focus window, or to the top modal window when nothing holds focus.
    TWindow* target = mFocus ? mFocus : GetTopModal();
    if (target)
        target->DispatchEvent(event, false);
}

void TWindowManager::WalkHover(const std::function<void(TWindow*)>& visit)
{
    TWindow* top = GetTopModal();
    // Cleared so that the flag reflects only removals made by this walk's own visits.
    mHoverChanged = false;
    for (size_t i = 0; i < mHover.size();) {
        TWindow* window = mHover[i];
        visit(window);
        // A visit that changed the top modal window ends the walk at once.
        if (GetTopModal() != top)
            return;
        if (!mHoverChanged) {
            ++i;
            continue;
        }
        // The list changed under the walk: go on after this window, or,
        // when it left, with whatever moved into its place.
        mHoverChanged = false;
        // Example: with the list [A,B,C] and B being visited at i=1, if B removes A, B is found at
        // index 0 and the walk goes on at 1 with C; if B removes itself, it is not found, i stays
        // 1, and that slot now holds C.
        auto it = std::find(mHover.begin(), mHover.end(), window);
        if (it != mHover.end())
            i = size_t(it - mHover.begin()) + 1;
    }
}

bool TWindowManager::RouteMouse(const TEvent& event)
{
    const bool relative = IsRelativeMouse();
    const TPoint screen{event.x, event.y};
    // While any window hovers, the hovering windows take the mouse event exclusively and nothing
    // underneath sees it.
    if (!mHover.empty()) {
        WalkHover([&](TWindow* window) {
            // In absolute mode, a pointer outside the window's screen rect first triggers
            // OnMouseLeave. If the window then dropped out of the hover list it gets no event;
            // otherwise it still receives this one.
            if (!relative && !window->GetScreenRect().Contains(screen)) {
                window->OnMouseLeave();
                if (!IsHovering(window))
                    return;
            }
            TEvent copy = event;
            // A relative move keeps the event's own coordinates unconverted, while every other
            // event is converted into the window's local space.
            if (!(relative && event.type == kEventMouseMove)) {
                TPoint local = screen;
                window->ScreenToLocal(local);
                copy.x = local.x;
                copy.y = local.y;
            }
            window->DispatchEvent(copy, false);
        });
        return true;
    }
    // A relative move with no hover window is dropped without a hit test, and false tells
    // HandleEvent to skip processing messages.
    if (relative && event.type == kEventMouseMove)
        return false;
    // Under the "overlaymouse" setting, overlays are hit-tested before the modal stack, in list
    // order, and the first target that handles the event takes it and becomes the outline window.
    const bool overlayMouse = IsEnabled("overlaymouse");
    if (overlayMouse) {
        for (TWindow* overlay : mOverlays) {
            TPoint local = screen;
            overlay->ScreenToLocal(local);
            TWindow* target = overlay->GetWindowAt(local, -1);
            TEvent copy = event;
            TPoint at = screen;
            target->ScreenToLocal(at);
            copy.x = at.x;
            copy.y = at.y;
            if (target->DispatchEvent(copy, false)) {
                mOutline = target;
                return true;
            }
        }
    }
    TWindow* top = GetTopModal();
    TPoint local = screen;
    top->ScreenToLocal(local);
    TWindow* target = top->GetWindowAt(local, -1);
    // With debug outlining on, a change of the window under the pointer invalidates the screen.
    if (target != mOutline && mDebugOutline)
        Invalidate();
    mOutline = target;
    TEvent copy = event;
    TPoint at = screen;
    target->ScreenToLocal(at);
    copy.x = at.x;
    copy.y = at.y;
    // A mouse-up that the target leaves unhandled under "overlaymouse" posts a kPressAnyKey
    // message.
    if (!target->DispatchEvent(copy, false) && overlayMouse && event.type == kEventMouseUp)
        PostMessage(new TMessage(kPressAnyKey, "mouse:up", nullptr));
    return true;
}

bool TWindowManager::SetRoot(TWindow* root)
{
    mRoot = root;
    // When the stack is empty, PushModal has no previous top to join, so the root enters the stack
    // without the AddChild check.
    PushModal(root);
    if (TDrawState* state = TDrawState::Peek()) {
        int32_t viewport[4];
        state->GetViewport(viewport);
        // The viewport holds two corner points, so width and height are their differences; for
        // example, {0,0,800,600} gives 800x600.
        root->SetSize(viewport[2] - viewport[0], viewport[3] - viewport[1]);
    }
    return root->OnAttached();
}

bool TWindowManager::PushModal(TWindow* window)
{
    // Joined first: a window whose tree has no room above the top (built
    // before its push, or the stack as deep as windows nest) changes
    // nothing here and goes the way of every window dropped.
    TWindow* previous = GetTopModal();
    if (previous && !previous->AddChild(window, false)) {
        DeleteWindowLater(window);
        return false;
    }
    mOutline = nullptr;
    // Every hovering window gets OnMouseLeave. The list is swapped out first, so handlers see an
    // empty hover list and cannot disturb this loop.
    if (!mHover.empty()) {
        std::vector<TWindow*> leaving;
        leaving.swap(mHover);
        for (TWindow* hover : leaving)
            hover->OnMouseLeave();
    }
    mModalStack.push_back(window);
    // Only a TModalWindow below has a clock to pause; ResumeTopClock restarts it when the window
    // becomes the top again.
    if (TModalWindow* modal = WindowCast<TModalWindow>(previous))
        modal->GetClock().Pause();
    SetFocusWindow(window);
    if (mScript)
        mScript->ResetCurrentWindow(window);
    window->OnAttached();
    // A window with no width takes its parent's full size, after OnAttached has run.
    if (window->GetWidth() == 0 && window->GetParent())
        window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
    Invalidate();
    return true;
}

void TWindowManager::PopModal()
{
    if (mModalStack.empty())
        return;
    TWindow* popped = mModalStack.back();
    // The window is unlinked from its parent before being queued, since DeleteWindowLater takes an
    // already unlinked window.
    if (TWindow* parent = popped->GetParent())
        parent->RemoveChild(popped);
    mModalStack.pop_back();
    // Pending tasks are cleared so the window runs none while it waits for the next flush.
    if (TModalWindow* modal = WindowCast<TModalWindow>(popped))
        modal->ClearTasks();
    DeleteWindowLater(popped);
    if (TWindow* top = GetTopModal()) {
        if (mScript)
            mScript->ResetCurrentWindow(top);
        SetFocusWindow(top);
    } else if (mScript) {
        mScript->ResetCurrentWindow(nullptr);
    }
    // The spider visits the popped window's children after the stack, focus and script already
    // point at the new top.
    TModalPoppedSpider told;
    popped->VisitChildren(told);
    // The window below is uncovered whichever way the top went.
    ResumeTopClock();
    Invalidate();
    mDrawAbort = true;
}

void TWindowManager::PopModalByName(const TString& name)
{
    mOutline = nullptr;
    TWindow* found = GetTopModal();
    // The search climbs parents from the top modal window, so it may match a non-modal ancestor,
    // for which PopModalWindow does nothing.
    while (found && !Named(found, name))
        found = found->GetParent();
    if (found)
        PopModalWindow(found);
}

bool TWindowManager::PopModalWindow(TWindow* window)
{
    if (std::find(mModalStack.begin(), mModalStack.end(), window) == mModalStack.end())
        return false;
    // Example: with the stack [root, A, B, C], popping A pops C, then B, then A, leaving root on
    // top.
    while (!mModalStack.empty()) {
        TWindow* popped = mModalStack.back();
        PopModal();
        // Still alive: popped windows wait for the next event to go.
        if (popped == window)
            break;
    }
    ResumeTopClock();
    return true;
}

bool TWindowManager::IsModalOpen(const TString& id) const
{
    return std::any_of(mModalStack.begin(), mModalStack.end(),
                       [&](const TWindow* window) { return window->GetIdString() == id; });
}

void TWindowManager::ResumeTopClock()
{
    if (TModalWindow* top = TopModalWindow())
        top->GetClock().Start();
}

void TWindowManager::PostMessage(TMessage* message)
{
    // Null is ignored. Once shutdown has begun, the message is freed instead of queued, because
    // nothing will deliver it.
    if (!message)
        return;
    if (mShuttingDown) {
        delete message;
        return;
    }
    mQueue.push_back(message);
}

void TWindowManager::ProcessMessages()
{
    // The front is read on each pass instead of iterating, so messages posted during a delivery
    // are appended and delivered in the same drain.
    while (!mQueue.empty()) {
        TMessage* message = mQueue.front();
        mQueue.pop_front();
        Deliver(message);
    }
}

void TWindowManager::Deliver(TMessage* message)
{
    // A quit message is recognised in its receiving form, so a script wrapper around one also
    // quits; it is freed and the platform's Quit is called with 0.
    if (ReceivingForm(message)->GetType() == kQuitNow) {
        delete message;
        if (TPlatform* platform = TPlatform::GetInstance())
            platform->Quit(0);
        return;
    }
    TWindow* target = message->GetTarget();
    if (!target) {
        // Messages without a target, including those whose window was queued for deletion, are
        // offered to the listeners in list order, and the first one to return true consumes the
        // message, which is then freed here.
        for (const std::unique_ptr<TMessageListener>& listener : mListeners) {
            if (listener->OnMessage(message)) {
                delete message;
                return;
            }
        }
        // Otherwise the message falls back to the focus window, then to the top modal window, and
        // is freed when neither exists.
        target = mFocus ? mFocus : GetTopModal();
        if (!target) {
            delete message;
            return;
        }
        message->SetTarget(target);
    }
    target->SendMessage(message);
}

void TWindowManager::DeleteWindowLater(TWindow* window)
{
    mOutline = nullptr;
    // The set keeps a window from being queued twice, which would delete it twice.
    if (mPendingDeleteSet.insert(window).second)
        mPendingDeletes.push_back(window);
    // A queued message whose target is this window or any of its descendants loses its target, so
    // Deliver reroutes it instead of reaching a deleted window.
    for (TMessage* message : mQueue) {
        for (const TWindow* w = message->GetTarget(); w; w = w->GetParent()) {
            if (w == window) {
                message->SetTarget(nullptr);
                break;
            }
        }
    }
    RemoveHover(window);
}

void TWindowManager::FlushDeletes()
{
    if (mPendingDeletes.empty())
        return;
    mOutline = nullptr;
    std::vector<TWindow*> doomed;
    // The list is swapped out and the set cleared before deleting, so any window queued during
    // these deletions lands in a fresh list that the next event flushes.
    doomed.swap(mPendingDeletes);
    mPendingDeleteSet.clear();
    for (TWindow* window : doomed)
        delete window;
    Invalidate();
}

void TWindowManager::AddHover(TWindow* window)
{
    if (!IsHovering(window))
        mHover.push_back(window);
}

void TWindowManager::RemoveHover(TWindow* window)
{
    auto it = std::find(mHover.begin(), mHover.end(), window);
    if (it == mHover.end())
        return;
    mHover.erase(it);
    // mHoverChanged tells a running WalkHover to find its place in the list again.
    mHoverChanged = true;
}

bool TWindowManager::IsHovering(const TWindow* window) const
{
    return Contains(mHover, window);
}

void TWindowManager::SetFocusWindow(TWindow* window)
{
    TWindow* previous = mFocus;
    // Focus changes even to null, but OnFocus is called only on a non-null window, which receives
    // the window that held focus before.
    mFocus = window;
    if (window)
        window->OnFocus(previous);
}

void TWindowManager::OnWindowDeleted(TWindow* window)
{
    if (mScript)
        mScript->ForgetWindow(window);
    if (mOutline == window)
        mOutline = nullptr;
    if (mFocus == window)
        mFocus = nullptr;
    RemoveHover(window);
    ForgetModalWindow(window);
    if (mRoot == window)
        mRoot = nullptr;
    // Walks up from the top modal window while the windows carry kWindowModal, clearing the dying
    // window from each modal window's focus child. The walk stops at the first window without the
    // flag, and that flag is what makes the static_cast hold.
    for (TWindow* w = GetTopModal(); w && (w->GetFlags() & kWindowModal); w = w->GetParent())
        static_cast<TModalWindow*>(w)->ForgetFocusChild(window);
}

void TWindowManager::ForgetModalWindow(TWindow* window)
{
    mModalStack.erase(std::remove(mModalStack.begin(), mModalStack.end(), window), mModalStack.end());
}

bool TWindowManager::OnHover(TWindow* window, const TPoint& point)
{
    return mHoverHandler && mHoverHandler->OnMouseHover(window, point);
}

bool TWindowManager::TakeHotKeyLatch()
{
    const bool latched = mHotKeyLatch;
    mHotKeyLatch = false;
    return latched;
}

void TWindowManager::BindScript(TWindowScriptLink* script)
{
    mScript = script;
    // Null only clears the link, after which every method here that uses the script does nothing.
    if (!script)
        return;
    if (TWindow* top = GetTopModal())
        script->ResetCurrentWindow(top);
    BindWindowManagerFunctions(script->GetScript().GetState(), this);
    // Types registered through AddBoundWindowType are replayed into each newly bound script, after
    // the manager's functions.
    for (const TBoundWindowType& type : BoundWindowTypes())
        script->AddWindowType(type.name, type.factory);
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->AddFrameTask(&script->GetScript());
}

void TWindowManager::DeliverToScript(TMessage* message)
{
    if (mScript)
        mScript->DeliverToScript(message, nullptr);
    else
        delete message;
}

void TWindowManager::AddBoundWindowType(const TString& name, WindowFactory factory)
{
    // A repeated name replaces the earlier factory instead of adding a second entry.
    for (TBoundWindowType& type : BoundWindowTypes()) {
        if (type.name == name) {
            type.factory = factory;
            return;
        }
    }
    BoundWindowTypes().push_back({name, factory});
}

void TWindowManager::AddWindowType(const TString& name, WindowFactory factory)
{
    // Without a bound script the type is dropped, and unlike AddBoundWindowType it is not kept for
    // a later BindScript.
    if (mScript)
        mScript->AddWindowType(name, factory);
}

bool TWindowManager::RunWindowScript(TWindow* window, const TString& file)
{
    if (!mScript)
        return false;
    // The current window is pushed around the run and popped whatever the result, so the caller's
    // current window is restored.
    mScript->PushCurrentWindow(window);
    const bool ran = mScript->GetScript().RunScript(file);
    mScript->PopCurrentWindow();
    return ran;
}

void TWindowManager::DoScriptString(TWindow* window, const TString& text)
{
    if (!mScript)
        return;
    mScript->PushCurrentWindow(window);
    mScript->GetScript().DoLuaString(text);
    mScript->PopCurrentWindow();
}

void TWindowManager::CancelMovie()
{
    if (mScript)
        mScript->CancelMovie();
}

namespace {

// Depth-first over the whole tree: a matching name on a hidden window does not stop the search of
// its children or of its siblings.
bool HasShownWindow(const TWindow& window, const TString& name)
{
    if (window.GetName() == name && window.IsShown())
        return true;
    for (const TWindow* child : window.GetChildren()) {
        if (HasShownWindow(*child, name))
            return true;
    }
    return false;
}

} // namespace

bool TWindowManager::IsWindowShown(const char* name) const
{
    return mRoot && name && HasShownWindow(*mRoot, TString(name));
}

bool TWindowManager::IsWindowReady(const char* name) const
{
    // Unlike IsWindowShown, only the top modal window's subtree counts, so a window under a
    // covering modal window is not ready.
    const TWindow* top = mModalStack.empty() ? nullptr : mModalStack.back();
    return top && name && HasShownWindow(*top, TString(name));
}

bool TWindowManager::GetWindowState(const char* name, std::string& state) const
{
    if (!mRoot || !name)
        return false;
    const TWindow* window = mRoot->FindChild(TString(name), -1);
    if (!window)
        return false;
    // On failure `state` is left untouched; only a found window overwrites it.
    state = window->DescribeState().CStr();
    return true;
}

std::unique_ptr<TWindowService> MakeWindowManager()
{
    return std::make_unique<TWindowManager>();
}

TWindowManager* GetWindowManager()
{
    // Null when the registered service is some other implementation, because the dynamic_cast then
    // fails.
    return dynamic_cast<TWindowManager*>(GetWindowService());
}
