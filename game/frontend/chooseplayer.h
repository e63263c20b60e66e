#pragma once
// The player selection screen. Its script lays out radio buttons
// "button0".."button9" and defines UpdatePlayerChoices(current, count,
// names); this window lends the script "SetPlayerChoices()" (which calls it
// with the stored players, the names as values), "GetCurrentSelectedUser()"
// (the first button toggled on, 0 when none is) and
// "GetSelectedPlayerName()". Creating, switching and deleting players are
// the profile's own script functions.
//
// Main thread only.

#include "core/windows/window.h"

class TChoosePlayer : public TWindow {
public:
    static constexpr int kButtons = 10;

    // Binds the three script functions.
    TChoosePlayer();
    // Clears them when they are still this screen's.
    ~TChoosePlayer() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TChoosePlayer::Create; }
    TString GetClassName() const override { return "TChoosePlayer"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void SetPlayerChoices();
    int GetCurrentSelectedUser();
    TString GetSelectedPlayerName();
};
