/*
 * Builds the play area from a PSD file's layers and runs its hit tests. LoadPSDScene reads the
 * file through ReadLayers with a pixel target that decodes each wanted layer straight into a new
 * texture. StripLayer then turns each labelled layer into an object with a sprite, the background,
 * or a decoration, and MakeLayerTexture records each texture by layer index in mLayerTextures.
 * After a texture loss, RefillTextures redraws those recorded textures in place, while
 * RebuildObjects reloads everything and restores found flags and queue order. mDecodedTextures is
 * set only during LoadPSDScene's strip loop.
 */
#include "game/scenes/pickablescene.h"

#include "core/graphics/psd/psdreader.h"
#include "core/graphics/sprites/sprite.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/intrange.h"
#include "core/platform/log.h"
#include "game/scenes/scenenames.h"
#include "game/scenes/sceneservices.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A layer's centre along one axis, on the background. The background's
// window may sit anywhere in the int range: the difference saturates.
int CentreOnBackground(int pageOffset, int pageSize, int backgroundOffset)
{
    // Half the size is truncated before the offsets are added in 64 bits, then clamped: pageX 100,
    // pageWidth 51, backgroundLeft 20 gives 25 + 100 - 20 = 105.
    return SaturateToInt(int64_t(pageSize / 2) + pageOffset - backgroundOffset);
}

// The scene's textures as the reader's pixel target: each layer is decoded
// straight into its locked texture, with no buffer in between.
class TLayerTextureTarget : public TPsdPixelTarget {
public:
    // The texture for the layer of that index among those the reader hands
    // out; null for a layer that makes none.
    using TTextureFor = std::function<std::shared_ptr<TTexture>(size_t index, const TPsdLayer& layer)>;

    explicit TLayerTextureTarget(TTextureFor textureFor) : mTextureFor(std::move(textureFor)) {}

    uint8_t* PixelsFor(const TPsdLayer& layer, size_t& rowBytes) override
    {
        // The index is the number of layers handed out so far, so each call adds exactly one entry
        // to mTextures, null or not, and the entry's position is the layer's index.
        std::shared_ptr<TTexture> texture = mTextureFor(mTextures.size(), layer);
        uint8_t* pixels = nullptr;
        int pitch = 0;
        // A texture whose size differs from the layer's, or that cannot be locked, is dropped: the
        // reader gets null and the layer's pixels go nowhere.
        if (texture && (texture->GetWidth() != layer.columns || texture->GetHeight() != layer.rows ||
                        !texture->Lock(pixels, pitch) || !pixels))
            texture.reset();
        mTextures.push_back(texture);
        // The pitch is multiplied by four bytes per BGRA pixel to give the reader its row stride.
        rowBytes = size_t(pitch) * 4;
        return texture ? pixels : nullptr;
    }
    // The last entry is the texture PixelsFor just pushed for this layer.
    void PixelsDone(const TPsdLayer&) override { mTextures.back()->Unlock(); }

    // By layer index: the texture written, or null.
    std::vector<std::shared_ptr<TTexture>> mTextures;

private:
    TTextureFor mTextureFor;
};

} // namespace

// The root has no texture of its own; every layer sprite is added under it.
CPickableScene::CPickableScene(CSceneServices& services)
    : mServices(services), mSceneRoot(TSprite::Create(0, nullptr))
{
}

CPickableScene::~CPickableScene()
{
    // Only the objects are deleted here; the sprites go with the root.
    ClearObjects();
}

bool CPickableScene::IsNameInScene(const TString& name) const
{
    return ::IsNameInScene(mSceneName, name);
}

std::unique_ptr<CPickableObject> CPickableScene::CreateObjectForName(const TString& name)
{
    switch (ObjectKindOf(name)) {
    case TObjectKind::kOrdinary:
        return std::make_unique<CPickableObject>(mServices, nullptr, name);
    case TObjectKind::kKey:
        return std::make_unique<CKeyObject>(mServices, nullptr, name);
    case TObjectKind::kHint:
        return std::make_unique<CHintObject>(mServices, nullptr, name);
    case TObjectKind::kPrint:
        // A print object is made with MakeDisplayName(name), not with the raw layer name.
        return std::make_unique<CBonusObject>(mServices, nullptr, MakeDisplayName(name));
    case TObjectKind::kInventory:
        return std::make_unique<CInventoryObject>(mServices, nullptr, name);
    case TObjectKind::kNone:
        break;
    }
    return nullptr;
}

