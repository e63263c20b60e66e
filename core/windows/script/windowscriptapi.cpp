/*
 * Implements the functions the window script binds into its Lua state: finding and changing named
 * windows in the modal stack, pushing and popping modal windows, posting messages, labels,
 * hotkeys, images and movies. Bind registers the member table against this object and registers
 * the free functions beside it. PushPreludeSide hands the prelude its wait, its wait check and the
 * command stepper, all of which forward to the owning TWindowScript. Lookups by name start from
 * the top modal window, so most calls act on the frontmost screen. Calls that build windows act on
 * the script's current window instead.
 */
#include "core/windows/script/windowscriptapi.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/stringtable.h"
#include "core/script/luabinding.h"
#include "core/script/luafunction.h"
#include "core/script/luamessagewrapper.h"
#include "core/script/luatable.h"
#include "core/script/message.h"
#include "core/script/protectedcall.h"
#include "core/windows/modalwindow.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/script/windowscript.h"
#include "core/windows/text/textmarkup.h"
#include "core/windows/windowlayout.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"
#include "core/windows/windowstyle.h"

#include "auxlib.h"
#include "lua.h"

#include <cctype>
#include <functional>

namespace {

TWindow* TopModal()
{
    TWindowManager* manager = GetWindowManager();
    return manager ? manager->GetTopModal() : nullptr;
}

// The windows named `name` in the subtree of `root` (itself included),
// front to back, leaving out modal windows inside it (each modal window of
// the stack is searched on its own); stops when `visit` answers false.
bool VisitNamed(TWindow* root, const TString& name, const std::function<bool(TWindow*)>& visit)
{
    // A match is visited before its children, so a parent that shares a child's name is found
    // first; a false answer ends the whole walk, not just this branch.
    if (root->GetName() == name && !visit(root))
        return false;
    for (TWindow* child : root->GetChildren()) {
        if (!(child->GetFlags() & kWindowModal) && !VisitNamed(child, name, visit))
            return false;
    }
    return true;
}

// The buttons named `name` in the top modal window and each modal window
// beneath it, top first; stops when `visit` answers false.
void VisitButtons(const TString& name, const std::function<bool(TScriptButton*)>& visit)
{
    // Walks from the top modal window down through its parents, the same chain that GetWindowDepth
    // counts.
    for (TWindow* modal = TopModal(); modal; modal = modal->GetParent()) {
        const bool more = VisitNamed(modal, name, [&](TWindow* window) {
            TScriptButton* button = AsScriptWidget<TScriptButton>(window);
            // Windows of that name that are not buttons are passed over and the walk goes on; only
            // the visitor's own answer can stop it.
            return !button || visit(button);
        });
        if (!more)
            return;
    }
}

unsigned char LowerByte(char c)
{
    // The byte is cast to unsigned char first, because tolower does not accept negative values
    // other than EOF, and bytes above 127 are negative as plain char.
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

void CopyToClipboard(TString text)
{
    StringToClipboard(text);
}

TMessage* CreateNamedMessage(int type, TString text)
{
    return new TMessage(type, text, nullptr);
}

// Text from outside the game's content (a player's name, a server's reply)
// shown as it stands, never read as markup.
TString EscapeMarkup(TString text)
{
    return EscapeTextMarkup(text);
}

// The prelude's own reports (a screen that could not be opened, a command
// that failed) go where every script error goes: to _ALERT when that is a
// function that succeeds, else to the log. Its argument is the report.
int ReportError(lua_State* L)
{
    // Leaves exactly one value on the stack: the report, or nil when none was given.
    lua_settop(L, 1);
    ReportScriptError(L, "window script");
    return 0;
}

constexpr TLuaFunctionEntry kFreeFunctions[] = {
    {"GetTimer", &PushBound<&GetTimer>},
    {"GetConfig", &PushBound<&GetConfig>},
    {"IsEnabled", &PushBound<&IsEnabled>},
    {"StringToClipboard", &PushBound<&CopyToClipboard>},
    {"CreateNamedMessage", &PushBound<&CreateNamedMessage>},
    {"EscapeMarkup", &PushBound<&EscapeMarkup>},
    {"_ReportError", &PushCFunction<&ReportError>},
};

using TApi = TWindowScriptApi;

// Each entry calls through the TWindowScriptApi it was registered with. Raw members take the Lua
// state and handle the stack themselves; for the rest, the binding converts arguments and results.
constexpr TLuaMemberEntry<TApi> kMemberFunctions[] = {
    {"PostCreate", &PushBoundMember<&TApi::PostCreate>},
    {"GetLabel", &PushBoundMember<&TApi::GetLabel>},
    {"_RegisterHotkey", &PushBoundMember<&TApi::RegisterHotkey>},
    {"SetLabel", &PushBoundMember<&TApi::SetLabel>},
    {"TagHotKey", &PushBoundMember<&TApi::TagHotKey>},
    {"_SetBitmap", &PushBoundMember<&TApi::SetBitmap>},
    {"SetPosition", &PushBoundMember<&TApi::SetPosition>},
    {"SetCommand", &PushBoundMember<&TApi::SetCommand>},
    {"StripKeyFromLabel", &PushBoundRawMember<TApi, &TApi::StripKeyFromLabel>},
    {"SetWindowName", &PushBoundMember<&TApi::SetWindowName>},
    {"FillRect", &PushBoundMember<&TApi::FillRect>},
    {"DoSelectLayer", &PushBoundMember<&TApi::DoSelectLayer>},
    {"EnableWindow", &PushBoundMember<&TApi::EnableWindow>},
    {"GetButtonToggleState", &PushBoundMember<&TApi::GetButtonToggleState>},
    {"SetButtonToggleState", &PushBoundMember<&TApi::SetButtonToggleState>},
    {"PopWindow", &PushBoundMember<&TApi::PopWindow>},
    {"RealSetFocus", &PushBoundMember<&TApi::RealSetFocus>},
    {"UpdateWindow", &PushBoundMember<&TApi::UpdateWindow>},
    {"PushModal", &PushBoundMember<&TApi::PushModal>},
    {"ClearModalChildren", &PushBoundMember<&TApi::ClearModalChildren>},
    {"GetWindowDepth", &PushBoundMember<&TApi::GetWindowDepth>},
    {"DoPopModal", &PushBoundMember<&TApi::DoPopModal>},
    {"HandleGetMessage", &PushBoundRawMember<TApi, &TApi::HandleGetMessage>},
    {"GenericCreate", &PushBoundMember<&TApi::GenericCreate>},
    {"CreateCloseMessage", &PushBoundMember<&TApi::CreateCloseMessage>},
    {"PostMessage", &PushBoundRawMember<TApi, &TApi::PostMessage>},
    {"PostMessageToParent", &PushBoundRawMember<TApi, &TApi::PostMessageToParent>},
    {"_GetString", &PushBoundMember<&TApi::GetString>},
    {"StartMovie", &PushBoundMember<&TApi::StartMovie>},
    {"IsMoviePlaying", &PushBoundMember<&TApi::IsMoviePlaying>},
    {"StopMovie", &PushBoundMember<&TApi::StopMovie>},
    {"ImageLoaded", &PushBoundMember<&TApi::ImageLoaded>},
    {"DestroyWindow", &PushBoundMember<&TApi::DestroyWindow>},
    {"DoFitToChildren", &PushBoundMember<&TApi::DoFitToChildren>},
    {"IsModalOpen", &PushBoundMember<&TApi::IsModalOpen>},
};

} // namespace

void TWindowScriptApi::Bind(lua_State* L)
{
    // The member entries are bound to this object, and TWindowScript revokes them before it
    // destroys it; the free functions need no object.
    RegisterLuaMembers<TApi>(L, this, kMemberFunctions);
    RegisterLuaFunctions(L, kFreeFunctions);
}

int TWindowScriptApi::PushPreludeSide(lua_State* L)
{
    // The prelude receives three values in this order: the wait that takes calls, the check
    // whether a wait is possible, and the command stepper.
    PushBoundRawMember<TApi, &TApi::PreludeWait>(L, this);
    PushBoundMember<&TApi::CanWait>(L, this);
    PushBoundRawMember<TApi, &TApi::ResumeCommand>(L, this);
    return 3;
}

TWindow* TWindowScriptApi::FindNamed(const TString& name) const
{
    TWindow* top = TopModal();
    // Only the top modal window's subtree is searched, so names in screens beneath it are not
    // found here, unlike EnableWindow and the button functions, which walk down the stack.
    return top ? top->FindChild(name, -1) : nullptr;
}

void TWindowScriptApi::PostCreate(TLuaTable* description, TString)
{
    // Applies the description's post-initialisation to the current window, which AttachNewWindow
    // made current; with no current window nothing happens. The second argument is ignored.
    if (TWindow* window = mScript.GetCurrentWindow()) {
        TWindowStyle style(description);
        window->PostInit(style);
    }
}

TString TWindowScriptApi::GetLabel(TString name)
{
    // With no top modal window the answer is empty. A missing window, or one of another class,
    // answers a marker built from the name: "ok" gives "ok_is_not_found".
    if (!TopModal())
        return TString();
    TWindow* window = FindNamed(name);
    if (!window)
        return name + "_is_not_found";
    if (TScriptLabel* label = AsScriptWidget<TScriptLabel>(window))
        return label->GetLabel();
    return name + "_is_not_a_TText_window_or_TButton";
}

void TWindowScriptApi::RegisterHotkey(TString key, TString buttonName)
{
    TModalWindow* top = WindowCast<TModalWindow>(TopModal());
    // Nothing is registered for an empty key, or when the top modal window is not a TModalWindow.
    if (key.Length() > 0 && top)
        top->RegisterHotKey(key, buttonName);
}

void TWindowScriptApi::SetLabel(TString name, TString text)
{
    if (TScriptLabel* label = AsScriptWidget<TScriptLabel>(FindNamed(name)))
        label->SetLabel(text);
}

TString TWindowScriptApi::TagHotKey(TString key, TString label, TString)
{
    // Only the key's last byte counts. It is compared without case against each label byte, and
    // the first match is wrapped in underline tags: key "@s" with label "Save" gives
    // "<u>S</u>ave". A label without that byte comes back unchanged.
    const int keyLength = key.Length();
    if (keyLength == 0)
        return label;
    const unsigned char wanted = LowerByte(key.CharAt(unsigned(keyLength - 1)));
    for (int i = 0; i < label.Length(); ++i) {
        if (LowerByte(label.CharAt(unsigned(i))) == wanted)
            return label.Mid(0, i) + "<u>" + label.Mid(unsigned(i), 1) + "</u>" + label.Mid(unsigned(i + 1));
    }
    return label;
}

void TWindowScriptApi::SetBitmap(TString name, TString file, float scale)
{
    // The texture is handed over even when the file did not load; the image widget decides what an
    // empty one means.
    if (TScriptImage* image = AsScriptWidget<TScriptImage>(FindNamed(name)))
        image->SetImage(TTexture::Get(file), scale);
}

void TWindowScriptApi::SetPosition(TString name, int x, int y)
{
    TWindow* window = FindNamed(name);
    if (!window)
        return;
    const TWindow* parent = window->GetParent();
    // Each axis is resolved with default alignment against the parent's width or height (zero,
    // with no parent, for a root window). Only the resulting position is applied; the size is
    // kept.
    const TLayoutAlign none;
    const TLayoutAxis across =
        ResolveLayoutAxis({x, window->GetWidth()}, none, parent != nullptr, parent ? parent->GetWidth() : 0);
    const TLayoutAxis down = ResolveLayoutAxis({y, window->GetHeight()}, none, parent != nullptr,
                                               parent ? parent->GetHeight() : 0);
    window->MoveTo(across.pos, down.pos);
}

void TWindowScriptApi::SetCommand(TString name, std::unique_ptr<TLuaFunction> command)
{
    // Anything but a button lets the function go with the call.
    if (TScriptButton* button = AsScriptWidget<TScriptButton>(FindNamed(name)))
        button->SetCommand(std::move(command));
}

int TWindowScriptApi::StripKeyFromLabel(lua_State* L)
{
    TString label = LuaToString(L, 1);
    TString key;
    const int at = label.FindChar('&');
    // Only the first '&' is removed. The byte after it becomes the key, prefixed with '@', when it
    // lies in 1..191: "&Save" answers "Save" and "@S". Both values are always pushed, and the key
    // is empty when there is none.
    if (at >= 0) {
        const auto next = static_cast<unsigned char>(label.CharAt(unsigned(at + 1)));
        if (next >= 1 && next <= 191)
            key = TString("@") + static_cast<char>(next);
        label = label.Mid(0, at) + label.Mid(unsigned(at + 1));
    }
    PushLuaString(L, label);
    PushLuaString(L, key);
    return 2;
}

void TWindowScriptApi::SetWindowName(TString name)
{
    if (TWindow* window = mScript.GetCurrentWindow())
        window->SetName(name);
}

void TWindowScriptApi::FillRect(TLuaTable* rect, TLuaTable* colour)
{
    TDrawState* state = TDrawState::Peek();
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    // Nothing is drawn outside a frame's draw state, without a root window, or unless both tables
    // are given.
    if (!state || !root || !rect || !colour)
        return;
    int corners[4];
    float channels[4];
    for (int i = 0; i < 4; ++i) {
        // Missing entries read as 0. The rect is left, top, right, bottom, so {10, 10, 50, 30}
        // covers 40 by 20. The colour's four channels go to TColor in order.
        corners[i] = luaL_numbertoint(rect->GetNumberAt(i + 1, 0));
        channels[i] = static_cast<float>(colour->GetNumberAt(i + 1, 0));
    }
    const TRect screen = root->GetRect();
    TRect area;
    area.Intersect(TRect(corners[0], corners[1], corners[2], corners[3]), screen);
    // A rect wholly off screen, or an inverted one, leaves an empty intersection and draws
    // nothing.
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    // The viewport is set to the root's rect for the fill and popped afterwards, which restores
    // the caller's viewport.
    state->PushViewport(screen);
    state->FillRect(area, TColor(channels[0], channels[1], channels[2], channels[3]), nullptr);
    state->PopViewport();
}

void TWindowScriptApi::DoSelectLayer(int layer)
{
    // Acts on the current window, not a named one; a window that does not implement TScriptLayers
    // ignores the call.
    if (TScriptLayers* layers = AsScriptWidget<TScriptLayers>(mScript.GetCurrentWindow()))
        layers->SetCurrentLayer(layer);
}

bool TWindowScriptApi::EnableWindow(TString name, bool show)
{
    // Searches the top modal window, then each one beneath it, and acts only on the first that
    // holds the name. The answer is true when a window was found, even if its flag was already as
    // asked.
    for (TWindow* modal = TopModal(); modal; modal = modal->GetParent()) {
        TWindow* window = modal->FindChild(name, -1);
        if (!window)
            continue;
        if (show) {
            window->SetFlags(window->GetFlags() | kWindowVisible);
        } else {
            window->SetFlags(window->GetFlags() & ~uint32_t(kWindowVisible));
            // A hidden button must not stay lit under the pointer.
            if (AsScriptWidget<TScriptButton>(window))
                window->OnMouseLeave();
        }
        // Any change makes the manager repaint everything.
        if (TWindowManager* manager = GetWindowManager())
            manager->Invalidate();
        return true;
    }
    return false;
}

bool TWindowScriptApi::GetButtonToggleState(TString name)
{
    bool on = false;
    // The first button found answers; the result is false when there is none.
    VisitButtons(name, [&](TScriptButton* button) {
        on = button->GetToggleState();
        return false;
    });
    return on;
}

void TWindowScriptApi::SetButtonToggleState(TString name, bool on)
{
    // The visitor always goes on, so every button of that name in every modal window of the chain
    // is set.
    VisitButtons(name, [&](TScriptButton* button) {
        button->SetToggleState(on);
        return true;
    });
}

void TWindowScriptApi::PopWindow()
{
    // The current-window stack's last entry is never popped, because PopCurrentWindow keeps at
    // least one.
    mScript.PopCurrentWindow();
}

void TWindowScriptApi::RealSetFocus(TString name)
{
    TWindow* current = mScript.GetCurrentWindow();
    // The name is looked up under the current window; a missing name or no current window sets the
    // focus to null.
    if (TWindowManager* manager = GetWindowManager())
        manager->SetFocusWindow(current ? current->FindChild(name, -1) : nullptr);
}

void TWindowScriptApi::UpdateWindow()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

TString TWindowScriptApi::PushModal(TString name)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return TString();
    // A full top modal window refuses the push before anything is allocated; the empty answer
    // tells the script that the push failed.
    if (const TWindow* top = manager->GetTopModal(); top && !top->HasRoomForChild()) {
        LogMessage("ERROR: PushModal: windows nest no deeper than %d levels; '%s' is not pushed",
                   kMaxWindowDepth, LoggedText(name).CStr());
        return TString();
    }
    auto* modal = new TModalWindow();
    modal->SetName(name);
    if (!manager->PushModal(modal))
        return TString();
    // The id string answered here is what IsModalOpen later checks.
    return modal->GetIdString();
}

