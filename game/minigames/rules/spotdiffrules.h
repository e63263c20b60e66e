#pragma once
// The spot-the-difference rules: every difference is a pair of objects whose
// names differ only in the last letter ("…a" and "…b"). Finding either finds
// both; finds within 5 seconds of the previous one earn time. Found pairs
// are remembered by name, so a scene loaded again keeps them.

#include "core/platform/tstring.h"

#include <cstdint>
#include <set>
#include <vector>

struct TSpotFind {
    // Index of the partner in the object list; -1 when the object was
    // found already and nothing happened.
    int mPartner = -1;
    // Less than 5000 ms since the previous find.
    bool mBonus = false;
    // Every pair is found.
    bool mCompleted = false;
};

class CSpotDiffRules {
public:
    static constexpr uint32_t kBonusWindowMs = 5000;

    // The name with its last character replaced: "a" becomes "b", anything
    // else "a".
    static TString PartnerName(const TString& name);

    // Takes the scene's object names in list order. False, with a log line,
    // for an odd count or an object without a partner: such a level could
    // never be won. Objects whose pair was found before stay found.
    bool Load(const std::vector<TString>& names);

    // First object in list order with the partner name; -1 when none.
    int FindPartner(int index) const;
    bool IsFound(int index) const;
    // Finds the pair of a not yet found object at platform time `now`.
    TSpotFind Find(int index, uint32_t now);
    // The object a hint points at: the last one not found, in list order;
    // -1 when all are found.
    int GetHintObject() const;

    int GetFoundCount() const { return mFoundCount; }
    // Half the number of objects.
    int GetPairCount() const { return int(mNames.size() / 2); }
    // Every object is found. Two objects of one name are found together,
    // so counting pairs alone would never see such a scene won.
    bool IsSolved() const;

private:
    std::vector<TString> mNames;
    std::set<TString> mFoundNames;
    int mFoundCount = 0;
    uint32_t mLastFindTime = 0;
};
