#pragma once
// The game window whose play area is a set of pickable objects: the
// hidden-object game and the mini-games that drag, match or spot objects
// derive from it. It reads "PSDFile" and "scene", builds its scene at
// post-init, draws the background and the scene root under the game
// window's own drawing, forwards the left button to the scene's hit tests
// (nothing while a dialogue shows), and rebuilds after the display lost
// its textures. It answers its objects' needs (texts, sounds, progress,
// hints, popups) as their CSceneServices.
//
// Game modes override the hooks of CPickableScene (OnObjectPicked,
// OnObjectReleased, OnReleaseMissed, OnWrongClick), OnRightButton,
// OnTexturesLost and SelectObjects. Main thread only.

#include "game/scenes/pickablescene.h"
#include "game/scenes/sceneservices.h"
#include "game/windows/gamewindow.h"

#include <memory>

class TImage;
class TTexture;

class CPickableObjectGame : public TGameWindow, public CSceneServices, public CPickableScene {
public:
    CPickableObjectGame();
    ~CPickableObjectGame() override;

    // Not a window type of its own.
    static TWindow* Identity();
    static WindowFactory GetFactory() { return &CPickableObjectGame::Identity; }
    TString GetClassName() const override { return "CPickableObjectGame"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TGameWindow::IsKindOf(id); }

    // Reads "PSDFile" and "scene".
    void InitGame(TWindowStyle& style) override;
    // Builds the scene, SelectObjects, size 800 × 600, opaque, then the
    // game window's post-init.
    void PostInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseButton(const TPoint& point, int code) override;
    bool OnMouseUp(const TPoint& point) override;

    // The scene from the image windows among the window's direct children
    // whose names make objects (gadgets), when the level names no PSD
    // file: the scene's inventory is emptied, each gadget becomes an
    // object whose sprite shows the image at the gadget's centre, and the
    // gadget window goes. A gadget that is no image makes an object
    // without a sprite, which nothing hits (logged).
    void ScanGadgets();

    // With a listener: the scene watches for display restores. Null: stops.
    void SetTextureListener(bool listen);
    bool AreTexturesLost() const { return mTexturesLost; }
    // Marks the textures lost, as the display restore does.
    void NoteTexturesLost();
    // Resets the idle time of the "Timer" beside the scene.
    void ResetTimerIdle();
    const std::shared_ptr<TTexture>& GetBackground() const { return mBackground; }

    // CSceneServices: the string table, the audio manager, the player's
    // profile and progress, and the windows that show what was collected.
    TString GetText(const TString& label) override;
    void PlaySound(const TString& name) override;
    void SetKeyItem(const TString& item, const TString& texture) override;
    void SetInventoryItem(const TString& item, const TString& texture) override;
    bool HasInventoryItem(const TString& item) override;
    void RemoveInventoryItem(const TString& item) override;
    void ClearInventory() override;
    int GetHints() override;
    void SetHints(int hints) override;
    void ShowPrint(const TString& print) override;
    void ShowKeyItemPopup(const CKeyObject& key) override;
    void ShowRequirement(const TString& item, const TString& required) override;

protected:
    // The display was restored after a loss (and every draw while the
    // textures stay lost): rebuild, then clear the flag.
    virtual void OnTexturesLost() {}
    virtual bool OnRightButton() { return false; }
    // Chooses the objects in play once the scene is built.
    virtual void SelectObjects() {}
    void ClearTexturesLost() { mTexturesLost = false; }
    // Whether the display takes drawing again after a loss. Inside a frame
    // (the retry from Draw) it does, and no second frame may begin there;
    // outside one, a frame is begun and ended as the test.
    static bool IsDisplayUsable();
    // Once the display is usable, a PSD scene's pictures are made again by
    // `remake` (RebuildObjects, or RefillTextures for the games that keep
    // their sprites: their places, turns and visibility are the game's
    // state), and the loss is over.
    void RecoverTexturesWith(bool (CPickableScene::*remake)());

    void OnObjectHit() override { ResetTimerIdle(); }
    // Into the "backgroundimage" image beside the scene, whose corner is
    // the scene's origin; drawn by the scene itself when there is none.
    void OnBackgroundLoaded(const std::shared_ptr<TTexture>& texture) override;

private:
    TImage* FindBackgroundImage() const;
    class CTextureListener;

    std::unique_ptr<CTextureListener> mTextureListener;
    bool mTexturesLost = false;
    std::shared_ptr<TTexture> mBackground;
};
