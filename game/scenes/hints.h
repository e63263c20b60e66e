#pragma once
// The hint counter ("Hints"): shows the player's hints in its text
// "numHints", a button "hint<n>" (n from 0) for each hint left, and owns
// the script function ShowHint, which spends one and asks the scene for a
// hint ("ShowHint" message). The newest living counter is bound; when it
// goes, the one before it takes over, and the function goes with the last.
// Every living counter follows each change of the player's count, whoever
// makes it: the profile tells them. Main thread only.

#include "core/windows/window.h"

class THints : public TWindow {
public:
    THints();
    ~THints() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &THints::Create; }
    TString GetClassName() const override { return "THints"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void PostInit(TWindowStyle& style) override;

    // "numHints" := the player's hint count; the buttons "hint<n>" show
    // for n below it and hide from it on.
    void UpdateCount();
    // The script function's work for this counter.
    void ShowHint();
};
