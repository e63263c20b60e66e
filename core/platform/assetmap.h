#pragma once
// A per-owner table of named assets (a screen's or a particle script's
// images and sounds). AddAsset finds the file, probing the standard
// extensions, and loads it through the loader registered for its
// extension, sharing living assets through the platform's registry.
//
// Loaders register per extension as the asset types that need them are
// built (textures, animations, sounds, scripts, models). Main thread only.

#include "core/platform/asset.h"
#include "core/platform/tstring.h"

#include <functional>
#include <map>
#include <memory>

class TAssetManager;

struct TAssetLoader {
    // The registry key. `name` is the resolved file name with any options
    // ("?...") appended again, `requested` the text as asked for,
    // `options` the text from the first "?" on ("" when none).
    std::function<TString(const TString& name, const TString& requested, const TString& options)> makeKey;
    // Loads the asset; empty when it cannot be made.
    std::function<std::shared_ptr<TAsset>(const TString& name, const TString& requested)> load;
};

// Installs the loader for a lower-case extension without the dot
// ("png", "ogg", ...), replacing an earlier one; an empty loader removes it.
void RegisterAssetLoader(const TString& extension, TAssetLoader loader);

class TAssetMap {
public:
    // Tried in this order when the name as given is not a file: animations
    // before images, so a name that exists as both is the animation.
    static constexpr const char* kProbeExtensions[] = {".xml", ".anm", ".jpg",  ".jp2", ".png",
                                                       ".spx", ".ogg", ".mesh", ".lua"};

    TAssetMap() = default;
    // Shares assets through `registry` instead of the platform's.
    explicit TAssetMap(TAssetManager* registry) : mRegistry(registry) {}
    virtual ~TAssetMap() = default;
    TAssetMap(const TAssetMap&) = delete;
    TAssetMap& operator=(const TAssetMap&) = delete;

    // With `asset`, stores it under `name`. Without, loads the named file
    // (see above) and stores it under the resolved name and under the name
    // as asked for. Misses and failed loads are logged unless `quiet`.
    void AddAsset(const TString& name, const std::shared_ptr<TAsset>& asset = nullptr, bool quiet = false);
    // AddAsset for each name up to a null entry.
    void AddAssets(const char* const* names);
    // Whether the name has a non-empty entry.
    bool HasAsset(const TString& name);

    // The entry cast to the class `id`: empty when missing or of another
    // type. A missing entry is loaded first when auto-load is on. A miss
    // after that is logged with `missingFormat` (one %s for the name, an
    // optional second for "true"/"false" of auto-load); none for a type
    // mismatch. The typed getters (GetTexture, GetSound, ...) are this.
    std::shared_ptr<TAsset> GetTyped(const TString& name, TClassId id, const char* missingFormat);

    void SetAutoLoad(bool autoLoad) { mAutoLoad = autoLoad; }
    bool GetAutoLoad() const { return mAutoLoad; }
    size_t GetEntryCount() const { return mAssets.size(); }

private:
    std::map<TString, std::shared_ptr<TAsset>> mAssets;
    bool mAutoLoad = false;
    TAssetManager* mRegistry = nullptr; // null: the platform's
};
