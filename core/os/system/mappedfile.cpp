/*
 * Maps a whole regular file read-only into memory. The object owns the mapping, can be moved, and
 * releases the mapping on Close, on reopening or on destruction.
 */
#include "core/os/system/mappedfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace os {

TMappedFile::~TMappedFile()
{
    Close();
}

// The moved-from object is left empty, so its destructor unmaps nothing.
TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)), mSize(std::exchange(other.mSize, 0))
{
}

TMappedFile& TMappedFile::operator=(TMappedFile&& other) noexcept
{
    // The self-move guard keeps Close from unmapping the data that would then be kept.
    if (this != &other) {
        Close();
        mData = std::exchange(other.mData, nullptr);
        mSize = std::exchange(other.mSize, 0);
    }
    return *this;
}

bool TMappedFile::Open(const std::string& path)
{
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Empty files fail too, as do folders and other non-regular files; a mapping of zero bytes
    // cannot be made.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    // The mapping keeps the file referenced; the descriptor is not needed.
    void* view = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED)
        return false;
    mData = static_cast<const uint8_t*>(view);
    mSize = size_t(st.st_size);
    return true;
}

void TMappedFile::Close()
{
    if (mData)
        ::munmap(const_cast<uint8_t*>(mData), mSize);
    // Close leaves the object empty, so calling it again unmaps nothing.
    mData = nullptr;
    mSize = 0;
}

} // namespace os
