/*
 * Wraps the engine's text edit with typing sounds, an optional one-time wipe of the starting text
 * and a named window that shows only while the text is not empty. The constructor loads sounds 1
 * to kTypingSounds into the asset map, and AcceptEdit picks one of them at random for each insert.
 * Init arms the wipe only when "clearinitial" is set; the first mouse-up or edit after that
 * empties the text. Because AcceptEdit runs before the edit is applied, UpdateEnableWindow is
 * given the coming change as a delta.
 */
#include "game/frontend/customtextedit.h"

#include "core/os/system/unicode.h"
#include "core/sound/sound.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowstyle.h"

#include <memory>

namespace {

// The character code that comes with a kEditMove edit when backspace is pressed.
constexpr uint32_t kBackspace = 8;

} // namespace

TCustomTextEdit::TCustomTextEdit()
{
    // Numbered from 1 so the names match the 1-based numbers AcceptEdit formats.
    for (int n = 1; n <= kTypingSounds; ++n)
        mSounds.AddAsset(TString::Format(kTypingSoundFormat, n), nullptr, false);
}

TCustomTextEdit::~TCustomTextEdit() = default;

TWindow* TCustomTextEdit::Create()
{
    return new TCustomTextEdit();
}

void TCustomTextEdit::Init(TWindowStyle& style)
{
    // mInitialCleared starts true, so the wipe is armed only when the style asks for it.
    if (style.GetBool("clearinitial", false))
        mInitialCleared = false;
    mEnableWindow = style.GetString("enablewindow", "");
    TTextEdit::Init(style);
}

bool TCustomTextEdit::OnMouseUp(const TPoint& point)
{
    // The arming click is used up: it returns true without reaching the base, so it does not place
    // the cursor.
    if (!mInitialCleared) {
        ClearInitialText();
        return true;
    }
    return TTextEdit::OnMouseUp(point);
}

bool TCustomTextEdit::AcceptEdit(int kind, uint32_t character)
{
    // Cleared before the base check, so even a refused edit wipes the initial text.
    ClearInitialText();
    if (!TTextEdit::AcceptEdit(kind, character))
        return false;
    if (kind == kEditInsert) {
        // The random real is scaled by kTypingSounds and shifted to start at 1: 0.6 gives int(2.4)
        // + 1 = 3, which formats as "..._03.ogg".
        const int n = int(mRandom.NextReal() * kTypingSounds) + 1;
        PlayTypingSound(TString::Format(kTypingSoundFormat, n));
        // The character is not in the text yet, so +1 counts it ahead of time.
        UpdateEnableWindow(1);
    } else if (kind == kEditMove && character == kBackspace) {
        // The backspace takes a whole character, which is more than one
        // byte outside ASCII.
        const TString text = GetText();
        // The byte length of the character just before the cursor: 2 for "é", so the delta is -2.
        const size_t removed =
            os::PrevUtf8CharLength(reinterpret_cast<const unsigned char*>(text.CStr()), size_t(GetCursor()));
        UpdateEnableWindow(-int(removed));
    }
    return true;
}

void TCustomTextEdit::PlayTypingSound(const TString& name)
{
    if (std::shared_ptr<TSound> sound = GetSound(mSounds, name))
        sound->Play(false);
}

void TCustomTextEdit::ClearInitialText()
{
    if (mInitialCleared)
        return;
    mInitialCleared = true;
    SetText("");
}

void TCustomTextEdit::UpdateEnableWindow(int delta)
{
    // An empty name means no enable window was configured.
    if (mEnableWindow.Length() == 0)
        return;
    TModalWindow* modal = GetModalAncestor();
    TWindow* window = modal ? modal->FindChild(mEnableWindow, -1) : nullptr;
    if (!window)
        return;
    const uint32_t flags = window->GetFlags();
    // Example: text "a" followed by a backspace gives 1 - 1 = 0, so the window hides; text "ab"
    // gives 1, so it stays shown.
    window->SetFlags(GetText().Length() + delta > 0 ? flags | kWindowVisible
                                                    : flags & ~uint32_t(kWindowVisible));
    // Redraws so the change in visibility appears.
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}
