/*
 * Lays out a pack as "QZPK", the entry count, a directory giving each entry's name length byte,
 * name, 32-bit offset and size, then the data in entry order. Offsets count from the pack's first
 * byte. A set count, offset or size overrides the computed one. WriteFile first checks the limits
 * with IsValid.
 */
#include "tools/packer/packbuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

void Put32(std::string& out, int32_t value)
{
    // Little-endian two's complement: 258 gives 02 01 00 00, and -1 gives FF FF FF FF.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

} // namespace

TPackBuilder& TPackBuilder::Add(const std::string& name, const std::string& data)
{
    mEntries.push_back({name, data});
    return *this;
}

TPackBuilder& TPackBuilder::AddRaw(const TEntry& entry)
{
    mEntries.push_back(entry);
    return *this;
}

TPackBuilder& TPackBuilder::Count(int32_t count)
{
    mCount = count;
    return *this;
}

bool TPackBuilder::IsValid() const
{
    uint64_t total = 8;
    for (const TEntry& entry : mEntries) {
        if (entry.name.size() > kMaxName)
            return false;
        total += 1 + entry.name.size() + 8 + entry.data.size();
    }
    return total <= kMaxPackSize;
}

std::string TPackBuilder::Build() const
{
    std::string directory;
    // Offsets are known before the data is laid out: with one entry "a" of 3 bytes the directory
    // ends at 8 + 10 = 18, so its data sits at 18 in a 21-byte pack.
    size_t directorySize = 8;
    for (const TEntry& entry : mEntries)
        directorySize += 1 + entry.name.size() + 8;
    std::string data;
    Put32(directory, mCount != kUnset ? mCount : static_cast<int32_t>(mEntries.size()));
    for (const TEntry& entry : mEntries) {
        const auto placed = static_cast<int64_t>(directorySize + data.size());
        directory += static_cast<char>(static_cast<uint8_t>(entry.name.size()));
        directory += entry.name;
        // Only -1 asks for the computed offset; any other value is written as given.
        Put32(directory, static_cast<int32_t>(entry.offset >= 0 || entry.offset < -1 ? entry.offset : placed));
        Put32(directory, static_cast<int32_t>(entry.size != -1 ? entry.size : static_cast<int64_t>(entry.data.size())));
        data += entry.data;
    }
    return "QZPK" + directory + data;
}

bool TPackBuilder::WriteFile(const std::string& path) const
{
    if (!IsValid())
        return false;
    // The pack is written beside the target and then renamed over it, so path never holds a
    // half-written pack.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string pack = Build();
        out.write(pack.data(), static_cast<std::streamsize>(pack.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        std::filesystem::remove(temporary, error);
    return !error;
}
