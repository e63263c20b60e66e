#pragma once
// The options screen: shows the full-screen state, the player's mute and
// countdown and the two volumes on its widgets ("fullscreen", "mutebox",
// "timedmode", "sfxlevelslider", "musiclevelslider"), applies slider moves
// to the sound groups at once (a click on a rail steps the volume), and
// lends the script "SaveVolumes()", which stores the sliders in the
// player's profile. The switches go through the profile's own script
// functions. The full-screen switch follows the display while the screen
// is open: Alt+Enter switches it from outside the screen.
//
// Main thread only.

#include "core/windows/window.h"

#include <memory>

class TOptions : public TWindow {
public:
    static constexpr int kEffectsGroup = 1000;
    static constexpr int kDefaultGroup = 0;
    static constexpr int kMusicGroup = 1001;
    // How far a click on a volume's rail moves it towards the click.
    static constexpr float kRailStep = 0.1f;

    // Binds "SaveVolumes" and listens for new displays.
    TOptions();
    // Clears "SaveVolumes" when it is still this screen's.
    ~TOptions() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TOptions::Create; }
    TString GetClassName() const override { return "TOptions"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Sets the widgets from the platform and the profile (the sliders not
    // silently, so their volumes apply at once); no fitting.
    void PostInit(TWindowStyle& style) override;
    // Slider moves: the effects or the music volume; a click on a rail
    // moves its volume a step towards the click.
    bool OnMessage(TMessage* message) override;
    // Once after each new display: the full-screen switch shows its mode.
    bool OnAnimate() override;

    void SaveVolumes();
    // The full-screen switch shows the display's present mode.
    void ShowFullScreen();

private:
    class TDisplayListener;
    std::unique_ptr<TDisplayListener> mDisplayListener;
};
