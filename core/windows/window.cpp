/*
 * Keeps the window tree: each parent lists its children front first, and each child stores its
 * slot in that list so it can be unlisted in constant time. Children are drawn from the back of
 * the list and hit-tested from the front, so the front child is on top. Every window stores its
 * depth, and AddChild keeps the tree within a bound. Positions and sizes use saturating
 * arithmetic. Opaque windows that cover their modal ancestor report this down the modal chain, and
 * each window's animation is created on demand on its modal ancestor's clock.
 */
#include "core/windows/window.h"

#include "core/graphics/display/drawstate.h"
#include "core/platform/intrange.h"
#include "core/platform/log.h"
#include "core/script/message.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowanim.h"
#include "core/windows/windowlayout.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowspider.h"
#include "core/windows/windowstyle.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Ids count up from 0, one per constructed window, and also key the window as a message target.
uint32_t gNextWindowId = 0;

void InvalidateScreen()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

bool IsEmpty(const TRect& rect)
{
    // A rectangle with zero or negative width or height is empty.
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

} // namespace

TWindow* CreateWindowFromFactory(WindowFactory factory)
{
    if (!factory)
        return nullptr;
    TWindow* window = factory();
    return window == reinterpret_cast<TWindow*>(factory) ? nullptr : window;
}

TWindow::TWindow() : mId(gNextWindowId++)
{
    // The window is registered under its id so messages reach it until the destructor unregisters
    // it.
    RegisterMessageTarget(this, mId);
}

TWindow::~TWindow()
{
    // Messages and animation stop first; then the window redraws and reports that it covers
    // nothing while its parent link still leads to the modal ancestor.
    UnregisterMessageTarget(this);
    DetachAnimation();
    InvalidateScreen();
    ReportCovering(false);
    // Linked, so that their modal ancestor forgets them (a modal window has
    // deleted its own children by now).
    DestroyChildren(false);
    if (TWindowManager* manager = GetWindowManager())
        manager->OnWindowDeleted(this);
}

void TWindow::DestroyChildren(bool unlink)
{
    while (!mChildren.empty()) {
        TWindow* child = mChildren.front();
        mChildren.pop_front();
        // Each child is marked unlisted because its slot has already been popped from the list.
        child->mListedIn = nullptr;
        if (unlink)
            child->mParent = nullptr;
        delete child;
    }
}

TWindow* TWindow::Create()
{
    return new TWindow();
}

bool TWindow::OnMouseHover(const TPoint& point)
{
    TWindowManager* manager = GetWindowManager();
    return manager && manager->OnHover(this, point);
}

TString TWindow::GetIdString() const
{
    // The id is written in hex, padded to 8 characters.
    return TString::Format("%8x", mId);
}

void TWindow::Init(TWindowStyle& style)
{
    SetName(style.GetString("name", ""));
    ApplyLayout(style);
}

void TWindow::PostInit(TWindowStyle& style)
{
    // Fitting runs before the layout, so a window that has no size yet takes the extent its
    // children give.
    if (style.GetBool("fit", false))
        FitToChildren();
    ApplyLayout(style);
}

void TWindow::ApplyLayout(TWindowStyle& style)
{
    TLayoutValues values{style.GetInt("x", 0), style.GetInt("y", 0), style.GetInt("w", GetWidth()),
                         style.GetInt("h", GetHeight())};
    const int align = style.GetInt("align", -1);
    if (!ResolveLayout(values, align, mParent != nullptr, mParent ? mParent->GetWidth() : 0,
                       mParent ? mParent->GetHeight() : 0))
        return;
    // Values already set win: a nonzero left, top, width or height is not overwritten, so the
    // second pass from PostInit fills only what is still 0. A position of 0 is therefore taken
    // from the style again.
    MoveTo(mLeft ? mLeft : values.x, mTop ? mTop : values.y);
    SetSize(GetWidth() ? GetWidth() : values.w, GetHeight() ? GetHeight() : values.h);
}

void TWindow::SetFlags(uint32_t flags)
{
    StoreFlags(flags);
    ReportCovering(CoversModalAncestor());
}

void TWindow::StoreFlags(uint32_t flags)
{
    const uint32_t old = mFlags;
    // Only the bits in 0xFF00 come from the argument; the low byte keeps its old value.
    mFlags = (flags & 0xFF00) | (old & 0xFF);
    // The screen is redrawn only when visibility changed.
    if ((old ^ mFlags) & kWindowVisible)
        InvalidateScreen();
}

