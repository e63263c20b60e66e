#pragma once
// A picture cut into a grid of tile sprites under one root sprite: tile
// (hx, hy) shows its cell of the picture and is index hx × tilesDown + hy.
// The tile games move and tint the sprites; this class builds, finds and
// draws them.

#include "core/platform/rect.h"
#include "core/platform/tstring.h"
#include "core/platform/vec.h"
#include "game/minigames/rules/tilegeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class TSprite;
class TTexture;

class CTilePicture {
public:
    CTilePicture();
    ~CTilePicture();

    // Loads the picture and makes a sprite per tile (all but the last with
    // `leaveLastOut`). False, with a log line naming `game`, when the grid
    // is not playable (CTileGeometry::IsPlayableGrid), the picture does not
    // load or has fewer pixels than tiles across or down: the game then has
    // nothing to play and refuses the level. Every tile board is built
    // here, so a grid that passes fits a TileBoard's 16-bit counts.
    bool Build(const char* game, const TString& picture, int tilesAcross, int tilesDown, float originX,
               float originY, bool leaveLastOut);
    bool IsBuilt() const { return mTexture != nullptr; }

    const CTileGeometry& GetGeometry() const { return mGeometry; }
    int GetTileCount() const { return int(mTiles.size()); }
    // Null for the left-out tile or before Build.
    TSprite* GetTile(int index) const;
    int IndexOf(int hx, int hy) const { return hx * mTilesDown + hy; }
    int HomeX(int index) const { return index / mTilesDown; }
    int HomeY(int index) const { return index % mTilesDown; }

    // Puts the tile's centre at `position` and resets its tint and alpha.
    void Place(int index, const TVec3& position);
    // The first tile, in index order, with a drawn pixel under the point;
    // -1 for none.
    int HitTest(const TPoint& point) const;
    // The centre of the tile's drawn bounds; false for the left-out tile.
    bool GetTileCentre(int index, TPoint& centre) const;
    // Draws the root sprite in a 2D block.
    void Draw() const;

private:
    std::shared_ptr<TTexture> mTexture;
    std::shared_ptr<TSprite> mRoot;
    std::vector<std::shared_ptr<TSprite>> mTiles;
    CTileGeometry mGeometry{0, 0, 0, 0, 0, 0};
    uint16_t mTilesDown = 1;
};
