/*
 * Plays keys into keyholes by name. Pick stores the held index, Drag moves that key,
 * FindNearKeyhole feeds the highlight, and Drop chooses between an unlock and a full reset.
 * mExpected holds the next key number that may unlock; it starts at 1 and rises by one per unlock.
 * Unlocked keys are hidden but keep their keyhole position, and that position is what IsSolved
 * tests.
 */
#include "game/minigames/rules/keysrules.h"

#include "game/minigames/rules/minigamescore.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Key positions are compared in whole pixels, truncated.
bool IsNear(const TVec2& position, const TPoint& point, int distance)
{
    // The bound is strict on truncated coordinates. With distance 40, a key at x 139.9 (truncated
    // to 139) is near a keyhole at 100, but a key at 140.0 is not.
    return std::abs(int(position.x) - point.x) < distance && std::abs(int(position.y) - point.y) < distance;
}

} // namespace

int CKeysRules::KeyNumber(const TString& keyName)
{
    const int digit = keyName.FindFirstOf("0123456789");
    // For "key12" the first digit is at index 3, and the rest of the name, "12", gives 12.
    return digit < keyName.Length() ? keyName.Mid(unsigned(digit)).ToInt() : 0;
}

TString CKeysRules::KeyholeName(const TString& keyName)
{
    TString name = keyName;
    name.Replace("key", "keyhole");
    return name;
}

CKeysRules::CKeysRules(std::vector<TKey> keys, std::vector<TKeyhole> keyholes)
    : mKeys(std::move(keys)), mKeyholes(std::move(keyholes))
{
}

bool CKeysRules::Drag(const TPoint& point)
{
    if (mHeld < 0)
        return false;
    mKeys[mHeld].mPosition = TVec2(float(point.x), float(point.y));
    return true;
}

std::optional<TPoint> CKeysRules::FindNearKeyhole() const
{
    if (mHeld < 0)
        return std::nullopt;
    for (const TKeyhole& keyhole : mKeyholes) {
        // Only entries whose name contains "keyhole" light up, and the first one in vector order
        // wins.
        if (keyhole.mName.Find("keyhole") >= 0 && IsNear(mKeys[mHeld].mPosition, keyhole.mCentre, kSnapDistance))
            return keyhole.mCentre;
    }
    return std::nullopt;
}

const TKeyhole* CKeysRules::FindOwnKeyhole(const TKey& key) const
{
    const TString name = KeyholeName(key.mName);
    for (const TKeyhole& keyhole : mKeyholes) {
        if (keyhole.mName == name)
            return &keyhole;
    }
    return nullptr;
}

std::optional<TKeysDrop> CKeysRules::Drop()
{
    if (mHeld < 0)
        return std::nullopt;
    TKey& key = mKeys[mHeld];
    // The home snap runs first, with an inclusive bound on floats. A key dropped near its home
    // lands exactly there, and then fails the keyhole test unless its keyhole is also within
    // reach.
    if (std::abs(key.mPosition.x - float(key.mHome.x)) <= float(kSnapDistance) &&
        std::abs(key.mPosition.y - float(key.mHome.y)) <= float(kSnapDistance))
        key.mPosition = TVec2(float(key.mHome.x), float(key.mHome.y));

    TKeysDrop result;
    bool snapped = false;
    if (const TKeyhole* keyhole = FindOwnKeyhole(key); keyhole && IsNear(key.mPosition, keyhole->mCentre, kSnapDistance)) {
        key.mPosition = TVec2(float(keyhole->mCentre.x), float(keyhole->mCentre.y));
        snapped = true;
    }
    result.mKeyNumber = KeyNumber(key.mName);
    // Even a snap into its own keyhole resets everything when the key's number is not the expected
    // one, for example key2 dropped before key1.
    if (snapped && result.mKeyNumber == mExpected) {
        result.mUnlocked = true;
        result.mUnlockAt = TPoint{int(key.mPosition.x), int(key.mPosition.y)};
        key.mVisible = false;
        ++mExpected;
    } else {
        Reset();
    }
    // Every drop counts toward the score, failed or not.
    ++mReleaseCount;
    result.mCompleted = IsSolved();
    mHeld = -1;
    return result;
}

void CKeysRules::Reset()
{
    for (TKey& key : mKeys) {
        key.mPosition = TVec2(float(key.mHome.x), float(key.mHome.y));
        key.mVisible = true;
    }
    mExpected = 1;
}

bool CKeysRules::IsSolved() const
{
    for (const TKeyhole& keyhole : mKeyholes) {
        for (const TKey& key : mKeys) {
            if (KeyholeName(key.mName) == keyhole.mName) {
                if (!IsNear(key.mPosition, keyhole.mCentre, kSnapDistance))
                    return false;
                break;
            }
        }
    }
    return true;
}

int CKeysRules::GetScore(bool hasTimer, float fractionLeft)
{
    return MoveScore(mReleaseCount, 100, 5, hasTimer, fractionLeft);
}