CPickableObject* CPickableScene::AddObjectForName(const TString& name)
{
    // The scene filter runs before the factory, so a name outside the scene makes no object even
    // when it has a kind.
    if (!IsNameInScene(name))
        return nullptr;
    std::unique_ptr<CPickableObject> object = CreateObjectForName(name);
    if (!object)
        return nullptr;
    mObjects.push_back(std::move(object));
    return mObjects.back().get();
}

bool CPickableScene::LoadPSDScene()
{
    // The layers StripLayer makes a picture of get their texture as they are
    // decoded; the others are not converted at all.
    TLayerTextureTarget target([this](size_t, const TPsdLayer& layer) -> std::shared_ptr<TTexture> {
        // These are the same tests StripLayer uses to choose an object, a decoration or the
        // background, so every layer it makes a picture of has been decoded.
        if (layer.label.Length() == 0 || (!IsNameInScene(layer.label) && layer.label.Find("Background") < 0))
            return nullptr;
        return TTexture::Create(layer.columns, layer.rows, true);
    });
    std::vector<TPsdLayer> layers;
    TPsdReadStatus status = TPsdReadStatus::kRead;
    // On failure the status tells missing from damaged, and mLayerTextures keeps the records of
    // the last good load.
    if (!ReadLayers(layers, &status, &target)) {
        LogMessage("ERROR: scene %s: its picture \"%s\" is %s; the scene cannot be played",
                   LoggedText(mSceneName).CStr(), LoggedText(mPSDFile).CStr(),
                   status == TPsdReadStatus::kMissing ? "missing" : "damaged");
        return false;
    }
    mLayerTextures.clear();
    // This points into the local target and is reset before the target is destroyed, so
    // MakeLayerTexture cannot reach it afterwards.
    mDecodedTextures = &target.mTextures;
    for (size_t i = 0; i < layers.size(); ++i) {
        // This relies on the reader handing out layers to PixelsFor in the same order as it
        // returns them in `layers`.
        mLayerIndex = i;
        StripLayer(layers[i]);
    }
    mDecodedTextures = nullptr;
    return true;
}

bool CPickableScene::ReadLayers(std::vector<TPsdLayer>& layers, TPsdReadStatus* status,
                                TPsdPixelTarget* target) const
{
    // Unlabelled images (the composite) make nothing: they are not converted.
    // In the textures' own byte order: the layers copy in unconverted.
    constexpr TPsdPixelOrder kOrder = TPsdPixelOrder::kBgra;
    // An empty assets folder means the engine's own file lookup is used.
    return mAssetsFolder.Length() > 0
               ? ReadPsdLayersFrom(mAssetsFolder, mPSDFile, layers, true, kOrder, status, target)
               : ReadPsdLayers(mPSDFile, layers, true, kOrder, status, target);
}

std::shared_ptr<TTexture> CPickableScene::MakeLayerTexture()
{
    // Outside LoadPSDScene, or past the decoded list, no texture is given.
    if (!mDecodedTextures || mLayerIndex >= mDecodedTextures->size())
        return nullptr;
    std::shared_ptr<TTexture> texture = (*mDecodedTextures)[mLayerIndex];
    if (!texture)
        return nullptr;
    // Only a weak pointer is kept, so a texture released with its sprite expires and
    // RefillTextures skips it.
    mLayerTextures.push_back({mLayerIndex, texture});
    return texture;
}

bool CPickableScene::RefillTextures()
{
    // The target gets back the texture the last load made for the same index; an expired or
    // unrecorded layer gets null and is not decoded.
    TLayerTextureTarget target([this](size_t index, const TPsdLayer&) -> std::shared_ptr<TTexture> {
        for (const TLayerTexture& made : mLayerTextures)
            if (made.layer == index)
                return made.texture.lock();
        return nullptr;
    });
    std::vector<TPsdLayer> layers;
    if (!ReadLayers(layers, nullptr, &target)) {
        LogMessage("scene %s: no layers from \"%s\" to draw again", LoggedText(mSceneName).CStr(),
                   LoggedText(mPSDFile).CStr());
        return false;
    }
    bool all = true;
    for (const TLayerTexture& made : mLayerTextures) {
        const std::shared_ptr<TTexture> texture = made.texture.lock();
        if (!texture)
            continue;
        // A texture counts as redrawn only if PixelsFor kept it. A layer now read as 64×33 into a
        // 64×32 texture is dropped there and makes the result false.
        if (made.layer >= target.mTextures.size() || target.mTextures[made.layer] != texture) {
            LogMessage("scene %s: a layer's picture could not be drawn again", LoggedText(mSceneName).CStr());
            all = false;
        }
    }
    return all;
}

