#pragma once
// A window: one node of the tree that holds everything on screen. A window
// owns its children (the front of the list is the topmost), keeps its
// rectangle in its parent's coordinates, draws itself and then its
// children, and answers input and messages through virtual operations that
// subclasses override; an unanswered event falls through to the siblings
// lying underneath and then rises to the parent, up to the modal window
// around it (the modal boundary, kWindowModal).
//
// Class identity: every class has a factory, a function that makes a
// default window of the class; its address is the class's identity for
// IsKindOf. A class that cannot be made by name has an identity function
// instead, which answers its own address (CreateWindowFromFactory refuses
// it).
//
// Windows are deleted by their owners: a parent deletes its children, and a
// window taken out of the tree goes to the window manager's deferred
// deletion (TWindowManager::DeleteWindowLater), so that no event or message
// in progress is left holding a freed window. Main thread only.

#include "core/platform/event.h"
#include "core/platform/rect.h"
#include "core/platform/tstring.h"

#include <cstdint>
#include <list>

class TMessage;
class TModalWindow;
class TWindow;
class TWindowAnim;
class TWindowSpider;
class TWindowStyle;

using WindowFactory = TWindow* (*)();

// The deepest windows nest, modal windows included (counted as windows in a
// chain from the root). Drawing, hit tests, deletion and the spiders walk
// the tree by recursion, one C stack frame a level: at this depth the
// costliest of them stays well inside the main thread's stack, even with
// the sanitizers' larger frames. AddChild holds it wherever trees are
// joined (a modal push too), counting the height of the tree it joins.
// The game's own trees are a few dozen levels at most.
inline constexpr int kMaxWindowDepth = 4096;

// A new window from `factory`; null for an identity function.
TWindow* CreateWindowFromFactory(WindowFactory factory);

// Window flags. Bits 0-7 belong to the classes that use them and cannot be
// changed through SetFlags.
enum TWindowFlag : uint32_t {
    kWindowModal = 0x1,      // modal boundary: events and messages rise no further
    kWindowTakesFocus = 0x2, // a left press inside makes it the focus window
    kWindowCacheable = 0x4,  // may be drawn into the background cache
    kWindowBeginGroup = 0x8, // begins a radio-button group among its siblings
    kWindowVisible = 0x100,  // hidden windows and their subtrees are neither drawn nor hit
    kWindowCached = 0x400,   // drawn into the background cache this frame
    kWindowOpaque = 0x800,   // covers its whole rectangle with opaque pixels
};

