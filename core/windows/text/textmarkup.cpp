#include "core/windows/text/textmarkup.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Longest normalised tag kept, terminator included.
constexpr size_t kTagBuffer = 128;
constexpr int kMaxTabPixels = 65536;

// The normalised form of a tag: the characters up to and including the
// first '>', blanks outside quotes dropped, letters lower-cased except from
// an '=' up to the next blank. A tag that does not fit is cut there; only
// what was read counts as consumed.
struct TNormalTag {
    char text[kTagBuffer] = {};
    size_t consumed = 0;

    TNormalTag(const char* source, size_t left)
    {
        size_t length = 0;
        bool quoted = false;
        bool keepCase = false;
        while (consumed < left && length + 1 < kTagBuffer) {
            const char c = source[consumed++];
            if (c == '"' || c == '\'')
                quoted = !quoted;
            if (c == ' ') {
                keepCase = false;
                if (!quoted)
                    continue;
            }
            if (c == '=')
                keepCase = true;
            text[length++] = keepCase ? c : char(std::tolower(static_cast<unsigned char>(c)));
            if (c == '>')
                break;
        }
    }

    bool Is(const char* keyword) const { return std::strncmp(text + 1, keyword, std::strlen(keyword)) == 0; }

    // The value of an attribute: between the first double quote after its
    // name and the next one, or single quotes where there is no double
    // quote. False when the tag has no such value.
    bool Attribute(const char* name, TString& value) const
    {
        const char* at = std::strstr(text, name);
        if (!at)
            return false;
        at += std::strlen(name);
        const char* open = std::strchr(at, '"');
        if (!open)
            open = std::strchr(at, '\'');
        if (!open)
            return false;
        const char* close = std::strchr(open + 1, *open);
        if (!close)
            return false;
        value = TString(open + 1, int(close - open - 1));
        return true;
    }

    // The number at the start of the value (0 when there is none), held
    // to [lowest, highest].
    bool IntAttribute(const char* name, int& value, int lowest = INT_MIN, int highest = INT_MAX) const
    {
        TString text;
        if (!Attribute(name, text))
            return false;
        value = std::clamp(text.ToInt(), lowest, highest);
        return true;
    }

    // Hexadecimal RRGGBB after an optional '#', alpha 1; with `withAlpha`
    // eight digits are RRGGBBAA.
    bool ColourAttribute(const char* name, TColor& colour, bool withAlpha) const
    {
        TString text;
        if (!Attribute(name, text))
            return false;
        const char* digits = text.CStr();
        if (*digits == '#')
            ++digits;
        size_t count = 0;
        while (count < 8 && std::isxdigit(static_cast<unsigned char>(digits[count])))
            ++count;
        const bool rgba = withAlpha && count == 8;
        const size_t used = rgba ? 8 : count < 6 ? count : 6;
        const unsigned long value = used ? std::strtoul(std::string(digits, used).c_str(), nullptr, 16) : 0;
        if (rgba)
            SetColorBytes(colour, int(value >> 24), int(value >> 16) & 0xFF, int(value >> 8) & 0xFF,
                          int(value & 0xFF));
        else
            SetColorBytes(colour, int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value & 0xFF), 255);
        return true;
    }
};

using TTagHandler = void (*)(const TNormalTag& tag, TTextMarkupState& state, TTextTag& out);

struct TTagEntry {
    const char* keyword;
    TTagHandler handler;
};

