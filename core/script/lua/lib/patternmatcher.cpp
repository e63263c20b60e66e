#include "patternmatcher.h"

#include <cctype>
#include <cstring>

namespace {

constexpr char Esc = '%';
constexpr const char* Specials = "^$*+?.([%-";

int Uchar(char c)
{
    return static_cast<unsigned char>(c);
}

bool MatchClass(int c, int cl)
{
    bool res;
    switch (std::tolower(cl)) {
    case 'a':
        res = std::isalpha(c);
        break;
    case 'c':
        res = std::iscntrl(c);
        break;
    case 'd':
        res = std::isdigit(c);
        break;
    case 'l':
        res = std::islower(c);
        break;
    case 'p':
        res = std::ispunct(c);
        break;
    case 's':
        res = std::isspace(c);
        break;
    case 'u':
        res = std::isupper(c);
        break;
    case 'w':
        res = std::isalnum(c);
        break;
    case 'x':
        res = std::isxdigit(c);
        break;
    case 'z':
        res = (c == 0);
        break;
    default:
        return cl == c;
    }
    if (std::isupper(cl))
        res = !res;
    return res;
}

// p is at '[', ec at the closing ']'.
bool MatchBracketClass(int c, const char* p, const char* ec)
{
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

bool TPatternMatcher::SingleMatch(int c, const char* p, const char* ep)
{
    switch (*p) {
    case '.':
        return true;
    case Esc:
        return MatchClass(c, Uchar(*(p + 1)));
    case '[':
        return MatchBracketClass(c, p, ep - 1);
    default:
        return Uchar(*p) == c;
    }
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

const char* TPatternMatcher::Match(const char* s, const char* p)
{
    mLevel = 0;
    mDepth = 0;
    mError = nullptr;
    try {
        return DoMatch(s, p);
    } catch (const SPatternError& e) {
        mError = e.message;
        return nullptr;
    }
}

const char* TPatternMatcher::ClassEnd(const char* p)
{
    switch (*p++) {
    case Esc:
        if (*p == '\0')
            throw SPatternError{"malformed pattern (ends with `%')"};
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        // The first character after [ (or [^) is a member even if it is ].
        do {
            if (*p == '\0')
                throw SPatternError{"malformed pattern (missing `]')"};
            if (*(p++) == Esc && *p != '\0')
                p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

const char* TPatternMatcher::MatchBalance(const char* s, const char* p)
{
    if (*p == '\0' || *(p + 1) == '\0')
        throw SPatternError{"unbalanced pattern"};
    if (s >= mSrcEnd || *s != *p)
        return nullptr;
    char b = *p;
    char e = *(p + 1);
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
    ptrdiff_t i = 0;
    while (s + i < mSrcEnd && SingleMatch(Uchar(s[i]), p, ep))
        i++;
    while (i >= 0) {
        if (const char* res = DoMatch(s + i, ep + 1))
            return res;
        i--;
    }
    return nullptr;
}

const char* TPatternMatcher::MinExpand(const char* s, const char* p, const char* ep)
{
    for (;;) {
        if (const char* res = DoMatch(s, ep + 1))
            return res;
        if (s < mSrcEnd && SingleMatch(Uchar(*s), p, ep))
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
    if (!res)
        mLevel--;
    return res;
}

int TPatternMatcher::CaptureToClose()
{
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
    if (!res)
        mCapture[l].len = CapUnfinished;
    return res;
}

const char* TPatternMatcher::MatchCapture(const char* s, int l)
{
    l -= '1';
    if (l < 0 || l >= mLevel || mCapture[l].len == CapUnfinished)
        throw SPatternError{"invalid capture index"};
    ptrdiff_t len = mCapture[l].len;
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
                p += 4;
                continue;
            }
            if (*(p + 1) == 'f') {
                p = MatchFrontier(s, p + 2);
                if (!p)
                    return nullptr;
                continue;
            }
            if (std::isdigit(Uchar(*(p + 1)))) {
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
        bool m = s < mSrcEnd && SingleMatch(Uchar(*s), p, ep);
        switch (*ep) {
        case '?':
            if (m) {
                if (const char* res = DoMatch(s + 1, ep + 1))
                    return res;
            }
            p = ep + 1;
            continue;
        case '*':
            return MaxExpand(s, p, ep);
        case '+':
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
