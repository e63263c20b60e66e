/*
 * Implements the modal window's key handling and per-window state. Enter and Escape run a spider
 * over the children to find the shown default or cancel button and click it, falling back to a
 * kDefaultAction message. Key-down builds a chord text, normalises it and looks it up in the
 * hot-key map; the values there are button names, resolved to buttons only when the key is
 * pressed. The task list, focus child and set of covering descendants are reached through the
 * public methods, and the destructor leaves the manager's stack before it tears them down.
 */
#include "core/windows/modalwindow.h"

#include "core/platform/log.h"
#include "core/platform/task.h"
#include "core/script/message.h"
#include "core/windows/dialogbutton.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"
#include "core/windows/windowspider.h"

#include <cctype>

namespace {

constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;

// The shown default and cancel buttons, depth first, each window before its
// children. Once both are known the rest of that button's siblings is
// skipped; enclosing lists go on, so a later button still replaces them.
class FindDefault : public TWindowSpider {
public:
    bool Visit(TWindow* window) override
    {
        if (TDialogButton* button = AsDialogButton(window)) {
            if (button->IsDefaultButton() && window->IsShown())
                mDefault = button;
            if (button->IsCancelButton() && window->IsShown())
                mCancel = button;
            // Returning before VisitChildren also leaves this button's own children unvisited.
            if (mDefault && mCancel)
                return false;
        }
        window->VisitChildren(*this);
        return true;
    }

