#pragma once
// The platform's registry of living assets by key. It holds weak references
// only: a second request for a key reuses the asset while someone still
// owns it, and the release and restore passes reach every living asset.
// Expired keys stay until ReleaseAll purges them. Main thread only.

#include "core/platform/asset.h"
#include "core/platform/tstring.h"

#include <map>
#include <memory>

class TAssetManager {
public:
    TAssetManager() = default;
    virtual ~TAssetManager() = default;
    TAssetManager(const TAssetManager&) = delete;
    TAssetManager& operator=(const TAssetManager&) = delete;

    // The platform's registry; null without a platform.
    static TAssetManager* GetInstance();

    // Replaces any earlier entry.
    void Register(const TString& key, const std::shared_ptr<TAsset>& asset);
    // The living asset, or empty. An absent key is entered (empty) by the
    // lookup, as a map lookup does.
    std::shared_ptr<TAsset> Find(const TString& key);
    void Remove(const TString& key);
    // Keys, expired ones included until purged.
    size_t GetAssetCount() const { return mAssets.size(); }

    // In key order: purges expired entries, asks living assets to release.
    void ReleaseAll();
    // In key order: asks living assets to restore.
    void RestoreAll();

private:
    std::map<TString, std::weak_ptr<TAsset>> mAssets;
};

// Registry key of a sound: "<name>;0;<group>", the group being the number
// after "group=" in `options` (0 when there is none).
TString MakeAssetKey(const TString& name, const TString& options);
