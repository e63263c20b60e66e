/*
 * Runs conversations in a dialogue window. Every live TDialogue registers in gLenders and binds
 * "conversationAdvance", which advances the newest one. StartConversation resets the message count
 * and calls Advance. Advance builds a string-table label from the id, speaker and message number,
 * and tries each other speaker when that label is missing. When no speaker has the message, the
 * continuation runs once under the mEnding guard, and the backdrop and dialogue windows are
 * unlinked and deleted.
 */
#include "game/windows/dialogue.h"

#include "core/graphics/textures/texture.h"
#include "core/platform/platform.h"
#include "core/platform/stringtable.h"
#include "core/script/luabinding.h"
#include "core/script/script.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
#include "game/windows/scriptglobal.h"

#include "lua.h"

namespace {

// "conversationAdvance" reaches the newest living dialogue; an older one
// answers again once the newer has gone.
TScriptGlobalLenders<TDialogue> gLenders;

void AdvanceNewest()
{
    if (TDialogue* newest = gLenders.Newest())
        newest->Advance();
}

void BindAdvance(bool bound)
{
    // Binding null clears the global, so the script can no longer reach a dialogue.
    BindWindowScriptGlobal("conversationAdvance", bound ? &AdvanceNewest : nullptr);
}

TStringTable* Strings()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetStringTable() : nullptr;
}

TString LookUp(const TString& label)
{
    TStringTable* table = Strings();
    // Without a platform or string table, the result is kMissingText, which Found treats as
    // absent.
    return table ? table->GetStringWithArgs(label, "", "", "", "", "") : TString(TDialogue::kMissingText);
}

// The end of a conversation is the first line the table lacks: asked
// first, so looking for it leaves no missing-label line in the log.
TString LookUpLine(const TString& label)
{
    TStringTable* table = Strings();
    // Without a string table every line reads as missing, so Advance ends the conversation at its
    // first message.
    return table && table->Has(label) ? LookUp(label) : TString(TDialogue::kMissingText);
}

bool Found(const TString& text)
{
    // Only an exact match with kMissingText counts as absent.
    return !(text == TDialogue::kMissingText);
}

} // namespace

TDialogue::TDialogue()
{
    gLenders.Add(this);
    BindAdvance(true);
}

TDialogue::~TDialogue()
{
    // A continuation still held here is destroyed without running.
    mContinuation.reset();
    // The global is unbound only when Remove answers true.
    if (gLenders.Remove(this))
        BindAdvance(false);
}

TWindow* TDialogue::Create()
{
    return new TDialogue();
}

TWindow* TDialogue::FindCompanion(const char* name) const
{
    return GetParent() ? GetParent()->FindChild(name, -1) : nullptr;
}

void TDialogue::StartConversation(const TString& id, std::unique_ptr<FncContinue> continuation)
{
    mConversationId = id;
    // Starting from 0, the ++ in Advance makes the first message 1. mSpeaker is not reset, so the
    // previous speaker is tried first.
    mMessage = 0;
    // Replacing mContinuation destroys any earlier continuation unrun.
    mContinuation = std::move(continuation);
    ShowConversationWindows(true);
    Advance();
}

void TDialogue::Advance()
{
    TWindow* text = FindCompanion("convTxt");
    TScriptLabel* label = AsScriptWidget<TScriptLabel>(text);
    // While mEnding is set, any Advance returns without change, including one reached from inside
    // the continuation.
    if (!label || mEnding)
        return;
    text->SetFlags(text->GetFlags() | kWindowVisible);
    ++mMessage;
    // For example, with id "intro", speaker 1 and message 1, the label is "introc1m1".
    TString found = LookUpLine(TString::Format("%sc%dm%d", mConversationId.CStr(), mSpeaker, mMessage));
    if (!Found(found)) {
        const int first = mSpeaker;
        for (;;) {
            // This wraps 10 to 1 and tries each other speaker once. Starting at 3, it tries 4
            // through 10, then 1 and 2, and stops at 3 again, where mSpeaker stays if no label
            // exists.
            mSpeaker = mSpeaker == kCharacterCount ? 1 : mSpeaker + 1;
            if (mSpeaker == first)
                break;
            found = LookUpLine(TString::Format("%sc%dm%d", mConversationId.CStr(), mSpeaker, mMessage));
            if (Found(found))
                break;
        }
    }
    if (!Found(found)) {
        // The continuation may start another conversation on this window;
        // it stays owned here and goes with the window.
        mEnding = true;
        if (FncContinue* continuation = mContinuation.get())
            continuation->Run();
        mEnding = false;
        ShowConversationWindows(false);
        return;
    }
    label->SetLabel(found);
    ShowPortrait(mSpeaker);
}

void TDialogue::ShowPortrait(int character)
{
    if (TScriptImage* image = AsScriptWidget<TScriptImage>(FindCompanion("convMugShotImg")))
        image->SetImage(TTexture::Get(TString::Format("conversation/character%d", character)), 1.0f);
}

void TDialogue::ShowConversationWindows(bool show)
{
    TWindow* parent = GetParent();
    if (!parent)
        return;
    TWindowManager* manager = GetWindowManager();
    // The dialogue itself can be one of these windows. Deferred deletion through the manager
    // avoids destroying it while it is still running.
    for (const char* name : {"convBg", "Dialogue"}) {
        TWindow* window = parent->FindChild(name, -1);
        if (!window)
            continue;
        if (show) {
            window->SetFlags(window->GetFlags() | kWindowVisible);
            continue;
        }
        window->SetFlags(window->GetFlags() & ~uint32_t(kWindowVisible));
        // The window is unlinked first, so its parent no longer reaches it before deletion.
        if (TWindow* owner = window->GetParent())
            owner->RemoveChild(window);
        if (manager)
            manager->DeleteWindowLater(window);
        else if (window != this)
            delete window;
    }
}

void TDialogue::ShowHelp(const char* label)
{
    TWindow* text = FindCompanion("convTxt");
    TScriptLabel* target = AsScriptWidget<TScriptLabel>(text);
    if (!target)
        return;
    text->SetFlags(text->GetFlags() | kWindowVisible);
    // This uses LookUp without the Has check, so a missing label shows whatever the table answers
    // for it. mSpeaker and mMessage are untouched.
    target->SetLabel(LookUp(label));
    ShowPortrait(2);
}
