#pragma once
// "Jigsaw": the pieces are the objects of a layered PSD scene, each laid
// out at its home in the finished picture. They start on a small pile near
// the level's stack point ("stackOriginX", "stackOriginY"), turned by
// quarter turns; the left button carries a piece (its centre follows the
// pointer), the right button turns it, and a drop close to home and
// upright snaps it into place for good. Won when every piece is placed.

#include "game/minigames/rules/jigsawrules.h"
#include "game/scenes/pickableobjectgame.h"

#include <memory>
#include <vector>

class CJigsaw : public CPickableObjectGame {
public:
    CJigsaw();
    ~CJigsaw() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CJigsaw::Create; }
    TString GetClassName() const override { return "CJigsaw"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    void InitGame(TWindowStyle& style) override;
    // Builds the scene, then throws the pieces onto the pile.
    void PostInit(TWindowStyle& style) override;
    bool OnMouseMove(const TPoint& point) override;
    int GetScore() override;
    TString DescribeState() const override;

    // Null before the scene is built.
    const CJigsawRules* GetRules() const { return mRules.get(); }
    // The scene object of a piece, in the rules' order.
    CPickableObject* GetPiece(int index) const { return mPieces[size_t(index)]; }
    int GetStackX() const { return mStackX; }
    int GetStackY() const { return mStackY; }

protected:
    // The pieces keep their places through a display change; their
    // pictures are drawn again.
    void OnTexturesLost() override { RecoverTexturesWith(&CPickableScene::RefillTextures); }
    bool OnRightButton() override;
    void OnObjectPicked(CPickableObject& object, int x, int y) override;
    void OnObjectReleased(CPickableObject& object, int x, int y) override;

private:
    int IndexOf(const CPickableObject& object) const;
    // The sprite takes the piece's turn and position from the rules.
    void Place(int index);

    int mStackX = 0;
    int mStackY = 0;
    std::unique_ptr<CJigsawRules> mRules;
    std::vector<CPickableObject*> mPieces;
};