// Tested in this order; the first keyword the tag's name starts with wins.
const TTagEntry kTags[] = {
    {"br",
     [](const TNormalTag& t, TTextMarkupState&, TTextTag& out) {
         out.lineBreak = true;
         t.IntAttribute("pad", out.pad, -kTextMaxPadPixels, kTextMaxPadPixels);
     }},
    {"/p", [](const TNormalTag&, TTextMarkupState&, TTextTag& out) { out.lineBreak = true; }},
    {"a",
     [](const TNormalTag& t, TTextMarkupState& s, TTextTag&) {
         t.Attribute("id", s.mLinkId);
         if (!t.ColourAttribute("color", s.mLinkColour, false))
             s.mLinkColour = s.TopFont().colour;
     }},
    {"/a",
     [](const TNormalTag&, TTextMarkupState& s, TTextTag&) {
         s.mLinkId = TString();
         s.mLinkColour = s.TopFont().colour;
     }},
    {"b", [](const TNormalTag&, TTextMarkupState& s, TTextTag&) { s.mBold = true; }},
    {"/b", [](const TNormalTag&, TTextMarkupState& s, TTextTag&) { s.mBold = false; }},
    {"i", [](const TNormalTag&, TTextMarkupState& s, TTextTag&) { s.mItalic = true; }},
    {"/i", [](const TNormalTag&, TTextMarkupState& s, TTextTag&) { s.mItalic = false; }},
    {"u", [](const TNormalTag&, TTextMarkupState& s, TTextTag&) { s.mUnderline = true; }},
    {"/u", [](const TNormalTag&, TTextMarkupState& s, TTextTag&) { s.mUnderline = false; }},
    {"cursor", [](const TNormalTag&, TTextMarkupState&, TTextTag& out) { out.cursor = true; }},
    {"center",
     [](const TNormalTag&, TTextMarkupState& s, TTextTag& out) {
         s.PushAlignment(1);
         out.alignment = true;
     }},
    {"left",
     [](const TNormalTag&, TTextMarkupState& s, TTextTag& out) {
         s.PushAlignment(0);
         out.alignment = true;
     }},
    {"right",
     [](const TNormalTag&, TTextMarkupState& s, TTextTag& out) {
         s.PushAlignment(2);
         out.alignment = true;
     }},
    {"/center",
     [](const TNormalTag&, TTextMarkupState& s, TTextTag& out) {
         s.PopAlignment();
         out.alignment = true;
     }},
    {"/left",
     [](const TNormalTag&, TTextMarkupState& s, TTextTag& out) {
         s.PopAlignment();
         out.alignment = true;
     }},
    {"/right",
     [](const TNormalTag&, TTextMarkupState& s, TTextTag& out) {
         s.PopAlignment();
         out.alignment = true;
     }},
    {"font",
     [](const TNormalTag& t, TTextMarkupState& s, TTextTag&) {
         TTextFontState* font = s.PushFont();
         if (!font)
             return;
         t.IntAttribute("size", font->size, 0, kTextMaxFontSize);
         t.ColourAttribute("color", font->colour, true);
         t.Attribute("face", font->face);
     }},
    {"/font", [](const TNormalTag&, TTextMarkupState& s, TTextTag&) { s.PopFont(); }},
    {"outline",
     [](const TNormalTag& t, TTextMarkupState& s, TTextTag&) {
         t.ColourAttribute("color", s.mOutlineColour, false);
         int size = 2;
         t.IntAttribute("size", size, -kTextMaxFontSize, kTextMaxFontSize);
         s.mOutlineSize = float(size);
     }},
    {"/outline",
     [](const TNormalTag&, TTextMarkupState& s, TTextTag&) {
         s.mOutlineSize = 0;
         s.mOutlineColour = TColor();
     }},
    {"tab",
     [](const TNormalTag& t, TTextMarkupState&, TTextTag& out) {
         int pos = 0;
         t.IntAttribute("pos", pos, -kMaxTabPixels, kMaxTabPixels);
         out.tab = pos * 4;
     }},
};

} // namespace

TString EscapeTextMarkup(const TString& text)
{
    // Sized once and written run by run: appending a byte at a time grows
    // the string to the exact need at every byte, which made a few MiB of
    // pasted or served text take minutes.
    const char* source = text.CStr();
    int64_t size = 0;
    for (const char* p = source; *p; ++p)
        size += (*p == '<' || *p == '\\') ? 2 : 1;
    TString escaped;
    if (size == 0)
        return escaped;
    escaped.Reserve(int(std::min<int64_t>(size + 1, INT32_MAX)));
    unsigned at = 0;
    const char* run = source;
    for (const char* p = source;; ++p) {
        if (*p && *p != '<' && *p != '\\')
            continue;
        at = escaped.WriteAt(at, run, unsigned(p - run), false);
        if (!*p)
            break;
        at = escaped.WriteAt(at, "\\", 1, false);
        run = p;
    }
    escaped.WriteAt(at, "", 0, true);
    return escaped;
}

void TTextMarkupState::Reset()
{
    mFontDepth = 0;
    mAlignDepth = 0;
    mAlignments[0] = -1;
    mBold = mItalic = mUnderline = false;
    mLinkId = TString();
    mLinkColour = TColor();
    mOutlineSize = 0;
    mOutlineColour = TColor();
}

TTextFontState* TTextMarkupState::PushFont()
{
    const TTextFontState top = TopFont();
    if (++mFontDepth >= kStackEntries)
        return nullptr;
    mFonts[size_t(mFontDepth)] = top;
    return &mFonts[size_t(mFontDepth)];
}

void TTextMarkupState::PopFont()
{
    if (mFontDepth > 0)
        --mFontDepth;
}

void TTextMarkupState::PushAlignment(int alignment)
{
    if (++mAlignDepth < kStackEntries)
        mAlignments[size_t(mAlignDepth)] = alignment;
}

void TTextMarkupState::PopAlignment()
{
    if (mAlignDepth > 0)
        --mAlignDepth;
}

size_t TextMarkupExtent(const char* text, size_t length)
{
    const size_t last = std::string_view(text, length).rfind('>');
    return last == std::string_view::npos ? 0 : last + 1;
}

bool ParseTextMarkup(const char* text, size_t left, TTextMarkupState& state, TTextTag& tag)
{
    // The extent ends with a '>', and a tag is read no further than its
    // first one.
    if (left == 0 || text[0] != '<')
        return false;
    const TNormalTag normal(text, left);
    tag = TTextTag();
    tag.consumed = normal.consumed;
    for (const TTagEntry& entry : kTags) {
        if (normal.Is(entry.keyword)) {
            entry.handler(normal, state, tag);
            break;
        }
    }
    return true;
}