class TWindow {
public:
    TWindow();
    // Deletes the children; tells the window manager. Callers unlink the
    // window from its parent first.
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TWindow::Create; }

    virtual TString GetClassName() const { return "TWindow"; }
    virtual bool IsKindOf(WindowFactory id) const { return id == GetFactory(); }

    // The window joins a tree with attachment; false refuses it.
    virtual bool OnAttached() { return true; }
    // "name", then the layout ("x", "y", "w", "h", "align").
    virtual void Init(TWindowStyle& style);
    // After the children were made: "fit" grows the window over them, then
    // the layout runs again (it waits while the parent has no size).
    virtual void PostInit(TWindowStyle& style);
    // Draws the window in its own coordinates; PostDraw draws over the
    // children.
    virtual void Draw() {}
    virtual void PostDraw() {}
    // Inserts `child` at the front (topmost) unless it is a child already.
    // With `attach` the child's OnAttached may refuse: it is taken out again
    // and the answer is false. A new child whose own tree would nest a
    // window past kMaxWindowDepth is refused too (logged) and left as it
    // was. A refused child stays its caller's.
    virtual bool AddChild(TWindow* child, bool attach);
    // Unlinks `child` (not deleted).
    virtual void RemoveChild(TWindow* child);
    // The modal window around this one was popped.
    virtual void OnModalPopped() {}
    virtual void SetScrollPosition(float fraction) {}
    // True consumes the message.
    virtual bool OnMessage(TMessage* message) { return false; }
    // Run by the window's animation task; false ends the animation.
    virtual bool OnAnimate() { return false; }

    // Input handlers answer whether they consumed the event. Points are in
    // this window's coordinates.
    virtual bool OnMouseDown(const TPoint& point) { return false; }
    virtual bool OnMouseButton(const TPoint& point, int code) { return false; }
    virtual bool OnMouseUp(const TPoint& point) { return false; }
    virtual bool OnMouseMove(const TPoint& point) { return false; }
    // The pointer left a window of the hover list.
    virtual bool OnMouseLeave() { return false; }
    virtual bool OnChar(unsigned char c) { return false; }
    virtual bool OnText(const TString& utf8) { return false; }
    // `key`: the low byte of the key code; `modifiers`: kModShift... bits.
    virtual bool OnKeyDown(unsigned char key, int modifiers) { return false; }
    virtual bool OnKeyUp(unsigned char key) { return false; }
    // The window's state as lines of text, for a test harness that plays
    // the game from outside; empty when there is nothing to tell.
    virtual TString DescribeState() const { return TString(); }
    // Asks the window manager's hover handler; false without one.
    virtual bool OnMouseHover(const TPoint& point);
    // This window has become the focus window.
    virtual void OnFocus(TWindow* previous) {}

    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }
    uint32_t GetId() const { return mId; }
    // The id as "%8x": how scripts name modal windows.
    TString GetIdString() const;

    TWindow* GetParent() const { return mParent; }
    // Front (topmost) first.
    const std::list<TWindow*>& GetChildren() const { return mChildren; }

    uint32_t GetFlags() const { return mFlags; }
    // Bits 8-15 from `flags`, bits 0-7 kept, bits 16-31 cleared. Showing or
    // hiding marks the screen dirty; reports whether the window now covers
    // its modal ancestor.
    void SetFlags(uint32_t flags);

    // In the parent's coordinates.
    TRect GetRect() const { return TRect(mLeft, mTop, mRight, mBottom); }
    int GetWidth() const { return mRight - mLeft; }
    int GetHeight() const { return mBottom - mTop; }
    TRect GetScreenRect() const;
    TRect GetLocalRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
    void LocalToScreen(TPoint& point) const;
    void ScreenToLocal(TPoint& point) const;
    void ToParent(TPoint& point) const;
    void FromParent(TPoint& point) const;
    // Both mark the screen dirty; SetSize reports whether the window now
    // covers its modal ancestor (opaque and the root's size).
    void MoveTo(int x, int y);
    void SetSize(int width, int height);

    // Z order among the siblings: 0 to the back, 1 to the front, 2 one
    // place frontwards, 3 one place backwards, anything else just in front
    // of `sibling` (to the back when it is not a sibling).
    void SetZOrderRelative(int mode, TWindow* sibling);
    void SetZOrder(int mode) { SetZOrderRelative(mode, nullptr); }

    // This window or the first descendant of that name, front to back,
    // `depth` levels down (-1: all).
    TWindow* FindChild(const TString& name, int depth);
    // Visits the direct children, stopping when the spider answers false.
    // The spider may remove the child it visits.
    void VisitChildren(TWindowSpider& spider, bool backToFront = false);
    // Grows (never shrinks) to cover the children's right and bottom edges.
    void FitToChildren();
    // Unlinks every child and hands it to the deferred deletion.
    void DeleteChildren();
    // The nearest ancestor with kWindowModal; null when none.
    TModalWindow* GetModalAncestor() const;
    // How many ancestors the window has (the root: 0); kept as windows are
    // added and removed.
    int GetDepth() const { return mDepth; }
    // How many levels the deepest window under this one lies below it (0
    // without children).
    int GetLevelsBelow() const;
    // False when a child of this window would nest deeper than
    // kMaxWindowDepth; HasRoomFor counts the child's own tree too.
    bool HasRoomForChild() const { return mDepth + 1 < kMaxWindowDepth; }
    bool HasRoomFor(const TWindow& child) const
    {
        return mDepth + 1 + child.GetLevelsBelow() < kMaxWindowDepth;
    }
    // Visible, and so is every window above it up to and including its
    // modal boundary (or the root).
    bool IsShown() const;

    // The front-most shown child whose rectangle holds `point` (in this
    // window's coordinates); this window when none does.
    TWindow* HitTestChildren(const TPoint& point);
    // The deepest shown window under `point`, `depth` levels down (-1: no
    // limit); null for depth 0. This window itself is not tested.
    TWindow* GetWindowAt(const TPoint& point, int depth);

    // Draws the window and its subtree (children that are modal windows are
    // left to the window manager's modal pass). Pass 0 draws everything
    // visible, pass 1 only cacheable windows under a cached parent (into the
    // background cache), pass 2 what pass 1 left out. False when the window
    // was not drawn.
    bool DrawTree(int pass);

    // Routes one event to this window and on through the tree (see
    // windowevents.cpp). True when some window handled it.
    bool DispatchEvent(const TEvent& event, bool focusTaken);
    // Delivers `message` (owned) to this window and its ancestors up to the
    // modal boundary, then the modal window's focus child, then the window
    // script; a consumed message is deleted.
    void SendMessage(TMessage* message);

    // The window's animation task, made on first use when the window lies
    // in a modal window (null otherwise): it runs on that modal window's
    // task list and clock.
    TWindowAnim* GetAnimation();
    void StartAnimation(int delay, bool repeat, bool fromNow, bool catchUp);
    // Unlinks the task, which ends at its next run.
    void DetachAnimation();

    // Places the window from the style's "x", "y", "w", "h" and "align":
    // fills only a position or size that is still 0.
    void ApplyLayout(TWindowStyle& style);

