/*
 * Turns key and text events into edits of a byte string with a byte cursor, and feeds the TText
 * base a rebuilt display of it. The display is escaped, starred for passwords, and carries a
 * cursor tag while the edit is focused and the blink is visible. HandleText and OnKeyDown pick
 * each action, ask AcceptEdit and AcceptChar for consent, change mText and mCursor, rebuild, and
 * post kTextEditChanged. Edits of one modal window share a tab-group vector that each joins
 * lazily, because a modal ancestor may appear only after construction. Joining also schedules the
 * repeating animation that redraws the blink.
 */
#include "core/windows/widgets/textedit.h"

#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/os/system/unicode.h"
#include "core/platform/event.h"
#include "core/platform/platform.h"
#include "core/script/message.h"
#include "core/windows/modalwindow.h"
#include "core/windows/text/textlayout.h"
#include "core/windows/text/textmarkup.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowmessages.h"
#include "core/windows/windowspider.h"
#include "core/windows/windowstyle.h"

#include <algorithm>
#include <string>

namespace {

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kEnter = 13;
constexpr int kBlinkPeriodMs = 800;
// The cursor is hidden for this much of each period, shown for the rest.
constexpr int kBlinkHiddenMs = 401;
constexpr int kAnimationMs = 200;
// The tag is inserted unescaped between the escaped halves, so the layout reads it as markup.
constexpr const char* kCursorTag = "<cursor>";
// A glyph found in either the layout's font or this one lets a character in.
constexpr const char* kFallbackFont = "fonts/default.mvec";

const unsigned char* Bytes(const TString& text)
{
    return reinterpret_cast<const unsigned char*>(text.CStr());
}

unsigned char KeyOf(int32_t code)
{
    // Key codes are compared by their low byte, because OnKeyDown receives an unsigned char.
    return static_cast<unsigned char>(code & 0xFF);
}

uint32_t FirstCodePoint(const TString& text)
{
    size_t used = 0;
    // Only the first code point is read; the count of bytes used is discarded.
    return os::ReadUtf8CodePoint(Bytes(text), size_t(text.Length()), used);
}

// Finds the first edit of the modal window, front to back and down the
// tree, that has a tab group; the joining edit takes a share of it. Modal
// windows inside the modal window (dialogs opened above it) keep their own
// groups.
class TextSpider : public TWindowSpider {
public:
    explicit TextSpider(TTextEdit* joining) : mJoining(joining) {}

    bool Visit(TWindow* window) override
    {
        // Returning true without descending skips the nested modal subtree but goes on with its
        // siblings.
        if (window->GetFlags() & kWindowModal)
            return true;
        TTextEdit* edit = WindowCast<TTextEdit>(window);
        if (edit && edit != mJoining && edit->GetTabGroup()) {
            const std::shared_ptr<TTextEdit::TTabGroup>& group = edit->GetTabGroup();
            // A group that the joining edit already belongs to is passed over.
            if (std::find(group->begin(), group->end(), mJoining) == group->end()) {
                mFound = group;
                return false;
            }
        }
        // The spider descends by passing itself to the children, and returning !mFound stops every
        // level once a group is found.
        window->VisitChildren(*this);
        return !mFound;
    }

    std::shared_ptr<TTextEdit::TTabGroup> mFound;

private:
    TTextEdit* mJoining;
};

} // namespace

TTextEdit::TTextEdit()
{
    AddClassFlags(kWindowTakesFocus);
    // This clock gives the blink phase that RebuildDisplay reads.
    mBlink.Start();
}

TTextEdit::~TTextEdit()
{
    // Leaving the group also detaches the animation, so its ticks no longer reach this window.
    LeaveTabGroup();
}

TWindow* TTextEdit::Create()
{
    return new TTextEdit();
}

bool TTextEdit::OnAttached()
{
    // Joining here and in Init, Draw and OnKeyDown covers whichever call first finds a modal
    // ancestor; later calls return at once.
    JoinTabGroup();
    return TText::OnAttached();
}

void TTextEdit::Init(TWindowStyle& style)
{
    JoinTabGroup();
    const bool password = style.GetBool("password", false);
    const int length = style.GetInt("length", kDefaultMaxLength);
    const TString ignore = style.GetString("ignore", "");
    mUtf8 = style.GetBool("utf8", false);
    // The label is the initial text, never a string-table key.
    TWindowManager* manager = GetWindowManager();
    // Turning UTF-8 mode off makes TText::Init take the label literally, and the returned mode is
    // put back afterwards. Without a manager, utf8Mode is false and nothing is restored.
    const bool utf8Mode = manager && manager->SetUtf8Mode(false);
    // This is set before TText::Init because its Setup calls the overridden SetText, which
    // rebuilds the display, so the first display is already starred.
    if (password)
        SetPassword(true);
    TText::Init(style);
    if (manager)
        manager->SetUtf8Mode(utf8Mode);
    // The length is applied after the base init, so the initial label is never cut to it.
    mMaxLength = length;
    mIgnore = ignore;
}

