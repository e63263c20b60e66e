/*
 * Resolves an asset name to a file and then to a loaded asset. The name is turned to forward
 * slashes, split at its first "?" into file name and options, completed with a probed extension
 * when needed, and handed to the loader registered for that extension. The registry is checked by
 * the loader's key before loading, and a fresh load is registered there, so maps asking for the
 * same key share one asset.
 */
#include "core/platform/assetmap.h"

#include "core/platform/assetmanager.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"

namespace {

std::map<TString, TAssetLoader>& Loaders()
{
    // Built on first use, so loaders registered during the static initialisation of other files
    // find the map already constructed.
    static std::map<TString, TAssetLoader> loaders;
    return loaders;
}

TString ForwardSlashes(const TString& name)
{
    TString result = name;
    // Entries are keyed with forward slashes, so "ui\\a.png" and "ui/a.png" reach the same entry.
    result.Replace("\\", "/");
    return result;
}

// The text after the last "." of the last path segment; "" when none.
TString ExtensionOf(const TString& name)
{
    int slash = name.FindChar('/', TString::kBackwards);
    int dot = name.FindChar('.', TString::kBackwards);
    // A dot before the last slash belongs to a directory, so "data.v2/file" has no extension.
    if (dot < 0 || dot < slash)
        return TString();
    return name.Mid(static_cast<unsigned>(dot) + 1);
}

} // namespace

void RegisterAssetLoader(const TString& extension, TAssetLoader loader)
{
    if (!loader.load || !loader.makeKey)
        Loaders().erase(extension);
    else
        Loaders()[extension] = std::move(loader);
}

void TAssetMap::AddAsset(const TString& nameIn, const std::shared_ptr<TAsset>& asset, bool quiet)
{
    const TString requested = ForwardSlashes(nameIn);
    if (asset) {
        // A given asset is stored only under the name as asked for, and never enters the registry.
        mAssets[requested] = asset;
        return;
    }

    TString name = requested;
    TString options;
    int question = requested.FindChar('?');
    if (question >= 0) {
        // For example, "ui/boom?group=2" gives the name "ui/boom" and the options "?group=2",
        // which keeps the options out of the file probe.
        options = requested.Mid(static_cast<unsigned>(question));
        name = requested.Mid(0, question);
    }

    if (!FileExists(name)) {
        bool found = false;
        for (const char* extension : kProbeExtensions) {
            TString candidate = name + extension;
            if (FileExists(candidate)) {
                name = candidate;
                found = true;
                break;
            }
        }
        if (!found) {
            if (!quiet)
                LogMessage("TAssetMap::AddAsset: Failed to find asset %s with any standard extension "
                           "(jpg/jp2/png/anm/xml/ogg/mesh)",
                           LoggedText(requested).CStr());
            return;
        }
    }

    TString extension = ExtensionOf(name);
    // Lower-cased so that "IMG.PNG" finds the "png" loader. With no loader for the extension, the
    // asset stays empty and is reported as a load error.
    extension.ToLower();
    name += options;

    std::shared_ptr<TAsset> loaded;
    auto loader = Loaders().find(extension);
    if (loader != Loaders().end()) {
        TString key = loader->second.makeKey(name, requested, options);
        TAssetManager* registry = mRegistry ? mRegistry : TAssetManager::GetInstance();
        if (registry)
            loaded = registry->Find(key);
        if (!loaded) {
            loaded = loader->second.load(name, requested);
            if (loaded && registry)
                registry->Register(key, loaded);
        }
    }
    if (!loaded) {
        if (!quiet)
            LogMessage("TAssetMap::AddAsset: Error loading %s", LoggedText(name).CStr());
        return;
    }
    // Kept under both names, so asking again the way it was asked finds it.
    mAssets[name] = loaded;
    mAssets[requested] = loaded;
}

void TAssetMap::AddAssets(const char* const* names)
{
    if (!names)
        return;
    for (; *names; ++names)
        AddAsset(*names, nullptr, false);
}

bool TAssetMap::HasAsset(const TString& name)
{
    // Indexing adds an empty entry for an unknown name, and GetEntryCount then counts it.
    return mAssets[ForwardSlashes(name)] != nullptr;
}

std::shared_ptr<TAsset> TAssetMap::GetTyped(const TString& nameIn, TClassId id, const char* missingFormat)
{
    const TString name = ForwardSlashes(nameIn);
    // As in HasAsset, a lookup of an unknown name leaves an empty entry behind.
    std::shared_ptr<TAsset> asset = mAssets[name];
    if (!asset && mAutoLoad) {
        AddAsset(name, nullptr, false);
        asset = mAssets[name];
    }
    if (!asset) {
        if (missingFormat)
            LogMessage(missingFormat, LoggedText(name).CStr(), mAutoLoad ? "true" : "false");
        return nullptr;
    }
    return asset->IsKindOf(id) ? asset : nullptr;
}
