/*
 * Pack archives made visible through the file map. ReadPackDirectory parses a pack's header and
 * directory. MountPack turns each usable entry into a map value "@<slot>:<offset>,<size>", where
 * the slot indexes MountedPacks, which keeps the opened pack; CheckPack runs the same parse
 * without mounting anything. Map entries are assigned, so a name in a later pack replaces the same
 * name from an earlier one. MountPackFolder mounts a folder's packs in sorted name order, so the
 * result does not depend on the order of the listing.
 */
#include "core/platform/packfile.h"

#include "core/platform/file.h"
#include "core/platform/folderiterator.h"
#include "core/platform/log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool ReadInt32(TFile& file, int32_t& value)
{
    uint8_t b[4];
    if (file.Read(b, 4) != 4)
        return false;
    // Built little-endian from its bytes, whatever the host's byte order.
    value = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    return true;
}

} // namespace

std::vector<TFileMapHandler>& MountedPacks()
{
    // Map values refer to a slot by its index, so slots are only appended or replaced, never
    // removed.
    static std::vector<TFileMapHandler> packs;
    return packs;
}

namespace {

struct TPackEntry {
    TString name; // lower-cased, '/' separated
    int32_t offset = 0;
    int32_t size = 0;
};

// Reads the directory of an open pack. Entries that cannot be used (no
// name, or data outside the file) are left out; a directory cut short keeps
// what was read before the cut. `problem` is left empty for a sound pack,
// else it says what is wrong, for the log and for the player: a game whose
// pack lost entries fails later in ways nobody can trace back to the pack.
std::vector<TPackEntry> ReadPackDirectory(TFile& file, TString& problem)
{
    std::vector<TPackEntry> entries;
    char magic[4] = {'X', 'X', 'X', 'X'};
    int32_t count = 0;
    if (file.Read(magic, 4) != 4 || std::memcmp(magic, "QZPK", 4) != 0) {
        problem = "it is not a pack file";
        return entries;
    }
    // A negative count is refused. A count larger than the file holds ends in the cut-short case
    // below.
    if (!ReadInt32(file, count) || count < 0) {
        problem = "its directory is damaged";
        return entries;
    }
    const long long fileSize = file.Length();
    for (int32_t i = 0; i < count; ++i) {
        uint8_t length = 0;
        // 256 bytes hold any name, since its length is a single byte (at most 255).
        char name[256];
        int32_t offset = 0, size = 0;
        if (file.Read(&length, 1) != 1 || file.Read(name, length) != int(length) ||
            !ReadInt32(file, offset) || !ReadInt32(file, size)) {
            // Example: a count of 5 with only three complete entries gives "ends after 3 of 5
            // entries".
            problem = TString::Format("it is cut short: its directory ends after %d of %d entries", int(i),
                                      int(count));
            break;
        }
        TString key(name, int(length));
        // The end is summed in long long so that offset + size cannot overflow int32. Only the
        // first bad entry is reported, while a cut directory replaces any earlier message.
        if (length == 0 || offset < 0 || size < 0 || (long long)offset + size > fileSize) {
            if (problem.Length() == 0)
                problem = length == 0 ? TString("an entry has no name")
                                      : TString::Format("it is cut short or damaged: the data of %s lies "
                                                        "outside the file",
                                                        key.CStr());
            continue;
        }
        key.ToLower();
        // Packs built on Windows may store backslashes; lookups use '/'.
        if (key.FindChar('\\') >= 0)
            key.Replace(TString("\\"), TString("/"), 2);
        entries.push_back(TPackEntry{key, offset, size});
    }
    return entries;
}

} // namespace

TString CheckPack(const TString& packName, std::vector<TString>* names)
{
    TFile file;
    if (!file.Open(packName, kFileReadBinary))
        return TString("it cannot be read");
    TString problem;
    for (const TPackEntry& entry : ReadPackDirectory(file, problem))
        if (names)
            names->push_back(entry.name);
    return problem;
}

void MountPack(TFileMapType& map, const TString& packName)
{
    auto& packs = MountedPacks();
    // A pack mounted again reuses its slot. Otherwise the new slot is the end of the list.
    size_t index = packs.size();
    for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i].GetName() == packName) {
            index = i;
            packs[i].Close();
            break;
        }

    TFile file;
    if (!file.Open(packName, kFileReadBinary))
        return;
    TString problem;
    const std::vector<TPackEntry> entries = ReadPackDirectory(file, problem);
    file.Close();
    if (problem.Length() > 0)
        LogMessage("ERROR: the pack %s is damaged: %s", packName.CStr(), problem.CStr());
    // A damaged pack with some usable entries is still mounted. Only a pack that yielded nothing
    // and reported a problem is skipped, while a sound pack with no entries still gets a slot.
    if (entries.empty() && problem.Length() > 0)
        return;
    for (const TPackEntry& entry : entries)
        map[entry.name] = TString::Format("@%d:%ld,%ld", int(index), long(entry.offset), long(entry.size));

    TFileMapHandler handler;
    if (!handler.Open(packName))
        LogMessage("Failed to open flat file %s", packName.CStr());
    if (index == packs.size())
        packs.push_back(handler);
    else
        packs[index] = handler;
}

std::vector<TString> ListPackFiles(const TString& folder)
{
    std::vector<TString> names;
    TFolderIterator it(folder.CStr());
    TString name;
    while (it.Next(&name, nullptr)) {
        TString lower = name;
        lower.ToLower();
        const int n = lower.Length();
        // n > 4 skips a bare ".qzp". The extension is matched case-insensitively, but the name is
        // kept as listed.
        if (n > 4 && std::strcmp(lower.CStr() + n - 4, ".qzp") == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void MountPackFolder(const TString& folder)
{
    for (const TString& pack : ListPackFiles(folder))
        MountPack(FileMap(), TString("::") + folder + TString("/") + pack);
}
