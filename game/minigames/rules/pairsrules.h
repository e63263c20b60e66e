#pragma once
// The card-pairs game's rules: 16 slots holding 8 faces twice; a card's
// identity is its face name. Turning two equal faces keeps them up; a
// mismatched pair stays up until the next handled click turns it back.

#include "game/minigames/rules/randomsource.h"
#include "core/platform/tstring.h"

#include <array>
#include <cstdint>
#include <vector>

// Where a card lies: its centre and tilt in radians.
struct TCardPlacement {
    float mX = 0.0f;
    float mY = 0.0f;
    float mAngle = 0.0f;
};

enum class EPairsTurn {
    kFirst,    // the first card of a turn
    kMatch,    // the second card matched the first
    kMismatch, // the second card did not match; both turn back next click
};

class CPairsRules {
public:
    static constexpr int kSlotCount = 16;
    static constexpr int kFaceCount = 8;
    // How long a match sparkles, in milliseconds.
    static constexpr uint32_t kMatchEffectMs = 500;

    // Face k (from 0) lies in slots 2k and 2k + 1, all face down.
    explicit CPairsRules(const std::array<TString, kFaceCount>& faces);

    // Exchanges every slot i with slot 4 × (a AND 3) + (b AND 3).
    void Deal(const TRandomSource& random);
    // Centres on a 4 × 4 layout of cells one card plus 20 pixels wide and
    // tall, centred on the display, each shifted right and down by up to 19
    // pixels and tilted by (t - 10) / 40 radians, t below 40.
    static std::array<TCardPlacement, kSlotCount> Lay(int displayWidth, int displayHeight, int backWidth,
                                                     int backHeight, const TRandomSource& random);

    // Start of every handled click: the mismatched pair turns face down.
    void TurnBack();
    // Turns a face-down card up (the caller hit-tested face-down cards only).
    EPairsTurn Turn(int slot);
    // Slots of the first two cards of a face, in slot order.
    std::array<int, 2> GetMatchSlots(const TString& face) const;
    bool IsSolved() const;

    const TString& GetFace(int slot) const { return mFaces[slot]; }
    bool IsFaceUp(int slot) const { return mFaceUp[slot]; }
    uint32_t GetTurnCount() const { return mTurnCount; }
    // Caps the turn count at 500, then scores it.
    int GetScore(bool hasTimer, float fractionLeft);

private:
    std::array<TString, kSlotCount> mFaces;
    std::array<bool, kSlotCount> mFaceUp{};
    TString mFirstFace;
    std::vector<TString> mTurnBack;
    uint32_t mTurnCount = 0;
};
