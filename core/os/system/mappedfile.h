#pragma once
// A whole file mapped read-only into memory (mmap). The view stays valid
// until Close or destruction; moving hands it over.

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

class TMappedFile {
public:
    TMappedFile() = default;
    ~TMappedFile();
    TMappedFile(TMappedFile&& other) noexcept;
    TMappedFile& operator=(TMappedFile&& other) noexcept;
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    // Maps the regular file at `path`. False (and nothing held) when it
    // cannot be opened or mapped; an empty file cannot be mapped.
    bool Open(const std::string& path);
    void Close();

    const uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
};

} // namespace os
