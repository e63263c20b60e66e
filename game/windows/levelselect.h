#pragma once
// The map from which the player opens the five main scenes. Its level
// script places one button per scene, named after the scene's script
// ("find/<scene>/<scene>.lua"). At PostInit it sorts the scenes by the
// player's solved list: scenes 1 and 2 are open from the start, 3 and 4
// after two solved scenes, 5 after four; an open scene that is solved is
// finished (its button hidden, a "<button>_done" picture in its place),
// other scenes are locked (hidden). With all five solved every button
// opens again. "NextLevel(script)" fades out towards a scene.
//
// Main thread only.

#include "game/windows/gamewindow.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TLevelSelect : public TGameWindow {
public:
    static constexpr std::array<const char*, 5> kScenes = {"study", "garden", "cellar", "office", "pub"};

    // Binds "NextLevel" to this window.
    TLevelSelect();
    // Clears "NextLevel" when no other level select lives.
    ~TLevelSelect() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TLevelSelect::Create; }
    TString GetClassName() const override { return "TLevelSelect"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Sorts the scenes and hides or marks the buttons, then the layout; no
    // interface and no timer.
    void PostInit(TWindowStyle& style) override;
    // The game window's draw, then the done markers.
    void Draw() override;
    // Only the level's own animations and effects move on the map: its
    // plaques and texts mark the screen themselves when they change, and
    // the done markers stand still.
    bool IsAnythingMoving() override { return HasLevelAnimations(); }
    int GetScore() override { return 0; }
    bool IsPlayedLevel() const override { return false; }
    // For a test harness: "levelselect", then "begun 0|1": once begun, the
    // map's fade-in has started and, when it is gone, the plaques take
    // clicks.
    TString DescribeState() const override;

    // The scene's next level := `script`; the fade towards it; 3 hints.
    void NextLevel(TString script);

    // The lists for `solved` (in solved order): open and finished scenes.
    static void SortScenes(const std::vector<std::string>& solved, std::vector<std::string>& available,
                           std::vector<std::string>& finished);
    // The scene key of a button name: "a/b/c.lua" -> "c".
    static std::string SceneKey(const std::string& buttonName);

    const std::shared_ptr<TSprite>& GetMarkers() const { return mMarkers; }

private:
    std::shared_ptr<TSprite> mMarkers;
};
