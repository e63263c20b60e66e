/*
 * Memory blocks read through the file interface. Open parses a name "&<address>,<size>" into a
 * base pointer and a length. Reads and seeks then run over that range, with a position kept in [0,
 * size]. The free helpers hold the read and seek arithmetic so that other readers of a byte range
 * can share it.
 */
#include "core/platform/memoryfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

bool ParseMemoryNameNumber(const char* text, char stop, unsigned long long& value, const char** end)
{
    // strtoull would accept leading blanks and a sign, so the first character must be a digit.
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    char* after = nullptr;
    value = std::strtoull(text, &after, 10);
    // errno catches overflow, and the stop check rejects any trailing text.
    if (errno != 0 || *after != stop)
        return false;
    *end = after;
    return true;
}

int ReadMemoryRun(const uint8_t* base, int size, int* position, void* buffer, unsigned count, bool text)
{
    if (!base || !buffer || *position >= size)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const unsigned available = unsigned(size - *position);
    if (!text) {
        const unsigned n = count < available ? count : available;
        std::memcpy(out, base + *position, n);
        *position += int(n);
        return int(n);
    }
    // In text mode every '\r' is consumed but not stored, so the return counts stored bytes.
    // Example: "a\r\nb" with count 3 stores "a\nb" and moves the position 4 bytes on.
    unsigned stored = 0;
    while (stored < count && *position < size) {
        const uint8_t b = base[(*position)++];
        if (b != '\r')
            out[stored++] = b;
    }
    return int(stored);
}

bool SeekMemoryTarget(int position, int size, int offset, int origin, long long& target)
{
    switch (origin) {
    case kSeekCurrent:
        // The sums are formed in long long so that an int offset near the limits cannot overflow
        // before the clamp.
        target = (long long)position + offset;
        return true;
    case kSeekStart:
        target = offset;
        return true;
    case kSeekEnd:
        target = (long long)size + offset;
        return true;
    default:
        return false;
    }
}

int SeekMemoryRun(int position, int size, int offset, int origin)
{
    long long target = 0;
    if (!SeekMemoryTarget(position, size, offset, origin, target))
        return position;
    return int(std::clamp<long long>(target, 0, size));
}

bool TMemoryFile::Open(TString name, int mode)
{
    // Closing first means a failed Open leaves the file empty rather than still on its previous
    // block.
    Close();
    if (!IsReadMode(mode))
        return false;
    const char* text = name.CStr();
    if (text[0] != '&')
        return false;
    unsigned long long address = 0, size = 0;
    const char* after = nullptr;
    if (!ParseMemoryNameNumber(text + 1, ',', address, &after) || address == 0)
        return false;
    // after + 1 steps past the comma, and the size must fit an int. Example: "&4096,10" opens 10
    // bytes at address 4096.
    if (!ParseMemoryNameNumber(after + 1, '\0', size, &after) || size > 0x7FFFFFFFull)
        return false;
    mBase = reinterpret_cast<const uint8_t*>(uintptr_t(address));
    mSize = int(size);
    mPosition = 0;
    mMode = mode;
    return true;
}

void TMemoryFile::Close()
{
    mBase = nullptr;
    mPosition = 0;
    mSize = 0;
}

void TMemoryFile::Unget()
{
    // Clamped like any seek, so at position 0 it stays at 0.
    Seek(-1, kSeekCurrent);
}

void TMemoryFile::Seek(int offset, int origin)
{
    mPosition = SeekMemoryRun(mPosition, mSize, offset, origin);
}

int TMemoryFile::Read(void* buffer, unsigned count)
{
    if (!mBase)
        return 0;
    return ReadMemoryRun(mBase, mSize, &mPosition, buffer, count, mMode == kFileReadText);
}
