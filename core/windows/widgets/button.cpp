/*
 * A clickable window that shows one image layer per mouse state and acts when released over
 * itself. The mouse handlers move mState between up, pressed and rollover through SetState, which
 * hands each change to OnStateChanged to pick a layer and play a sound; toggle and radio buttons
 * also key the layer by mToggledOn. Releasing a pressed button calls Activate, which runs Click:
 * that posts a button-press message, runs the button's action first when it has one, and closes
 * the enclosing modal window for a close button. A radio button turning on switches its group's
 * other buttons off through TRadioButtonSpider, and an optional mask texture narrows where the
 * button can be hit.
 */
#include "core/windows/widgets/button.h"

#include "core/graphics/textures/texture.h"
#include "core/platform/log.h"
#include "core/script/luafunction.h"
#include "core/script/luatable.h"
#include "core/script/message.h"
#include "core/script/script.h"
#include "core/sound/sound.h"
#include "core/windows/modalwindow.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/text.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"
#include "core/windows/windowscriptlink.h"
#include "core/windows/windowspider.h"
#include "core/windows/windowstyle.h"

#include "lua.h"

#include <algorithm>

namespace {

// A mask pixel whose red, green or blue passes this is on the button.
constexpr int kMaskThreshold = 19;

// Asks the window manager for a redraw; with no manager there is nothing to do.
void InvalidateScreen()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}

// The first window named "label" at any depth, front to back (as
// TWindow::FindChild finds it).
const TWindow* FindLabelWindow(const TWindow* window)
{
    if (window->GetName() == TString("label"))
        return window;
    for (const TWindow* child : window->GetChildren())
        if (const TWindow* found = FindLabelWindow(child))
            return found;
    return nullptr;
}

// That window when it is a text.
const TText* FindLabel(const TWindow* window)
{
    const TWindow* found = FindLabelWindow(window);
    return found && found->IsKindOf(TText::GetFactory()) ? static_cast<const TText*>(found) : nullptr;
}

} // namespace

// Turns off the other radio buttons of a button's group. Pass 0 walks the
// siblings, oldest first, up to the button and remembers the last one that
// begins a group; pass 1 turns off everything from that one up to the next
// group's beginning.
class TRadioButtonSpider : public TWindowSpider {
public:
    explicit TRadioButtonSpider(TButton* self) : mSelf(self) {}

    bool Visit(TWindow* window) override
    {
        // The button's own begin-group flag is read before the walk stops at it, so a button may
        // start its own group.
        if (mPass == 0) {
            if (window->GetFlags() & kWindowBeginGroup)
                mGroupStart = window;
            return window != mSelf;
        }
        // Windows are skipped until the group start; its own begin-group flag does not end the
        // walk, because that flag is only tested once mFound is set.
        if (!mFound) {
            if (window != mGroupStart)
                return true;
            mFound = true;
        } else if (window->GetFlags() & kWindowBeginGroup) {
            return false;
        }
        // Every button of the group except this one goes off and other kinds of window are passed
        // over; SetToggleState(false) never walks a group, so this cannot recurse.
        if (window != mSelf) {
            if (TButton* button = WindowCast<TButton>(window))
                button->SetToggleState(false);
        }
        return true;
    }

    // Set to 1 by TurnOffGroup between the two walks.
    int mPass = 0;
    bool mFound = false;
    // The last group beginning met in pass 0; it stays null when neither the button nor any
    // sibling before it begins a group.
    TWindow* mGroupStart = nullptr;

private:
    TButton* mSelf;
};

TButton::LuaAction::LuaAction(std::unique_ptr<TLuaFunction> function) : mFunction(std::move(function))
{
}

TButton::LuaAction::~LuaAction() = default;