    TDialogButton* mDefault = nullptr;
    TDialogButton* mCancel = nullptr;
};

char Upper(char c)
{
    // Cast through unsigned char so that toupper never receives a negative char, which is outside
    // its allowed range.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

} // namespace

TString NormaliseHotKey(const TString& key)
{
    TString text = key;
    text.ToLower();
    const int length = text.Length();
    if (length == 0)
        return text;
    TString result;
    // A lone "@" is treated as a key of its own, not as the prefix. "@ab" keeps only its last
    // character and becomes "@B".
    if (length != 1 && text.CharAt(0) == '@') {
        result = "@";
    } else {
        // Modifiers are found anywhere in the text and written in a fixed order, so their order
        // and repetition in the input do not matter.
        if (text.Find("shift-") >= 0)
            result += "shift-";
        if (text.Find("ctrl-") >= 0 || text.Find("control-") >= 0)
            result += "ctrl-";
        if (text.Find("alt-") >= 0)
            result += "alt-";
    }
    // Only the last character is the key, so "shift-a" gives "shift-A" and any other text is
    // dropped.
    result += Upper(text.CharAt(unsigned(length - 1)));
    return result;
}

TModalWindow::TModalWindow() : mTasks(std::make_unique<TTaskList>())
{
    AddClassFlags(kWindowModal | kWindowTakesFocus);
}

TModalWindow::~TModalWindow()
{
    // Off the stack before anything goes, and the children deleted while
    // this still is a modal window: a window deleted inside it walks the
    // modal windows from the top of the stack down through its ancestors.
    // The children leave unlinked: a dying modal window takes no reports.
    TWindowManager* manager = GetWindowManager();
    if (manager) {
        manager->ForgetModalWindow(this);
        manager->PostMessage(new TMessage(kModalClosed, GetIdString(), nullptr));
    }
    mTasks.reset();
    mHotKeys.clear();
    mCovering.clear();
    DestroyChildren(true);
}

TWindow* TModalWindow::Identity()
{
    // Returns its own address as a unique class id; GetFactory and IsKindOf compare this address,
    // and the returned pointer is not a usable window.
    return reinterpret_cast<TWindow*>(&TModalWindow::Identity);
}

bool TModalWindow::OnAttached()
{
    mClock.Start();
    return true;
}

void TModalWindow::PostInit(TWindowStyle& style)
{
    FitToChildren();
    TWindow::PostInit(style);
}

bool TModalWindow::OnMessage(TMessage* message)
{
    if (message->GetType() != kCloseWindow)
        return false;
    // An empty text closes nothing; the message is still taken.
    if (message->GetText().Length() > 0) {
        if (TWindowManager* manager = GetWindowManager())
            manager->PopModalByName(message->GetText());
    }
    return true;
}

bool TModalWindow::OnChar(unsigned char c)
{
    if (c != kEnter && c != kEscape)
        return false;
    // The search runs on every key press, so it sees buttons that were shown, hidden or added
    // since the last one.
    FindDefault found;
    VisitChildren(found);
    TDialogButton* button = c == kEnter ? found.mDefault : found.mCancel;
    // Only a click that took the button out of the tree ends here. After any other click, or when
    // there is no button, kDefaultAction goes to the focused window, or to this window when
    // nothing has focus.
    if (button && button->Click())
        return true;
    TWindowManager* manager = GetWindowManager();
    TWindow* from = manager && manager->GetFocusWindow() ? manager->GetFocusWindow() : this;
    from->SendMessage(new TMessage(kDefaultAction, TString(), nullptr));
    return true;
}

bool TModalWindow::OnKeyDown(unsigned char key, int modifiers)
{
    // For example, Shift and Ctrl held with key 'q' give "shift-ctrl-q", which normalises to
    // "shift-ctrl-Q".
    TString chord;
    if (modifiers & kModShift)
        chord += "shift-";
    if (modifiers & kModControl)
        chord += "ctrl-";
    if (modifiers & kModAlt)
        chord += "alt-";
    chord += static_cast<char>(key);
    auto it = mHotKeys.find(NormaliseHotKey(chord));
    if (it == mHotKeys.end())
        it = mHotKeys.find(TString("@") + static_cast<char>(key));
    if (it == mHotKeys.end())
        return false;
    // Copied: the button's action may register keys.
    const TString button = it->second;
    ActivateHotKey(button);
    if (TWindowManager* manager = GetWindowManager())
        manager->SetHotKeyLatch();
    return true;
}

void TModalWindow::OnFocus(TWindow* previous)
{
    // With no focus child, the focus stays on this window.
    if (!mFocusChild)
        return;
    if (TWindowManager* manager = GetWindowManager())
        manager->SetFocusWindow(mFocusChild);
}

void TModalWindow::RegisterHotKey(const TString& key, const TString& buttonName)
{
    // Keys are normalised both here and at lookup, so "Alt-x" and "alt-X" share one entry;
    // registering a key again replaces its button.
    const TString normal = NormaliseHotKey(key);
    if (buttonName.Length() == 0)
        mHotKeys.erase(normal);
    else
        mHotKeys[normal] = buttonName;
}

void TModalWindow::RunTasks(int pass)
{
    ::RunTasks(*mTasks, pass);
}

uint32_t TModalWindow::MsUntilTaskDue()
{
    return MsUntilDue(*mTasks);
}

void TModalWindow::AddTask(TTask* task)
{
    mTasks->Add(task);
}

void TModalWindow::ClearTasks()
{
    mTasks->DestroyAll();
}

void TModalWindow::SetFocusChild(TWindow* child)
{
    mFocusChild = child;
    TWindowManager* manager = GetWindowManager();
    // The focus moves only when this window holds it now; otherwise the child receives it through
    // OnFocus later.
    if (manager && manager->GetFocusWindow() == this)
        manager->SetFocusWindow(child);
}

bool TModalWindow::NotifyOpaqueChild(TWindow* window, bool covering)
{
    // Because this is a set, reporting the same descendant twice counts once, and a single removal
    // clears it.
    if (covering)
        mCovering.insert(window);
    else
        mCovering.erase(window);
    const uint32_t flags = GetFlags();
    // For example, if two descendants cover and one then leaves, the window stays opaque, the
    // flags are unchanged and the result is false.
    const uint32_t now = mCovering.empty() ? flags & ~uint32_t(kWindowOpaque) : flags | kWindowOpaque;
    if (now == flags)
        return false;
    StoreFlags(now);
    return true;
}

void TModalWindow::ActivateHotKey(const TString& buttonName)
{
    TDialogButton* button = AsDialogButton(FindChild(buttonName, -1));
    if (button)
        button->Activate();
    else
        LogMessage("ERROR: Hot key button not found. Button:'%s'", LoggedText(buttonName).CStr());
}
