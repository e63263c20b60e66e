#pragma once
// "PairsWindow": the card-pairs game. Eight faces, each dealt twice, lie
// face down on a 4 × 4 layout, a little scattered and tilted; two equal
// faces turned one after the other stay up with a short sparkle, unequal
// ones turn back at the next click. The level completes when all sixteen
// are up. Level keys: "CardBack" and "Card01" to "Card08". A level with a
// card picture that does not load is refused: no cards, clicks ignored.

#include "game/minigames/rules/pairsrules.h"
#include "game/windows/gamewindow.h"

#include <array>
#include <memory>

class TSprite;

class CPairsGame : public TGameWindow {
public:
    static constexpr uint32_t kMatchEffectMs = CPairsRules::kMatchEffectMs;

    CPairsGame();
    ~CPairsGame() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CPairsGame::Create; }
    TString GetClassName() const override { return "CPairsGame"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void PostInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    void InitGame(TWindowStyle& style) override;
    int GetScore() override;
    // The board for the test harness (see minigame::DescribeHeader).
    TString DescribeState() const override;

    const CPairsRules* GetRules() const { return mRules.get(); }
    // The card of a slot (its centre is its position); null when refused.
    TSprite* GetCard(int slot) const { return mCards[size_t(slot)].get(); }

private:
    std::unique_ptr<CPairsRules> mRules;
    std::shared_ptr<TSprite> mRoot;
    std::array<std::shared_ptr<TSprite>, CPairsRules::kSlotCount> mCards;
    std::shared_ptr<TSprite> mBack;
    std::shared_ptr<TSprite> mEffectRoot;
    std::shared_ptr<TSprite> mEffects[2];
    bool mEffectShown = false;
    uint32_t mMatchTime = 0;
};