namespace {

// GetButtonName's body: the name it was made with.
int AnswerButtonName(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

} // namespace

void TButton::LuaAction::Run(TButton& button)
{
    auto* message = new TMessage(kCommandOnly, "LuaAction:" + button.GetName(), nullptr);
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetScript() : nullptr;
    lua_State* L = script ? script->GetScript().GetState() : nullptr;
    // Without a Lua state or a live function nothing runs, and the message made above is deleted
    // here.
    if (!L || !mFunction || !mFunction->GetState()) {
        delete message;
        return;
    }
    // The name goes in as a value: no name can change what the script runs.
    lua_pushstring(L, "GetButtonName");
    lua_pushstring(L, button.GetName().CStr());
    lua_pushcclosure(L, &AnswerButtonName, 1);
    // Set raw in the globals table, replacing the previous closure, so the script sees the name of
    // the button whose action ran last.
    lua_rawset(L, LUA_GLOBALSINDEX);
    // The script takes its own anchor of the function; the button keeps its.
    mFunction->Push();
    script->DeliverToScript(message, new TLuaFunction(L));
}

TButton::TButton() : TLayeredWindow(kLayers)
{
}

TButton::~TButton()
{
    // Leaving takes a button that is not up out of the window manager's hover list, so the manager
    // no longer holds it after destruction.
    OnMouseLeave();
}

TWindow* TButton::Create()
{
    return new TButton();
}

bool TButton::OnAttached()
{
    SetState(kStateUp);
    return true;
}

void TButton::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TString click = style.GetString("sound", "");
    const TString rollover = style.GetString("rolloversound", "");
    const TString mask = style.GetString("mask", "");
    // The type is set before "on" is read, because SetToggleState treats radio buttons
    // differently.
    SetType(style.GetInt("type", kPush));
    const float scale = float(style.GetNumber("scale", 1.0));
    const bool sendToParent = style.GetBool("sendToParent", false);
    const bool beginGroup = style.GetBool("beginGroup", false);
    const bool close = style.GetBool("close", false);
    const bool isDefault = style.GetBool("default", false);
    const bool cancel = style.GetBool("cancel", false);
    if (style.GetBool("on", false))
        SetToggleState(true);
    SetOptions((sendToParent ? kOptionSendToParent : 0) | (beginGroup ? kOptionBeginGroup : 0) |
               (close ? kOptionClose : 0) | (isDefault ? kOptionDefault : 0) | (cancel ? kOptionCancel : 0));
    if (click.Length() > 0)
        SetSound(kSoundClick, click);
    if (rollover.Length() > 0)
        SetSound(kSoundRollover, rollover);
    if (mask.Length() > 0)
        SetHitMask(TTexture::Get(mask, 0));

    if (std::unique_ptr<TLuaTable> graphics{style.GetTable("graphics")}) {
        // Push buttons take three images; toggle and radio buttons take a fourth, which an on
        // button shows for rollover.
        const int count = mType == kPush ? 3 : 4;
        const int flip = (style.GetBool("hflip", false) ? TImage::kFlipHorizontal : 0) |
                         (style.GetBool("vflip", false) ? TImage::kFlipVertical : 0);
        const bool rotate = style.GetBool("rotate", false);
        TImage* last = nullptr;
        for (int i = 0; i < count; ++i) {
            const TString file = graphics->GetStringAt(i + 1, "");
            if (file.Length() > 0) {
                last = new TImage(true);
                last->SetTexture(TTexture::Get(file, 0), scale);
                last->SetName(TString::Format("image%d", i));
                last->SetFlip(flip);
                last->SetRotated(rotate);
            }
            SetCurrentLayer(i);
            // An empty entry files the image before it in this layer too.
            // Images never refuse their parent; a button at the last level
            // windows may take has no room for them, and stands without.
            if (last && !AddChild(last, true)) {
                delete last;
                last = nullptr;
            }
        }
        FitToChildren();
    }
    if (std::unique_ptr<TLuaFunction> command{style.GetFunction("command")}) {
        lua_State* L = command->GetState();
        bool isFunction = false;
        if (L) {
            // The value is pushed only to test its Lua type and popped again, leaving the stack as
            // it was; a command that is not a function sets no action.
            command->Push();
            isFunction = lua_isfunction(L, -1);
            lua_pop(L, 1);
        }
        if (isFunction)
            SetAction(new LuaAction(std::move(command)));
    }
    // Back to all layers, so the layer of the last image does not carry over to whatever is added
    // later.
    SetCurrentLayer(kAllLayers);
}

void TButton::PostInit(TWindowStyle& style)
{
    TWindow::PostInit(style);
    SetState(kStateUp);
}

void TButton::SetType(int type)
{
    // Four bits, signed: 15 reads as -1.
    const int bits = type & 0xF;
    // For example 3 stays 3, 8 becomes -8, and 19, whose low four bits are 3, becomes 3.
    mType = bits >= 8 ? bits - 16 : bits;
}

void TButton::SetOptions(int options)
{
    // Each option only switches its flag on: passing 0 changes nothing, and no call here clears a
    // flag.
    if (options & kOptionBeginGroup)
        AddClassFlags(kWindowBeginGroup);
    mSendToParent = mSendToParent || (options & kOptionSendToParent);
    mClose = mClose || (options & kOptionClose);
    mDefault = mDefault || (options & kOptionDefault);
    mCancel = mCancel || (options & kOptionCancel);
}

