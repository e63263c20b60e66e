#pragma once
// A vector font over an "MVC4" image: glyph lookup by code point and the
// metrics the text layout needs. The image is read in place; Init checks it
// whole first, so every later read stays inside it.
//
// Image layout (little-endian, no alignment): "MVC4", a 16-bit glyph count
// N, three 16-bit values the engine does not read, N records of 18 bytes
// sorted by code {code u32, left, right, top, bottom, advance: s16 in 1/128
// font units, y down, 0 on the baseline; outline offset u32 from the image
// start}, then the outline command streams (see qzminivecdraw.h), each
// ending with command 8.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TVectorFont {
public:
    TVectorFont() = default;
    ~TVectorFont() = default;
    TVectorFont(const TVectorFont&) = delete;
    TVectorFont& operator=(const TVectorFont&) = delete;

    // Takes the image. One that is not a whole, consistent "MVC4" image
    // (too short for its records, an outline outside it or running off its
    // end) leaves an empty font, with a log line.
    void Init(std::vector<uint8_t> image);
    // Frees the image and the tables; the font is empty afterwards.
    void Free();

    int GetGlyphCount() const { return int(mCodes.size()); }
    // Glyph index of a code point, -1 when absent.
    int FindGlyph(uint32_t code) const;

    // Per-glyph values; an index outside 0..N-1 answers the value in
    // brackets. The outline points into the image [null]; advance, left
    // and right are in font units [0]; the fit scale [1].
    const uint8_t* GetGlyphOutline(int index) const;
    float GetAdvance(int index) const;
    float GetLeft(int index) const;
    float GetRight(int index) const;
    float GetGlyphScale(int index) const;

    // Font units: the height of 'W' above the baseline (without a 'W', the
    // highest glyph top), and the lowest bottom of the glyphs below 128
    // other than '_'.
    float GetAscent() const { return mAscent; }
    float GetDescent() const { return mDescent; }
    uint8_t GetBoldFlag() const { return mBoldFlag; }
    float GetBoldFactor() const { return mBoldFactor; }
    // Space added above (true) or below the glyph body so that the body
    // takes GetGlyphBodyFraction of the padded line.
    float GetPadding(bool above) const;

private:
    // The record field at `field` bytes into record `index`.
    int16_t RecordValue(int index, int field) const;
    int SearchGlyph(uint32_t code) const;
    static std::array<int32_t, 256> MakeNoCodes()
    {
        std::array<int32_t, 256> none;
        none.fill(-1);
        return none;
    }
    bool Valid(int index) const { return index >= 0 && index < GetGlyphCount(); }

    std::vector<uint8_t> mImage;
    std::vector<uint32_t> mCodes;
    // The glyph of each code below 256 (-1: none), looked up once: text is
    // mostly these, a lookup per glyph drawn and measured.
    std::array<int32_t, 256> mLowCodes = MakeNoCodes();
    std::vector<float> mScales;
    float mAscent = 0;
    float mDescent = 0;
    uint8_t mBoldFlag = 0;
    float mBoldFactor = 1.0f;
};

// Checks that outlines of an image reach their end command inside it. A
// command once found to lead to an end is not walked again, so records
// that share one long outline, or point into it, cost its length once.
class TOutlineChecker {
public:
    // `image` must outlive the checker.
    explicit TOutlineChecker(const std::vector<uint8_t>& image);
    // Whether the outline at `offset` ends inside the image.
    bool Fits(size_t offset);
    // Commands walked so far, not counting the walks that mark them.
    size_t GetSteps() const { return mSteps; }

private:
    const std::vector<uint8_t>& mImage;
    // Offsets from which an end is known to be reached.
    std::vector<bool> mEnds;
    size_t mSteps = 0;
};

// Share of the padded line height taken by ascent + descent: 0.8.
float GetGlyphBodyFraction();
