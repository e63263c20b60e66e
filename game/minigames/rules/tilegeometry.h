#pragma once
// Where the tiles of a picture cut into a grid come from and where they
// rest, the picture centred on an origin. Tile sizes are integer divisions:
// a remainder strip at the right or bottom of the picture is never shown.
// It also holds the rule every tile board's grid follows, which the level
// description sets.

#include "core/platform/rect.h"
#include "core/platform/vec.h"

#include <cstdint>

class CTileGeometry {
public:
    // A board counts its pieces and cells in 16 bits.
    static constexpr int64_t kMaxTiles = UINT16_MAX;

    CTileGeometry(int pictureWidth, int pictureHeight, int tilesAcross, int tilesDown, float originX,
                  float originY);

    // At least one tile each way and no more than kMaxTiles in all.
    static bool IsPlayableGrid(int tilesAcross, int tilesDown);
    // False for a grid that is not playable or a picture smaller than one
    // pixel per tile; such a level cannot be played and is refused by its
    // game.
    bool IsUsable() const;

    int GetTileWidth() const { return mTileWidth; }
    int GetTileHeight() const { return mTileHeight; }
    // Part of the picture the tile with home (hx, hy) shows.
    TRect GetSourceRect(int hx, int hy) const;
    // Centre of cell (cx, cy) on screen, in floating point.
    TVec2 GetRestPosition(int cx, int cy) const;
    // The same centre in integers, the offset truncated before the cell
    // steps are added (where the swapping game shows its hint effects).
    TPoint GetCellCentre(int cx, int cy) const;

private:
    int mWidth;
    int mHeight;
    int mTileWidth = 0;
    int mTileHeight = 0;
    float mOriginX;
    float mOriginY;
};
