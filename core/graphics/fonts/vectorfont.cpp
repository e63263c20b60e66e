/*
 * Loads a vector font image and answers glyph lookups and metrics from it. Init checks the header
 * and the record count, then uses TOutlineChecker to check every outline offset. After that it
 * builds the code table, a direct table for codes below 256, ascent and descent, and a fit scale
 * for each glyph. Later reads go straight into the kept image, relying on those checks. Free
 * resets everything to an empty font; Init calls it first and again on any failure.
 */
#include "core/graphics/fonts/vectorfont.h"

#include "core/graphics/fonts/outlinecommands.h"
#include "core/platform/log.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kRecordBytes = 18;
// Byte offsets of the s16 fields inside an 18-byte record; the u32 code sits at 0 and the u32
// outline offset at 14.
constexpr int kLeft = 4, kRight = 6, kTop = 8, kBottom = 10, kAdvance = 12;
// Shares of the padded line left empty above and below the glyph body; with 0.15 and 0.05 the body
// keeps 0.8.
constexpr float kPadAbove = 0.15f;
constexpr float kPadBelow = 0.05f;

uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

void TVectorFont::Init(std::vector<uint8_t> image)
{
    Free();
    mImage = std::move(image);
    if (mImage.size() < kHeaderBytes || std::memcmp(mImage.data(), "MVC4", 4) != 0) {
        mImage.clear();
        return;
    }
    // A 16-bit little-endian count, so at most 65535, and count × 18 cannot overflow the size
    // check below.
    const size_t count = size_t(mImage[4]) | size_t(mImage[5]) << 8;
    // Example: a count of 10 needs at least 12 + 10 × 18 = 192 bytes.
    if (mImage.size() < kHeaderBytes + count * kRecordBytes) {
        LogMessage("TVectorFont::Init: the image is shorter than its %zu glyph records", count);
        mImage.clear();
        return;
    }
    mCodes.resize(count);
    // Every outline is walked once here, so GetGlyphOutline can later hand out offsets without
    // bounds checks.
    TOutlineChecker checker(mImage);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = mImage.data() + kHeaderBytes + i * kRecordBytes;
        // SearchGlyph's binary search relies on the records being in ascending code order.
        mCodes[i] = Read32(record);
        if (!checker.Fits(Read32(record + 14))) {
            LogMessage("TVectorFont::Init: the outline of glyph %zu lies outside the image", i);
            Free();
            return;
        }
    }
    // Filled only after mCodes is complete. It calls SearchGlyph directly, because FindGlyph would
    // read this table while it is still all -1.
    for (uint32_t code = 0; code < mLowCodes.size(); ++code)
        mLowCodes[code] = SearchGlyph(code);

    const int w = FindGlyph('W');
    if (w >= 0) {
        // Tops are y-down, so a glyph above the baseline has a negative top; a top of -1280 gives
        // an ascent of 10 font units.
        mAscent = -float(RecordValue(w, kTop)) / 128.0f;
    } else {
        // No 'W' to measure: the highest glyph top stands in.
        for (int i = 0; i < GetGlyphCount(); ++i)
            mAscent = std::max(mAscent, -float(RecordValue(i, kTop)) / 128.0f);
    }
    // Codes are sorted, so the loop stops at the first code of 128 or more. mDescent starts at 0
    // from Free and never goes negative.
    for (int i = 0; i < GetGlyphCount() && mCodes[size_t(i)] < 128; ++i)
        if (mCodes[size_t(i)] != '_')
            mDescent = std::max(mDescent, float(RecordValue(i, kBottom)) / 128.0f);

    // Example: ascent 10 and descent 2 give padding 0.15 × 12 / 0.8 = 2.25 above and 0.75 below,
    // so above = 12.25 and below = 2.75.
    const float above = mAscent + GetPadding(true);
    const float below = mDescent + GetPadding(false);
    mScales.resize(count);
    for (int i = 0; i < GetGlyphCount(); ++i) {
        // u and v compare the glyph's extent with the padded space on each side. Example: a top of
        // -1920 (15 units) against 12.25 gives u ≈ 1.22, so the glyph is drawn at 1 / 1.22 ≈ 0.82.
        // A glyph that fits keeps 1.
        const float u = (-float(RecordValue(i, kTop)) / 128.0f) / above;
        const float v = (float(RecordValue(i, kBottom)) / 128.0f) / below;
        mScales[size_t(i)] = (u > 1 || v > 1) ? 1.0f / std::max(u, v) : 1.0f;
    }
}

