#pragma once
// The markup of every text on screen: tags between '<' and '>' change the
// style of what follows (colours, sizes, faces, bold, italic, underline,
// outlines, alignment, links) or break lines; a backslash takes the next
// character literally. A '<' without a '>' after it is plain text, and a
// tag the layout does not know is consumed without effect.
//
// A tag is read in its normalised form: blanks outside quotes dropped,
// letters lower-cased except in an attribute value up to its first blank.
// Its name is known by its beginning ("br" is tested before "b", and any
// other tag starting with "b" is bold). Attribute values stand in double
// quotes, or single quotes where the tag has no double quote.
//
// Text from outside the game's own content (player names, typed or pasted
// text, server replies) must go through EscapeTextMarkup before it is
// shown, or it could restyle the screen or plant links that click buttons.

#include "core/platform/color.h"
#include "core/platform/tstring.h"

#include <array>
#include <cstddef>

// Number attributes are held to ranges far beyond any screen, so that the
// layout's sums and its scaling of them stay inside int: font sizes (and
// outline widths either way) up to kTextMaxFontSize pixels, line pads up to
// kTextMaxPadPixels either way, tab positions up to 65536 pixels either
// way. A text window's own font size and line spacing are held alike.
constexpr int kTextMaxFontSize = 4096;
constexpr int kTextMaxPadPixels = 4096;

// `text` shown as it stands: every '<' and '\' gets a backslash before it.
TString EscapeTextMarkup(const TString& text);

struct TTextFontState {
    TString face;
    int size = 0;
    TColor colour;
};

// What the tags read so far have set. The font and alignment stacks hold
// kStackEntries entries; tags nested deeper still count their depth (so
// their closing tags balance) but store nothing, and the deepest stored
// entry styles the text meanwhile.
class TTextMarkupState {
public:
    static constexpr int kStackEntries = 32;

    // Depths 0, style flags off, alignment entry 0 "the layout's own",
    // no link, no outline. Entry 0 of the font stack is left to the caller.
    void Reset();

    TTextFontState& BaseFont() { return mFonts[0]; }
    const TTextFontState& TopFont() const { return mFonts[size_t(StoredDepth(mFontDepth))]; }
    int GetFontDepth() const { return mFontDepth; }
    void SetFontDepth(int depth) { mFontDepth = depth; }
    // A copy of the top entry goes on the stack, for the caller to change;
    // null when the stack is full (the depth still counts).
    TTextFontState* PushFont();
    void PopFont();
    // -1 (the layout's flags), 0 left, 1 centre, 2 right.
    int TopAlignment() const { return mAlignments[size_t(StoredDepth(mAlignDepth))]; }
    void PushAlignment(int alignment);
    void PopAlignment();

    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    TString mLinkId;
    TColor mLinkColour;
    float mOutlineSize = 0;
    TColor mOutlineColour;

private:
    static int StoredDepth(int depth) { return depth < kStackEntries ? depth : kStackEntries - 1; }

    std::array<TTextFontState, kStackEntries> mFonts;
    int mFontDepth = 0;
    std::array<int, kStackEntries> mAlignments{};
    int mAlignDepth = 0;
};

// What a tag means for the layout beyond the markup state.
struct TTextTag {
    // Source bytes the tag took.
    size_t consumed = 0;
    bool lineBreak = false;
    int pad = 0;
    bool cursor = false;
    bool alignment = false;
    // Quarter pixels from the line start; 0 for none.
    int tab = 0;
};

// The bytes of `text` (`length` of them) up to and including its last '>';
// 0 when it has none. A '<' at or past that point opens no tag.
size_t TextMarkupExtent(const char* text, size_t length);

// Reads the tag at `text` (which starts with '<') into `state` and `tag`.
// `left` counts the bytes from `text` to the end of the text's markup
// extent (TextMarkupExtent), found once for the whole text: searching for a
// '>' from every '<' made a long text of '<' without one quadratic. False
// when there is no complete tag there (`left` is 0): the '<' is an ordinary
// character.
bool ParseTextMarkup(const char* text, size_t left, TTextMarkupState& state, TTextTag& tag);