void TWindowScriptApi::ClearModalChildren()
{
    TModalWindow* top = WindowCast<TModalWindow>(TopModal());
    if (!top)
        return;
    // Resets the top modal window to empty: its tasks are cleared first, then its children are
    // deleted, then it is placed at 0,0 with zero size.
    top->ClearTasks();
    top->DeleteChildren();
    top->MoveTo(0, 0);
    top->SetSize(0, 0);
}

int TWindowScriptApi::GetWindowDepth()
{
    int depth = 0;
    // Counts the top modal window and every ancestor up to the root; the count is zero with no top
    // modal window.
    for (TWindow* window = TopModal(); window; window = window->GetParent())
        ++depth;
    return depth;
}

void TWindowScriptApi::DoPopModal(TString name)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->PopModalByName(name);
}

int TWindowScriptApi::HandleGetMessage(lua_State* L)
{
    // Both waits forward to Wait. This one passes false, so a call made into the state while the
    // script waits here is not handed to it; PreludeWait passes true.
    return mScript.Wait(L, false);
}

int TWindowScriptApi::PreludeWait(lua_State* L)
{
    return mScript.Wait(L, true);
}

bool TWindowScriptApi::CanWait()
{
    // A wait is possible only while this API's script is the one bound to the manager, which stops
    // being so once the destructor unbinds it.
    TWindowManager* manager = GetWindowManager();
    return manager && manager->GetScript() == &mScript;
}

