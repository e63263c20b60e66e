/*
 * Implements a reference-counted byte string: copies share one zero-filled TStringData record, and
 * mutators that write in place call Detach first, so they write only to a record no other string
 * holds. The text ends at its first zero byte, so Length rescans it and capacity is tracked apart
 * from it. A moved-from string holds no record and reads as empty. Growth goes through Regrow,
 * which hands back the old record so the caller can copy from it before releasing it. Searching
 * uses FindIn with ASCII-only case folding, and free functions convert between UTF-8, code points
 * and UTF-16 through the os unicode helpers.
 */
#include "core/platform/tstring.h"

#include "core/os/system/unicode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Smallest buffer used by the null-text and byte-count constructors, Mid, Regrow, ReplaceAll and
// the long FormatV path. A non-null C text and Detach size their buffer to exactly length+1.
constexpr int32_t kMinCapacity = 16;
// Output of up to 4095 characters is formatted once on the stack. Longer output is formatted a
// second time into its own record.
constexpr int kFormatBufferSize = 4096;

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Keeps a requested capacity within 1..INT32_MAX. A longer text is cut to capacity-1 bytes when it
// is copied.
int32_t ClampCapacity(int64_t capacity)
{
    return static_cast<int32_t>(std::clamp<int64_t>(capacity, 1, INT32_MAX));
}

// TString::Find in `length` bytes of text, for a caller that knows the
// lengths: measuring the text at every search made repeated searches of
// one text quadratic.
int FindIn(const char* text, int length, const char* want, int needleLength, unsigned flags, unsigned start)
{
    // A start at or past the end finds nothing in either direction, even for an empty needle.
    if (start >= static_cast<unsigned>(length))
        return -1;
    // last is the highest position at which a whole match can begin. For an empty needle it is the
    // length, so a forward search answers start itself.
    const int last = length - needleLength;
    if (last < 0)
        return -1;
    const bool fold = flags & TString::kIgnoreCase;
    auto matchesAt = [&](int pos) {
        for (int i = 0; i < needleLength; ++i) {
            const char a = text[pos + i];
            const char b = want[i];
            if (fold ? AsciiUpper(a) != AsciiUpper(b) : a != b)
                return false;
        }
        return true;
    };
    // Going backwards, start counts the positions skipped from the last possible match. In "abab"
    // with needle "ab", start 0 tries position 2 first and answers 2; start 1 tries 1, then 0, and
    // answers 0.
    if (flags & TString::kBackwards) {
        for (int64_t pos = static_cast<int64_t>(last) - start; pos >= 0; --pos)
            if (matchesAt(static_cast<int>(pos)))
                return static_cast<int>(pos);
    } else {
        for (int pos = static_cast<int>(start); pos <= last; ++pos)
            if (matchesAt(pos))
                return pos;
    }
    return -1;
}

// Each thread has its own buffer, reused by Utf8ToWide, so a pointer it returns stays valid only
// until that thread's next call.
thread_local std::vector<char16_t> tWideBuffer;
const char16_t kEmptyWide[1] = {0};

} // namespace

TStringData* TString::NewData(int32_t capacity)
{
    auto* data = new TStringData;
    data->mCapacity = std::max(capacity, 1);
    // Zero-filled, so bytes past the text never hold garbage.
    data->mText = new char[static_cast<size_t>(data->mCapacity)]();
    // The new record already holds one reference, the caller's.
    data->mRefCount.store(1, std::memory_order_relaxed);
    return data;
}

void TString::Release(TStringData* data)
{
    // Null is accepted. Whoever drops the last reference frees both the text and the record.
    if (data && data->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete[] data->mText;
        delete data;
    }
}

TString::TString(const char* text)
{
    // A null pointer gives an empty string with the minimum buffer, not a string without a record.
    if (!text) {
        mData = NewData(kMinCapacity);
        return;
    }
    const size_t length = std::strlen(text);
    mData = NewData(ClampCapacity(static_cast<int64_t>(length) + 1));
    // Copies capacity-1 bytes, which is the whole text unless ClampCapacity cut it. The terminator
    // comes from the zero fill.
    std::memcpy(mData->mText, text, static_cast<size_t>(mData->mCapacity - 1));
}

