/*
 * Holds the faces and face-up flags of the 16 slots and runs the turn cycle: TurnBack at the start
 * of a click, then Turn on a face-down slot. A waiting first card is kept by its face name in
 * mFirstFace. A mismatch queues both face names in mTurnBack until the next TurnBack.
 */
#include "game/minigames/rules/pairsrules.h"

#include "game/minigames/rules/minigamescore.h"

#include <utility>

CPairsRules::CPairsRules(const std::array<TString, kFaceCount>& faces)
{
    for (int k = 0; k < kFaceCount; ++k) {
        mFaces[2 * k] = faces[k];
        mFaces[2 * k + 1] = faces[k];
    }
}

void CPairsRules::Deal(const TRandomSource& random)
{
    for (int i = 0; i < kSlotCount; ++i) {
        const uint32_t a = random();
        const uint32_t b = random();
        // j ranges from 0 to 15, and each face-up flag moves with its face.
        const int j = int(4 * (a & 3) + (b & 3));
        std::swap(mFaces[i], mFaces[j]);
        std::swap(mFaceUp[i], mFaceUp[j]);
    }
}

std::array<TCardPlacement, CPairsRules::kSlotCount> CPairsRules::Lay(int displayWidth, int displayHeight,
                                                                     int backWidth, int backHeight,
                                                                     const TRandomSource& random)
{
    const float cw = float(backWidth + 20);
    const float ch = float(backHeight + 20);
    // Example: an 800 × 600 display and a 100 × 140 back give cells of 120 × 160, with the first
    // centre at x = (800 - 480) / 2 + 60 = 220 and y = (600 - 640) / 2 + 80 = 60; slot 5 sits in
    // column 1, row 1.
    const float x0 = (float(displayWidth) - 4 * cw) * 0.5f + cw * 0.5f;
    const float y0 = (float(displayHeight) - 4 * ch) * 0.5f + ch * 0.5f;
    std::array<TCardPlacement, kSlotCount> placements;
    for (int i = 0; i < kSlotCount; ++i) {
        const uint32_t jx = random() % 20;
        const uint32_t jy = random() % 20;
        const uint32_t t = random() % 40;
        placements[i].mX = x0 + cw * float(i % 4) + float(jx);
        placements[i].mY = y0 + ch * float(i / 4) + float(jy);
        // t from 0 to 39 gives tilts from -0.25 to 0.725 radians.
        placements[i].mAngle = (float(t) - 10.0f) / 40.0f;
    }
    return placements;
}

void CPairsRules::TurnBack()
{
    for (const TString& face : mTurnBack) {
        for (int i = 0; i < kSlotCount; ++i) {
            // Matching is by name, so every slot showing a queued face goes face down, not only
            // the two slots that were turned.
            if (mFaces[i] == face)
                mFaceUp[i] = false;
        }
    }
    mTurnBack.clear();
}

EPairsTurn CPairsRules::Turn(int slot)
{
    ++mTurnCount;
    mFaceUp[slot] = true;
    // An empty mFirstFace means no first card is waiting, so this card becomes the first.
    if (mFirstFace.Length() == 0) {
        mFirstFace = mFaces[slot];
        return EPairsTurn::kFirst;
    }
    const bool match = mFaces[slot] == mFirstFace;
    if (!match) {
        mTurnBack.push_back(mFirstFace);
        mTurnBack.push_back(mFaces[slot]);
    }
    mFirstFace = TString();
    return match ? EPairsTurn::kMatch : EPairsTurn::kMismatch;
}

std::array<int, 2> CPairsRules::GetMatchSlots(const TString& face) const
{
    std::array<int, 2> slots{-1, -1};
    int found = 0;
    for (int i = 0; i < kSlotCount && found < 2; ++i) {
        if (mFaces[i] == face)
            slots[found++] = i;
    }
    return slots;
}

bool CPairsRules::IsSolved() const
{
    for (bool up : mFaceUp) {
        if (!up)
            return false;
    }
    return true;
}

int CPairsRules::GetScore(bool hasTimer, float fractionLeft)
{
    return MoveScore(mTurnCount, 500, 1, hasTimer, fractionLeft);
}
