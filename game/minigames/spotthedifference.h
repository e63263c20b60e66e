#pragma once
// "SpotTheDifference": a layered PSD scene shows two versions of a picture;
// every difference is a pair of objects named alike but for the last
// letter ("…a" and "…b"). A click on either finds the pair: both get a
// circle, the "remainingDiffs" text counts, finds within 5 seconds of each
// other earn 15 seconds. A click on nothing costs time and shows a cross.
// "ShowHint" sparkles on a difference not yet found. A scene whose objects
// do not all pair up is refused: clicks do nothing.

#include "game/minigames/rules/spotdiffrules.h"
#include "game/scenes/pickableobjectgame.h"

#include <memory>
#include <vector>

class TAnimatedSprite;
class TSprite;

class CSpotTheDifference : public CPickableObjectGame {
public:
    static constexpr uint32_t kHintMs = 2000;
    static constexpr int kFindBonusSeconds = 15;

    CSpotTheDifference();
    ~CSpotTheDifference() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CSpotTheDifference::Create; }
    TString GetClassName() const override { return "CSpotTheDifference"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void PostInit(TWindowStyle& style) override;
    // The scene, then the circles, the cross while it plays and the hint.
    void Draw() override;
    // "ShowHint".
    bool OnMessage(TMessage* message) override;
    int GetScore() override;
    TString DescribeState() const override;

    // Null when the level was refused.
    const CSpotDiffRules* GetRules() const { return mRules.get(); }
    // The scene object of a rules index.
    CPickableObject* GetObject(int index) const { return mObjects[size_t(index)]; }
    size_t GetMarkCount() const;
    const TAnimatedSprite& GetCross() const { return *mCross; }
    bool IsHintShown() const { return mHintShown; }
    // The two hint sparkles' positions.
    TPoint GetHintPosition(int effect) const;

protected:
    void OnObjectPicked(CPickableObject& object, int x, int y) override;
    void OnWrongClick(int x, int y) override;
    // Loads the scene again; the pairs found stay found.
    void OnTexturesLost() override;

private:
    // The rules take the scene's objects; false when they do not pair up.
    bool LoadObjects();
    void UpdateCounter();
    void AddCircle(const CPickableObject& object);
    // Some object of the scene still shows its sprite; a scene where none
    // does has nothing left to find.
    bool AnyObjectShown() const;

    std::shared_ptr<TSprite> mHintRoot;
    std::shared_ptr<TSprite> mHintEffects[2];
    bool mHintShown = false;
    uint32_t mHintTime = 0;
    std::shared_ptr<TSprite> mMarks;
    std::shared_ptr<TAnimatedSprite> mCross;
    std::unique_ptr<CSpotDiffRules> mRules;
    std::vector<CPickableObject*> mObjects;
};