TString::TString(const char* bytes, int length)
{
    // A negative length or a null pointer gives an empty text. The bytes are copied as given, so a
    // zero among them ends the text early: the three bytes a, zero, b give length 1.
    if (length < 0 || !bytes)
        length = 0;
    // Even a short text gets 16 bytes: length 3 asks for 4 and is raised to kMinCapacity.
    mData = NewData(std::max(ClampCapacity(static_cast<int64_t>(length) + 1), kMinCapacity));
    std::memcpy(mData->mText, bytes ? bytes : "",
                static_cast<size_t>(std::min(length, mData->mCapacity - 1)));
}

TString::TString(const TString& other) : mData(other.mData)
{
    // Shares the record. A later write from either string goes through Detach, which copies it.
    if (mData)
        mData->mRefCount.fetch_add(1, std::memory_order_relaxed);
}

TString::TString(TString&& other) noexcept : mData(other.mData)
{
    // Leaves the source with no record. Length and CStr read that as empty, and operator+= or
    // WriteAt give it a new record.
    other.mData = nullptr;
}

TString::~TString()
{
    Release(mData);
}

TString& TString::operator=(const TString& other)
{
    // When both strings share one record, the count must stay as it is.
    if (mData == other.mData)
        return *this;
    if (other.mData)
        other.mData->mRefCount.fetch_add(1, std::memory_order_relaxed);
    Release(mData);
    mData = other.mData;
    return *this;
}

TString& TString::operator=(TString&& other) noexcept
{
    if (this != &other) {
        Release(mData);
        mData = other.mData;
        other.mData = nullptr;
    }
    return *this;
}

TString& TString::operator=(const char* text)
{
    // Built before the release: `text` may point into the own record.
    TString copy(text);
    *this = std::move(copy);
    return *this;
}

int TString::Length() const
{
    // Counts up to the first zero byte, so each call walks the whole text. Methods below measure
    // once and keep the count.
    return mData ? static_cast<int>(std::strlen(mData->mText)) : 0;
}

const char* TString::CStr() const
{
    return mData ? mData->mText : "";
}

char TString::CharAt(unsigned index) const
{
    // An index at or past the end answers '\0', as does any index on a string without a record.
    return index < static_cast<unsigned>(Length()) ? mData->mText[index] : '\0';
}

int TString::ToInt() const
{
    if (!mData)
        return 0;
    // strtol saturates where atoi wraps; then the int range holds it.
    const long value = std::strtol(mData->mText, nullptr, 10);
    return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}

float TString::ToFloat() const
{
    return mData ? static_cast<float>(std::atof(mData->mText)) : 0.0f;
}

int TString::Compare(const TString& other) const
{
    // Strings that share a record are equal without comparing. A string without a record counts as
    // empty: it equals an empty text and sorts below any other.
    if (mData == other.mData)
        return 0;
    if (!other.mData)
        return Length() > 0 ? 1 : 0;
    if (!mData)
        return other.Length() > 0 ? -1 : 0;
    // Only the sign counts: a collation result such as 256 must not read as equal.
    const int r = CollateCompare(mData->mText, other.mData->mText);
    return (r > 0) - (r < 0);
}

int TString::FindChar(char ch, unsigned flags, unsigned start) const
{
    const int length = Length();
    if (!mData || start >= static_cast<unsigned>(length))
        return -1;
    const bool fold = flags & kIgnoreCase;
    const char want = fold ? AsciiUpper(ch) : ch;
    const char* text = mData->mText;
    auto matches = [&](int i) { return (fold ? AsciiUpper(text[i]) : text[i]) == want; };
    // Going backwards, start counts from the end: in "abcab", searching for 'b' from 0 answers 4,
    // and from 1 answers 1.
    if (flags & kBackwards) {
        for (int i = length - 1 - static_cast<int>(start); i >= 0; --i)
            if (matches(i))
                return i;
    } else {
        for (int i = static_cast<int>(start); i < length; ++i)
            if (matches(i))
                return i;
    }
    return -1;
}

// The needle comes by value, which only shares its record. Both texts are measured once before
// FindIn.
int TString::Find(TString needle, unsigned flags, unsigned start) const
{
    if (!mData)
        return -1;
    return FindIn(mData->mText, Length(), needle.CStr(), needle.Length(), flags, start);
}