bool TWindow::CoversModalAncestor() const
{
    const TModalWindow* modal = GetModalAncestor();
    // The window must be opaque and exactly the modal window's size; positions are not compared.
    return (mFlags & kWindowOpaque) && modal && GetWidth() == modal->GetWidth() &&
           GetHeight() == modal->GetHeight();
}

TRect TWindow::GetScreenRect() const
{
    TPoint origin;
    LocalToScreen(origin);
    // Right and bottom saturate, so a window near the edge of the int range is reported shrunk.
    return TRect(origin.x, origin.y, SaturatedAdd(origin.x, GetWidth()), SaturatedAdd(origin.y, GetHeight()));
}

void TWindow::LocalToScreen(TPoint& point) const
{
    // This window's own offset is added first, then each ancestor's.
    for (const TWindow* w = this; w; w = w->mParent)
        w->ToParent(point);
}

void TWindow::ScreenToLocal(TPoint& point) const
{
    for (const TWindow* w = this; w; w = w->mParent)
        w->FromParent(point);
}

// Positions and sizes come from scripts: every sum saturates, and a
// rectangle's right and bottom are kept where right - left and bottom - top
// still fit an int (a window pushed against the edge of the range shrinks).
void TWindow::ToParent(TPoint& point) const
{
    point.x = SaturatedAdd(point.x, mLeft);
    point.y = SaturatedAdd(point.y, mTop);
}

void TWindow::FromParent(TPoint& point) const
{
    point.x = SaturatedSub(point.x, mLeft);
    point.y = SaturatedSub(point.y, mTop);
}

void TWindow::MoveTo(int x, int y)
{
    // Right and bottom are computed from the size before left and top change, so the size is kept.
    mRight = SaturatedAdd(x, GetWidth());
    mBottom = SaturatedAdd(y, GetHeight());
    mLeft = x;
    mTop = y;
    InvalidateScreen();
}

void TWindow::SetSize(int width, int height)
{
    mRight = SaturatedAdd(mLeft, width);
    mBottom = SaturatedAdd(mTop, height);
    InvalidateScreen();
    TWindowManager* manager = GetWindowManager();
    const TWindow* root = manager ? manager->GetRoot() : nullptr;
    // The size is compared with the root's size, not with the modal ancestor's as in SetFlags.
    ReportCovering((mFlags & kWindowOpaque) && root && width == root->GetWidth() &&
                   height == root->GetHeight());
}

void TWindow::ReportCovering(bool covering)
{
    // A modal window whose opacity changed reports in its turn to the modal
    // window below it, and so on down while each one changes. Scripts stack
    // modal windows as deep as they like: a loop, never a recursion, and it
    // stops at the first window that stays as it was.
    TWindow* window = this;
    while (TModalWindow* modal = window->GetModalAncestor()) {
        if (!modal->NotifyOpaqueChild(window, covering))
            return;
        covering = modal->CoversModalAncestor();
        window = modal;
    }
}

bool TWindow::AddChild(TWindow* child, bool attach)
{
    // A child already listed here skips the listing and only runs the attach step again.
    if (child->mListedIn != this) {
        // Every road into the tree comes through here: a new child brings
        // its own tree, built anywhere, whose deepest window must stay
        // within the bound too.
        if (!HasRoomFor(*child)) {
            LogMessage("ERROR: windows nest no deeper than %d levels; window %s (%s) is not added",
                       kMaxWindowDepth, child->GetIdString().CStr(), child->GetClassName().CStr());
            return false;
        }
        // Pushing to the front puts the new child on top.
        mChildren.push_front(child);
        child->mListedIn = this;
        // The stored slot stays valid while the child is listed, because std::list iterators
        // survive other insertions and splices.
        child->mSlot = mChildren.begin();
        child->mParent = this;
        child->SetTreeDepth(mDepth + 1);
    }
    // With attach false, the child stays listed without OnAttached being called.
    if (!attach || child->OnAttached())
        return true;
    // Refused: the child leaves again (the child itself, wherever it
    // stands in the list), and reports its size once more.
    child->mParent = nullptr;
    child->SetTreeDepth(0);
    Unlist(child);
    child->SetSize(child->GetWidth(), child->GetHeight());
    return false;
}

