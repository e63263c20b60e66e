#pragma once
// A loaded resource that may be shared and that may hold device data
// (textures, animations, models, sounds, compiled scripts). Assets are
// shared through shared pointers; the registry keeps only weak references,
// and asks every living asset to drop its device data before the display
// is re-created and to rebuild it afterwards.
//
// Engine class identity: every asset class has a static GetClassId whose
// answer is the address of that function; IsKindOf walks up the bases.

#include "core/platform/tstring.h"

#include <memory>

using TClassId = const void*;

class TAsset : public std::enable_shared_from_this<TAsset> {
public:
    TAsset() = default;
    virtual ~TAsset() = default;
    TAsset(const TAsset&) = delete;
    TAsset& operator=(const TAsset&) = delete;

    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TAsset::GetClassId); }
    virtual TString GetClassName() const { return "TAsset"; }
    virtual bool IsKindOf(TClassId id) const { return id == GetClassId(); }

    // Drops device data before the display is re-created.
    virtual void Release() {}
    // Rebuilds device data after the display was re-created or restored.
    virtual void Restore() {}
};

// Shares ownership with `asset` when it is of type T (T::GetClassId);
// empty otherwise. The typed casts of each asset type (ToTexture, ToSound,
// ...) are this with their type.
template <class T> std::shared_ptr<T> AssetCast(const std::shared_ptr<TAsset>& asset)
{
    if (!asset || !asset->IsKindOf(T::GetClassId()))
        return nullptr;
    return std::static_pointer_cast<T>(asset);
}
