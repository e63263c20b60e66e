#pragma once
// The asset registry graphics assets register in: the platform's, unless a
// test installed its own. Also installs the asset-table loaders of the
// graphics asset types.

class TAssetManager;

// The installed registry, else TAssetManager::GetInstance(); may be null.
TAssetManager* GetAssetRegistry();
// Null goes back to the platform's. Not owned.
void SetAssetRegistry(TAssetManager* registry);

// Registers the asset-table loaders for "png", "jpg", "jp2" (textures) and
// "mesh" (models).
void RegisterGraphicsAssetLoaders();