void TTextEdit::Draw()
{
    JoinTabGroup();
    TText::Draw();
}

bool TTextEdit::OnAnimate()
{
    // Each tick recomputes the display; TText::SetText ignores an unchanged display, and the
    // screen is invalidated here only when the blink phase flips.
    RebuildDisplay();
    return true;
}

void TTextEdit::SetText(const TString& text)
{
    mText = text;
    // The cursor goes to the byte length, that is, the end of the text.
    mCursor = text.Length();
    RebuildDisplay();
}

void TTextEdit::SetPassword(bool on)
{
    mPassword = on;
    RebuildDisplay();
}

void TTextEdit::SetEditable(bool editable)
{
    mEditable = editable;
    RebuildDisplay();
}

void TTextEdit::RebuildDisplay()
{
    // There is one star per byte, so a two-byte character shows two stars; this keeps mCursor a
    // valid index into the starred string.
    const TString shown = mPassword ? TString(std::string(size_t(mText.Length()), '*').c_str()) : mText;
    TString display;
    TWindowManager* manager = GetWindowManager();
    if (manager && manager->GetFocusWindow() == this) {
        const bool visible = mBlink.GetTime() % kBlinkPeriodMs >= kBlinkHiddenMs;
        // The screen is invalidated only on a phase change; text changes are invalidated by
        // TText::SetText itself.
        if (visible != mCursorShown)
            manager->Invalidate();
        mCursorShown = visible;
        if (visible) {
            // Each half is escaped on its own, so only the inserted tag is read as markup.
            display = EscapeTextMarkup(shown.Mid(0, mCursor));
            // A read-only edit keeps the blink phase but shows no tag.
            if (mEditable)
                display += kCursorTag;
            display += EscapeTextMarkup(shown.Mid(unsigned(mCursor)));
        } else {
            display = EscapeTextMarkup(shown);
        }
    } else {
        display = EscapeTextMarkup(shown);
    }
    TText::SetText(display);
}

void TTextEdit::JoinTabGroup()
{
    if (mTabGroup)
        return;
    TModalWindow* modal = GetModalAncestor();
    // With no modal ancestor, nothing happens now and the join is tried again on the next call.
    if (!modal)
        return;
    // The animation repeats every kAnimationMs from now without catching up on missed ticks; these
    // ticks drive OnAnimate.
    StartAnimation(kAnimationMs, true, true, false);
    TextSpider spider(this);
    modal->VisitChildren(spider);
    // If no other group exists in the modal window, this edit starts a new one.
    mTabGroup = spider.mFound ? spider.mFound : std::make_shared<TTabGroup>();
    mTabGroup->push_back(this);
}

void TTextEdit::LeaveTabGroup()
{
    if (mTabGroup) {
        // The shared vector lives while any member holds it, so the last edit to leave frees it.
        std::erase(*mTabGroup, this);
        mTabGroup.reset();
    }
    DetachAnimation();
}

void TTextEdit::DeleteBeforeCursor()
{
    // The caller must ensure mCursor > 0. The cursor moves back by the byte count of the preceding
    // character, for example 2 for a two-byte character.
    const int length = int(os::PrevUtf8CharLength(Bytes(mText), size_t(mCursor)));
    mCursor -= length;
    mText.Erase(unsigned(mCursor), length);
}

bool TTextEdit::AcceptEdit(int kind, uint32_t character)
{
    switch (kind) {
    case kEditInsert:
        // Without utf8 the limit is in bytes: with the default of 10, a text of 9 bytes refuses
        // the next insert. With utf8 on, AcceptChar has already checked the count in characters.
        if (mUtf8 || mText.Length() + 1 < mMaxLength)
            return true;
        // The refusal goes through the virtual method, so an override hears about it.
        AcceptEdit(kEditRefused, character);
        return false;
    case kEditMove:
    case kEditPaste:
        return true;
    default:
        // Enter, Tab and refusal notifications return false by default; on a refused Tab,
        // HandleText moves the focus.
        return false;
    }
}

