#pragma once
// The rotating game's rules: 9 × 9 tiles, each turned by quarter turns; a
// tile's state is its 3 × 3 transform, the one its sprite draws with.

#include "game/minigames/rules/randomsource.h"
#include "core/platform/mat.h"

#include <array>
#include <cstdint>

class CGridRotateRules {
public:
    static constexpr int kGridSize = 9;
    static constexpr int kTileCount = kGridSize * kGridSize;
    // One quarter turn in radians, as single precision turns it.
    static constexpr float kQuarterTurn = 1.5707964f;

    // Tile (x, y) is index 9 × x + y.
    static int TileIndex(int x, int y) { return kGridSize * x + y; }
    // The upper two rows of the transform within 0.001 of the identity.
    static bool IsUpright(const TMat3& transform);

    // Every tile upright, nothing counted.
    CGridRotateRules();
    // Turns each tile, in index order, by (draw AND 3) quarter turns.
    void Deal(const TRandomSource& random);
    // A click on a tile: one more quarter turn; true when every tile is upright.
    bool Click(int index);
    bool IsSolved() const;

    const TMat3& GetTransform(int index) const { return mTransforms[index]; }
    uint32_t GetRotationCount() const { return mRotationCount; }
    // Caps the rotation count at 100, then scores it at 5 a turn.
    int GetScore(bool hasTimer, float fractionLeft);

private:
    std::array<TMat3, kTileCount> mTransforms;
    uint32_t mRotationCount = 0;
};
