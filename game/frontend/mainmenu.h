#pragma once
// The title screen: starts the menu music, animates the decorations its
// style names ("AnimTex<n>" at "AnimX<n>", "AnimY<n>"), and lends the script
// "SetWelcomeName()" (the welcome line and which of "newGame", "continue",
// "changeplayer" show) and "StartGame(script)" (a fade-out towards the
// script). The screen root stops filling the background for good.
//
// Main thread only.

#include "core/windows/window.h"

#include <memory>

class TSprite;

class TMainMenu : public TWindow {
public:
    // The music and the script functions.
    TMainMenu();
    // Clears the script functions when they are still this menu's.
    ~TMainMenu() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TMainMenu::Create; }
    TString GetClassName() const override { return "TMainMenu"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // The base Init, then the decorations.
    void Init(TWindowStyle& style) override;
    // Draws the decorations and keeps the screen redrawing while they move.
    void Draw() override;

    void SetWelcomeName();
    void StartGame(const TString& script);

    const std::shared_ptr<TSprite>& GetDecorations() const { return mDecorations; }

private:
    void Show(TWindow* under, const char* name, bool shown);

    std::shared_ptr<TSprite> mDecorations;
};
