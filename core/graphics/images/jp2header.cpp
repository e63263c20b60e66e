/*
 * Reads a JPEG 2000 file's SIZ marker without the codec. For a JP2 file it first walks the
 * top-level boxes, with 32-bit or extended 64-bit sizes, to the codestream box. It then reads the
 * 42 bytes from SOC, checks both markers and how the offsets relate, and derives width, height,
 * tile count and component count. Every read goes through ReadAt, which bounds it by the file
 * length. ReadJp2Geometry puts the file position back before judging the marker.
 */
#include "core/graphics/images/jp2header.h"

#include <cstdint>

namespace {

// Boxes before the codestream: signature, file type, header, and whatever
// metadata a writer adds. Real files have a handful.
constexpr int kMaxBoxes = 64;
constexpr uint32_t kCodestreamBox = 0x6A703263; // "jp2c"
constexpr int kSizMarkerBytes = 42;             // SOC to Csiz

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t Be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

bool ReadAt(TFile& file, int64_t offset, void* buffer, int count)
{
    // A read that would only partly fit is refused rather than shortened.
    if (offset < 0 || offset + count > file.Length())
        return false;
    file.Seek(int(offset), kSeekStart);
    // Checks that the seek landed, since the offset is narrowed to int.
    return file.Tell() == offset && file.Read(buffer, unsigned(count)) == count;
}

// Offset of the first contiguous codestream box's contents, or -1.
int64_t FindCodestream(TFile& file)
{
    const int64_t length = file.Length();
    int64_t offset = 0;
    for (int box = 0; box < kMaxBoxes && offset + 8 <= length; ++box) {
        uint8_t head[16];
        if (!ReadAt(file, offset, head, 8))
            return -1;
        int64_t size = Be32(head);
        int64_t headerSize = 8;
        // Size 1 means a 64-bit size follows and the box header is 16 bytes; size 0 means the box
        // runs to the end of the file.
        if (size == 1) {
            if (!ReadAt(file, offset + 8, head + 8, 8))
                return -1;
            const uint64_t wide = uint64_t(Be32(head + 8)) << 32 | Be32(head + 12);
            // Bounded by the file length before the cast, so size cannot become negative.
            if (wide > uint64_t(length))
                return -1;
            size = int64_t(wide);
            headerSize = 16;
        } else if (size == 0) {
            size = length - offset; // the last box runs to the end
        }
        // A size below its header would stop the walk from advancing, and one past the end would
        // leave the file. Either makes the file unreadable.
        if (size < headerSize || size > length - offset)
            return -1;
        if (Be32(head + 4) == kCodestreamBox)
            return offset + headerSize;
        offset += size;
    }
    return -1;
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

} // namespace

bool ReadJp2Geometry(TFile& file, bool jp2, TJp2Geometry& geometry)
{
    const int before = file.Tell();
    const int64_t start = jp2 ? FindCodestream(file) : 0;
    uint8_t siz[kSizMarkerBytes];
    const bool read = start >= 0 && ReadAt(file, start, siz, kSizMarkerBytes);
    file.Seek(before, kSeekStart);
    if (!read || Be16(siz) != 0xFF4F || Be16(siz + 2) != 0xFF51)
        return false;
    // Read as unsigned 32-bit into int64, so the differences and sums below cannot overflow.
    const int64_t xsiz = Be32(siz + 8), ysiz = Be32(siz + 12);
    const int64_t xosiz = Be32(siz + 16), yosiz = Be32(siz + 20);
    const int64_t xtsiz = Be32(siz + 24), ytsiz = Be32(siz + 28);
    const int64_t xtosiz = Be32(siz + 32), ytosiz = Be32(siz + 36);
    // Afterwards width and height are at least 1, the tile sizes are nonzero, and the first tile
    // covers the image offset.
    if (xosiz >= xsiz || yosiz >= ysiz || xtsiz == 0 || ytsiz == 0 || xtosiz > xosiz || ytosiz > yosiz ||
        xtosiz + xtsiz <= xosiz || ytosiz + ytsiz <= yosiz)
        return false;
    geometry.width = xsiz - xosiz;
    geometry.height = ysiz - yosiz;
    // Example: Xsiz 1000, XTOsiz 0 and XTsiz 128 give ceil(1000 / 128) = 8 tiles across.
    const int64_t across = CeilDiv(xsiz - xtosiz, xtsiz);
    const int64_t down = CeilDiv(ysiz - ytosiz, ytsiz);
    // Both are below 2^32; their product may not fit.
    geometry.tiles = across > INT64_MAX / down ? INT64_MAX : across * down;
    // Csiz, the last field read.
    geometry.components = Be16(siz + 40);
    return true;
}