TOutlineChecker::TOutlineChecker(const std::vector<uint8_t>& image) : mImage(image), mEnds(image.size(), false)
{
}

// Walks the commands from offset: a command byte followed by OutlineOperandBytes operand bytes.
// The walk stops at the end command, at a byte whose operand count is negative, or at an offset
// already marked. Only running past the image fails.
bool TOutlineChecker::Fits(size_t offset)
{
    size_t at = offset;
    for (;; ++mSteps) {
        // On failure nothing is marked, so mEnds only ever holds offsets whose walk stopped inside
        // the image.
        if (at >= mImage.size())
            return false;
        if (mEnds[at])
            break;
        const int operands = OutlineOperandBytes(mImage[at]);
        if (operands < 0 || mImage[at] == kOutlineEnd)
            break;
        at += 1 + size_t(operands);
    }
    // Every command on the way leads to that end: later outlines that run
    // into this one stop there.
    for (size_t mark = offset; mark < mImage.size() && !mEnds[mark];) {
        // The second walk retraces the first and stops at the first marked byte. Each offset is
        // therefore marked at most once over all calls, which keeps the total work linear in the
        // image size.
        mEnds[mark] = true;
        const int operands = OutlineOperandBytes(mImage[mark]);
        if (operands < 0 || mImage[mark] == kOutlineEnd)
            break;
        mark += 1 + size_t(operands);
    }
    return true;
}

void TVectorFont::Free()
{
    mImage.clear();
    // shrink_to_fit gives the memory back, not just the contents.
    mImage.shrink_to_fit();
    mCodes.clear();
    mCodes.shrink_to_fit();
    // -1 makes every low code answer absent until Init fills the table.
    mLowCodes.fill(-1);
    mScales.clear();
    mScales.shrink_to_fit();
    mAscent = mDescent = 0;
    mBoldFlag = 0;
    mBoldFactor = 1.0f;
}

int TVectorFont::FindGlyph(uint32_t code) const
{
    // Codes below 256 answer from the prebuilt table; the rest use a binary search.
    if (code < mLowCodes.size())
        return mLowCodes[code];
    return SearchGlyph(code);
}

int TVectorFont::SearchGlyph(uint32_t code) const
{
    // lower_bound finds the first code not below the one asked for; it is a match only if equal.
    // Example: looking for 66 in {65, 67} lands on 67 and answers -1.
    const auto it = std::lower_bound(mCodes.begin(), mCodes.end(), code);
    return it != mCodes.end() && *it == code ? int(it - mCodes.begin()) : -1;
}

int16_t TVectorFont::RecordValue(int index, int field) const
{
    // Example: the top of glyph 2 sits at 12 + 2 × 18 + 8 = 58 bytes into the image.
    return ReadOutlineValue(mImage.data() + kHeaderBytes + size_t(index) * kRecordBytes + size_t(field));
}

const uint8_t* TVectorFont::GetGlyphOutline(int index) const
{
    if (!Valid(index))
        return nullptr;
    // The u32 at byte 14 is an offset from the image start, which Init already checked with
    // TOutlineChecker.
    return mImage.data() + Read32(mImage.data() + kHeaderBytes + size_t(index) * kRecordBytes + 14);
}

float TVectorFont::GetAdvance(int index) const
{
    // Stored in 1/128 font units; 256 gives an advance of 2.
    return Valid(index) ? float(RecordValue(index, kAdvance)) / 128.0f : 0.0f;
}

float TVectorFont::GetLeft(int index) const
{
    return Valid(index) ? float(RecordValue(index, kLeft)) / 128.0f : 0.0f;
}

float TVectorFont::GetRight(int index) const
{
    return Valid(index) ? float(RecordValue(index, kRight)) / 128.0f : 0.0f;
}

float TVectorFont::GetGlyphScale(int index) const
{
    return Valid(index) ? mScales[size_t(index)] : 1.0f;
}

float TVectorFont::GetPadding(bool above) const
{
    // Scales the body height by its share of the padded line. For a body of 12: 0.15 × 12 / 0.8 =
    // 2.25 above and 0.05 × 12 / 0.8 = 0.75 below, so the body is 12 of 15.
    return (above ? kPadAbove : kPadBelow) * (mAscent + mDescent) / (1.0f - (kPadAbove + kPadBelow));
}

float GetGlyphBodyFraction()
{
    // 1 − 0.15 − 0.05.
    return 1.0f - kPadAbove - kPadBelow;
}
