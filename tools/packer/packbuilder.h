#pragma once
// Builds ".qzp" packs (layout in core/platform/packfile.h): the directory
// first, then each entry's data in the order added. Entries may also be
// given a stated offset or size of their own, and the directory a stated
// count, which makes damaged packs for tests.

#include <cstdint>
#include <string>
#include <vector>

class TPackBuilder {
public:
    struct TEntry {
        std::string name;
        std::string data;
        int64_t offset = -1; // -1: where the data is placed
        int64_t size = -1;   // -1: the data's size
    };

    // Largest name a directory entry holds, and largest pack the 32-bit
    // offsets reach.
    static constexpr size_t kMaxName = 255;
    static constexpr uint64_t kMaxPackSize = 0x7FFFFFFF;

    TPackBuilder& Add(const std::string& name, const std::string& data);
    TPackBuilder& AddRaw(const TEntry& entry);
    // Overrides the stated entry count.
    TPackBuilder& Count(int32_t count);

    size_t GetEntryCount() const { return mEntries.size(); }
    // Whether the pack stays within kMaxPackSize and every name within
    // kMaxName bytes.
    bool IsValid() const;

    // The whole pack.
    std::string Build() const;
    // Writes it atomically (a temporary file renamed over `path`); false
    // when the pack is not valid or the file cannot be written.
    bool WriteFile(const std::string& path) const;

private:
    static constexpr int32_t kUnset = INT32_MIN;

    std::vector<TEntry> mEntries;
    int32_t mCount = kUnset;
};