bool TWindow::Unlist(TWindow* child)
{
    // This guards the stored slot so it is erased only from the list it came from.
    if (child->mListedIn != this)
        return false;
    mChildren.erase(child->mSlot);
    child->mListedIn = nullptr;
    return true;
}

void TWindow::RemoveChild(TWindow* child)
{
    if (Unlist(child))
        InvalidateScreen();
    // Covering is reported while mParent still points up, so the modal ancestor hears it.
    child->ReportCovering(false);
    child->mParent = nullptr;
    child->SetTreeDepth(0);
}

void TWindow::SetTreeDepth(int depth)
{
    // Each child lies one level below its parent wherever the tree stands:
    // a tree that keeps its top's depth keeps every other one too. A loop:
    // the tree may be as deep as the bound.
    if (mDepth == depth)
        return;
    if (mChildren.empty()) {
        mDepth = depth;
        return;
    }
    // The walk uses an explicit stack and runs depth first.
    std::vector<std::pair<TWindow*, int>> pending{{this, depth}};
    while (!pending.empty()) {
        const auto [window, level] = pending.back();
        pending.pop_back();
        window->mDepth = level;
        for (TWindow* child : window->mChildren)
            pending.emplace_back(child, level + 1);
    }
}

int TWindow::GetLevelsBelow() const
{
    int deepest = mDepth;
    std::vector<const TWindow*> pending(mChildren.begin(), mChildren.end());
    while (!pending.empty()) {
        const TWindow* window = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, window->mDepth);
        pending.insert(pending.end(), window->mChildren.begin(), window->mChildren.end());
    }
    // For example, a window at depth 3 whose deepest descendant is at depth 5 gives 2; a leaf
    // gives 0.
    return deepest - mDepth;
}

void TWindow::SetZOrderRelative(int mode, TWindow* sibling)
{
    // A window whose parent link and list membership disagree is not moved.
    if (!mParent || mListedIn != mParent)
        return;
    std::list<TWindow*>& list = mParent->mChildren;
    const auto it = mSlot;
    switch (mode) {
    case 0:
        // Mode 0 moves the window to the back of the list, the bottom.
        list.splice(list.end(), list, it);
        break;
    case 1:
        // Mode 1 moves the window to the front of the list, the top.
        list.splice(list.begin(), list, it);
        break;
    case 2:
        // Mode 2 moves the window one place toward the front; a window already first stays where
        // it is.
        if (it != list.begin())
            list.splice(std::prev(it), list, it);
        break;
    case 3:
        // Mode 3 moves the window one place toward the back by placing it after its next sibling;
        // a window already last stays where it is.
        if (std::next(it) != list.end())
            list.splice(std::next(it, 2), list, it);
        break;
    default:
        // A window that is no sibling stands for the back of the list.
        if (sibling != this)
            list.splice(sibling && sibling->mListedIn == mParent ? sibling->mSlot : list.end(), list, it);
        break;
    }
    InvalidateScreen();
}

TWindow* TWindow::FindChild(const TString& name, int depth)
{
    if (mName == name)
        return this;
    // Depth 0 checks only this window and depth 1 adds the direct children, while a negative depth
    // never reaches 0 and searches everything, front to back and depth first.
    if (depth == 0)
        return nullptr;
    for (TWindow* child : mChildren)
        if (TWindow* found = child->FindChild(name, depth - 1))
            return found;
    return nullptr;
}

void TWindow::VisitChildren(TWindowSpider& spider, bool backToFront)
{
    // The next child is taken before each visit: the visit may remove the
    // child it is given.
    if (!backToFront) {
        for (auto it = mChildren.begin(); it != mChildren.end();) {
            TWindow* child = *it++;
            if (!spider.Visit(child))
                return;
        }
        return;
    }
    if (mChildren.empty())
        return;
    // The back-to-front walk runs from the last element to the first, taking the previous iterator
    // before each visit.
    for (auto it = std::prev(mChildren.end());;) {
        TWindow* child = *it;
        const bool last = it == mChildren.begin();
        const auto next = last ? it : std::prev(it);
        if (!spider.Visit(child) || last)
            return;
        it = next;
    }
}