int TWindowScriptApi::ResumeCommand(lua_State* L)
{
    return mScript.ResumeCommand(L);
}

bool TWindowScriptApi::GenericCreate(TLuaTable* description)
{
    return mScript.GenericCreate(description);
}

TMessage* TWindowScriptApi::CreateCloseMessage()
{
    TWindow* current = mScript.GetCurrentWindow();
    // The message names the current window by its id string; with no current window the id is
    // empty.
    return new TMessage(kCloseWindow, current ? current->GetIdString() : TString(), nullptr);
}

int TWindowScriptApi::Post(lua_State* L, bool toParent)
{
    // A value that is not a message is logged and ignored, and the script gets no results.
    if (!ToLuaMessage(L, 1)) {
        LogMessage("ERROR: %s: the argument is not a message",
                   toParent ? "PostMessageToParent" : "PostMessage");
        return 0;
    }
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return 0;
    // lua_pushvalue copies argument 1 to the top, where the TLuaMessageWrapper constructor reads
    // it.
    lua_pushvalue(L, 1);
    auto* wrapper = new TLuaMessageWrapper(L);
    if (toParent) {
        TWindow* top = manager->GetTopModal();
        // "Parent" here means the parent of the top modal window; with no top modal window the
        // target is null.
        wrapper->SetTarget(top ? top->GetParent() : nullptr);
    }
    manager->PostMessage(wrapper);
    return 0;
}

