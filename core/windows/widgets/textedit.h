#pragma once
// The one-line text entry ("TextEdit" in window descriptions): a text
// whose display is rebuilt from the edited text, a byte cursor and a
// blinking cursor mark. It takes the focus when clicked, edits by whole
// UTF-8 characters, keeps to a length, swallows a set of ignored
// characters, can show its text as stars, pastes from the clipboard (Ctrl+V
// and Shift+Insert) and hands the focus to the next edit of its modal
// window on Tab. Every change posts kTextEditChanged with the edit's name.
//
// The edited text is the user's: it is shown escaped, never read as markup.
//
// Every decision whether an edit may happen goes through AcceptEdit and
// AcceptChar, which a game's edit overrides (typing sounds, say); a refused
// action calls them once more with kEditRefused, for feedback.
//
// Description keys: "password", "length" (10), "ignore", "utf8" (non-ASCII
// input, length counted in characters), then the text's own keys; the
// "label" is the initial text, always literal.

#include "core/platform/clock.h"
#include "core/windows/widgets/text.h"

#include <cstdint>
#include <memory>
#include <vector>

class TTextEdit : public TText {
public:
    // What AcceptEdit and AcceptChar are asked about.
    enum TEditKind : int {
        kEditInsert = 0,
        kEditMove = 1, // a cursor move, or deleting the character before the cursor
        kEditEnter = 2,
        kEditTab = 3,
        kEditPaste = 4,
        kEditRefused = 5, // notification: an action was refused
    };
    static constexpr int kDefaultMaxLength = 10;

    using TTabGroup = std::vector<TTextEdit*>;

    // Takes the focus on a click; the cursor clock starts.
    TTextEdit();
    // Leaves the tab group.
    ~TTextEdit() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TTextEdit::Create; }
    TString GetClassName() const override { return "TTextEdit"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TText::IsKindOf(id); }

    bool OnAttached() override;
    void Init(TWindowStyle& style) override;
    void Draw() override;
    // The cursor's blink.
    bool OnAnimate() override;
    bool OnChar(unsigned char c) override;
    bool OnText(const TString& utf8) override;
    bool OnKeyDown(unsigned char key, int modifiers) override;
    // Replaces the edited text (no check, no message); the cursor goes to
    // its end.
    void SetText(const TString& text) override;
    // The edited text, not what is shown.
    TString GetText() const override { return mText; }

    // Whether an edit of `kind` may happen; `character` is the character
    // (below 128) or the key concerned.
    virtual bool AcceptEdit(int kind, uint32_t character);
    // Whether the code point may go in (length, glyph), then AcceptEdit.
    virtual bool AcceptChar(int kind, uint32_t codePoint);
    // AcceptChar with the text's first code point.
    bool AcceptText(int kind, const TString& text);

    void SetPassword(bool on);
    bool IsPassword() const { return mPassword; }
    void SetUtf8(bool on) { mUtf8 = on; }
    bool IsUtf8() const { return mUtf8; }
    void SetIgnore(const TString& characters) { mIgnore = characters; }
    void SetMaxLength(int length) { mMaxLength = length; }
    int GetMaxLength() const { return mMaxLength; }
    // A read-only edit ignores typing and shows no cursor.
    void SetEditable(bool editable);
    bool IsEditable() const { return mEditable; }
    // Byte index, always at a character's start.
    int GetCursor() const { return mCursor; }

    // Shows the edited text (or its stars), with the cursor mark while this
    // is the focus window and the blink is in its visible phase.
    void RebuildDisplay();
    // Joins the first tab group of another edit in the modal window, or
    // starts one; starts the blink. Nothing once in a group.
    void JoinTabGroup();
    void LeaveTabGroup();
    const std::shared_ptr<TTabGroup>& GetTabGroup() const { return mTabGroup; }
    // Removes the character before the cursor.
    void DeleteBeforeCursor();

private:
    bool HandleText(const TString& text);
    // The next shown edit of the group after this one gets the focus (this
    // one when there is none).
    void FocusNextInGroup();
    // Replaces the text with the clipboard's, cut to the length and
    // cleaned; false when the clipboard offers nothing it may take.
    bool Paste();
    void NotifyChanged();

    int mMaxLength = kDefaultMaxLength;
    std::shared_ptr<TTabGroup> mTabGroup;
    TString mText;
    int mCursor = 0;
    bool mEditable = true;
    bool mUtf8 = false;
    bool mPassword = false;
    bool mCursorShown = false;
    TString mIgnore;
    TClock mBlink;
    // The byte of a one-byte text OnText just refused: the character
    // handler that the same event reaches next leaves it alone (-1: none).
    int mRefusedByte = -1;
};