void TWindow::FitToChildren()
{
    // The current size is the starting value handed to the spider.
    GetLargest largest(GetWidth(), GetHeight());
    VisitChildren(largest);
    SetSize(largest.GetWidth(), largest.GetHeight());
}

void TWindow::DeleteChildren()
{
    ChildrenDelete spider(this);
    VisitChildren(spider);
}

TModalWindow* TWindow::GetModalAncestor() const
{
    // The search starts at the parent, so a modal window's own flag does not count and the next
    // modal window above it is returned.
    for (TWindow* w = mParent; w; w = w->mParent)
        if (w->mFlags & kWindowModal)
            return static_cast<TModalWindow*>(w);
    return nullptr;
}

bool TWindow::IsShown() const
{
    // A hidden window anywhere up to and including the first modal one hides this window; windows
    // above that modal one are not looked at.
    for (const TWindow* w = this; w; w = w->mParent) {
        if (!(w->mFlags & kWindowVisible))
            return false;
        if (w->mFlags & kWindowModal)
            return true;
    }
    return true;
}

TWindow* TWindow::HitTestChildren(const TPoint& point)
{
    return HitTestFrom(point, mChildren.begin());
}

TWindow* TWindow::HitTestFrom(const TPoint& point, std::list<TWindow*>::const_iterator from)
{
    for (auto it = from; it != mChildren.end(); ++it) {
        TWindow* child = *it;
        // The point is in this window's coordinates and is compared against the children's
        // rectangles; the first shown child from the front wins.
        if (child->GetRect().Contains(point) && child->IsShown())
            return child;
    }
    // When no child is hit, the window itself is returned.
    return this;
}

TWindow* TWindow::GetWindowAt(const TPoint& point, int depth)
{
    // Reaching the depth limit yields null, not the last window found.
    if (depth == 0)
        return nullptr;
    TWindow* hit = HitTestChildren(point);
    if (hit == this)
        return this;
    TPoint local = point;
    hit->FromParent(local);
    return hit->GetWindowAt(local, depth - 1);
}

bool TWindow::DrawTree(int pass)
{
    if (!(mFlags & kWindowVisible))
        return false;
    if (pass == 1) {
        // Pass 1 draws only cacheable windows whose parent is already cached, and marks them
        // cached. Pass 2 skips cached windows, and any other pass draws every visible one.
        if (!(mFlags & kWindowCacheable) || !mParent || !(mParent->mFlags & kWindowCached))
            return false;
        mFlags |= kWindowCached;
    } else if (pass == 2 && (mFlags & kWindowCached)) {
        return false;
    }
    TDrawState* state = TDrawState::Peek();
    if (!state)
        return false;
    const TRect screen = GetScreenRect();
    TRect clip;
    clip.Intersect(state->GetClipRect(), screen);
    // A fully clipped window counts as drawn but draws nothing, children included.
    if (IsEmpty(clip))
        return true;
    state->PushViewport(screen);
    state->PushClipRect(clip);
    Draw();
    // Children are drawn from the back of the list, so the front ones end up on top; modal
    // children are left out of this walk.
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it)
        if (!((*it)->mFlags & kWindowModal))
            (*it)->DrawTree(pass);
    PostDraw();
    // The viewport and clip are popped only after PostDraw, so PostDraw still draws within this
    // window's viewport and clip.
    state->PopViewport();
    state->PopClipRect();
    return true;
}

TWindowAnim* TWindow::GetAnimation()
{
    if (mAnimation)
        return mAnimation;
    // A modal window animates on its own clock.
    TModalWindow* modal = (mFlags & kWindowModal) ? static_cast<TModalWindow*>(this) : GetModalAncestor();
    if (!modal)
        return nullptr;
    // The animation is created once and added to the modal window's tasks; without a modal window
    // none is made, and StartAnimation then does nothing.
    mAnimation = new TWindowAnim(this, &modal->GetClock());
    modal->AddTask(mAnimation);
    return mAnimation;
}

void TWindow::StartAnimation(int delay, bool repeat, bool fromNow, bool catchUp)
{
    if (TWindowAnim* animation = GetAnimation())
        animation->Schedule(delay, repeat, fromNow, catchUp);
}

void TWindow::DetachAnimation()
{
    if (mAnimation) {
        // Only the link is cut, in both directions; the animation object is not deleted here.
        mAnimation->mWindow = nullptr;
        mAnimation = nullptr;
    }
}
