#include "core/platform/packfile.h"

#include "core/platform/file.h"
#include "core/platform/folderiterator.h"
#include "core/platform/log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

bool ReadInt32(TFile& file, int32_t& value)
{
    uint8_t b[4];
    if (file.Read(b, 4) != 4)
        return false;
    value = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    return true;
}

} // namespace

std::vector<TFileMapHandler>& MountedPacks()
{
    static std::vector<TFileMapHandler> packs;
    return packs;
}

void MountPack(TFileMapType& map, const TString& packName)
{
    auto& packs = MountedPacks();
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
    char magic[4] = {'X', 'X', 'X', 'X'};
    int32_t count = 0;
    if (file.Read(magic, 4) != 4 || std::memcmp(magic, "QZPK", 4) != 0 || !ReadInt32(file, count) ||
        count < 0)
        return;

    const long long fileSize = file.Length();
    std::vector<std::pair<TString, TString>> entries;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t length = 0;
        char name[256];
        int32_t offset = 0, size = 0;
        if (file.Read(&length, 1) != 1 || file.Read(name, length) != int(length) ||
            !ReadInt32(file, offset) || !ReadInt32(file, size))
            break;
        if (length == 0 || offset < 0 || size < 0 || (long long)offset + size > fileSize)
            continue;
        TString key(name, int(length));
        key.ToLower();
        // Packs built on Windows may store backslashes; lookups use '/'.
        if (key.FindChar('\\') >= 0)
            key.Replace(TString("\\"), TString("/"), 2);
        entries.emplace_back(key, TString::Format("@%d:%ld,%ld", int(index), long(offset), long(size)));
    }
    file.Close();
    for (auto& [key, slice] : entries)
        map[key] = slice;

    TFileMapHandler handler;
    if (!handler.Open(packName))
        LogMessage("Failed to open flat file %s", packName.CStr());
    if (index == packs.size())
        packs.push_back(handler);
    else
        packs[index] = handler;
}

void MountPackFolder(const TString& folder)
{
    std::vector<TString> names;
    TFolderIterator it(folder.CStr());
    TString name;
    while (it.Next(&name, nullptr)) {
        TString lower = name;
        lower.ToLower();
        const int n = lower.Length();
        if (n > 4 && std::strcmp(lower.CStr() + n - 4, ".qzp") == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const TString& pack : names)
        MountPack(FileMap(), TString("::") + folder + TString("/") + pack);
}
