#pragma once
// One player's progress through the game: the scenes solved (in the order
// they were solved), the key items collected with the texture that shows
// each, and the items picked up in the current scene's inventory. The
// player profile owns one and saves and loads it per user in the
// preferences database under "solved<n>", "KeyItem<n>" and "KeyTexture<n>"
// (n = 0, 1, ...); the inventory lives for one scene and is never saved.
//
// A stored list ends at its first empty entry. A save writes that empty
// entry after its last one, so a shorter save hides what a longer one left
// behind at higher numbers.
//
// Main thread only.

#include <map>
#include <string>
#include <vector>

class TPrefsDB;

class CGameProgress {
public:
    // Appends `name` unless it is solved already.
    void AddSolved(const std::string& name);
    bool IsSolved(const std::string& name) const;
    int GetSolvedCount() const { return int(mSolved.size()); }
    const std::vector<std::string>& GetSolved() const { return mSolved; }

    // Insert or replace.
    void SetInventoryItem(const std::string& item, const std::string& texture);
    bool HasInventoryItem(const std::string& item) const;
    void RemoveInventoryItem(const std::string& item);
    void ClearInventory();
    const std::map<std::string, std::string>& GetInventory() const { return mInventory; }

    // Insert or replace.
    void SetKeyItem(const std::string& item, const std::string& texture);
    bool HasKeyItem(const std::string& item) const;
    const std::map<std::string, std::string>& GetKeyItems() const { return mKeyItems; }

    // Empties the inventory and the key items; the solved list stays.
    void Clear();

    // Writes the key items (in name order) and the solved list for `user`,
    // committed together.
    void Save(TPrefsDB& prefs, int user) const;
    // LoadKeyItems, then LoadSolved.
    void Load(TPrefsDB& prefs, int user);
    // Adds the stored key items to those held (callers clear first).
    void LoadKeyItems(TPrefsDB& prefs, int user);
    // Replaces the solved list with the stored one.
    void LoadSolved(TPrefsDB& prefs, int user);

private:
    std::vector<std::string> mSolved;
    std::map<std::string, std::string> mInventory;
    std::map<std::string, std::string> mKeyItems;
};
