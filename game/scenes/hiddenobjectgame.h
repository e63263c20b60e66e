#pragma once
// The hidden-object mode: the scene's special objects and ten randomly
// drawn names of ordinary objects are to be found by clicking them. Every
// find shows an effect and plays its sound; a wrong click costs time in
// timed mode, two finds within five seconds give time back, and the level
// completes when every listed object but the hints and prints is found.
// "ShowHint" and "ShowFreeHint" messages mark the objects left. Window
// type "HiddenObjectGame". Main thread only.

#include "game/scenes/pickableobjectgame.h"

#include <cstdint>
#include <memory>

class CEphemeralSprite;
class CEphemeralMovingSprite;

class CHiddenObjectGame : public CPickableObjectGame {
public:
    static constexpr uint32_t kQuickFindMs = 5000;
    static constexpr int kQuickFindBonus = 15;
    static constexpr float kScoreWeight = 1000.0f;

    CHiddenObjectGame();
    ~CHiddenObjectGame() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CHiddenObjectGame::Create; }
    TString GetClassName() const override { return "CHiddenObjectGame"; }
    bool IsKindOf(WindowFactory id) const override
    {
        return id == GetFactory() || CPickableObjectGame::IsKindOf(id);
    }

    void InitGame(TWindowStyle& style) override;
    int GetScore() override { return ScoreFromTimer(0, kScoreWeight); }
    void Draw() override;
    bool OnMessage(TMessage* message) override;
    // Runs "scripts/hiddenGUI.lua" beside the level: the HUD.
    void CreateGUI(TWindowStyle& style) override;
    // Into the HUD's prints panel.
    void ShowPrint(const TString& print) override;

    // Listed objects still to find, hints and prints not counted.
    int CountRemaining() const;
    // Found hints count for good once the scene is finished.
    void KeepHintObjects();

protected:
    void SelectObjects() override;
    void OnObjectPicked(CPickableObject& object, int x, int y) override;
    void OnWrongClick(int x, int y) override;
    void OnTexturesLost() override;
    // Play begins: the HUD lists the objects.
    void OnLevelBegun() override;

private:
    // Shows `effect` on every object with a visible sprite that passes
    // `listed`; with a sound, plays it once for each.
    template <class F> void MarkObjects(CEphemeralSprite& effect, F listed, const char* sound);

    std::shared_ptr<TSprite> mEffectsRoot;
    std::unique_ptr<CEphemeralSprite> mFingerprintEffect;
    std::unique_ptr<CEphemeralSprite> mExtraHintEffect;
    std::unique_ptr<CEphemeralSprite> mFreeHintEffect;
    std::unique_ptr<CEphemeralSprite> mHintEffect;
    std::unique_ptr<CEphemeralMovingSprite> mFindEffect;
    uint32_t mLastFind = 0;
    bool mFoundOnce = false;
};
