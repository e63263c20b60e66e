#pragma once
// One thing in a scene that the player can click. The scene owns its
// objects; each holds a share of its sprite, its display name and its
// found flag, plays its own sound and performs its own collect action when
// it is picked. The kinds differ only in those two.

#include "core/platform/tstring.h"

#include <memory>

class CSceneServices;
class TSprite;
class TWindow;

class CPickableObject {
public:
    // The display name is the string-table text of `name`, or `name`
    // cleaned by MakeDisplayName when the table has none.
    CPickableObject(CSceneServices& services, TWindow* gadget, const TString& name);
    virtual ~CPickableObject();
    CPickableObject(const CPickableObject&) = delete;
    CPickableObject& operator=(const CPickableObject&) = delete;

    virtual void PlaySound();
    // The collect action, run after the game mode handled the pick.
    virtual void OnPicked() {}

    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }
    void SetSprite(const std::shared_ptr<TSprite>& sprite) { mSprite = sprite; }
    // The file name of the sprite's texture; empty without one.
    TString GetTextureName() const;

    TWindow* GetGadget() const { return mGadget; }
    void SetGadget(TWindow* gadget) { mGadget = gadget; }

    bool IsFound() const { return mFound; }
    void SetFound(bool found) { mFound = found; }

    const TString& GetDisplayName() const { return mDisplayName; }

    // Home: where the sprite is drawn (its centre, after the background
    // offset), for layers and gadgets alike. With the display name, how
    // the object is recognised after a rebuild.
    int GetX() const { return mX; }
    int GetY() const { return mY; }
    void SetPosition(int x, int y)
    {
        mX = x;
        mY = y;
    }

protected:
    CSceneServices& mServices;

private:
    TWindow* mGadget;
    std::shared_ptr<TSprite> mSprite;
    bool mFound = false;
    TString mDisplayName;
    int mX = 0;
    int mY = 0;
};

// A key item: saved with the player's progress and shown in a popup.
class CKeyObject : public CPickableObject {
public:
    CKeyObject(CSceneServices& services, TWindow* gadget, const TString& name);
    void OnPicked() override;
    // The layer or window name the object was made from.
    const TString& GetLayerName() const { return mLayerName; }

private:
    TString mLayerName;
};

// A fingerprint, shown in the hidden-object HUD's print panel. Its print
// there is the window named as the object was ("print1".."print5"),
// whatever text the string table gives the object to show.
class CBonusObject : public CPickableObject {
public:
    CBonusObject(CSceneServices& services, TWindow* gadget, const TString& name);
    void PlaySound() override;
    void OnPicked() override;

private:
    TString mPrintName;
};

// An inventory item of the current scene, which "-req-" objects consume.
class CInventoryObject : public CPickableObject {
public:
    using CPickableObject::CPickableObject;
    void OnPicked() override;
};

// A hidden extra hint. The hint counts only when the scene is finished:
// destroyed found but not kept (the scene was left unfinished), it is
// taken back.
class CHintObject : public CPickableObject {
public:
    using CPickableObject::CPickableObject;
    ~CHintObject() override;
    void PlaySound() override;
    void OnPicked() override;
    bool IsKept() const { return mKept; }
    void SetKept(bool kept) { mKept = kept; }

private:
    bool mKept = false;
};