bool TTextEdit::AcceptChar(int kind, uint32_t codePoint)
{
    if (kind == kEditInsert) {
        // The count is in characters: with a length of 3, three two-byte characters refuse a
        // fourth.
        bool refused = mUtf8 && os::CountUtf8Chars(Bytes(mText), size_t(mText.Length())) >= size_t(mMaxLength);
        if (!refused && GetLayout()) {
            const TVectorFont* font = LoadVectorFont(GetLayout()->GetFont());
            const TVectorFont* fallback = LoadVectorFont(kFallbackFont);
            // A character is refused only if neither the layout's font nor the fallback has its
            // glyph; a font that fails to load counts as lacking it.
            refused = (!font || font->FindGlyph(codePoint) < 0) && (!fallback || fallback->FindGlyph(codePoint) < 0);
        }
        if (refused) {
            // Non-ASCII refusals go through AcceptChar so an override sees the code point; from
            // there they reach AcceptEdit as a space.
            if (codePoint > 127)
                AcceptChar(kEditRefused, codePoint);
            else
                AcceptEdit(kEditRefused, codePoint);
            return false;
        }
    }
    // AcceptEdit receives ASCII as it is and any code point from 128 up as a space.
    return AcceptEdit(kind, codePoint < 128 ? codePoint : ' ');
}

bool TTextEdit::AcceptText(int kind, const TString& text)
{
    return AcceptChar(kind, FirstCodePoint(text));
}

void TTextEdit::NotifyChanged()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->PostMessage(new TMessage(kTextEditChanged, GetName(), nullptr));
}

bool TTextEdit::OnText(const TString& utf8)
{
    const bool consumed = HandleText(utf8);
    // The byte is remembered only for a refused single-byte text; a consumed or longer text clears
    // it.
    mRefusedByte = !consumed && utf8.Length() == 1 ? static_cast<unsigned char>(utf8.CharAt(0)) : -1;
    return consumed;
}

bool TTextEdit::OnChar(unsigned char c)
{
    // The character of a text this edit refused a moment ago: refusing it
    // again would tell AcceptEdit twice.
    if (mRefusedByte == c) {
        mRefusedByte = -1;
        return false;
    }
    mRefusedByte = -1;
    // The character is handled as a one-byte text, exactly as OnText would handle it.
    const char text[2] = {static_cast<char>(c), 0};
    return HandleText(text);
}

bool TTextEdit::HandleText(const TString& text)
{
    // A read-only edit consumes nothing, so these events go on to other handlers.
    if (!mEditable || text.Length() == 0)
        return false;
    const auto first = static_cast<unsigned char>(text.CharAt(0));
    bool consumed = false;
    if (first == kBackspace) {
        if (mCursor > 0) {
            consumed = AcceptEdit(kEditMove, kBackspace);
            if (consumed) {
                DeleteBeforeCursor();
                RebuildDisplay();
            }
        } else {
            // Backspace at the start is a refusal; it counts as consumed only if the hook accepts
            // kEditRefused.
            consumed = AcceptText(kEditRefused, text);
        }
    } else if (first == kTab) {
        consumed = AcceptText(kEditTab, text);
        // Tab moves the focus only when the hook refuses it.
        if (!consumed && mTabGroup)
            FocusNextInGroup();
    } else if (first == kEnter) {
        consumed = AcceptText(kEditEnter, text);
    } else {
        // Control bytes are never inserted, and bytes from 128 up only when password or utf8 is
        // on.
        if (first < 32 || (first >= 128 && !mPassword && !mUtf8))
            return false;
        // A character in the ignore set is swallowed: it is reported as consumed and the change
        // message is still posted, but the text does not change.
        if (mIgnore.Length() > 0 && mIgnore.Find(text) >= 0) {
            consumed = true;
        } else {
            consumed = AcceptText(kEditInsert, text);
            if (consumed) {
                // Only the first character of a longer text goes in.
                const int length = Utf8CharLength(text.CStr());
                const TString character = text.Mid(0, length);
                mText = mText.Mid(0, mCursor) + character + mText.Mid(unsigned(mCursor));
                mCursor += character.Length();
                RebuildDisplay();
            }
        }
    }
    if (consumed)
        NotifyChanged();
    return consumed;
}

void TTextEdit::FocusNextInGroup()
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return;
    const TTabGroup& group = *mTabGroup;
    auto self = std::find(group.begin(), group.end(), this);
    // If this edit is not in the group, counting starts from index 0.
    const size_t at = self == group.end() ? 0 : size_t(self - group.begin());
    // For example, in a group of three with this edit at index 2, indexes 0 and then 1 are tried,
    // never this edit itself.
    for (size_t step = 1; step < group.size(); ++step) {
        TTextEdit* next = group[(at + step) % group.size()];
        // Hidden edits and edits under a different modal window are skipped.
        if (next->IsShown() && next->GetModalAncestor() == GetModalAncestor()) {
            manager->SetFocusWindow(next);
            return;
        }
    }
    // When no other edit qualifies, the focus goes back to this edit.
    manager->SetFocusWindow(this);
}

