// How one event and one message travel through the window tree.
//
// An event goes to the window the window manager found (under the pointer,
// or the focus window). Left unhandled it falls through to the windows
// lying underneath: the siblings behind the window are hit-tested at the
// event's point and the deepest window under it in the first one hit takes
// the event; with none hit the parent takes it. It stops, unhandled, at the
// modal window around it, which turns a left release or a key press into a
// "press any key" message for the scripts.
//
// A message rises from its target through the ancestors to the modal
// window, then goes to that window's focus child, then to the window
// script; whoever consumes it deletes it.

#include "core/windows/window.h"

#include "core/platform/settings.h"
#include "core/script/message.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"

#include <algorithm>

namespace {

bool IsMouseEvent(int type)
{
    return (type >= kEventMouseDown && type <= kEventMouseMove) || type == kEventMouseHover;
}

} // namespace

bool TWindow::CallHandler(const TEvent& event)
{
    const TPoint point{event.x, event.y};
    const auto low = static_cast<unsigned char>(event.key & 0xFF);
    switch (event.type) {
    case kEventMouseDown:
        return OnMouseDown(point);
    case kEventMouseButton:
        return OnMouseButton(point, event.key);
    case kEventMouseUp:
        return OnMouseUp(point);
    case kEventMouseMove:
        return OnMouseMove(point);
    case kEventMouseHover:
        return OnMouseHover(point);
    case kEventKeyDown:
        return OnKeyDown(low, event.flags);
    case kEventKeyUp:
        return OnKeyUp(low);
    case kEventChar:
    case kEventUnicodeChar: {
        // The character of a key press that fired a hot key reaches nobody.
        TWindowManager* manager = GetWindowManager();
        if (manager && manager->TakeHotKeyLatch())
            return true;
        if (event.type == kEventChar)
            return OnChar(low);
        const TString text = TString::FromCodePoint(static_cast<uint32_t>(event.key));
        if (OnText(text))
            return true;
        return text.Length() == 1 && OnChar(static_cast<unsigned char>(text.CharAt(0)));
    }
    default:
        return false;
    }
}

bool TWindow::DispatchEvent(const TEvent& event, bool focusTaken)
{
    const bool handled = CallHandler(event);
    if (event.type == kEventMouseDown && !focusTaken) {
        focusTaken = true;
        for (TWindow* w = this; w; w = w->mParent) {
            if (w->mFlags & kWindowTakesFocus) {
                if (TWindowManager* manager = GetWindowManager())
                    manager->SetFocusWindow(w);
                break;
            }
        }
    }
    if (handled)
        return true;
    if (mFlags & kWindowModal) {
        if (IsEnabled("overlaymouse"))
            return false;
        TString text;
        if (event.type == kEventMouseUp)
            text = "mouse:up";
        else if (event.type == kEventKeyDown)
            text = TString("raw:") + static_cast<char>(event.key & 0xFF);
        TWindowManager* manager = GetWindowManager();
        if (manager && text.Length() > 0)
            manager->PostMessage(new TMessage(kPressAnyKey, text, nullptr));
        return false;
    }
    return PassOn(event, focusTaken);
}

bool TWindow::PassOn(const TEvent& event, bool focusTaken)
{
    if (!mParent)
        return false;
    TEvent copy = event;
    TPoint point{event.x, event.y};
    if (IsMouseEvent(event.type)) {
        ToParent(point);
        copy.x = point.x;
        copy.y = point.y;
    }
    auto self = std::find(mParent->mChildren.begin(), mParent->mChildren.end(), this);
    if (self != mParent->mChildren.end())
        ++self;
    TWindow* sibling = mParent->HitTestFrom(point, self);
    if (sibling == mParent)
        return mParent->DispatchEvent(copy, focusTaken);
    TPoint screen = point;
    mParent->LocalToScreen(screen);
    TPoint inSibling = screen;
    sibling->ScreenToLocal(inSibling);
    TWindow* target = sibling->GetWindowAt(inSibling, -1);
    TPoint at = screen;
    if (IsMouseEvent(event.type))
        target->ScreenToLocal(at);
    copy.x = at.x;
    copy.y = at.y;
    return target->DispatchEvent(copy, focusTaken);
}

void TWindow::SendMessage(TMessage* message)
{
    TWindow* w = this;
    for (;;) {
        if (w->OnMessage(message)) {
            delete message;
            return;
        }
        if (w->mFlags & kWindowModal)
            break;
        if (!w->mParent) {
            // Outside any modal window: nobody else is asked.
            delete message;
            return;
        }
        w = w->mParent;
    }
    if (TWindow* focus = static_cast<TModalWindow*>(w)->GetFocusChild()) {
        if (focus->OnMessage(ReceivingForm(message))) {
            delete message;
            return;
        }
    }
    TWindowManager* manager = GetWindowManager();
    if (manager && manager->GetScript())
        manager->DeliverToScript(message);
    else
        delete message;
}
