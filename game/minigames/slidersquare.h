#pragma once
// "SquaresWindow": the sliding-squares game. The level's picture is cut into
// a grid with the last tile missing and shuffled by 100 random slides; a
// click on a tile beside the gap slides it in (gliding over a few ticks),
// and the level completes when every tile is home. A click beside the
// tiles costs the timer's penalty. The window script's "ShuffleBoard"
// shuffles again. Level keys: "TileTexture", "gridXSize", "gridYSize" (4
// each), "xOrigin", "yOrigin". A level without a usable picture is refused.

#include "game/minigames/rules/squaresrules.h"
#include "game/minigames/tilepicture.h"
#include "game/windows/gamewindow.h"

#include <memory>

class CSliderSquare : public TGameWindow {
public:
    CSliderSquare();
    ~CSliderSquare() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CSliderSquare::Create; }
    TString GetClassName() const override { return "CSliderSquare"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void PostInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    void InitGame(TWindowStyle& style) override;
    int GetScore() override;
    // The board for the test harness (see minigame::DescribeHeader).
    TString DescribeState() const override;
    bool UpdateGame() override;

    // Script "ShuffleBoard": 100 more random slides; neither counts nor
    // completes.
    void ShuffleBoard();

    const CSquaresRules* GetRules() const { return mRules.get(); }
    const CTilePicture& GetPicture() const { return mPicture; }

private:
    // Every tile to its cell; the gliding one a step of the way.
    void LayOutStep();

    std::unique_ptr<CSquaresRules> mRules;
    CTilePicture mPicture;
};
