/*
 * Checks and tracks pairs of objects whose names differ only in the last letter. Load accepts a
 * list only if every name's partner is in it. Find marks an object and its partner as found
 * together, by name, and gives a bonus when it comes within kBonusWindowMs of the previous find.
 */
#include "game/minigames/rules/spotdiffrules.h"

#include "core/platform/log.h"

TString CSpotDiffRules::PartnerName(const TString& name)
{
    if (name.Length() == 0)
        return name;
    const bool isA = name.CharAt(unsigned(name.Length() - 1)) == 'a';
    TString partner = name.Mid(0, name.Length() - 1);
    // Example: "lampa" becomes "lampb" and "lampb" becomes "lampa"; any other last letter is
    // replaced by 'a'.
    partner += isA ? 'b' : 'a';
    return partner;
}

bool CSpotDiffRules::Load(const std::vector<TString>& names)
{
    if (names.size() % 2 != 0) {
        LogMessage("Spot the difference: %d objects cannot form pairs", int(names.size()));
        return false;
    }
    for (const TString& name : names) {
        bool paired = false;
        const TString partner = PartnerName(name);
        // Each name scans the whole list, so loading takes n² comparisons.
        for (const TString& other : names)
            paired = paired || other == partner;
        if (!paired) {
            LogMessage("Spot the difference: object \"%s\" has no partner \"%s\"; level refused",
                       LoggedText(name).CStr(), LoggedText(partner).CStr());
            return false;
        }
    }
    mNames = names;
    return true;
}

int CSpotDiffRules::FindPartner(int index) const
{
    const TString partner = PartnerName(mNames[index]);
    for (size_t i = 0; i < mNames.size(); ++i) {
        if (mNames[i] == partner)
            return int(i);
    }
    return -1;
}

bool CSpotDiffRules::IsFound(int index) const
{
    return mFoundNames.count(mNames[index]) != 0;
}

TSpotFind CSpotDiffRules::Find(int index, uint32_t now)
{
    TSpotFind result;
    // A repeated find returns a default result and changes neither the count nor the bonus clock.
    if (IsFound(index))
        return result;
    result.mPartner = FindPartner(index);
    mFoundNames.insert(mNames[index]);
    mFoundNames.insert(mNames[result.mPartner]);
    ++mFoundCount;
    // This is an unsigned difference of two millisecond stamps.
    result.mBonus = now - mLastFindTime < kBonusWindowMs;
    mLastFindTime = now;
    result.mCompleted = IsSolved();
    return result;
}

bool CSpotDiffRules::IsSolved() const
{
    // Fast path: each find marks two names, so the count alone can decide the result without a
    // scan.
    if (2 * size_t(mFoundCount) == mNames.size())
        return true;
    for (const TString& name : mNames)
        if (mFoundNames.count(name) == 0)
            return false;
    return true;
}

int CSpotDiffRules::GetHintObject() const
{
    int hint = -1;
    // The loop runs to the end, so the hint is the last unfound object, and -1 once every object
    // is found.
    for (size_t i = 0; i < mNames.size(); ++i) {
        if (!IsFound(int(i)))
            hint = int(i);
    }
    return hint;
}
