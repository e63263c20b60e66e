/*
 * Reads and writes ZXML containers with zlib. IsZxml checks the four-byte tag. InflateZxml checks
 * both header lengths before it resizes the output and uncompresses. MakeZxml compresses into a
 * buffer sized by compressBound, then writes the header in front of the stream.
 */
#include "core/platform/zxml.h"

#include <zlib.h>

#include <cstring>

namespace {

uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WriteLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Deflate cannot expand data by more than about 1032:1.
constexpr uint64_t kMaxRatio = 1032;

} // namespace

bool IsZxml(const void* data, size_t size)
{
    return data && size >= 4 && std::memcmp(data, "ZXML", 4) == 0;
}

bool InflateZxml(const void* data, size_t size, std::string& out, size_t maxInflated)
{
    out.clear();
    if (!IsZxml(data, size) || size < kZxmlHeaderSize)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t packed = ReadLe32(bytes + 4);
    const uint32_t inflated = ReadLe32(bytes + 8);
    // The compressed length must be non-zero and must fit in the bytes after the header, and any
    // bytes past it are ignored; size is at least 12 here, so the subtraction cannot wrap.
    if (packed == 0 || packed > size - kZxmlHeaderSize)
        return false;
    // The stated length is rejected before any allocation; for example a packed length of 100
    // allows at most 100 * 1032 + 64 = 103264 inflated bytes.
    if (inflated > kZxmlMaxInflated || inflated > maxInflated || inflated > uint64_t(packed) * kMaxRatio + 64)
        return false;
    out.resize(inflated);
    uLongf produced = inflated;
    const int rc =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &produced, bytes + kZxmlHeaderSize, packed);
    // A failed or short inflate leaves out empty, as the header promises.
    if (rc != Z_OK || produced != inflated) {
        out.clear();
        return false;
    }
    return true;
}

std::vector<uint8_t> MakeZxml(const std::string& text)
{
    uLongf packed = compressBound(uLong(text.size()));
    std::vector<uint8_t> out(kZxmlHeaderSize + packed);
    if (compress(out.data() + kZxmlHeaderSize, &packed, reinterpret_cast<const Bytef*>(text.data()),
                 uLong(text.size())) != Z_OK)
        return {};
    // The buffer shrinks to the header plus the bytes compress actually wrote.
    out.resize(kZxmlHeaderSize + packed);
    std::memcpy(out.data(), "ZXML", 4);
    WriteLe32(out.data() + 4, uint32_t(packed));
    WriteLe32(out.data() + 8, uint32_t(text.size()));
    return out;
}