int TWindowScriptApi::PostMessage(lua_State* L)
{
    return Post(L, false);
}

int TWindowScriptApi::PostMessageToParent(lua_State* L)
{
    return Post(L, true);
}

TString TWindowScriptApi::GetString(TString id, TString a1, TString a2, TString a3, TString a4, TString a5)
{
    // An id that starts with '#' is literal text: "#Hello" answers "Hello" without a table lookup.
    // Otherwise the platform's string table fills in up to five arguments, and with no platform or
    // table the answer is empty.
    if (id.CharAt(0) == '#')
        return id.Mid(1);
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetStringWithArgs(id, a1, a2, a3, a4, a5) : TString();
}

bool TWindowScriptApi::StartMovie(TString file, bool translate, bool allowInput)
{
    return mScript.StartMovie(file, translate, allowInput);
}

bool TWindowScriptApi::IsMoviePlaying()
{
    return mScript.IsMoviePlaying();
}

void TWindowScriptApi::StopMovie()
{
    mScript.StopMovie();
}

bool TWindowScriptApi::ImageLoaded(TString name)
{
    // False for a missing window, for one that is not an image, and for an image without a
    // texture.
    TScriptImage* image = AsScriptWidget<TScriptImage>(FindNamed(name));
    return image && image->HasImage();
}

