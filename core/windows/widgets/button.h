#pragma once
// A button ("Button" in window descriptions): a layered window whose four
// layers hold the looks of its states. It lights up while the pointer is
// over it (rollover), shows its pressed look while held, and on a release
// over it plays its click sound, posts kButtonPress with its name and runs
// its action. Toggles flip on each click; radio buttons turn the others of
// their group off (a group runs from a button with kWindowBeginGroup to
// the next one among the siblings, oldest first). A hit mask shapes the
// button: its pixels of a red, green or blue above 19 are on the button.
//
// Layers by type and state (on = toggled on):
//                 up        pressed   rollover
//   plain         0         1         2
//   toggle/radio  on ? 1:0  on ? 0:1  on ? 3:2
//
// Description keys: "sound" (click), "rolloversound", "mask", "type"
// (kPush 0, kToggle 1, kRadio 2), "scale", "sendToParent" (the message goes
// to the top modal window's parent), "beginGroup", "close" (the click
// closes the modal window and names the button in "gReturnValue"),
// "default" (Enter), "cancel" (Escape), "on", "graphics" (image files of
// the layers: up, pressed, rollover and, for toggles, on-rollover; an empty
// entry repeats the one before), "hflip", "vflip", "rotate", and
// "command" (a script function run on each click). Children made later
// (a "label" text) stand in every layer.

#include "core/windows/dialogbutton.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/widgets/layeredwindow.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TLuaFunction;
class TSound;
class TTexture;

class TButton : public TLayeredWindow, public TDialogButton, public TScriptLabel, public TScriptButton {
public:
    static constexpr unsigned kLayers = 4;

    enum TType : int { kPush = 0, kToggle = 1, kRadio = 2 };
    enum TState : int { kStateUp = 0, kStatePressed = 1, kStateRollover = 2, kStateActivated = 3 };
    // Option bits SetOptions takes.
    enum TOption : int {
        kOptionBeginGroup = 1,
        kOptionSendToParent = 2,
        kOptionClose = 4,
        kOptionDefault = 8,
        kOptionCancel = 16,
    };
    // Sound slots: entering up (never filled from a description), click,
    // entering rollover.
    enum TSoundSlot : int { kSoundUp = 0, kSoundClick = 1, kSoundRollover = 2 };

    // What a click runs besides its message.
    class Action {
    public:
        virtual ~Action() = default;
        virtual void Run(TButton& button) = 0;
    };
    // Hands a script function to the window script on each click, with a
    // kCommandOnly message "LuaAction:<name>", and defines the script
    // function GetButtonName to answer the button's name.
    class LuaAction : public Action {
    public:
        explicit LuaAction(std::unique_ptr<TLuaFunction> function);
        ~LuaAction() override;
        void Run(TButton& button) override;

    private:
        std::unique_ptr<TLuaFunction> mFunction;
    };

    TButton();
    // Leaves the hover list first.
    ~TButton() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TButton::Create; }
    TString GetClassName() const override { return "TButton"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TLayeredWindow::IsKindOf(id); }

    // Up, as a new button is.
    bool OnAttached() override;
    void Init(TWindowStyle& style) override;
    void PostInit(TWindowStyle& style) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    // Back to up, out of the hover list.
    bool OnMouseLeave() override;

    // A release over the button, a hot key: the click sound (when shown),
    // the click, then toggling. True when the button keeps its state; false
    // when the click took it out of the tree or opened another modal window
    // (it has gone up then).
    bool Activate() override;
    // Hook of every state change: the state's sound and its layer.
    virtual void OnStateChanged(int newState, int oldState);
    virtual void SetState(int state);
    int GetState() const { return mState; }

    // Closes the modal window when told to, then posts kButtonPress with the
    // name (to the parent, or the top modal window's parent) and runs the
    // action. True when the action took the button out of the tree.
    bool Click() override;

    // The low four bits, read as a signed value.
    void SetType(int type);
    int GetType() const { return mType; }
    // Sets (never clears) kOption... bits.
    void SetOptions(int options);
    bool IsDefaultButton() const override { return mDefault; }
    bool IsCancelButton() const override { return mCancel; }
    bool SendsToParent() const { return mSendToParent; }
    bool ClosesModal() const { return mClose; }

    // A failing name leaves the slot empty.
    void SetSound(int slot, const TString& name);
    void SetSound(int slot, const std::shared_ptr<TSound>& sound);
    const std::shared_ptr<TSound>& GetSound(int slot) const { return mSounds[size_t(slot)]; }
    // Copies the texture's pixels; one that does not lock leaves the mask
    // as it was.
    void SetHitMask(const std::shared_ptr<TTexture>& texture);
    bool HasHitMask() const { return !mMask.empty(); }
    // Owned from now on; the previous one is deleted.
    void SetAction(Action* action);
    Action* GetAction() const { return mAction.get(); }

    // Radio buttons turn the rest of their group off first.
    void SetToggleState(bool on) override;
    bool GetToggleState() const override { return mToggledOn; }
    void FlipToggle();

    // The text of the descendant named "label" when it is a text.
    void SetLabel(const TString& text) override;
    TString GetLabel() const override;
    TString DescribeState() const override { return GetLabel(); }
    void SetCommand(std::unique_ptr<TLuaFunction> command) override;

    // Off the button's shape (outside it, or on a dark pixel of its mask):
    // the button goes up first.
    bool IsOutside(const TPoint& point);

protected:
    // Plays a sound slot's sound once.
    virtual void PlaySound(int slot);

private:
    void TurnOffGroup();

    int mState = kStateUp;
    int mType = kPush;
    bool mSendToParent = false;
    bool mToggledOn = false;
    bool mClose = false;
    bool mDefault = false;
    bool mCancel = false;
    std::unique_ptr<Action> mAction;
    std::array<std::shared_ptr<TSound>, 3> mSounds;
    // Blue, green, red, alpha bytes per pixel, row by row.
    std::vector<uint8_t> mMask;
    int mMaskWidth = 0;
    int mMaskHeight = 0;
};
