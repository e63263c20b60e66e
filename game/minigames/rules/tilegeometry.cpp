/*
 * Integer layout for a picture cut into a tile grid. The constructor fixes the tile sizes by
 * integer division, and the getters map a tile's home to its source rectangle and a cell to its
 * screen centre.
 */
#include "game/minigames/rules/tilegeometry.h"

CTileGeometry::CTileGeometry(int pictureWidth, int pictureHeight, int tilesAcross, int tilesDown,
                             float originX, float originY)
    : mWidth(pictureWidth), mHeight(pictureHeight), mOriginX(originX), mOriginY(originY)
{
    // Otherwise both tile sizes stay 0 and IsUsable is false. A picture 3 wide cut 4 across also
    // ends with width 0.
    if (IsPlayableGrid(tilesAcross, tilesDown) && pictureWidth > 0 && pictureHeight > 0) {
        mTileWidth = pictureWidth / tilesAcross;
        mTileHeight = pictureHeight / tilesDown;
    }
}

bool CTileGeometry::IsPlayableGrid(int tilesAcross, int tilesDown)
{
    // The product is taken in 64 bits, so large counts cannot overflow int before the comparison.
    return tilesAcross > 0 && tilesDown > 0 && int64_t(tilesAcross) * tilesDown <= kMaxTiles;
}

bool CTileGeometry::IsUsable() const
{
    return mTileWidth > 0 && mTileHeight > 0;
}

TRect CTileGeometry::GetSourceRect(int hx, int hy) const
{
    return TRect(hx * mTileWidth, hy * mTileHeight, (hx + 1) * mTileWidth, (hy + 1) * mTileHeight);
}

TVec2 CTileGeometry::GetRestPosition(int cx, int cy) const
{
    // Example: a picture 800 wide with 200-wide tiles and originX 400 puts cell 0 at 0 + 100 + 400
    // - 400 = 100 and cell 1 at 300.
    return TVec2(float(cx * mTileWidth) + float(mTileWidth) * 0.5f + mOriginX - float(mWidth) * 0.5f,
                 float(cy * mTileHeight) + float(mTileHeight) * 0.5f + mOriginY - float(mHeight) * 0.5f);
}

TPoint CTileGeometry::GetCellCentre(int cx, int cy) const
{
    const int x0 = int(float(mTileWidth) * 0.5f + mOriginX - float(mWidth) * 0.5f);
    const int y0 = int(float(mTileHeight) * 0.5f + mOriginY - float(mHeight) * 0.5f);
    return TPoint{x0 + mTileWidth * cx, y0 + mTileHeight * cy};
}
