#pragma once
// One player's progress through the game: the scenes solved (in the order
// they were solved), the key items collected with the texture that shows
// each, and the items picked up in the current scene's inventory. The
// player profile owns one and saves and loads it per user in the
// preferences database under "solved<n>", "KeyItem<n>" and "KeyTexture<n>"
// (n = 0, 1, ...); the inventory lives for one scene and is never saved.
//
// It also keeps the case boards that are due: a board falls due when the
// scene that leads to it is recorded, and stays due, saved under
// "BoardDue<n>", until it has been played. The solved scene and the board
// it makes due go into one save, so no end of a session between the two
// can lose the board. Records saved before boards were kept have none due.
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

    // The case boards due (level scripts), in the order they fell due.
    // Adding one already due changes nothing.
    void AddBoardDue(const std::string& board);
    bool IsBoardDue(const std::string& board) const;
    void RemoveBoardDue(const std::string& board);
    const std::vector<std::string>& GetBoardsDue() const { return mBoardsDue; }

    // Empties the inventory and the key items; the solved list and the
    // boards due stay.
    void Clear();

    // Writes the key items (in name order), the solved list and the boards
    // due for `user`, committed together.
    void Save(TPrefsDB& prefs, int user) const;
    // LoadKeyItems, then LoadSolved, then the boards due (replaced).
    void Load(TPrefsDB& prefs, int user);
    // Adds the stored key items to those held (callers clear first).
    void LoadKeyItems(TPrefsDB& prefs, int user);
    // Replaces the solved list with the stored one.
    void LoadSolved(TPrefsDB& prefs, int user);

private:
    std::vector<std::string> mSolved;
    std::vector<std::string> mBoardsDue;
    std::map<std::string, std::string> mInventory;
    std::map<std::string, std::string> mKeyItems;
};
