#pragma once
// The dialogue window: conversations between numbered characters, one
// message at a time with the speaker's portrait, advanced by the player
// (the script function "conversationAdvance"), and a few one-line help
// texts. It draws nothing itself: "scripts/dialogue.lua" creates it under
// one parent together with the text "convTxt", the portrait
// "convMugShotImg" and the backdrop "convBg", which it finds by name.
//
// Messages are string-table labels "<id>c<character>m<message>". Message
// numbers count through the whole conversation; the speaker of message n
// is the first character, from the current speaker upwards (wrapping from
// 10 to 1), whose label exists. The first number no character has ends the
// conversation: its continuation runs once, then the backdrop and the
// dialogue leave the tree and are deleted at the next event. So an id with
// no messages ends at once, which the level flow relies on.
//
// Main thread only.

#include "core/platform/tstring.h"
#include "core/windows/window.h"

#include <memory>

class TDialogue : public TWindow {
public:
    static constexpr int kCharacterCount = 10;
    // What the string tables answer for a label they lack.
    static constexpr const char* kMissingText = "#####";

    // An action run once when a conversation ends; the dialogue owns it.
    class FncContinue {
    public:
        virtual ~FncContinue() = default;
        virtual void Run() {}
    };

    // Binds "conversationAdvance" to this window (the newest wins).
    TDialogue();
    // Destroys an unrun continuation; clears "conversationAdvance" when no
    // other dialogue lives.
    ~TDialogue() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TDialogue::Create; }
    TString GetClassName() const override { return "TDialogue"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Starts conversation `id` (its first message at once); takes
    // `continuation` (may be null). A conversation in progress is
    // abandoned: its continuation is destroyed unrun. The speaker carries
    // over.
    void StartConversation(const TString& id, std::unique_ptr<FncContinue> continuation);
    // Shows the next message or ends the conversation. Nothing without a
    // "convTxt" text.
    void Advance();
    // Shows (visible) or removes (unlinked, deleted later) "convBg" and the
    // dialogue. Nothing without a parent.
    void ShowConversationWindows(bool show);

    // One-line help texts in "convTxt" with portrait 2; the conversation
    // state is left as it is.
    void ShowHintHelp() { ShowHelp("hintHelp"); }
    void ShowCompletelyStuckHint() { ShowHelp("completelyStuckHint"); }
    void ShowFingerprintHelp() { ShowHelp("fingerprintHelp"); }

    const TString& GetConversationId() const { return mConversationId; }
    int GetSpeaker() const { return mSpeaker; }
    int GetMessageNumber() const { return mMessage; }

private:
    void ShowHelp(const char* label);
    // The portrait of `character` in "convMugShotImg", when there is one.
    void ShowPortrait(int character);
    TWindow* FindCompanion(const char* name) const;

    std::unique_ptr<FncContinue> mContinuation;
    TString mConversationId = "dialogue";
    int mSpeaker = 1;
    int mMessage = 0;
    // Set while the continuation runs, so a nested end cannot run it again.
    bool mEnding = false;
};
