#pragma once
// The asset registry graphics assets register in: the platform's, unless a
// test installed its own. Also installs the asset-table loaders of the
// graphics asset types.

#include "core/platform/tstring.h"

#include <memory>

class TAssetManager;
class TAssetMap;
class TTexture;

// The installed registry, else TAssetManager::GetInstance(); may be null.
TAssetManager* GetAssetRegistry();
// Null goes back to the platform's. Not owned.
void SetAssetRegistry(TAssetManager* registry);

// Registers the asset-table loaders for "png", "jpg", "jp2" (textures) and
// "mesh" (models).
void RegisterGraphicsAssetLoaders();

// The table's texture `name` (an animation is one too), loaded first when
// the table auto-loads; empty when it holds none or another kind of asset,
// a miss logged.
std::shared_ptr<TTexture> GetTexture(TAssetMap& map, const TString& name);
