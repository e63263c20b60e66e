#pragma once
// The hidden-object mode: the scene's special objects and ten randomly
// drawn names of ordinary objects are to be found by clicking them. Every
// find shows an effect and plays its sound; a wrong click costs time in
// timed mode, two finds within five seconds give time back, and the level
// completes when every listed object but the hints and prints is found.
// "ShowHint" and "ShowFreeHint" messages mark the objects left; after
// 90 s without a find the scene gives a free hint. In the first scene the
// dialogue shows three help texts once each: when the player seems stuck,
// how hints work, and what a fingerprint is. Window type
// "HiddenObjectGame". Main thread only.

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
    // After a long idle time: "ShowFreeHint" to this window, idle reset.
    void CheckFreeHint();
    // The help texts, each at most once and never over a dialogue; the
    // stuck and hint texts wait for the timer's help delay.
    void ShowStuckTipOnce();
    void ShowHintTipOnce();
    void ShowPrintTipOnce(const TString& displayName);
    bool AreTipsShown() const { return mStuckTipShown && mHintTipShown && mPrintTipShown; }
    const CEphemeralSprite* GetFreeHintEffect() const { return mFreeHintEffect.get(); }
    const CEphemeralSprite* GetHintEffect() const { return mHintEffect.get(); }
    // Where the last wrong click that cost time was, marked for the player.
    const CEphemeralSprite* GetMissEffect() const { return mMissEffect.get(); }
    // Found hints count for good once the scene is finished.
    void KeepHintObjects();
    // For a test harness: "hidden", "solved 0|1", then "popup 1" while a
    // conversation or the key item's popup lies over the scene (Enter
    // moves it on) or "busy 1" while another window does, "picture PSD",
    // "origin X Y" (the game pixel of the picture's top-left corner), and
    // "object CX CY NEEDS" for each object still to find, hints and prints
    // not counted: its centre on the picture, NEEDS 1 when it wants an
    // item first.
    TString DescribeState() const override;

protected:
    void SelectObjects() override;
    void OnObjectPicked(CPickableObject& object, int x, int y) override;
    void OnWrongClick(int x, int y) override;
    void OnTexturesLost() override;
    // Play begins: the HUD lists the objects.
    void OnLevelBegun() override;
    // The free hint and the help texts, outside the frame as they open
    // windows; before play begins the help delay is held back.
    bool UpdateGame() override;
    // True while an effect shows, the HUD's prints panel slides or its
    // print blinks, the level has looping animations or particles, the
    // textures wait for their rebuild, or a dialogue, torch or silhouette
    // lies over the scene; otherwise the scene stands still, and whatever
    // else changes marks the screen itself (the countdown's text, hovers,
    // finds).
    bool IsAnythingMoving() override;

private:
    // Shows `effect` on every object with a visible sprite that passes
    // `listed`; with a sound, plays it once for each.
    template <class F> void MarkObjects(CEphemeralSprite& effect, F listed, const char* sound);

    std::shared_ptr<TSprite> mEffectsRoot;
    std::unique_ptr<CEphemeralSprite> mFingerprintEffect;
    std::unique_ptr<CEphemeralSprite> mExtraHintEffect;
    std::unique_ptr<CEphemeralSprite> mFreeHintEffect;
    std::unique_ptr<CEphemeralSprite> mHintEffect;
    std::unique_ptr<CEphemeralSprite> mMissEffect;
    std::unique_ptr<CEphemeralMovingSprite> mFindEffect;
    void RestartHelpDelayUnlessTipsDone();

    uint32_t mLastFind = 0;
    bool mFoundOnce = false;
    bool mLevelBegun = false;
    // Set: shown already, or not to be shown in this scene.
    bool mStuckTipShown = true;
    bool mHintTipShown = true;
    bool mPrintTipShown = true;
};
