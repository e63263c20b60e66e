#pragma once
// The engine's one string type: a one-pointer handle to a shared,
// reference-counted text record. Copies share the record; every operation
// that changes the text first takes a private copy (detaches) when another
// handle also uses the record. A null handle is the empty string.
//
// Text is UTF-8 by convention, but every index, length and count here is a
// byte count and nothing validates UTF-8. The length is not stored: it is
// the distance to the first NUL.
//
// Reference counts are atomic so that strings may be handed between threads;
// a single handle is still not to be used by two threads at once.

#include <atomic>
#include <cstdarg>
#include <cstdint>

// The shared text record. Capacity is the size of `mText` in bytes, the
// terminator included.
struct TStringData {
    char* mText;
    std::atomic<int32_t> mRefCount;
    int32_t mCapacity;
};

class TString {
public:
    // Flag bits of FindChar, Find and Replace; combinable.
    static constexpr unsigned kIgnoreCase = 1;
    static constexpr unsigned kAllOccurrences = 2; // Replace only
    static constexpr unsigned kBackwards = 4;

    // Null handle.
    TString() = default;
    // Copy of a C text, capacity length + 1; nullptr gives "" with capacity 16.
    TString(const char* text);
    // Exactly `length` bytes copied and terminated; capacity max(length + 1, 16).
    // A negative length counts as 0.
    TString(const char* bytes, int length);
    TString(const TString& other);
    TString(TString&& other) noexcept;
    ~TString();

    // Shares the other record; self-assignment does nothing.
    TString& operator=(const TString& other);
    TString& operator=(TString&& other) noexcept;
    // A new private record holding a copy replaces the own reference.
    TString& operator=(const char* text);

    // Queries; none of them detaches.
    int Length() const;
    // Never nullptr: "" for a null handle.
    const char* CStr() const;
    // The byte at `index`, 0 when index >= length.
    char CharAt(unsigned index) const;
    // atoi (held to INT_MIN..INT_MAX where atoi would wrap) / atof of the text; 0 for null.
    int ToInt() const;
    float ToFloat() const;
    // Negative, 0 or positive. Null and "" compare equal; handles sharing a
    // record compare equal without consulting the collation.
    int Compare(const TString& other) const;
    bool operator==(const TString& other) const { return Compare(other) == 0; }
    // The key order of every ordered container of strings.
    bool operator<(const TString& other) const { return Compare(other) < 0; }

    // Index of `ch` or -1. Forwards from `start`; with kBackwards the start
    // counts from the end (0 finds the last occurrence).
    int FindChar(char ch, unsigned flags = 0, unsigned start = 0) const;
    // Index of `needle` or -1. Forwards from `start` up to the last position a
    // match can begin; with kBackwards from that last position minus `start`
    // down to 0. An empty needle matches at once; start >= length gives -1.
    int Find(TString needle, unsigned flags = 0, unsigned start = 0) const;
    // Index of the first byte at or after `start` that is in `set`; the
    // length when there is none or start >= length; 0 for null.
    int FindFirstOf(TString set, unsigned start = 0) const;
    // Up to `count` bytes from `start` (-1: to the end); always holds a record.
    TString Mid(unsigned start, int count = -1) const;

    // Changing operations: each detaches first.
    // Appends, growing to exactly the needed capacity (at least 16).
    TString& operator+=(const TString& other);
    TString& operator+=(char ch);
    // Appends the byte run up to its first NUL.
    TString& Append(const char* bytes, int length);
    // Copies `count` bytes to `index` (unsigned(-1): the current end), growing
    // the capacity by doubling; with `terminate` a NUL follows them. Bytes
    // after an unterminated write keep their value. Returns index + count.
    unsigned WriteAt(unsigned index, const void* data, unsigned count, bool terminate);
    // A new private record of capacity max(capacity, length + 1, 16) holding
    // a copy of the text.
    void Reserve(int capacity);
    // Removes `count` bytes from `start` (-1 or past the end: the rest);
    // nothing when start >= length.
    void Erase(unsigned start, int count = -1);
    // Replaces the first occurrence of `what` at or after `start`, or every
    // one with kAllOccurrences (inserted text is never searched again). An
    // empty `what` with kAllOccurrences changes nothing.
    TString& Replace(TString what, TString with, unsigned flags = 0, unsigned start = 0);
    // Lower-cases A to Z in place; every other byte stays.
    void ToLower();

    // printf-style formatting into a new string.
    static TString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static TString FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
    // Assigns the formatted text to this string.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The UTF-8 encoding of `codePoint`; empty when EncodeUtf8 writes nothing.
    static TString FromCodePoint(uint32_t codePoint);

    // Size of the text buffer, terminator included; 0 for null. For
    // diagnostics and tests of the growth rules.
    int Capacity() const { return mData ? mData->mCapacity : 0; }

private:
    static TStringData* NewData(int32_t capacity);
    static void Release(TStringData* data);
    void Detach();
    // Every occurrence of a non-empty `what`, as Replace with kAllOccurrences.
    void ReplaceAll(const TString& what, const TString& with, unsigned flags, unsigned start);
    // Installs a new record of `capacity` holding the text and returns the
    // old one, which the caller releases once it no longer reads from it.
    TStringData* Regrow(int32_t capacity);

    TStringData* mData = nullptr;
};

// A new string of both texts, capacity max(total + 1, 16).
TString operator+(const TString& a, const TString& b);
// A new string with one byte appended, capacity max(length + 2, 16).
TString operator+(const TString& a, char ch);

// Length of the UTF-8 sequence from its lead byte: 0 for NUL, 1 below 0xC0,
// 2 below 0xE0, 3 below 0xF0, else 4.
int Utf8CharLength(const char* lead);
// Writes the UTF-8 encoding of `codePoint` to `out` (at least 4 bytes) and
// returns the byte count, 0 to 4. U+FEFF, U+FFFE, U+FFFF and anything above
// U+10FFFF give 0 bytes.
int EncodeUtf8(uint32_t codePoint, char* out);
// The code point of the sequence at `p`, or 0 for NUL, a stray continuation
// byte or a following byte without its top bit. Reads no further than the
// first such byte, so a truncated sequence never reads past its terminator.
uint32_t DecodeUtf8(const char* p);
// The collation order: the optional collation plug-in, else byte order.
int CollateCompare(const char* a, const char* b);
// UTF-16 (NUL-terminated) to UTF-8; unpaired surrogates become U+FFFD.
TString WideToUtf8(const char16_t* text);
// UTF-8 to NUL-terminated UTF-16 in a buffer of the calling thread, valid
// until that thread's next call. Invalid bytes become U+FFFD.
const char16_t* Utf8ToWide(const TString& text);
