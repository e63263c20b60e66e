// The layout pass: turns the text into lines of runs.
//
// A run is a stretch of text in one style; every tag ends the run it
// interrupts, and the tag's effect on the markup state styles the runs
// after it. Within a line the pen moves by each glyph's advance (or its
// right edge when that reaches further; the overhang is given back before
// the next glyph). A line ends at a newline, a line-breaking or alignment
// tag, or when the pen passes the box: it then breaks at the last soft
// hyphen (which becomes visible), else at the last blank (drawn on neither
// line), else before the character that overflowed (a line always keeps its
// first character; under "legacylinewrap" the overflowing character stays).
// Breaking takes back the runs that began after the break, and the markup
// state returns to what it was where the break lies, since the tags after
// it are read again on the next line.

#include "core/graphics/fonts/fontcache.h"
#include "core/graphics/fonts/vectorfont.h"
#include "core/os/system/unicode.h"
#include "core/platform/intrange.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/windows/text/textlayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr const char* kFallbackFont = "fonts/default.mvec";
constexpr uint32_t kNewline = 10;
constexpr uint32_t kBlank = 32;
constexpr uint32_t kSoftHyphen = 173;

// Quarter pixels to whole pixels: to the nearest quarter (halves away from
// zero), then down; saturated, as a pen in a box as wide as the int range
// may pass it.
int QuarterToPixels(float pen)
{
    return TruncateToInt(std::round(double(pen))) / 4;
}

} // namespace

class TTextLayout::TLayoutPass {
public:
    explicit TLayoutPass(TTextLayout& layout)
        : mLayout(layout), mText(layout.mText.CStr()), mLength(layout.mText.Length()),
          mMarkupExtent(int(TextMarkupExtent(mText, size_t(mLength)))), mMarkup(layout.mMarkup),
          mFallback(LoadVectorFont(kFallbackFont))
    {
    }

    void Run()
    {
        TTextLayout& l = mLayout;
        l.mLines.clear();
        mMarkup.Reset();
        TTextFontState& base = mMarkup.BaseFont();
        base.face = l.mBaseFont;
        base.size = l.mBaseSize;
        base.colour = l.mBaseColour;
        l.mLeft = INT_MAX;
        l.mTotalHeight = 0;
        while (mPos < mLength)
            LayLine();
        if (l.mFlags & kTextVCenter) {
            l.mTop = l.mHeight / 2;
            l.mVerticalOffset = -float(l.mTotalHeight) * 0.5f;
        } else if (l.mFlags & kTextBottom) {
            l.mTop = l.mHeight;
            l.mVerticalOffset = -float(l.mTotalHeight);
        } else {
            l.mTop = 0;
            l.mVerticalOffset = 0;
        }
        if (l.mLeft == INT_MAX)
            l.mLeft = 0;
    }

private:
    // A run while its line is being laid: its size and ascent as the font
    // gives them, kept for a run that a break takes back.
    struct TPending {
        TTextRun run;
        int size = 0;
        int ascent = 0;
        bool content = false;
    };

    struct THyphen {
        bool valid = false;
        int end = 0;
        float pen = 0;
        size_t runIndex = 0;
    };

    void LayLine()
    {
        mRuns.clear();
        mPen = 0;
        mPending = 0;
        mFirstGlyph = true;
        mCharsOnLine = 0;
        mLineItalic = false;
        mBreakByte = mPos;
        mBreakPen = 0;
        mHyphen = THyphen();
        mPad = 0;
        mFirstOutline = 0;
        mLastOutline = 0;
        mFirstShift = 0;
        mLineEnded = false;
        mAlignmentEnded = false;
        while (mPos < mLength && !mLineEnded) {
            StartRun();
            while (!mRunEnded)
                ReadItem();
            FinishRun();
        }
        FinishLine();
    }

    void StartRun()
    {
        const TTextFontState& top = mMarkup.TopFont();
        TPending pending;
        TTextRun& run = pending.run;
        TVectorFont* font = LoadVectorFont(top.face);
        if (mFallbackMode) {
            run.namedFont = font;
            font = mFallback;
        }
        run.font = font;
        if (font) {
            const float body = font->GetAscent() + font->GetDescent();
            run.scale = body > 0 ? GetGlyphBodyFraction() * float(top.size) * 4.0f / body : 0.0f;
            pending.ascent = int((font->GetAscent() + font->GetPadding(true)) * run.scale);
        }
        pending.size = top.size;
        run.colour = top.colour;
        run.bold = mMarkup.mBold;
        run.italic = mMarkup.mItalic;
        run.underline = mMarkup.mUnderline;
        run.linkId = mMarkup.mLinkId;
        run.linkColour = mMarkup.mLinkColour;
        run.outlineSize = mMarkup.mOutlineSize;
        run.outlineColour = mMarkup.mOutlineColour;
        run.start = mPos;
        run.end = -2;
        run.fontDepth = mMarkup.GetFontDepth();
        run.xStart = QuarterToPixels(mPen);
        mItalicShift = 0;
        if (run.italic != mLineItalic && font) {
            mItalicShift = run.scale / 3.0f * (mLineItalic ? font->GetAscent() : font->GetDescent());
            mPen += mItalicShift;
            mLineItalic = run.italic;
        }
        mRun = pending;
        mRunEnded = false;
        mFirstItem = true;
    }