int TString::FindFirstOf(TString set, unsigned start) const
{
    // Without a record the answer is 0, which is also the length. Otherwise it is the first
    // position at or after start that holds any byte of set, or the length when none does (always
    // the length for an empty set). In "a,b" with set "," it is 1.
    if (!mData)
        return 0;
    const int length = Length();
    if (start >= static_cast<unsigned>(length))
        return length;
    return static_cast<int>(start + std::strcspn(mData->mText + start, set.CStr()));
}

TString TString::Mid(unsigned start, int count) const
{
    const int64_t length = Length();
    // A count of -1 asks for the rest, and the extra 1 counts the terminator. "hello".Mid(1, -1)
    // wants 5, keeps 5 and copies min(5, 4) = 4 bytes, giving "ello". Mid(3, 10) is bounded to 3
    // and copies 2 bytes, giving "lo". A start past the end, or any count below 1 other than -1,
    // gives an empty string.
    int64_t wanted = count == -1 ? length - static_cast<int64_t>(start) + 1 : count;
    const bool inside = static_cast<int64_t>(start) < length && wanted > 0;
    // The copy stops at the terminator anyway; bounding the count keeps a
    // huge request from sizing the buffer.
    wanted = inside ? std::min<int64_t>(wanted, length - start + 1) : 0;
    TString out;
    out.mData = NewData(std::max(ClampCapacity(wanted + 1), kMinCapacity));
    if (inside)
        std::memcpy(out.mData->mText, mData->mText + start,
                    static_cast<size_t>(std::min<int64_t>(wanted, length - start)));
    return out;
}

void TString::Detach()
{
    // A record held only here, or none at all, is written in place. A shared record is copied into
    // one of exactly length+1 bytes, which drops any spare capacity, and this string lets go of
    // the shared one.
    if (!mData || mData->mRefCount.load(std::memory_order_acquire) <= 1)
        return;
    TStringData* shared = mData;
    mData = NewData(ClampCapacity(static_cast<int64_t>(std::strlen(shared->mText)) + 1));
    std::memcpy(mData->mText, shared->mText, static_cast<size_t>(mData->mCapacity - 1));
    Release(shared);
}

// Moves the text into a new record of at least the asked capacity, length+1 and 16 bytes. It
// returns the old record still counting this string's reference, and the caller releases it, after
// copying from it when the source may lie inside it. The new record is held only here, so Regrow
// also ends any sharing.
TStringData* TString::Regrow(int32_t capacity)
{
    const int32_t length = Length();
    TStringData* old = mData;
    mData = NewData(std::max({capacity, length + 1, kMinCapacity}));
    if (old)
        std::memcpy(mData->mText, old->mText, static_cast<size_t>(length));
    return old;
}

void TString::Reserve(int capacity)
{
    // Always allocates a new record, even when the current one is big enough. A request below
    // length+1 (or 16) is raised to that size, so Reserve can also shrink spare room.
    Release(Regrow(capacity));
}

TString& TString::operator+=(const TString& other)
{
    // Detach comes before keep is taken. When other is this string, keep then shares the private
    // record, so the release inside Reserve cannot free the text being appended.
    Detach();
    // Holds the appended text alive when it is this string itself.
    const TString keep(other);
    const int length = Length();
    const int otherLength = keep.Length();
    const int64_t needed = static_cast<int64_t>(length) + otherLength + 1;
    if (needed > INT32_MAX)
        return *this;
    // Growth is to the exact need, not doubled, so appending piece by piece reallocates whenever
    // the buffer is full.
    if (!mData || mData->mCapacity < needed)
        Reserve(static_cast<int>(needed));
    std::memcpy(mData->mText + length, keep.CStr(), static_cast<size_t>(otherLength));
    mData->mText[length + otherLength] = '\0';
    return *this;
}

TString& TString::operator+=(char ch)
{
    // Appending '\0' builds a one-byte string whose text is empty, so this string stays as it was.
    return Append(&ch, 1);
}

TString& TString::Append(const char* bytes, int length)
{
    return *this += TString(bytes, length);
}