void TWindowScriptApi::DestroyWindow(TString name)
{
    TWindow* current = mScript.GetCurrentWindow();
    // Only descendants of the current window can be destroyed. A missing name, no current window,
    // or a window without a parent does nothing.
    TWindow* window = current ? current->FindChild(name, -1) : nullptr;
    TWindow* parent = window ? window->GetParent() : nullptr;
    if (!parent)
        return;
    TWindowManager* manager = GetWindowManager();
    // A modal window goes as the stack pops it: with the windows above it,
    // and the one below takes over and runs again.
    if (manager && manager->PopModalWindow(window))
        return;
    // A plain child is unlinked at once and handed to the manager for deferred deletion; without a
    // manager it is deleted here.
    parent->RemoveChild(window);
    if (manager)
        manager->DeleteWindowLater(window);
    else
        delete window;
}

void TWindowScriptApi::DoFitToChildren()
{
    // Fits the window on top of the current-window stack to its children.
    if (TWindow* window = mScript.GetCurrentWindow())
        window->FitToChildren();
}

// Whether the modal window whose id string PushModal answered is still on
// the stack: what a script asks of a screen it opened and must not open
// twice, from the windows themselves, so that no mark of its own can
// outlive the screen, and known by its id, which no other window bears.
bool TWindowScriptApi::IsModalOpen(TString id)
{
    TWindowManager* manager = GetWindowManager();
    // An empty id always answers false without asking the manager.
    return manager && id.Length() > 0 && manager->IsModalOpen(id);
}