    void EndRun(int end)
    {
        mRun.run.end = end;
        mRunEnded = true;
    }

    void ReadItem()
    {
        const int itemStart = mPos;
        const bool firstItem = mFirstItem;
        mFirstItem = false;
        if (mText[mPos] == '<' && mPos < mMarkupExtent) {
            TTextTag tag;
            if (ParseTextMarkup(mText + mPos, size_t(mMarkupExtent - mPos), mMarkup, tag)) {
                mPos += int(tag.consumed);
                if (tag.cursor) {
                    mRun.run.cursor = true;
                    mRun.content = true;
                    if (firstItem)
                        mPen -= mItalicShift;
                }
                if (tag.lineBreak) {
                    mRun.content = true;
                    mPad += tag.pad;
                    mLineEnded = true;
                }
                if (tag.alignment) {
                    mLineEnded = true;
                    mAlignmentEnded = true;
                }
                if (tag.tab != 0) {
                    mRun.run.tab = tag.tab;
                    mPen = float(tag.tab);
                }
                EndRun(itemStart - 1);
                return;
            }
        }
        int at = mPos;
        if (mText[at] == '\\') {
            // The backslash goes; the character after it is taken as it is.
            if (++at >= mLength) {
                mPos = mLength;
                EndRun(mLength - 1);
                return;
            }
        }
        size_t used = 0;
        const uint32_t code =
            os::ReadUtf8CodePoint(reinterpret_cast<const unsigned char*>(mText + at), size_t(mLength - at), used);
        const int charEnd = at + int(used) - 1;
        if (code == kNewline) {
            mPos = charEnd + 1;
            mRun.content = true;
            mLineEnded = true;
            EndRun(itemStart - 1);
            return;
        }
        if (code == kBlank) {
            mBreakByte = at;
            mBreakPen = mPen;
            mHyphen.valid = false;
        }
        const bool firstOfLine = mCharsOnLine++ == 0;
        float width = 0;
        if (!PlaceGlyph(code, itemStart, width))
            return;
        mPos = charEnd + 1;
        const float outlines = (mFirstOutline + 1.0f + mLastOutline) * 4.0f;
        if (std::lround(mPen + outlines) > long(mLayout.mWidth) * 4) {
            Overflow(itemStart, charEnd, firstOfLine);
            return;
        }
        if (code == kSoftHyphen) {
            mHyphen = THyphen{true, charEnd, mPen, mRuns.size()};
            mPen -= width;
            EndRun(itemStart - 1);
            return;
        }
        if (mPos >= mLength)
            EndRun(mLength - 1);
    }

    // Moves the pen past the character's glyph; `width` is what it took.
    // False when the character belongs to another run (the run ended before
    // it and it is read again).
    bool PlaceGlyph(uint32_t code, int itemStart, float& width)
    {
        TTextRun& run = mRun.run;
        if (!run.font) {
            LogMessage("ERROR: FONT missing in text when attempting to render string %s.",
                       LoggedText(mLayout.mText).CStr());
            return true;
        }
        if (mFallbackMode && run.namedFont && run.namedFont->FindGlyph(code) >= 0) {
            mFallbackMode = false;
            --mCharsOnLine;
            mPos = itemStart;
            EndRun(itemStart - 1);
            return false;
        }
        const int glyph = run.font->FindGlyph(code);
        if (glyph < 0) {
            if (!mFallbackMode && mFallback && mFallback != run.font && mFallback->FindGlyph(code) >= 0) {
                mFallbackMode = true;
                --mCharsOnLine;
                mPos = itemStart;
                EndRun(itemStart - 1);
                return false;
            }
            return true;
        }
        const float advance = run.font->GetAdvance(glyph);
        const float right = run.font->GetRight(glyph);
        mPen += mPending;
        width = run.scale * std::max(advance, right);
        mPen += width;
        mPending = right > advance ? run.scale * (advance - right) : 0.0f;
        if (mFirstGlyph) {
            mFirstShift = 4.0f - run.scale * run.font->GetLeft(glyph);
            mPen += mFirstShift;
            mFirstOutline = run.outlineSize;
            mFirstGlyph = false;
        }
        mLastOutline = run.outlineSize;
        mRun.content = true;
        return true;
    }