void TButton::SetSound(int slot, const TString& name)
{
    SetSound(slot, TSound::Get(name, true, 0));
}

void TButton::SetSound(int slot, const std::shared_ptr<TSound>& sound)
{
    // A slot outside the sound array is ignored.
    if (slot >= 0 && size_t(slot) < mSounds.size())
        mSounds[size_t(slot)] = sound;
}

void TButton::PlaySound(int slot)
{
    if (const std::shared_ptr<TSound>& sound = mSounds[size_t(slot)])
        sound->Play(false);
}

void TButton::SetHitMask(const std::shared_ptr<TTexture>& texture)
{
    // The pixels are copied into mMask so that hit tests need no lock; a texture that is null or
    // will not lock leaves the mask as it was.
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture || !texture->Lock(pixels, pitch))
        return;
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    // Rows lie pitch pixels apart, four bytes each, and only width pixels of each row are copied:
    // a 50-wide texture with pitch 64 gives 200 bytes out of every 256. An empty texture, or a
    // pitch smaller than the width, keeps the old mask.
    if (width > 0 && height > 0 && pitch >= width) {
        mMask.resize(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y)
            std::copy_n(pixels + size_t(y) * size_t(pitch) * 4, size_t(width) * 4,
                        mMask.begin() + std::ptrdiff_t(size_t(y) * size_t(width) * 4));
        mMaskWidth = width;
        mMaskHeight = height;
    }
    texture->Unlock();
}

void TButton::SetAction(Action* action)
{
    mAction.reset(action);
}

void TButton::SetCommand(std::unique_ptr<TLuaFunction> command)
{
    SetAction(new LuaAction(std::move(command)));
}

void TButton::SetToggleState(bool on)
{
    // A radio button turning on clears its group before setting its own flag; without a parent
    // there is no group to walk.
    if (mType == kRadio && on && GetParent())
        TurnOffGroup();
    mToggledOn = on;
    // Reapplies the current state so that the layer follows the new flag; the state itself does
    // not change, so no sound plays.
    SetState(mState);
    InvalidateScreen();
}

void TButton::TurnOffGroup()
{
    TRadioButtonSpider spider(this);
    GetParent()->VisitChildren(spider, true);
    if (!spider.mGroupStart)
        return;
    spider.mPass = 1;
    GetParent()->VisitChildren(spider, true);
}

void TButton::FlipToggle()
{
    // Unlike SetToggleState, this turns off no radio group and asks for no redraw.
    mToggledOn = !mToggledOn;
    SetState(mState);
}

void TButton::SetLabel(const TString& text)
{
    if (TText* label = WindowCast<TText>(FindChild("label", -1)))
        label->SetText(text);
}

TString TButton::GetLabel() const
{
    const TText* label = FindLabel(this);
    return label ? label->GetText() : TString();
}

void TButton::SetState(int state)
{
    const int old = mState;
    mState = state;
    OnStateChanged(state, old);
}

void TButton::OnStateChanged(int newState, int oldState)
{
    // Plays the sound whose slot number equals the new state, and only when entering up or
    // rollover, not when coming from activated, and only while visible.
    if ((newState == kStateUp || newState == kStateRollover) && newState != oldState &&
        oldState != kStateActivated && mSounds[size_t(newState)] && (GetFlags() & kWindowVisible))
        PlaySound(newState);
    if (newState < kStateUp || newState > kStateRollover)
        return;
    int layer = -1;
    if (mType == kPush) {
        layer = newState;
    } else if (mType == kToggle || mType == kRadio) {
        // Off uses the same layers as a push button; on maps state indices 0, 1 and 2 to layers 1,
        // 0 and 3. Other types change no layer.
        static constexpr int kLayerOf[2][3] = {{0, 1, 2}, {1, 0, 3}};
        layer = kLayerOf[mToggledOn ? 1 : 0][newState];
    }
    if (layer >= 0)
        SetCurrentLayer(layer);
}

bool TButton::IsOutside(const TPoint& point)
{
    bool off = !GetLocalRect().Contains(point);
    // A point inside the rectangle is on the button only where its mask pixel has some red, green
    // or blue above kMaskThreshold.
    if (!off && mMaskWidth >= 1 && mMaskHeight >= 1) {
        // A mask drawn at another size is sampled at the point's share of
        // the button.
        const float fx = float(GetWidth()) / float(mMaskWidth);
        const float fy = float(GetHeight()) / float(mMaskHeight);
        // A 100 x 40 button with a 50 x 20 mask has fx = fy = 2, so the point (30, 10) samples
        // mask pixel (15, 5).
        const int u = int(float(point.x) / fx);
        const int v = int(float(point.y) / fy);
        off = true;
        if (u >= 0 && v >= 0 && u < mMaskWidth && v < mMaskHeight) {
            const uint8_t* pixel = &mMask[(size_t(v) * size_t(mMaskWidth) + size_t(u)) * 4];
            off = pixel[0] <= kMaskThreshold && pixel[1] <= kMaskThreshold && pixel[2] <= kMaskThreshold;
        }
    }
    // Hit testing has a side effect: a point off the button drops it back to up and out of the
    // hover list.
    if (off)
        OnMouseLeave();
    return off;
}