unsigned TString::WriteAt(unsigned index, const void* data, unsigned count, bool terminate)
{
    Detach();
    // An index of -1 writes at the current length. The return value is the position after the
    // written bytes: on "abc", WriteAt(-1, "xy", 2, true) answers 5.
    const int64_t at = index == static_cast<unsigned>(-1) ? Length() : index;
    if (!data)
        count = 0;
    const int64_t needed = at + count + 1;
    // A write that no int32 capacity can hold changes nothing and answers at.
    if (needed > INT32_MAX)
        return static_cast<unsigned>(at);
    TStringData* old = nullptr;
    if (!mData) {
        Reserve(static_cast<int>(needed));
    } else if (mData->mCapacity < needed) {
        // Capacity doubles until the write fits: 16 with 40 needed becomes 32, then 64.
        // ClampCapacity keeps the doubled value within INT32_MAX, which is still at least the
        // need.
        int64_t capacity = mData->mCapacity;
        while (capacity < needed)
            capacity *= 2;
        old = Regrow(ClampCapacity(capacity));
    }
    // `data` may point into the old buffer, which lives until after the copy.
    std::memmove(mData->mText + at, data ? data : "", count);
    // With terminate false, the byte after the written ones is left as it is, so the text runs on
    // to the next zero already in the buffer.
    if (terminate)
        mData->mText[at + count] = '\0';
    Release(old);
    return static_cast<unsigned>(at + count);
}

void TString::Erase(unsigned start, int count)
{
    Detach();
    const int length = Length();
    if (start >= static_cast<unsigned>(length))
        return;
    // "abcdef".Erase(1, 2) gives rest 5 and removed 2. Then 4 bytes, "def" and its terminator,
    // move down to position 1, giving "adef". The capacity is kept.
    const unsigned rest = static_cast<unsigned>(length) - start;
    // Counts past the end are clamped to the rest.
    const unsigned removed =
        (count < 0 || static_cast<unsigned>(count) > rest) ? rest : static_cast<unsigned>(count);
    char* text = mData->mText;
    std::memmove(text + start, text + start + removed, rest - removed + 1);
}

TString& TString::Replace(TString what, TString with, unsigned flags, unsigned start)
{
    // what and with were copied before Detach, so passing this string itself as either one still
    // reads the text as it was before the call.
    Detach();
    const int whatLength = what.Length();
    const int withLength = with.Length();
    if (!mData) {
        if (whatLength == 0)
            Reserve(kMinCapacity);
        return *this;
    }
    if (flags & kAllOccurrences) {
        // An empty search text matches everywhere: every occurrence would never end.
        if (whatLength > 0)
            ReplaceAll(what, with, flags, start);
        return *this;
    }
    // Only the case and direction flags reach Find. An empty what matches at start going forwards,
    // so replacing an empty text with "x" from start 1 turns "abc" into "axbc".
    const int found = Find(what, flags & (kIgnoreCase | kBackwards), start);
    if (found < 0)
        return *this;
    const int length = Length();
    const int delta = withLength - whatLength;
    // Only growth reserves; a shorter replacement keeps the capacity. Replacing "-" with "::" in
    // "a-b" moves the tail "b" and its terminator up one byte, then writes "::" at 1, giving
    // "a::b".
    if (delta > 0 && mData->mCapacity < length + delta + 1)
        Reserve(length + delta + 1);
    char* text = mData->mText;
    if (delta != 0)
        std::memmove(text + found + withLength, text + found + whatLength,
                     static_cast<size_t>(length - found - whatLength + 1));
    std::memcpy(text + found, with.CStr(), static_cast<size_t>(withLength));
    return *this;
}

