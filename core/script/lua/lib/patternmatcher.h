#pragma once
// The string library's pattern matcher: single-character classes (%a %c %d
// %l %p %s %u %w %x %z and their complements, sets, '.'), the repetitions
// * + - ?, anchors, captures (position captures "()"), back-references %1-%9,
// balanced matches %bxy and frontiers %f[set] (the empty string where the
// character before is outside the set and the one after inside it; the
// subject's start and end read as zeros). Backtracking by recursion over the
// pattern, at most MaxDepth calls deep ("pattern too complex").
//
// The pattern is read up to its terminating zero; the subject is a byte
// range that may hold zeros.

#include <cstddef>
#include <cstdint>

class TPatternMatcher {
public:
    static constexpr int MaxCaptures = 32;
    static constexpr int MaxDepth = 200;
    // Capture lengths with a special meaning.
    static constexpr ptrdiff_t CapUnfinished = -1;
    static constexpr ptrdiff_t CapPosition = -2;

    struct SCapture {
        const char* init;
        ptrdiff_t len; // bytes, or CapUnfinished / CapPosition
    };

    TPatternMatcher(const char* src, size_t len) : mSrcInit(src), mSrcEnd(src + len) {}

    // Matches the pattern p at s (within the subject); answers the end of
    // the match or null. A malformed pattern answers null and sets Error().
    // Captures are reset first.
    const char* Match(const char* s, const char* p);

    int Level() const { return mLevel; }
    const SCapture& Capture(int i) const { return mCapture[i]; }
    // The message for a malformed pattern of the last Match, or null.
    const char* Error() const { return mError; }
    const char* SrcInit() const { return mSrcInit; }
    const char* SrcEnd() const { return mSrcEnd; }

    // Whether c is in the class of the single pattern item p..ep.
    static bool SingleMatch(int c, const char* p, const char* ep);
    // Whether the pattern holds any special character (else a plain search).
    static bool HasSpecials(const char* p, size_t len);

    // Scanning for matches: when every match of pattern p (after its
    // anchor) has to begin with one character of its first item, the
    // positions whose character is not one of them cannot start a match.
    // NextStart answers the first position from s (up to the subject's end)
    // that can; without such an item, s itself.
    void PrepareScan(const char* p);
    const char* NextStart(const char* s) const;

private:
    struct SPatternError {
        const char* message;
    };

    // A single-character item (p up to ep) decoded for repeated tests.
    struct SItem {
        const char* p;
        const char* ep;
        int literal;         // the one character it matches, or -1
        uint16_t classBits;  // the class of a %x item, or 0
        bool complement;     // of the class
        bool any;            // '.'
    };
    static SItem Decode(const char* p, const char* ep);
    static bool Matches(const SItem& item, int c);
    // Whether every match of pattern p, tried by a DoMatch call `depth`
    // deep with `level` captures of which `unfinished` are open, has to
    // consume one character of a single-character item (well formed, no
    // '*', '?' or '-' after it) before anything else, captures opened or
    // closed on the way aside, with no call on the way that raises. The
    // item goes to *item.
    static bool RequiredItem(const char* p, int level, int unfinished, int depth, SItem* item);
    int UnfinishedCaptures() const;

    const char* DoMatch(const char* s, const char* p);
    // The end of the single-character item at p; ItemEnd answers null for a
    // malformed one (with the message in *error), ClassEnd raises.
    static const char* ItemEnd(const char* p, const char** error);
    const char* ClassEnd(const char* p);
    const char* MatchBalance(const char* s, const char* p);
    // p is just after "%f"; answers the pattern after the set, or null when
    // s is no frontier of it.
    const char* MatchFrontier(const char* s, const char* p);
    int CharAt(const char* s) const;
    const char* MaxExpand(const char* s, const char* p, const char* ep);
    const char* MinExpand(const char* s, const char* p, const char* ep);
    const char* StartCapture(const char* s, const char* p, ptrdiff_t what);
    const char* EndCapture(const char* s, const char* p);
    const char* MatchCapture(const char* s, int l);
    int CaptureToClose();

    const char* mSrcInit;
    const char* mSrcEnd;
    int mLevel = 0;
    int mDepth = 0;
    const char* mError = nullptr;
    // The first item every match begins with, when PrepareScan found one.
    bool mScanFilter = false;
    SItem mFirst{};
    SCapture mCapture[MaxCaptures];
};
