/*
 * Builds a picture's tile sprites under one root sprite and answers index, hit and centre queries
 * about them. Build must run first: it clears the previous tiles, checks the grid and the picture,
 * and only on success stores the texture and geometry that later calls read. GetTile, Place,
 * HitTest and GetTileCentre all go through the tiles vector, where a null slot is the left-out
 * tile.
 */
#include "game/minigames/tilepicture.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/log.h"

CTilePicture::CTilePicture() : mRoot(TSprite::Create(0, nullptr)) {}

CTilePicture::~CTilePicture() = default;

bool CTilePicture::Build(const char* game, const TString& picture, int tilesAcross, int tilesDown,
                         float originX, float originY, bool leaveLastOut)
{
    // Everything from a previous build is dropped before any check, so a refused build leaves no
    // tiles and IsBuilt false, not the old picture.
    mTiles.clear();
    mRoot->RemoveAllChildren();
    mTexture.reset();
    if (!CTileGeometry::IsPlayableGrid(tilesAcross, tilesDown)) {
        LogMessage("ERROR: %s: a grid of %d x %d tiles cannot be played (1 to %d tiles); level refused", game,
                   tilesAcross, tilesDown, int(CTileGeometry::kMaxTiles));
        return false;
    }
    // An empty name skips the lookup and is refused like a missing picture.
    std::shared_ptr<TTexture> texture = picture.Length() ? TTexture::Get(picture) : nullptr;
    if (!texture) {
        LogMessage("ERROR: %s: picture \"%s\" not found; level refused", game, LoggedText(picture).CStr());
        return false;
    }
    mGeometry = CTileGeometry(texture->GetWidth(), texture->GetHeight(), tilesAcross, tilesDown, originX, originY);
    if (!mGeometry.IsUsable()) {
        LogMessage("ERROR: %s: picture \"%s\" is too small for %d x %d tiles; level refused", game,
                   LoggedText(picture).CStr(), tilesAcross, tilesDown);
        return false;
    }
    // The texture is stored only after every check has passed, so IsBuilt turns true only for a
    // usable build.
    mTexture = texture;
    mTilesDown = uint16_t(tilesDown);
    // The slots cover the full grid, so the left-out tile's slot stays null and indices still
    // match IndexOf. For example, 3 x 2 with leaveLastOut gives 6 slots, and index 5 (hx 2, hy 1:
    // 2 × 2 + 1) is left null.
    mTiles.resize(size_t(tilesAcross) * tilesDown);
    const int last = int(mTiles.size()) - 1;
    for (int hx = 0; hx < tilesAcross; ++hx) {
        for (int hy = 0; hy < tilesDown; ++hy) {
            const int index = IndexOf(hx, hy);
            if (leaveLastOut && index == last)
                continue;
            std::shared_ptr<TSprite> tile = TSprite::Create(0, texture);
            TDrawSpec& spec = tile->GetSpec();
            spec.mSourceRect = mGeometry.GetSourceRect(hx, hy);
            spec.mFlags |= TDrawSpec::kSourceRectValid;
            mRoot->AddChild(tile);
            mTiles[size_t(index)] = tile;
        }
    }
    return true;
}

TSprite* CTilePicture::GetTile(int index) const
{
    return index >= 0 && size_t(index) < mTiles.size() ? mTiles[size_t(index)].get() : nullptr;
}

void CTilePicture::Place(int index, const TVec3& position)
{
    TSprite* tile = GetTile(index);
    if (!tile)
        return;
    TDrawSpec& spec = tile->GetSpec();
    // Only row 2 of the draw matrix, the translation, is written, so the other rows keep whatever
    // they held.
    spec.mMatrix.At(2, 0) = position.x;
    spec.mMatrix.At(2, 1) = position.y;
    spec.mMatrix.At(2, 2) = position.z;
    spec.mColor = TColor{1.0f, 1.0f, 1.0f, 1.0f};
    spec.mAlpha = 1.0f;
}

int CTilePicture::HitTest(const TPoint& point) const
{
    for (size_t i = 0; i < mTiles.size(); ++i) {
        // Null slots are skipped, and each tile is tested with the root's draw record as its
        // parent transform.
        if (mTiles[i] && mTiles[i]->HitTest(point.x, point.y, mRoot->GetSpec(), 1, 0))
            return int(i);
    }
    return -1;
}

bool CTilePicture::GetTileCentre(int index, TPoint& centre) const
{
    TSprite* tile = GetTile(index);
    if (!tile)
        return false;
    TRect bounds;
    tile->GetBounds(bounds, mRoot->GetSpec(), -1);
    // The midpoint of the bounds: left 10, right 50, top 0 and bottom 30 give (30, 15).
    centre = TPoint{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    return true;
}

void CTilePicture::Draw() const
{
    TDrawState* state = TDrawState::Peek();
    // Without a draw state nothing is drawn.
    if (!state)
        return;
    EndDraw2dIfBegun block(state->Begin2d());
    mRoot->Draw(TDrawSpec(), -1);
}
