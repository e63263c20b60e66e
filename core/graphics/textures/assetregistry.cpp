/*
 * Lets a test swap in its own asset registry in place of the platform's, and registers the
 * asset-table loaders that turn "mesh" names into models and image extensions into textures.
 */
#include "core/graphics/textures/assetregistry.h"

#include "core/graphics/textures/model.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/assetmanager.h"
#include "core/platform/assetmap.h"

namespace {

TAssetManager* gRegistry = nullptr;

} // namespace

TAssetManager* GetAssetRegistry()
{
    // The choice is made on every call, so setting null goes straight back to the platform
    // instance.
    return gRegistry ? gRegistry : TAssetManager::GetInstance();
}

void SetAssetRegistry(TAssetManager* registry)
{
    gRegistry = registry;
}

void RegisterGraphicsAssetLoaders()
{
    TAssetLoader mesh;
    // Meshes are keyed by the bare name, the same name TModel::Load registers the model under.
    mesh.makeKey = [](const TString& name, const TString&, const TString&) { return name; };
    mesh.load = [](const TString& name, const TString&) -> std::shared_ptr<TAsset> {
        return TModel::Load(name);
    };
    RegisterAssetLoader("mesh", mesh);

    TAssetLoader image;
    // Image keys ignore the other two arguments and use the texture key with all three flags off.
    image.makeKey = [](const TString& name, const TString&, const TString&) {
        return MakeTextureKey(name, false, false, false);
    };
    image.load = [](const TString& name, const TString&) -> std::shared_ptr<TAsset> {
        return TTexture::Get(name);
    };
    for (const char* extension : {"png", "jpg", "jp2"})
        RegisterAssetLoader(extension, image);
}

std::shared_ptr<TTexture> GetTexture(TAssetMap& map, const TString& name)
{
    return ToTexture(
        map.GetTyped(name, TTexture::GetClassId(), "Texture asset not found: %s (auto load set to %s)"));
}
