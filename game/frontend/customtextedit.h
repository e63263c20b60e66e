#pragma once
// The game's text edit, registered under the engine's window type
// "TextEdit" so every window script made after start-up gets it. On top of
// the engine's edit it clicks one of four typing sounds for each accepted
// character, can throw away its initial text on the first click or key
// ("clearinitial"), and shows a named window of its modal window only while
// its text is not empty ("enablewindow": an OK button, say).
//
// Edits are checked before they happen, so the enable window is updated
// with the change about to be applied (+1 for a character, -1 for a
// backspace). Main thread only.

#include "core/platform/assetmap.h"
#include "core/platform/mersennetwister.h"
#include "core/platform/tstring.h"
#include "core/windows/widgets/textedit.h"

#include <cstdint>

class TCustomTextEdit : public TTextEdit {
public:
    static constexpr int kTypingSounds = 4;
    // One %02d for the sound's number, 1 to kTypingSounds.
    static constexpr const char* kTypingSoundFormat = "audio/sfx/sfx_typing_%02d.ogg?group=1000";

    // Loads the typing sounds into the sound map.
    TCustomTextEdit();
    ~TCustomTextEdit() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TCustomTextEdit::Create; }
    TString GetClassName() const override { return "TCustomTextEdit"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TTextEdit::IsKindOf(id); }

    // "clearinitial" (false) and "enablewindow" (""), then the engine
    // edit's keys.
    void Init(TWindowStyle& style) override;
    // The first click only clears the initial text.
    bool OnMouseUp(const TPoint& point) override;
    bool AcceptEdit(int kind, uint32_t character) override;

    bool IsInitialTextCleared() const { return mInitialCleared; }
    const TString& GetEnableWindowName() const { return mEnableWindow; }

protected:
    // Plays the named typing sound once; a sound that cannot be loaded is
    // skipped (the asset map logs it).
    virtual void PlayTypingSound(const TString& name);

private:
    // Clears the text the window started with, once.
    void ClearInitialText();
    // Shows the enable window while the text length plus `delta` is above
    // 0, hides it otherwise.
    void UpdateEnableWindow(int delta);

    TAssetMap mSounds;
    MersenneTwister mRandom;
    bool mInitialCleared = true;
    TString mEnableWindow;
};
