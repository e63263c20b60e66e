/*
 * Holds the asset registry as weak references keyed by string. Lookups lock a reference into
 * shared ownership, and the release and restore passes visit only assets that someone still owns.
 * MakeAssetKey builds a key for sounds from a name and its option text.
 */
#include "core/platform/assetmanager.h"

#include "core/platform/platform.h"

#include <vector>

TAssetManager* TAssetManager::GetInstance()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetAssetManager() : nullptr;
}

void TAssetManager::Register(const TString& key, const std::shared_ptr<TAsset>& asset)
{
    mAssets[key] = asset;
}

std::shared_ptr<TAsset> TAssetManager::Find(const TString& key)
{
    // An expired or unknown key yields an empty pointer.
    return mAssets[key].lock();
}

void TAssetManager::Remove(const TString& key)
{
    mAssets.erase(key);
}

void TAssetManager::ReleaseAll()
{
    for (auto it = mAssets.begin(); it != mAssets.end();) {
        std::shared_ptr<TAsset> asset = it->second.lock();
        if (!asset) {
            // erase returns the next position, which keeps the walk valid while expired entries
            // are dropped.
            it = mAssets.erase(it);
            continue;
        }
        asset->Release();
        ++it;
    }
}

void TAssetManager::RestoreAll()
{
    // Restoring may register further assets; walk a snapshot of the living.
    std::vector<std::shared_ptr<TAsset>> living;
    for (auto& entry : mAssets) {
        if (auto asset = entry.second.lock())
            living.push_back(std::move(asset));
    }
    for (auto& asset : living)
        asset->Restore();
}

TString MakeAssetKey(const TString& name, const TString& options)
{
    int group = 0;
    int at = options.Find("group=");
    if (at >= 0)
        group = options.Mid(static_cast<unsigned>(at) + 6).ToInt();
    return TString::Format("%s;%d;%d", name.CStr(), 0, group);
}
