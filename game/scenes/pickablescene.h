#pragma once
// The play area of a pickable-object game: the objects in pick order under
// one scene root sprite, built from the layers of a PSD file (or by the
// game window from its gadget children), hit-tested pixel-exactly, and
// rebuilt after the display lost its textures. The game window
// (CPickableObjectGame) derives from it and forwards its mouse events;
// each game mode overrides the hooks.
//
// Order: presses are tested from the back of the queue (the layer drawn on
// top), releases from the front. With "picked object to front" a picked
// object moves to the end of the queue, so it is drawn on top of its layer
// and hit first by the next press.

#include "core/platform/tstring.h"
#include "game/scenes/pickableobject.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CSceneServices;
class TSprite;
class TTexture;
struct TPsdLayer;
class TPsdPixelTarget;
enum class TPsdReadStatus;

class CPickableScene {
public:
    using TObjects = std::deque<std::unique_ptr<CPickableObject>>;
    // Names the hidden-object game lists besides its special objects.
    static constexpr int kListedNames = 10;

    explicit CPickableScene(CSceneServices& services);
    virtual ~CPickableScene();
    CPickableScene(const CPickableScene&) = delete;
    CPickableScene& operator=(const CPickableScene&) = delete;

    // Level key "scene": selects the layers and gadgets of this scene.
    const TString& GetSceneName() const { return mSceneName; }
    void SetSceneName(const TString& name) { mSceneName = name; }
    // Level key "PSDFile", as the level script gives it.
    TString GetPSDFile() const { return mPSDFile; }
    void SetPSDFile(const TString& name) { mPSDFile = name; }
    // A folder on disk where PSD names are looked up; empty (the default):
    // the engine's files, which find them in packs and loose alike.
    void SetAssetsFolder(const TString& folder) { mAssetsFolder = folder; }

    // The top-left corner of the background picture in the scene's
    // coordinates, subtracted from every layer's centre.
    void SetBackgroundOrigin(int left, int top)
    {
        mBackgroundLeft = left;
        mBackgroundTop = top;
    }
    int GetBackgroundLeft() const { return mBackgroundLeft; }
    int GetBackgroundTop() const { return mBackgroundTop; }

    CSceneServices& GetServices() const { return mServices; }
    TObjects& GetObjects() { return mObjects; }
    const TObjects& GetObjects() const { return mObjects; }
    const std::shared_ptr<TSprite>& GetSceneRoot() const { return mSceneRoot; }
    bool GetPickedObjectToFront() const { return mPickedObjectToFront; }
    void SetPickedObjectToFront(bool toFront) { mPickedObjectToFront = toFront; }

    bool IsNameInScene(const TString& name) const;
    // The object kind of `name`, made with no gadget; null for none.
    std::unique_ptr<CPickableObject> CreateObjectForName(const TString& name);
    // The scene filter, then the factory; a new object goes to the back of
    // the queue.
    CPickableObject* AddObjectForName(const TString& name);

    // Reads every layer of the PSD file and turns each into an object, the
    // background or a decoration. A file that is refused or cannot be read
    // leaves an empty scene: false, logged as missing or damaged.
    bool LoadPSDScene();
    // One layer (see LoadPSDScene); layers without a label are skipped.
    void StripLayer(const TPsdLayer& layer);

    // Deletes every object; their sprites stay under the root.
    void ClearObjects();
    // Removes every sprite and object: the scene is empty.
    void ClearScene();

    // The press test: the back-most object, not found, whose drawn pixel
    // is under the point. Runs the requirement rule and the hooks; true
    // when an object was hit, even one blocked by its requirement.
    bool PickObjectAt(int x, int y);
    // The release test, found objects included: OnObjectReleased or
    // OnReleaseMissed.
    bool ReleaseObjectAt(int x, int y);
    // A press in the play area: a pick, or else a wrong click.
    bool Press(int x, int y);

    // The hidden-object game's choice: the key, hint, print and inventory
    // objects in that order, then the objects of ten display names drawn
    // at random (`random` gives the draws), every copy of a drawn name
    // with it. The other objects go; their sprites stay as decoration. A
    // scene with fewer than ten names lists them all.
    void SelectHiddenObjects(const std::function<uint32_t()>& random);

    // Reloads the PSD file after a texture loss and keeps what the player
    // did: only objects that were in the queue come back, each with its
    // found flag, in the queue's order; the pictures of the others stay as
    // decoration. True when the file was read.
    bool RebuildObjects();
    // Reads the PSD file again and draws its layers into the textures the
    // last load made (objects, decorations, background), which a display
    // change leaves blank: sprites, objects and their places stay as they
    // are. True when every picture still in use was drawn again.
    bool RefillTextures();

protected:
    // The hooks of the game modes.
    virtual void OnObjectPicked(CPickableObject& object, int x, int y) {}
    virtual void OnObjectReleased(CPickableObject& object, int x, int y) {}
    virtual void OnReleaseMissed() {}
    virtual void OnWrongClick(int x, int y) {}
    // A press on an object; the game window resets its timer's idle time.
    virtual void OnObjectHit() {}
    // The background layer's picture, for the background image window.
    virtual void OnBackgroundLoaded(const std::shared_ptr<TTexture>& texture) {}

private:
    // A texture made from a layer: the layer's index among the labelled
    // layers of the file, which a second read of the file gives alike.
    struct TLayerTexture {
        size_t layer = 0;
        std::weak_ptr<TTexture> texture;
    };

    bool HitsObject(CPickableObject& object, int x, int y);
    bool ReadLayers(std::vector<TPsdLayer>& layers, TPsdReadStatus* status, TPsdPixelTarget* target) const;
    // The texture the pixels of the layer being stripped were decoded into
    // during LoadPSDScene (null for none), noted for RefillTextures.
    std::shared_ptr<TTexture> MakeLayerTexture();
    std::shared_ptr<TSprite> MakeLayerSprite(const TPsdLayer& layer);

    CSceneServices& mServices;
    TString mSceneName;
    TString mPSDFile;
    TString mAssetsFolder;
    int mBackgroundLeft = 0;
    int mBackgroundTop = 0;
    std::shared_ptr<TSprite> mSceneRoot;
    TObjects mObjects;
    bool mPickedObjectToFront = false;
    std::vector<TLayerTexture> mLayerTextures;
    size_t mLayerIndex = 0; // of the layer being stripped
    // During LoadPSDScene: the textures the layers were decoded into.
    const std::vector<std::shared_ptr<TTexture>>* mDecodedTextures = nullptr;
};
