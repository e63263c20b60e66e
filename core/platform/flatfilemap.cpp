/*
 * Parses a slice name into pack index, offset and size, checks them against the mounted pack, then
 * serves reads from the mapped bytes through the shared memory-file helpers. Holding mView keeps
 * the mapping alive while the slice is open, even if the pack is re-mounted.
 */
#include "core/platform/flatfilemap.h"

#include "core/platform/log.h"
#include "core/platform/memoryfile.h"
#include "core/platform/packfile.h"

#include <algorithm>

bool TFlatFileMap::Open(TString name, int mode)
{
    Close();
    const char* text = name.CStr();
    if (text[0] != '@')
        return false;
    unsigned long long index = 0, offset = 0, size = 0;
    const char* p = nullptr;
    // Each parse leaves p on the separator after its number, so the next parse starts at p + 1:
    // "@2:100,50" gives pack 2, offset 100, size 50.
    if (!ParseMemoryNameNumber(text + 1, ':', index, &p) || index >= MountedPacks().size())
        return false;
    const TFileMapHandler& pack = MountedPacks()[size_t(index)];
    if (!pack.GetBase()) {
        LogMessage("error reading %s from flat file", text);
        return false;
    }
    if (!ParseMemoryNameNumber(p + 1, ',', offset, &p) || !ParseMemoryNameNumber(p + 1, '\0', size, &p))
        return false;
    // Never hand out bytes outside the mapped file, whatever the directory said.
    if (offset > pack.GetSize() || size > pack.GetSize() - offset || size > 0x7FFFFFFFull) {
        LogMessage("error reading %s from flat file", text);
        return false;
    }
    mView = pack.GetData();
    mMode = mode;
    mBase = pack.GetBase() + offset;
    mSize = int(size);
    mPosition = 0;
    mAtEnd = false;
    return true;
}

void TFlatFileMap::Close()
{
    mView.reset();
    mBase = nullptr;
    mSize = 0;
    mPosition = 0;
    mAtEnd = true;
}

void TFlatFileMap::Unget()
{
    Seek(-1, kSeekCurrent);
    mAtEnd = false;
}

void TFlatFileMap::Seek(int offset, int origin)
{
    long long target = 0;
    if (!SeekMemoryTarget(mPosition, mSize, offset, origin, target))
        return;
    if (target <= mSize)
        mAtEnd = false;
    mPosition = int(std::clamp<long long>(target, 0, mSize));
}

int TFlatFileMap::Read(void* buffer, unsigned count)
{
    if (!mBase)
        return 0;
    // The end flag is set before reading whenever the request runs past the slice.
    if ((long long)mPosition + count > mSize)
        mAtEnd = true;
    return ReadMemoryRun(mBase, mSize, &mPosition, buffer, count, mMode == kFileReadText);
}
