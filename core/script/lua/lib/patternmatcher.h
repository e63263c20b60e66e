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

private:
    struct SPatternError {
        const char* message;
    };

    const char* DoMatch(const char* s, const char* p);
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
    SCapture mCapture[MaxCaptures];
};