void TString::ReplaceAll(const TString& what, const TString& with, unsigned flags, unsigned start)
{
    // Inserted text is never searched again, so every match lies in the
    // text as it stands: forwards each search starts after the last match,
    // backwards the next match ends where the last one began. They are
    // found first and the result is written once; replacing them one by one
    // moved the rest of the text every time.
    const int length = Length();
    const int whatLength = what.Length();
    const int withLength = with.Length();
    const bool backwards = flags & kBackwards;
    const char* source = mData->mText;
    auto find = [&](unsigned from) { return FindIn(source, length, what.CStr(), whatLength, flags, from); };
    std::vector<int> matches;
    // Going backwards, searching from length - found makes the next match end at or before found.
    // When found is below whatLength, no whole match fits before it, so the search stops.
    for (int found = find(start); found >= 0;) {
        matches.push_back(found);
        if (!backwards)
            found = find(static_cast<unsigned>(found + whatLength));
        else if (found >= whatLength)
            found = find(static_cast<unsigned>(length - found));
        else
            break;
    }
    if (matches.empty())
        return;
    // Backward matches arrive in descending order and are turned ascending, because the copy below
    // walks the text from its start.
    if (backwards)
        std::reverse(matches.begin(), matches.end());
    const int64_t newLength =
        length + static_cast<int64_t>(matches.size()) * (static_cast<int64_t>(withLength) - whatLength);
    // A result no string can hold leaves the text as it is.
    if (newLength >= INT32_MAX)
        return;
    // The capacity replacing one occurrence after the other would leave:
    // kept while the text fits, else grown to the exact need.
    const int32_t capacity = mData->mCapacity > newLength
                                 ? mData->mCapacity
                                 : std::max(static_cast<int32_t>(newLength + 1), kMinCapacity);
    TStringData* result = NewData(capacity);
    char* out = result->mText;
    int copied = 0;
    // Replacing "." with "--" in "a.b.c" finds matches 1 and 3 and gives newLength 7. The loop
    // writes "a", "--", "b", "--", and then the tail "c"; the terminator comes from the zero fill.
    for (const int match : matches) {
        std::memcpy(out, source + copied, static_cast<size_t>(match - copied));
        out += match - copied;
        std::memcpy(out, with.CStr(), static_cast<size_t>(withLength));
        out += withLength;
        copied = match + whatLength;
    }
    std::memcpy(out, source + copied, static_cast<size_t>(length - copied));
    // The old record is released only after its text has been copied, because source points into
    // it.
    Release(mData);
    mData = result;
}

void TString::ToLower()
{
    // An empty string, or one without a record, is left alone without detaching. Only ASCII A to Z
    // change.
    if (Length() == 0)
        return;
    Detach();
    for (char* p = mData->mText; *p; ++p)
        *p = AsciiLower(*p);
}

TString TString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TString out = FormatV(format, args);
    va_end(args);
    return out;
}

TString TString::FormatV(const char* format, va_list args)
{
    if (!format)
        return TString();
    char buffer[kFormatBufferSize];
    // A va_list can be walked only once, so each vsnprintf gets its own copy and args stays unread
    // for the second pass.
    va_list first;
    va_copy(first, args);
    const int size = std::vsnprintf(buffer, sizeof buffer, format, first);
    va_end(first);
    if (size < 0)
        return TString();
    // size excludes the terminator. Output of 4095 characters fits the buffer; output of 5000
    // comes back truncated there and is formatted again into a 5001-byte record.
    if (size < kFormatBufferSize)
        return TString(buffer);
    if (size >= INT32_MAX)
        return TString();
    TString out;
    out.mData = NewData(std::max(size + 1, kMinCapacity));
    va_list second;
    va_copy(second, args);
    std::vsnprintf(out.mData->mText, static_cast<size_t>(size) + 1, format, second);
    va_end(second);
    return out;
}

void TString::Printf(const char* format, ...)
{
    // The new text is formatted in full before the assignment releases the old record, so format
    // or an argument may point into this string.
    va_list args;
    va_start(args, format);
    *this = FormatV(format, args);
    va_end(args);
}

TString TString::FromCodePoint(uint32_t codePoint)
{
    char bytes[4];
    // EncodeUtf8 answers 0 for the code points it refuses, which gives an empty string, and the
    // bytes it left unset are never read.
    return TString(bytes, EncodeUtf8(codePoint, bytes));
}

TString operator+(const TString& a, const TString& b)
{
    const int lengthA = a.Length();
    const int lengthB = b.Length();
    TString out;
    // The exact size is reserved up front, so neither WriteAt grows the buffer. The first write
    // leaves out the terminator, and the second adds it.
    out.Reserve(lengthA + lengthB + 1);
    out.WriteAt(0, a.CStr(), static_cast<unsigned>(lengthA), false);
    out.WriteAt(static_cast<unsigned>(lengthA), b.CStr(), static_cast<unsigned>(lengthB), true);
    return out;
}

