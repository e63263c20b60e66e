/*
 * Stands in for the game's scene services in tests. Each call a scene or object makes is kept in a
 * public field, in call order or keyed by item name. Text lookups and the hint count are read from
 * fields that the test fills beforehand.
 */
#pragma once
// Records what scenes and their objects ask of the game.

#include "core/platform/tstring.h"
#include "game/scenes/pickableobject.h"
#include "game/scenes/sceneservices.h"

#include <map>
#include <string>
#include <vector>

namespace hmtest {

class TFakeSceneServices : public CSceneServices {
public:
    std::map<std::string, std::string> texts;
    std::vector<std::string> sounds;
    std::map<std::string, std::string> keyItems;
    std::map<std::string, std::string> inventory;
    // Starts at 3. GetHints and SetHints read and write this field directly, so a test can set it
    // first and check it afterwards.
    int hints = 3;
    std::vector<std::string> prints;
    std::vector<std::string> keyPopups;
    std::vector<std::pair<std::string, std::string>> requirements;

    TString GetText(const TString& label) override
    {
        const auto it = texts.find(label.CStr());
        // A label that is not in texts gives "#####", so a missing label can be told apart from
        // one mapped to an empty string.
        return it == texts.end() ? TString("#####") : TString(it->second.c_str());
    }
    void PlaySound(const TString& name) override { sounds.push_back(name.CStr()); }
    void SetKeyItem(const TString& item, const TString& texture) override
    {
        // Setting an item again replaces its texture. The map keeps one entry per item, ordered by
        // name.
        keyItems[item.CStr()] = texture.CStr();
    }
    void SetInventoryItem(const TString& item, const TString& texture) override
    {
        inventory[item.CStr()] = texture.CStr();
    }
    // Only the key's presence counts, so an item stored with an empty texture is still held.
    bool HasInventoryItem(const TString& item) override { return inventory.count(item.CStr()) != 0; }
    void RemoveInventoryItem(const TString& item) override { inventory.erase(item.CStr()); }
    void ClearInventory() override { inventory.clear(); }
    int GetHints() override { return hints; }
    void SetHints(int value) override { hints = value; }
    void ShowPrint(const TString& print) override { prints.push_back(print.CStr()); }
    void ShowKeyItemPopup(const CKeyObject& key) override
    {
        // Stores the key's display name, as the scene shows it.
        keyPopups.push_back(key.GetDisplayName().CStr());
    }
    void ShowRequirement(const TString& item, const TString& required) override
    {
        requirements.emplace_back(item.CStr(), required.CStr());
    }
};

} // namespace hmtest
