#pragma once
// "FlipsawWindow": the swapping-tiles game. The level's picture is cut into
// a grid of tiles and scrambled; two clicks exchange two tiles, a tile that
// lands home sparkles, and the level completes when every tile is home.
// Level keys: "TileTexture", "gridXSize", "gridYSize" (5 each), "xOrigin",
// "yOrigin" (the display centre). A level without a usable picture is
// refused: no tiles, clicks ignored.

#include "game/minigames/rules/flipsawrules.h"
#include "game/minigames/tilepicture.h"
#include "game/windows/gamewindow.h"

#include <memory>

class TSprite;

class CFlipsaw : public TGameWindow {
public:
    // How long a hint effect stays after a tile lands home.
    static constexpr uint32_t kHintMs = 2000;

    CFlipsaw();
    ~CFlipsaw() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CFlipsaw::Create; }
    TString GetClassName() const override { return "CFlipsaw"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void InitGame(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    int GetScore() override;
    // The board for the test harness (see minigame::DescribeHeader).
    TString DescribeState() const override;

    // For tests and tools: the rules behind the tiles, null when refused.
    const CFlipsawRules* GetRules() const { return mRules.get(); }
    const CTilePicture& GetPicture() const { return mPicture; }

private:
    struct THint {
        std::shared_ptr<TSprite> mSprite;
        uint32_t mShownAt = 0;
        bool mShown = false;
    };

    void LayOut();
    void ShowHint(THint& hint, const GamePiece& piece);

    std::unique_ptr<CFlipsawRules> mRules;
    CTilePicture mPicture;
    THint mHints[2];
};