std::shared_ptr<TSprite> CPickableScene::MakeLayerSprite(const TPsdLayer& layer)
{
    std::shared_ptr<TTexture> texture = MakeLayerTexture();
    if (!texture) {
        LogMessage("scene %s: no texture for layer \"%s\"", LoggedText(mSceneName).CStr(),
                   LoggedText(layer.label).CStr());
        return nullptr;
    }
    std::shared_ptr<TSprite> sprite = TSprite::Create(1, texture);
    // Sprites are placed by their centre.
    const TVec2 centre(float(CentreOnBackground(layer.pageX, layer.pageWidth, mBackgroundLeft)),
                       float(CentreOnBackground(layer.pageY, layer.pageHeight, mBackgroundTop)));
    // The sprite's draw spec is set to its centre point.
    sprite->GetSpec() = TDrawSpec(&centre);
    // Every layer sprite goes under the root, whether or not an object owns it.
    mSceneRoot->AddChild(sprite);
    return sprite;
}

void CPickableScene::StripLayer(const TPsdLayer& layer)
{
    if (layer.label.Length() == 0)
        return;
    // Objects are tried first, then the background, then a decoration. A label with an object kind
    // never becomes the background.
    if (CPickableObject* object = AddObjectForName(layer.label)) {
        // With no texture the sprite is null, and HitsObject never reports a hit on that object.
        object->SetSprite(MakeLayerSprite(layer));
        // Home is where the sprite is drawn: its centre on the background.
        object->SetPosition(CentreOnBackground(layer.pageX, layer.pageWidth, mBackgroundLeft),
                            CentreOnBackground(layer.pageY, layer.pageHeight, mBackgroundTop));
        return;
    }
    if (layer.label.Find("Background") >= 0) {
        std::shared_ptr<TTexture> texture = MakeLayerTexture();
        if (!texture) {
            LogMessage("scene %s: no texture for the background", LoggedText(mSceneName).CStr());
            return;
        }
        OnBackgroundLoaded(texture);
        return;
    }
    if (IsNameInScene(layer.label))
        MakeLayerSprite(layer);
}

void CPickableScene::ClearObjects()
{
    // Objects are destroyed from front to back.
    while (!mObjects.empty())
        mObjects.pop_front();
}

void CPickableScene::ClearScene()
{
    ClearObjects();
    mSceneRoot->RemoveAllChildren();
}

bool CPickableScene::HitsObject(CPickableObject& object, int x, int y)
{
    const std::shared_ptr<TSprite>& sprite = object.GetSprite();
    // An object without a sprite is never hit.
    return sprite && sprite->HitTest(x, y, mSceneRoot->GetSpec(), 1, -1);
}

bool CPickableScene::PickObjectAt(int x, int y)
{
    auto hit = mObjects.end();
    // The search runs from the back of the queue, skipping found objects.
    for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it) {
        if ((*it)->IsFound() || !HitsObject(**it, x, y))
            continue;
        // The reverse iterator's base points one past its element, so prev gives the hit object
        // itself.
        hit = std::prev(it.base());
        break;
    }
    if (hit == mObjects.end())
        return false;
    CPickableObject* object = hit->get();
    if (mPickedObjectToFront) {
        // The raw pointer taken above stays valid across the erase because the unique_ptr is moved
        // out first.
        std::unique_ptr<CPickableObject> moved = std::move(*hit);
        mObjects.erase(hit);
        mObjects.push_back(std::move(moved));
        // The sprite is moved to the end of the root's children only when the root is its parent.
        if (object->GetSprite() && object->GetSprite()->GetParent() == mSceneRoot.get()) {
            // Drawn last among its layer, as it is hit first.
            std::shared_ptr<TSprite> sprite = object->GetSprite();
            mSceneRoot->RemoveChild(sprite);
            mSceneRoot->AddChild(sprite);
        }
    }
    // The idle reset comes before the requirement check, so a blocked press also counts as
    // activity.
    OnObjectHit();
    TString item, required;
    // When the display name carries a requirement that the player does not hold, only
    // ShowRequirement runs. Otherwise the required item is used up before the pick hooks run.
    if (SplitRequirement(object->GetDisplayName(), item, required)) {
        if (!mServices.HasInventoryItem(required)) {
            mServices.ShowRequirement(item, required);
            return true;
        }
        mServices.RemoveInventoryItem(required);
    }
    // The game mode's hook runs before the object's own OnPicked.
    OnObjectPicked(*object, x, y);
    object->OnPicked();
    return true;
}

