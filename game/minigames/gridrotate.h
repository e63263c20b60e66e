#pragma once
// "GridRotate": the rotating-tiles game. The picture is cut into 9 × 9
// tiles centred on the display, each turned by a random number of quarter
// turns; a click turns a tile one quarter more, a click beside the tiles
// costs the timer's penalty, and the level completes when every tile is
// upright. Level key: "TileTexture". A picture that does not load refuses
// the level: no tiles are left to click.

#include "game/minigames/rules/gridrotaterules.h"
#include "game/minigames/tilepicture.h"
#include "game/windows/gamewindow.h"

class TGridRotate : public TGameWindow {
public:
    static constexpr const char* kDefaultPicture = "rotate/rotate01";

    TGridRotate();
    ~TGridRotate() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TGridRotate::Create; }
    TString GetClassName() const override { return "TGridRotate"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    void InitGame(TWindowStyle& style) override;
    int GetScore() override;
    // The board for the test harness (see minigame::DescribeHeader).
    TString DescribeState() const override;

    const CGridRotateRules& GetRules() const { return mRules; }
    const CTilePicture& GetPicture() const { return mPicture; }

private:
    void BuildTiles(const TString& picture);
    void LayOut();

    CGridRotateRules mRules;
    CTilePicture mPicture;
};