TString operator+(const TString& a, char ch)
{
    const int length = a.Length();
    TString out;
    out.Reserve(length + 2);
    out.WriteAt(0, a.CStr(), static_cast<unsigned>(length), false);
    out.WriteAt(static_cast<unsigned>(length), &ch, 1, true);
    return out;
}

int Utf8CharLength(const char* lead)
{
    // The length comes from the lead byte alone: a continuation byte (0x80 to 0xBF) counts as 1,
    // and every byte from 0xF0 up counts as 4. The bytes that follow are not checked.
    const unsigned char c = static_cast<unsigned char>(*lead);
    if (c == 0)
        return 0;
    if (c < 0xC0)
        return 1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    return 4;
}

int EncodeUtf8(uint32_t codePoint, char* out)
{
    // U+FEFF, U+FFFE, U+FFFF and values past U+10FFFF are refused with 0 bytes written.
    if (codePoint == 0xFEFF || codePoint == 0xFFFE || codePoint == 0xFFFF || codePoint > 0x10FFFF)
        return 0;
    return os::EncodeUtf8Sequence(codePoint, out);
}

uint32_t DecodeUtf8(const char* p)
{
    static constexpr uint32_t kOffsets[4] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u};
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    const int n = Utf8CharLength(p);
    // A zero byte, or a lone byte with the top bit set, decodes to 0. So does a sequence broken by
    // a byte without the top bit, and that includes the terminator, so the loop never reads past
    // the end of the text.
    if (n == 0 || (n == 1 && bytes[0] >= 0x80))
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && !(bytes[i] & 0x80))
            return 0;
        value = (value << 6) + bytes[i];
    }
    return value - kOffsets[n - 1];
}

TString WideToUtf8(const char16_t* text)
{
    if (!text || !text[0])
        return TString();
    std::vector<char> out;
    for (const char16_t* p = text; *p; ++p) {
        uint32_t cp = *p;
        // A high surrogate followed by a low one joins into one code point and uses both units.
        // Any other lone surrogate becomes the replacement character.
        if (os::IsHighSurrogate(cp) && os::IsLowSurrogate(p[1])) {
            cp = os::JoinSurrogates(cp, p[1]);
            ++p;
        } else if (os::IsHighSurrogate(cp) || os::IsLowSurrogate(cp)) {
            cp = os::kReplacementChar;
        }
        // Unlike EncodeUtf8 this keeps U+FEFF, U+FFFE and U+FFFF, as the wide
        // conversion must.
        char bytes[4];
        out.insert(out.end(), bytes, bytes + os::EncodeUtf8Sequence(cp, bytes));
    }
    return TString(out.data(), static_cast<int>(out.size()));
}

const char16_t* Utf8ToWide(const TString& text)
{
    const int length = text.Length();
    if (length == 0) {
        // An empty text frees this thread's buffer and returns a static empty string, so this
        // thread's earlier results are invalid after it as well.
        std::vector<char16_t>().swap(tWideBuffer);
        return kEmptyWide;
    }
    // The size is two units per byte plus the terminator. The buffer only grows, keeping the
    // largest size this thread needed until an empty text frees it.
    const size_t needed = 2 * static_cast<size_t>(length) + 1;
    if (tWideBuffer.size() < needed)
        tWideBuffer.assign(needed, 0);
    const auto* p = reinterpret_cast<const unsigned char*>(text.CStr());
    const auto* end = p + length;
    size_t out = 0;
    // The loop stops at the first zero byte, the same one Length counted to, so end marks the
    // terminator.
    while (*p) {
        size_t used;
        const uint32_t cp = os::DecodeUtf8Sequence(p, size_t(end - p), used);
        p += used;
        // Code points from U+10000 up take a surrogate pair, which is two units.
        if (cp >= 0x10000) {
            tWideBuffer[out++] = os::HighSurrogate(cp);
            tWideBuffer[out++] = os::LowSurrogate(cp);
        } else {
            tWideBuffer[out++] = static_cast<char16_t>(cp);
        }
    }
    tWideBuffer[out] = 0;
    return tWideBuffer.data();
}