bool TTextEdit::OnKeyDown(unsigned char key, int modifiers)
{
    mRefusedByte = -1;
    JoinTabGroup();
    // Modified keys that the edit does not use are left unconsumed for others; unmodified keys are
    // swallowed.
    const bool modified = (modifiers & (kModControl | kModAlt | kModExtended)) != 0;
    if (key == KeyOf(kKeyLeft)) {
        if (mCursor == 0) {
            // At the start, Left is refused but still consumed.
            AcceptEdit(kEditRefused, key);
            return true;
        }
        if (!AcceptEdit(kEditMove, key))
            return !modified;
        mCursor -= int(os::PrevUtf8CharLength(Bytes(mText), size_t(mCursor)));
        RebuildDisplay();
        return true;
    }
    if (key == KeyOf(kKeyRight)) {
        if (mCursor >= mText.Length()) {
            AcceptEdit(kEditRefused, key);
            return true;
        }
        if (!AcceptEdit(kEditMove, key))
            return !modified;
        // The cursor steps at least one byte, even over a byte that Utf8CharLength rejects, and
        // never past the end.
        mCursor = std::min(mText.Length(), mCursor + std::max(1, Utf8CharLength(mText.CStr() + mCursor)));
        RebuildDisplay();
        return true;
    }
    if (key == KeyOf(kKeyDelete)) {
        if (mCursor >= mText.Length()) {
            AcceptEdit(kEditRefused, key);
            return true;
        }
        // Delete is not put to AcceptEdit; it removes one character after the cursor, and the
        // cursor stays where it is.
        mText.Erase(unsigned(mCursor), std::max(1, Utf8CharLength(mText.CStr() + mCursor)));
        RebuildDisplay();
        NotifyChanged();
        return true;
    }
    // The key is read as signed, so keys from 128 up are negative and go on to the paste check,
    // while printable keys above 'Z' are left to the character events.
    if (static_cast<signed char>(key) > 'Z')
        return false;
    const bool paste = (key == 'V' && (modifiers & kModControl)) || key == KeyOf(kKeyInsert);
    // If the hook refuses or the clipboard gives nothing, the result falls to the modifier rule
    // below.
    if (paste && AcceptChar(kEditPaste, 0) && Paste())
        return true;
    return !modified;
}

bool TTextEdit::Paste()
{
    TPlatform* platform = TPlatform::GetInstance();
    const TString clipboard = platform ? platform->GetClipboardText() : TString();
    if (clipboard.Length() == 0)
        return false;
    const unsigned char* bytes = Bytes(clipboard);
    const size_t length = size_t(clipboard.Length());
    // Without UTF-8 only single-byte characters may come in.
    if (!mUtf8 && std::any_of(bytes, bytes + length, [](unsigned char b) { return b >= 0xC0; }))
        return false;
    size_t cut = 0;
    // The loop counts character starts (non-continuation bytes) and stops at the start of
    // character mMaxLength + 1; with a length of 3, "abcd" is cut to "abc".
    for (int characters = 0; cut < length; ++cut) {
        if ((bytes[cut] & 0xC0) != 0x80 && ++characters > mMaxLength)
            break;
    }
    TString pasted = clipboard.Mid(0, int(cut));
    for (size_t at = 0; at < size_t(mIgnore.Length());) {
        const int n = std::max(1, Utf8CharLength(mIgnore.CStr() + at));
        // Every occurrence of each ignored character is removed, one ignored character at a time.
        pasted.Replace(mIgnore.Mid(unsigned(at), n), "", TString::kAllOccurrences);
        at += size_t(n);
    }
    // Control bytes dropped into a growing buffer: a string appended byte by
    // byte is copied whole at every byte, and an edit may allow long texts.
    std::string result;
    for (const char* p = pasted.CStr(); *p; ++p)
        if (static_cast<unsigned char>(*p) >= 32)
            result += *p;
    // The whole text is replaced rather than inserted at the cursor, and SetText puts the cursor
    // at the end.
    SetText("");
    if (!result.empty()) {
        AcceptChar(kEditInsert, ' ');
        SetText(TString(result.data(), int(result.size())));
    }
    // The change is posted even when cleaning left the text empty.
    NotifyChanged();
    return true;
}