protected:
    // Bits 0-7 (kWindowModal... kWindowBeginGroup) are set by the classes
    // that own them.
    void AddClassFlags(uint32_t bits) { mFlags |= bits & 0xFF; }
    // Deletes every child at once, front to back; `unlink` first takes each
    // out of the tree, so it reports to no ancestor as it goes.
    void DestroyChildren(bool unlink);
    // SetFlags without the report to the modal ancestor.
    void StoreFlags(uint32_t flags);
    // Opaque and of its modal ancestor's size.
    bool CoversModalAncestor() const;

private:
    friend class TWindowAnim;

    // HitTestChildren over the children from `from` to the back.
    TWindow* HitTestFrom(const TPoint& point, std::list<TWindow*>::const_iterator from);
    // Calls the handler of the event's type; false when none handled it.
    bool CallHandler(const TEvent& event);
    // Falls through to the siblings behind this window, then the parent.
    bool PassOn(const TEvent& event, bool focusTaken);
    void ReportCovering(bool covering);
    // Gives this window `depth` and every window under it its own depth.
    void SetTreeDepth(int depth);
    // Takes `child` out of the list of children; false when it is not in it.
    bool Unlist(TWindow* child);

    TWindow* mParent = nullptr;
    std::list<TWindow*> mChildren;
    // The window whose list of children holds this one (null when none
    // does) and its place there: a child joins, leaves, is refused or
    // changes its place among its siblings without a search of them,
    // however many it has.
    TWindow* mListedIn = nullptr;
    std::list<TWindow*>::iterator mSlot;
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
    TString mName;
    uint32_t mFlags = kWindowVisible;
    uint32_t mId;
    TWindowAnim* mAnimation = nullptr;
    int32_t mDepth = 0;
};

// `window` as a T when it is one (T::GetFactory identifies the class).
template <class T> T* WindowCast(TWindow* window)
{
    return window && window->IsKindOf(T::GetFactory()) ? static_cast<T*>(window) : nullptr;
}