bool TButton::OnMouseDown(const TPoint& point)
{
    // The button joins the hover list only on the way out of up; in any other state it is already
    // there.
    if (mState == kStateUp) {
        if (TWindowManager* manager = GetWindowManager())
            manager->AddHover(this);
    }
    SetState(kStatePressed);
    // A press on a masked-out pixel returns the button to up at once, yet the press is still
    // reported as handled.
    IsOutside(point);
    return true;
}

bool TButton::OnMouseMove(const TPoint& point)
{
    if (IsOutside(point))
        return false;
    if (mState == kStateUp) {
        SetState(kStateRollover);
        if (TWindowManager* manager = GetWindowManager())
            manager->AddHover(this);
    }
    return true;
}

bool TButton::OnMouseUp(const TPoint& point)
{
    // A release after leaving, or off the button, does nothing more; a release while in rollover
    // skips Activate and simply stays in rollover.
    if (mState == kStateUp || IsOutside(point))
        return true;
    // When Activate returns false, the button has already been put back to up.
    if (mState == kStatePressed && !Activate())
        return true;
    // A button no longer shown goes back to up and leaves the hover list instead of showing
    // rollover.
    if (IsShown())
        SetState(kStateRollover);
    else
        OnMouseLeave();
    return true;
}

bool TButton::OnMouseLeave()
{
    if (mState != kStateUp) {
        if (TWindowManager* manager = GetWindowManager())
            manager->RemoveHover(this);
    }
    SetState(kStateUp);
    return true;
}

bool TButton::Activate()
{
    // Reported to OnStateChanged directly, so mState stays pressed.
    OnStateChanged(kStateActivated, kStatePressed);
    if (mSounds[kSoundClick] && IsShown())
        PlaySound(kSoundClick);
    // Click returns true only when the action has taken the button out of the window tree; then no
    // toggle changes and the button goes back to up.
    if (!Click()) {
        if (mType == kRadio)
            SetToggleState(true);
        else if (mType == kToggle)
            FlipToggle();
        TWindowManager* manager = GetWindowManager();
        // Returning true lets OnMouseUp show rollover, but only while this button's modal window
        // is still the top one; otherwise the button is reset to up.
        if (manager && manager->GetTopModal() == GetModalAncestor())
            return true;
    }
    OnMouseLeave();
    return false;
}

bool TButton::Click()
{
    TWindowManager* manager = GetWindowManager();
    // A close button posts a close for its enclosing modal window and leaves its own name in the
    // script global gReturnValue; outside a modal window, or with no manager, it does neither.
    if (mClose) {
        if (TModalWindow* modal = GetModalAncestor()) {
            if (manager) {
                manager->PostMessage(new TMessage(kCloseWindow, modal->GetIdString(), nullptr));
                if (TWindowScriptLink* script = manager->GetScript())
                    script->GetScript().SetGlobalString("gReturnValue", GetName());
            }
        }
    }
    TWindow* target = GetParent();
    if (mSendToParent) {
        // The message goes to the parent of the top modal window, or to no window when there is no
        // top modal.
        TWindow* top = manager ? manager->GetTopModal() : nullptr;
        target = top ? top->GetParent() : nullptr;
    }
    auto* message = new TMessage(kButtonPress, GetName(), target);
    if (!mAction) {
        if (manager)
            manager->PostMessage(message);
        else
            delete message;
        return false;
    }
    mAction->Run(*this);
    // The action may have removed the button, so the root is looked for among its ancestors only
    // after the action has run; with no manager there is no root, and the button counts as out of
    // the tree.
    TWindow* root = manager ? manager->GetRoot() : nullptr;
    bool inTree = false;
    for (TWindow* w = this; w; w = w->GetParent())
        if (w == root)
            inTree = true;
    if (inTree || mSendToParent) {
        if (manager)
            manager->PostMessage(message);
        else
            delete message;
    } else {
        delete message;
    }
    // True tells Activate that the button is no longer in the tree.
    return !inTree;
}
