#include "game/shell/profile/gameprogress.h"

#include "core/platform/prefsdb.h"
#include "core/platform/tstring.h"

#include <algorithm>

namespace {

TString NumberedKey(const char* base, int index)
{
    return TString::Format("%s%d", base, index);
}

TString ToText(const std::string& text)
{
    return TString(text.data(), int(text.size()));
}

// A list of names under "<base>0", "<base>1", ..., ended by an empty entry:
// entries that an earlier, longer save left at higher numbers must not
// come back on loading. The last write commits when `commit` is set.
void SaveNames(TPrefsDB& prefs, const char* base, const std::vector<std::string>& names, int user,
               bool commit)
{
    int index = 0;
    for (const std::string& name : names)
        prefs.SetString(NumberedKey(base, index++), ToText(name), user, false);
    prefs.SetString(NumberedKey(base, index), TString(), user, commit);
}

// Replaces `names` with the stored list, which ends at its first empty
// entry.
void LoadNames(TPrefsDB& prefs, const char* base, std::vector<std::string>& names, int user)
{
    names.clear();
    for (int index = 0;; ++index) {
        const TString name = prefs.GetString(NumberedKey(base, index), TString(), user);
        if (name.Length() == 0)
            return;
        names.push_back(name.CStr());
    }
}

} // namespace

void CGameProgress::AddSolved(const std::string& name)
{
    if (!IsSolved(name))
        mSolved.push_back(name);
}

bool CGameProgress::IsSolved(const std::string& name) const
{
    return std::find(mSolved.begin(), mSolved.end(), name) != mSolved.end();
}

void CGameProgress::AddBoardDue(const std::string& board)
{
    if (!IsBoardDue(board))
        mBoardsDue.push_back(board);
}

bool CGameProgress::IsBoardDue(const std::string& board) const
{
    return std::find(mBoardsDue.begin(), mBoardsDue.end(), board) != mBoardsDue.end();
}

void CGameProgress::RemoveBoardDue(const std::string& board)
{
    mBoardsDue.erase(std::remove(mBoardsDue.begin(), mBoardsDue.end(), board), mBoardsDue.end());
}

void CGameProgress::SetInventoryItem(const std::string& item, const std::string& texture)
{
    mInventory[item] = texture;
}

bool CGameProgress::HasInventoryItem(const std::string& item) const
{
    return mInventory.count(item) > 0;
}

void CGameProgress::RemoveInventoryItem(const std::string& item)
{
    mInventory.erase(item);
}

void CGameProgress::ClearInventory()
{
    mInventory.clear();
}

void CGameProgress::SetKeyItem(const std::string& item, const std::string& texture)
{
    mKeyItems[item] = texture;
}

bool CGameProgress::HasKeyItem(const std::string& item) const
{
    return mKeyItems.count(item) > 0;
}

void CGameProgress::Clear()
{
    mInventory.clear();
    mKeyItems.clear();
}

void CGameProgress::Save(TPrefsDB& prefs, int user) const
{
    // Nothing is committed until the last write, so a crash keeps the whole
    // old record or the whole new one.
    int index = 0;
    for (const auto& [item, texture] : mKeyItems) {
        prefs.SetString(NumberedKey("KeyItem", index), ToText(item), user, false);
        prefs.SetString(NumberedKey("KeyTexture", index), ToText(texture), user, false);
        ++index;
    }
    // The empty entry ends the list on loading: entries that an earlier,
    // longer save left at higher numbers must not come back.
    prefs.SetString(NumberedKey("KeyItem", index), TString(), user, false);
    prefs.SetString(NumberedKey("KeyTexture", index), TString(), user, false);
    SaveNames(prefs, "solved", mSolved, user, false);
    SaveNames(prefs, "BoardDue", mBoardsDue, user, true);
}

void CGameProgress::Load(TPrefsDB& prefs, int user)
{
    LoadKeyItems(prefs, user);
    LoadSolved(prefs, user);
    LoadNames(prefs, "BoardDue", mBoardsDue, user);
}

void CGameProgress::LoadKeyItems(TPrefsDB& prefs, int user)
{
    for (int index = 0;; ++index) {
        const TString item = prefs.GetString(NumberedKey("KeyItem", index), TString(), user);
        const TString texture = prefs.GetString(NumberedKey("KeyTexture", index), TString(), user);
        if (item.Length() == 0 || texture.Length() == 0)
            return;
        mKeyItems[item.CStr()] = texture.CStr();
    }
}

void CGameProgress::LoadSolved(TPrefsDB& prefs, int user)
{
    LoadNames(prefs, "solved", mSolved, user);
}
