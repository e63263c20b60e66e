#pragma once
// What the objects of a scene and the scene itself do to the rest of the
// game: texts, sounds, the player's progress and hints, and the windows
// that show what was collected. The game window answers with the profile,
// the audio manager and its windows; tests answer with a recorder.

#include "core/platform/tstring.h"

class CKeyObject;

class CSceneServices {
public:
    virtual ~CSceneServices() = default;

    // The string-table text of `label`; "#####" when there is none.
    virtual TString GetText(const TString& label) = 0;
    // A one-shot effect sound.
    virtual void PlaySound(const TString& name) = 0;

    // The player's progress: key items are saved with the profile, the
    // inventory belongs to the current scene.
    virtual void SetKeyItem(const TString& item, const TString& texture) = 0;
    virtual void SetInventoryItem(const TString& item, const TString& texture) = 0;
    virtual bool HasInventoryItem(const TString& item) = 0;
    virtual void RemoveInventoryItem(const TString& item) = 0;
    virtual void ClearInventory() = 0;

    // The player's hint count, and a refresh of its display when one shows.
    virtual int GetHints() = 0;
    virtual void SetHints(int hints) = 0;

    // The hidden-object HUD's print panel; nothing where there is none.
    virtual void ShowPrint(const TString& print) = 0;
    // The popup showing a key item that was just collected.
    virtual void ShowKeyItemPopup(const CKeyObject& key) = 0;
    // The popup for an object that needs an inventory item first.
    virtual void ShowRequirement(const TString& item, const TString& required) = 0;
};