bool CPickableScene::ReleaseObjectAt(int x, int y)
{
    // The search runs from front to back, found objects included, and the first hit wins.
    for (const std::unique_ptr<CPickableObject>& object : mObjects)
        if (HitsObject(*object, x, y)) {
            OnObjectReleased(*object, x, y);
            return true;
        }
    OnReleaseMissed();
    return false;
}

bool CPickableScene::Press(int x, int y)
{
    if (PickObjectAt(x, y))
        return true;
    OnWrongClick(x, y);
    return false;
}

bool CPickableScene::RebuildObjects()
{
    struct TEntry {
        TString name;
        bool found;
        int x;
        int y;
    };
    std::vector<TEntry> snapshot;
    for (const std::unique_ptr<CPickableObject>& object : mObjects) {
        // Objects are matched later by display name and position. An object whose position differs
        // from its layer's home no longer matches its reloaded copy.
        snapshot.push_back({object->GetDisplayName(), object->IsFound(), object->GetX(), object->GetY()});
        // The replacement takes the hint over; the count stays as it is.
        if (auto* hint = dynamic_cast<CHintObject*>(object.get()))
            hint->SetKept(true);
    }
    // The old sprites go with their objects: the reload makes a full set.
    ClearScene();
    // If the reload fails, mObjects is empty, both loops below do nothing, and false is returned.
    const bool loaded = LoadPSDScene();

    auto matches = [](const TEntry& entry, const CPickableObject& object) {
        return object.GetDisplayName() == entry.name && object.GetX() == entry.x && object.GetY() == entry.y;
    };
    // Marking entries as taken pairs duplicates of one name and place one-to-one with fresh
    // objects.
    std::vector<bool> taken(snapshot.size(), false);
    for (auto it = mObjects.begin(); it != mObjects.end();) {
        size_t i = 0;
        while (i < snapshot.size() && (taken[i] || !matches(snapshot[i], **it)))
            ++i;
        if (i == snapshot.size()) {
            // Not in play (an object the hidden-object game did not list):
            // its picture stays as decoration, as it did after the choice.
            it = mObjects.erase(it);
            continue;
        }
        taken[i] = true;
        (*it)->SetFound(snapshot[i].found);
        if ((*it)->GetSprite())
            (*it)->GetSprite()->SetVisible(!snapshot[i].found);
        ++it;
    }
    // Back into the old order; entries that found no object are skipped.
    size_t index = 0;
    // Each entry's match is swapped into the next slot. With snapshot B, A and reload A, B, B is
    // found at 1 and swapped to 0, giving B, A.
    for (const TEntry& entry : snapshot) {
        auto it = std::find_if(
            mObjects.begin() + std::ptrdiff_t(index), mObjects.end(),
            [&](const std::unique_ptr<CPickableObject>& object) { return matches(entry, *object); });
        if (it == mObjects.end())
            continue;
        std::iter_swap(mObjects.begin() + std::ptrdiff_t(index), it);
        ++index;
    }
    return loaded;
}

void CPickableScene::SelectHiddenObjects(const std::function<uint32_t()>& random)
{
    TObjects chosen;
    // Matching objects move to `chosen` in their queue order and are erased from mObjects.
    auto moveAll = [&](auto isKind) {
        for (auto it = mObjects.begin(); it != mObjects.end();) {
            if (isKind(it->get())) {
                chosen.push_back(std::move(*it));
                it = mObjects.erase(it);
            } else {
                ++it;
            }
        }
    };
    moveAll([](CPickableObject* o) { return dynamic_cast<CKeyObject*>(o) != nullptr; });
    moveAll([](CPickableObject* o) { return dynamic_cast<CHintObject*>(o) != nullptr; });
    moveAll([](CPickableObject* o) { return dynamic_cast<CBonusObject*>(o) != nullptr; });
    moveAll([](CPickableObject* o) { return dynamic_cast<CInventoryObject*>(o) != nullptr; });
    // A scene with fewer names than the list ends the draws early rather
    // than drawing from nothing.
    int draws = 0;
    for (; draws < kListedNames && !mObjects.empty(); ++draws) {
        // The draw picks an object, then takes every copy of its name, so a name with more copies
        // is likelier. With cup, cup, vase, cup is drawn 2 times in 3.
        const TString name = mObjects[random() % uint32_t(mObjects.size())]->GetDisplayName();
        moveAll([&](CPickableObject* o) { return o->GetDisplayName() == name; });
    }
    if (draws < kListedNames)
        LogMessage("scene %s: only %d names to find", LoggedText(mSceneName).CStr(), draws);
    // The unchosen objects are deleted, while their sprites stay under the root as decoration.
    ClearObjects();
    mObjects = std::move(chosen);
}
