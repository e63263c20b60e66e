#pragma once
// The keys-and-keyholes rules: keys numbered by their names go, in number
// order from 1, into the keyhole named after them ("key3" into "keyhole3").
// The right key in turn unlocks its keyhole and disappears; any other drop
// sends every key home and restarts the order. Solved when every keyhole
// that a key names holds that key.

#include "core/platform/rect.h"
#include "core/platform/tstring.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <optional>
#include <vector>

struct TKey {
    TString mName;
    TPoint mHome;
    TVec2 mPosition;
    bool mVisible = true;
};

struct TKeyhole {
    TString mName;
    TPoint mCentre;
};

struct TKeysDrop {
    // The held key was unlocked at mUnlockAt; otherwise the puzzle reset.
    bool mUnlocked = false;
    int mKeyNumber = 0;
    TPoint mUnlockAt;
    // Every keyhole named by a key holds it.
    bool mCompleted = false;
};

class CKeysRules {
public:
    // Pixels per axis for the highlight, the keyhole snap, the home snap and
    // the completion test.
    static constexpr int kSnapDistance = 40;

    // The decimal number from the name's first digit on; 0 without a digit.
    static int KeyNumber(const TString& keyName);
    // The name with its first "key" replaced by "keyhole".
    static TString KeyholeName(const TString& keyName);

    // Keys at their homes; keyholes in the order they are searched (front
    // to back).
    CKeysRules(std::vector<TKey> keys, std::vector<TKeyhole> keyholes);

    void Pick(int index) { mHeld = index; }
    // The held key follows the pointer; false without one.
    bool Drag(const TPoint& point);
    // Centre of the first keyhole near the held key (any keyhole, not only
    // its own), for the highlight.
    std::optional<TPoint> FindNearKeyhole() const;
    // Drops the held key; nothing without one.
    std::optional<TKeysDrop> Drop();
    bool IsSolved() const;

    int GetHeld() const { return mHeld; }
    int GetExpectedNumber() const { return mExpected; }
    const std::vector<TKey>& GetKeys() const { return mKeys; }
    const std::vector<TKeyhole>& GetKeyholes() const { return mKeyholes; }
    uint32_t GetReleaseCount() const { return mReleaseCount; }
    // Caps the release count at 100, then scores it at 5 a drop.
    int GetScore(bool hasTimer, float fractionLeft);

private:
    // The keyhole a key fits: the one whose name is exactly its keyhole name.
    const TKeyhole* FindOwnKeyhole(const TKey& key) const;
    void Reset();

    std::vector<TKey> mKeys;
    std::vector<TKeyhole> mKeyholes;
    int mHeld = -1;
    int mExpected = 1;
    uint32_t mReleaseCount = 0;
};
