#pragma once
// The demo's stand-in level: a picture ("image") that the player clicks to
// solve. It carries the whole level life cycle of the game window base
// (conversations, timer, fades, score, progress), so the map, the levels
// and the way back work before the real scenes exist. Scored like a
// hidden-object scene: 1000 times the time left.
//
// Main thread only.

#include "game/windows/gamewindow.h"

#include <memory>

class TTexture;

class CSimpleLevel : public TGameWindow {
public:
    static constexpr float kScoreWeight = 1000.0f;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &CSimpleLevel::Create; }
    TString GetClassName() const override { return "CSimpleLevel"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TGameWindow::IsKindOf(id); }

    void InitGame(TWindowStyle& style) override;
    void Draw() override;
    // A click solves the level, unless a conversation is showing.
    bool OnMouseDown(const TPoint& point) override;
    int GetScore() override { return ScoreFromTimer(0, kScoreWeight); }

private:
    std::shared_ptr<TTexture> mPicture;
};