    void Overflow(int itemStart, int charEnd, bool firstOfLine)
    {
        mLineEnded = true;
        if (mHyphen.valid) {
            // The line ends with the hyphen, shown at last.
            mPen = mHyphen.pen;
            mPos = mHyphen.end + 1;
            mRun = mRuns[mHyphen.runIndex];
            mRuns.resize(mHyphen.runIndex);
            mRun.run.cursor = false;
            mRun.run.tab = 0;
            mRun.content = true;
            RestoreMarkup(mRun.run);
            EndRun(mHyphen.end);
            return;
        }
        if (mBreakPen != 0) {
            mPen = mBreakPen;
            mPos = mBreakByte + 1;
            bool tookBack = false;
            while (mRun.run.start > mBreakByte && !mRuns.empty()) {
                mRun = mRuns.back();
                mRuns.pop_back();
                tookBack = true;
            }
            EndRun(mBreakByte - 1);
            if (tookBack) {
                // Its tags come after the blank and are read again.
                mRun.run.cursor = false;
                mRun.run.tab = 0;
                RestoreMarkup(mRun.run);
            }
            mRun.content = mRun.run.end >= mRun.run.start;
            return;
        }
        if (!IsLegacyLineWrap() && !firstOfLine) {
            mPos = itemStart;
            EndRun(itemStart - 1);
            mRun.content = mRun.run.end >= mRun.run.start || mRun.run.cursor;
        } else {
            EndRun(charEnd);
        }
    }

    // The markup state as it stood when `run` began.
    void RestoreMarkup(const TTextRun& run)
    {
        mMarkup.SetFontDepth(run.fontDepth);
        mMarkup.mBold = run.bold;
        mMarkup.mItalic = run.italic;
        mMarkup.mUnderline = run.underline;
        mMarkup.mLinkId = run.linkId;
        mMarkup.mLinkColour = run.linkColour;
        mMarkup.mOutlineSize = run.outlineSize;
        mMarkup.mOutlineColour = run.outlineColour;
    }

    void FinishRun()
    {
        mRun.run.xEnd = QuarterToPixels(mPen);
        mRuns.push_back(mRun);
    }

    void FinishLine()
    {
        TTextLayout& l = mLayout;
        TTextLine line;
        line.runs.reserve(mRuns.size());
        for (TPending& pending : mRuns) {
            pending.run.size = pending.content ? pending.size : 0;
            pending.run.ascent = pending.content ? pending.ascent : 0;
            line.height = std::max(line.height, pending.run.size);
            line.ascent = std::max(line.ascent, pending.run.ascent);
            line.runs.push_back(std::move(pending.run));
        }
        line.height += mPad;
        const int w = QuarterToPixels(mPen);
        const int alignment = mAlignOverride != -1 ? mAlignOverride : l.mFlags;
        if (alignment & kTextCenter) {
            line.x = l.mWidth / 2;
            line.xOffset = -float(w) * 0.5f;
        } else if (alignment & kTextRight) {
            line.x = SaturateToInt(int64_t(l.mWidth) - std::lround(mLastOutline) - 1);
            line.xOffset = -float(w);
        } else {
            line.x = int(std::lround(mFirstOutline));
            line.xOffset = 0;
        }
        line.xOffset += mFirstShift * 0.25f + 0.5f;
        if (mAlignmentEnded)
            mAlignOverride = mMarkup.TopAlignment();
        l.mLeft = std::min(l.mLeft, line.x);
        // Many tall lines may pass the int range: the sum saturates.
        l.mTotalHeight = SaturatedAdd(l.mTotalHeight, line.height);
        l.mLines.push_back(std::move(line));
    }

    TTextLayout& mLayout;
    const char* mText;
    const int mLength;
    // Where the text's last '>' ends: no '<' from there on opens a tag.
    const int mMarkupExtent;
    TTextMarkupState& mMarkup;
    TVectorFont* mFallback;
    bool mFallbackMode = false;
    int mAlignOverride = -1;
    int mPos = 0;

    std::vector<TPending> mRuns;
    float mPen = 0;
    float mPending = 0;
    bool mFirstGlyph = true;
    int mCharsOnLine = 0;
    bool mLineItalic = false;
    int mBreakByte = 0;
    float mBreakPen = 0;
    THyphen mHyphen;
    int mPad = 0;
    float mFirstOutline = 0;
    float mLastOutline = 0;
    float mFirstShift = 0;
    bool mLineEnded = false;
    bool mAlignmentEnded = false;

    TPending mRun;
    bool mRunEnded = false;
    bool mFirstItem = true;
    float mItalicShift = 0;
};

void TTextLayout::Layout()
{
    TLayoutPass(*this).Run();
}
