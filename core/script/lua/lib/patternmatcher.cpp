/*
 * Matches patterns against a byte range by recursive backtracking. Match clears the state and
 * calls DoMatch, which walks the pattern item by item. DoMatch hands repetitions to MaxExpand and
 * MinExpand and captures to StartCapture and EndCapture, and each of these calls DoMatch again for
 * the rest of the pattern. Captures live in mCapture below mLevel and are rolled back when a
 * branch fails; mDepth counts nested DoMatch calls. A malformed or too deep pattern throws
 * SPatternError, which only Match catches and turns into Error(). PrepareScan must run before
 * NextStart, which skips subject positions whose character cannot begin a match.
 */
#include "patternmatcher.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

constexpr char Esc = '%';
// A pattern with none of these before its first zero is searched as plain text, per HasSpecials.
constexpr const char* Specials = "^$*+?.([%-";

int Uchar(char c)
{
    return static_cast<unsigned char>(c);
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The classes of the seven-bit characters, which every locale sorts as the
// "C" locale does; other bytes are asked of the current locale.
enum : uint16_t {
    ClassAlpha = 1 << 0,
    ClassCntrl = 1 << 1,
    ClassDigit = 1 << 2,
    ClassLower = 1 << 3,
    ClassPunct = 1 << 4,
    ClassSpace = 1 << 5,
    ClassUpper = 1 << 6,
    ClassAlnum = 1 << 7,
    ClassXdigit = 1 << 8,
    ClassZero = 1 << 9, // the zero byte (%z)
};

// 'F' gets upper, alpha, alnum and xdigit, and 0 gets cntrl and zero. Punct is any printable
// non-space that is neither a letter nor a digit.
constexpr uint16_t AsciiClasses(int c)
{
    uint16_t bits = 0;
    bool upper = c >= 'A' && c <= 'Z';
    bool lower = c >= 'a' && c <= 'z';
    bool digit = c >= '0' && c <= '9';
    if (upper)
        bits |= ClassUpper | ClassAlpha | ClassAlnum;
    if (lower)
        bits |= ClassLower | ClassAlpha | ClassAlnum;
    if (digit)
        bits |= ClassDigit | ClassAlnum | ClassXdigit;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
        bits |= ClassXdigit;
    if (c < 32 || c == 127)
        bits |= ClassCntrl;
    if (c == ' ' || (c >= 9 && c <= 13))
        bits |= ClassSpace;
    if (c > 32 && c < 127 && !upper && !lower && !digit)
        bits |= ClassPunct;
    if (c == 0)
        bits |= ClassZero;
    return bits;
}

constexpr auto MakeAsciiTable()
{
    std::array<uint16_t, 128> table{};
    for (int c = 0; c < 128; c++)
        table[size_t(c)] = AsciiClasses(c);
    return table;
}

constexpr std::array<uint16_t, 128> AsciiTable = MakeAsciiTable();

bool InLocaleClass(int c, uint16_t cls)
{
    // cls is a single bit as DecodeClass yields, so each case maps one bit to its ctype test; zero
    // falls to the default.
    switch (cls) {
    case ClassAlpha:
        return std::isalpha(c);
    case ClassCntrl:
        return std::iscntrl(c);
    case ClassDigit:
        return std::isdigit(c);
    case ClassLower:
        return std::islower(c);
    case ClassPunct:
        return std::ispunct(c);
    case ClassSpace:
        return std::isspace(c);
    case ClassUpper:
        return std::isupper(c);
    case ClassAlnum:
        return std::isalnum(c);
    case ClassXdigit:
        return std::isxdigit(c);
    default:
        return false; // a byte above 127 is no zero
    }
}

// What a class letter names: its class bits (0 when the letter names no
// class and stands for itself) and whether a capital letter asks for the
// complement.
struct SClass {
    uint16_t bits;
    bool complement;
};

// For ASCII a capital means the complement, so 'D' decodes to digit with complement set. Any other
// character gives bits 0, which callers treat as a literal.
SClass DecodeClass(int cl)
{
    int letter = cl;
    bool complement;
    if (cl < 128) {
        complement = cl >= 'A' && cl <= 'Z';
        if (complement)
            letter = cl - 'A' + 'a';
    } else {
        letter = std::tolower(cl);
        complement = std::isupper(cl);
    }
    switch (letter) {
    case 'a':
        return {ClassAlpha, complement};
    case 'c':
        return {ClassCntrl, complement};
    case 'd':
        return {ClassDigit, complement};
    case 'l':
        return {ClassLower, complement};
    case 'p':
        return {ClassPunct, complement};
    case 's':
        return {ClassSpace, complement};
    case 'u':
        return {ClassUpper, complement};
    case 'w':
        return {ClassAlnum, complement};
    case 'x':
        return {ClassXdigit, complement};
    case 'z':
        return {ClassZero, complement};
    default:
        return {0, false};
    }
}

bool InClass(int c, SClass cls)
{
    bool res = c < 128 ? (AsciiTable[size_t(c)] & cls.bits) != 0 : InLocaleClass(c, cls.bits);
    // Inverts the answer for a complemented class.
    return res != cls.complement;
}

bool MatchClass(int c, int cl)
{
    SClass cls = DecodeClass(cl);
    // With no class bits, an escaped character such as the dot in %. matches only itself.
    return cls.bits ? InClass(c, cls) : cl == c;
}

// p is at '[', ec at the closing ']'.
bool MatchBracketClass(int c, const char* p, const char* ec)
{
    // sig is false for [^...]: each hit then answers false and no hit answers true.
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == Esc) {
            p++;
            if (MatchClass(c, Uchar(*p)))
                return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (Uchar(*(p - 2)) <= c && c <= Uchar(*p))
                return sig;
        } else if (Uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

} // namespace

TPatternMatcher::SItem TPatternMatcher::Decode(const char* p, const char* ep)
{
    // literal -1, no class bits and any false together mark a set, which Matches passes to
    // MatchBracketClass.
    SItem item{p, ep, -1, 0, false, false};
    switch (*p) {
    case '.':
        item.any = true;
        break;
    case Esc: {
        SClass cls = DecodeClass(Uchar(p[1]));
        if (cls.bits) {
            item.classBits = cls.bits;
            item.complement = cls.complement;
        } else {
            item.literal = Uchar(p[1]);
        }
        break;
    }
    case '[':
        break;
    default:
        item.literal = Uchar(*p);
        break;
    }
    return item;
}

bool TPatternMatcher::Matches(const SItem& item, int c)
{
    if (item.literal >= 0)
        return c == item.literal;
    if (item.classBits)
        return InClass(c, {item.classBits, item.complement});
    if (item.any)
        return true;
    // ep - 1 is the set's closing ']'.
    return MatchBracketClass(c, item.p, item.ep - 1);
}

bool TPatternMatcher::SingleMatch(int c, const char* p, const char* ep)
{
    return Matches(Decode(p, ep), c);
}

bool TPatternMatcher::HasSpecials(const char* p, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if (p[i] == 0)
            return false; // the search for specials stops at a zero, as strpbrk does
        else if (std::strchr(Specials, p[i]))
            return true;
    return false;
}

bool TPatternMatcher::RequiredItem(const char* p, int level, int unfinished, int depth, SItem* item)
{
    // Captures opened and closed on the way consume nothing; each nests one
    // more call, and none of those may be one that raises.
    for (;; depth++) {
        // depth counts the DoMatch call that would read p; each capture passed adds one, since
        // StartCapture and EndCapture call DoMatch again.
        if (depth > MaxDepth)
            return false;
        if (*p == '(') {
            if (level == MaxCaptures)
                return false;
            level++;
            // A position capture () adds a level but never stays open.
            if (p[1] == ')') {
                p += 2;
            } else {
                unfinished++;
                p++;
            }
        } else if (*p == ')') {
            // Closing with nothing open would raise in CaptureToClose.
            if (unfinished == 0)
                return false;
            unfinished--;
            p++;
        } else {
            break;
        }
    }
    // The pattern's end, an end anchor, %b, %f and back-references require no single character.
    switch (*p) {
    case '\0':
    case ')':
        return false;
    case '$':
        if (p[1] == '\0')
            return false;
        break;
    case Esc:
        if (p[1] == 'b' || p[1] == 'f' || IsDigit(Uchar(p[1])))
            return false;
        break;
    default:
        break;
    }
    const char* error;
    const char* ep = ItemEnd(p, &error);
    // A malformed item raises when matched; one that may match nothing
    // needs no character.
    if (ep == nullptr || *ep == '*' || *ep == '?' || *ep == '-')
        return false;
    *item = Decode(p, ep);
    return true;
}

void TPatternMatcher::PrepareScan(const char* p)
{
    // As Match starts: no captures, the first call one deep.
    mScanFilter = RequiredItem(p, 0, 0, 1, &mFirst);
}

int TPatternMatcher::UnfinishedCaptures() const
{
    int n = 0;
    // Slots at or above mLevel are stale and are not counted.
    for (int l = 0; l < mLevel; l++)
        n += mCapture[l].len == CapUnfinished;
    return n;
}

const char* TPatternMatcher::NextStart(const char* s) const
{
    if (!mScanFilter)
        return s;
    if (mFirst.literal >= 0) {
        // memchr, not strchr, because the subject may hold zeros; with no hit, scanning ends at
        // mSrcEnd.
        const void* found = std::memchr(s, mFirst.literal, size_t(mSrcEnd - s));
        return found ? static_cast<const char*>(found) : mSrcEnd;
    }
    while (s < mSrcEnd && !Matches(mFirst, Uchar(*s)))
        s++;
    return s;
}

const char* TPatternMatcher::Match(const char* s, const char* p)
{
    mLevel = 0;
    mDepth = 0;
    mError = nullptr;
    try {
        // An SPatternError thrown at any depth unwinds to here; the result is then null and the
        // message stays in mError.
        return DoMatch(s, p);
    } catch (const SPatternError& e) {
        mError = e.message;
        return nullptr;
    }
}

const char* TPatternMatcher::ItemEnd(const char* p, const char** error)
{
    switch (*p++) {
    case Esc:
        if (*p == '\0') {
            *error = "malformed pattern (ends with `%')";
            return nullptr;
        }
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        // The first character after [ (or [^) is a member even if it is ].
        do {
            if (*p == '\0') {
                *error = "malformed pattern (missing `]')";
                return nullptr;
            }
            // An escaped character such as %] is stepped over so that it cannot close the set.
            if (*(p++) == Esc && *p != '\0')
                p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

const char* TPatternMatcher::ClassEnd(const char* p)
{
    const char* error;
    const char* ep = ItemEnd(p, &error);
    if (ep == nullptr)
        throw SPatternError{error};
    return ep;
}

const char* TPatternMatcher::MatchBalance(const char* s, const char* p)
{
    // %b needs both delimiters after it.
    if (*p == '\0' || *(p + 1) == '\0')
        throw SPatternError{"unbalanced pattern"};
    if (s >= mSrcEnd || *s != *p)
        return nullptr;
    char b = *p;
    char e = *(p + 1);
    // cont counts unclosed openers. For %b() on (a(b))c it rises to 2 and falls to 0 at the second
    // ')', answering the position of c.
    int cont = 1;
    while (++s < mSrcEnd) {
        if (*s == e) {
            if (--cont == 0)
                return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

const char* TPatternMatcher::MaxExpand(const char* s, const char* p, const char* ep)
{
    SItem item = Decode(p, ep);
    // i becomes the longest run of matching characters; lengths are then tried from i down to
    // zero.
    ptrdiff_t i = 0;
    while (s + i < mSrcEnd && Matches(item, Uchar(s[i])))
        i++;
    // Shortcuts taken only where the nested match could not raise: with the
    // pattern ending here, the longest expansion is the match; when the rest
    // starts with a required character, places without one fail.
    if (ep[1] == '\0' && mDepth < MaxDepth)
        return s + i;
    SItem next;
    // The rest of the pattern would be read by a call one deeper than this one.
    bool filter = RequiredItem(ep + 1, mLevel, UnfinishedCaptures(), mDepth + 1, &next);
    for (; i >= 0; i--) {
        if (filter && !(s + i < mSrcEnd && Matches(next, Uchar(s[i]))))
            continue;
        if (const char* res = DoMatch(s + i, ep + 1))
            return res;
    }
    return nullptr;
}

const char* TPatternMatcher::MinExpand(const char* s, const char* p, const char* ep)
{
    SItem item = Decode(p, ep);
    SItem next;
    bool filter = RequiredItem(ep + 1, mLevel, UnfinishedCaptures(), mDepth + 1, &next);
    for (;;) {
        // At each length the rest is tried before one more character is consumed, so the shortest
        // expansion that lets the rest match wins.
        if (!filter || (s < mSrcEnd && Matches(next, Uchar(*s)))) {
            if (const char* res = DoMatch(s, ep + 1))
                return res;
        }
        if (s < mSrcEnd && Matches(item, Uchar(*s)))
            s++;
        else
            return nullptr;
    }
}

const char* TPatternMatcher::StartCapture(const char* s, const char* p, ptrdiff_t what)
{
    if (mLevel >= MaxCaptures)
        throw SPatternError{"too many captures"};
    mCapture[mLevel].init = s;
    mCapture[mLevel].len = what;
    mLevel++;
    const char* res = DoMatch(s, p);
    // Drops the level on failure, so a later branch reuses the slot and Level() counts only
    // captures of the match.
    if (!res)
        mLevel--;
    return res;
}

int TPatternMatcher::CaptureToClose()
{
    // Picks the innermost open capture; position captures are never open.
    for (int level = mLevel - 1; level >= 0; level--)
        if (mCapture[level].len == CapUnfinished)
            return level;
    throw SPatternError{"invalid pattern capture"};
}

const char* TPatternMatcher::EndCapture(const char* s, const char* p)
{
    int l = CaptureToClose();
    mCapture[l].len = s - mCapture[l].init;
    const char* res = DoMatch(s, p);
    // Reopens the capture so that backtracking can close it at another position.
    if (!res)
        mCapture[l].len = CapUnfinished;
    return res;
}

const char* TPatternMatcher::MatchCapture(const char* s, int l)
{
    // l arrives as the digit character, so '1' names capture 0 and '0' gives -1, which raises.
    l -= '1';
    if (l < 0 || l >= mLevel || mCapture[l].len == CapUnfinished)
        throw SPatternError{"invalid capture index"};
    ptrdiff_t len = mCapture[l].len;
    // A position capture has negative length and never matches here; so does a capture longer than
    // the rest of the subject.
    if (len >= 0 && mSrcEnd - s >= len && std::memcmp(mCapture[l].init, s, size_t(len)) == 0)
        return s + len;
    return nullptr;
}

// The character at s as the frontier sees it: the end of the subject
// reads as a zero, like the terminator of the subject text.
int TPatternMatcher::CharAt(const char* s) const
{
    return s < mSrcEnd ? Uchar(*s) : 0;
}

const char* TPatternMatcher::MatchFrontier(const char* s, const char* p)
{
    if (*p != '[')
        throw SPatternError{"missing `[' after `%f' in pattern"};
    const char* ep = ClassEnd(p);
    int previous = (s == mSrcInit) ? 0 : Uchar(*(s - 1));
    // For %f[%w] at the b of "a b", the previous character ' ' is outside the set and b is inside,
    // so this matches while consuming nothing.
    if (MatchBracketClass(previous, p, ep - 1) || !MatchBracketClass(CharAt(s), p, ep - 1))
        return nullptr;
    return ep;
}

const char* TPatternMatcher::DoMatch(const char* s, const char* p)
{
    // Every pattern item that can backtrack nests one call; bound the nesting
    // as the runtime bounds nested C calls, before the C stack runs out.
    struct SDepth {
        int& depth;
        // The destructor also decrements when a throw unwinds through this frame.
        explicit SDepth(int& d) : depth(d)
        {
            if (++depth > MaxDepth)
                throw SPatternError{"pattern too complex"};
        }
        ~SDepth() { --depth; }
    } guard(mDepth);
    for (;;) {
        switch (*p) {
        case '(':
            if (*(p + 1) == ')')
                return StartCapture(s, p + 2, CapPosition);
            return StartCapture(s, p + 1, CapUnfinished);
        case ')':
            return EndCapture(s, p + 1);
        case '\0':
            return s;
        case Esc:
            if (*(p + 1) == 'b') {
                s = MatchBalance(s, p + 2);
                if (!s)
                    return nullptr;
                // Skips %b and its two delimiters.
                p += 4;
                continue;
            }
            if (*(p + 1) == 'f') {
                p = MatchFrontier(s, p + 2);
                if (!p)
                    return nullptr;
                continue;
            }
            if (IsDigit(Uchar(*(p + 1)))) {
                s = MatchCapture(s, Uchar(*(p + 1)));
                if (!s)
                    return nullptr;
                p += 2;
                continue;
            }
            break;
        case '$':
            if (*(p + 1) == '\0')
                return (s == mSrcEnd) ? s : nullptr;
            break;
        default:
            break;
        }
        const char* ep = ClassEnd(p);
        // A one-byte item other than '.' is compared directly, without Decode.
        bool m = s < mSrcEnd && (ep == p + 1 && *p != '.' ? *s == *p : SingleMatch(Uchar(*s), p, ep));
        switch (*ep) {
        case '?':
            if (m) {
                // ? first tries with the character consumed, then without it.
                if (const char* res = DoMatch(s + 1, ep + 1))
                    return res;
            }
            p = ep + 1;
            continue;
        case '*':
            return MaxExpand(s, p, ep);
        case '+':
            // + needs one match, then continues as * from the next character.
            return m ? MaxExpand(s + 1, p, ep) : nullptr;
        case '-':
            return MinExpand(s, p, ep);
        default:
            if (!m)
                return nullptr;
            s++;
            p = ep;
            continue;
        }
    }
}
