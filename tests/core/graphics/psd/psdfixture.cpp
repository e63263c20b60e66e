/*
 * Builds PSD file bytes in memory, big-endian, for the reader tests, along with repeatable pixel
 * patterns and a helper that writes bytes to disk. TPsdFixture::Bytes drives a TWriter through the
 * header, the empty colour mode and resource sections, the layer section and the composite.
 * Lengths that depend on later bytes are written as zero and patched once their section ends, so
 * writes must stay in file order. All layer records come before all layer pixel data, in the same
 * layer and channel order. The composite is either raw planes or one PackBits row per channel,
 * repeated for every row.
 */
#include "psdfixture.h"

#include <fstream>

namespace {

class TWriter {
public:
    std::vector<uint8_t> bytes;

    void U8(unsigned value) { bytes.push_back(uint8_t(value)); }
    void U16(unsigned value)
    {
        // Most significant byte first. U8 keeps only the low 8 bits, so U16(0x1234) writes 12 34.
        U8(value >> 8);
        U8(value);
    }
    void U32(uint32_t value)
    {
        U16(value >> 16);
        U16(value & 0xffff);
    }
    // Negative values go out as two's complement, so -3 becomes FF FF FF FD.
    void I32(int value) { U32(uint32_t(value)); }
    void Text(const char* text)
    {
        for (; *text; ++text)
            U8(uint8_t(*text));
    }
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    size_t Size() const { return bytes.size(); }
    // Rewrites four bytes already written at `at`, most significant first; at + 3 must be below
    // Size().
    void PatchU32(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (24 - 8 * i));
    }
};

// PSD channel order in a layer record: alpha (-1), red, green, blue.
constexpr int kChannelIds[4] = {-1, 0, 1, 2};
// Gives the byte offset within an RGBA pixel for each entry of kChannelIds, so the alpha channel
// comes from offset 3.
constexpr int kChannelComponent[4] = {3, 0, 1, 2};

// Takes every fourth byte starting at `component`: for 8 bytes and component 3, that is bytes 3
// and 7.
std::vector<uint8_t> Plane(const std::vector<uint8_t>& rgba, int component)
{
    std::vector<uint8_t> plane;
    plane.reserve(rgba.size() / 4);
    for (size_t i = size_t(component); i < rgba.size(); i += 4)
        plane.push_back(rgba[i]);
    return plane;
}

// One row of `width` bytes of `value` in PackBits: runs of at most 128.
std::vector<uint8_t> RunRow(int width, uint8_t value)
{
    std::vector<uint8_t> row;
    for (int left = width; left > 0; left -= 128) {
        const int run = left < 128 ? left : 128;
        // The header 1 - run tells the decoder to repeat the next byte run times. A width of 300
        // gives runs of 128, 128 and 44, six bytes in all.
        row.push_back(uint8_t(1 - run));
        row.push_back(value);
    }
    return row;
}

} // namespace

std::vector<uint8_t> TPsdFixture::Bytes() const
{
    TWriter out;
    out.Text("8BPS");
    out.U16(1);
    for (int i = 0; i < 6; ++i)
        out.U8(0);
    // Four channels, then height before width, 8 bits per channel and colour mode 3 (RGB). The
    // header comes to 26 bytes in all.
    out.U16(4);
    out.U32(uint32_t(height));
    out.U32(uint32_t(width));
    out.U16(8);
    out.U16(3);
    out.U32(0); // colour mode data
    out.U32(0); // image resources

    // Placeholder for the layer section's length, patched at the end to count only the bytes after
    // this field; with no layers it is patched to 0.
    const size_t sectionAt = out.Size();
    out.U32(0);
    if (!layers.empty()) {
        const size_t infoAt = out.Size();
        out.U32(0);
        // The layer count is stored negated in 16 bits, so four layers write FFFC.
        out.U16(uint16_t(-int(layers.size())));
        for (const TPsdFixtureLayer& layer : layers) {
            out.I32(layer.top);
            out.I32(layer.left);
            out.I32(layer.top + layer.height);
            out.I32(layer.left + layer.width);
            out.U16(4);
            for (int id : kChannelIds) {
                out.U16(uint16_t(id));
                // Two bytes for the compression tag written below, plus one raw byte per pixel.
                out.U32(uint32_t(2 + size_t(layer.width) * size_t(layer.height)));
            }
            out.Text("8BIMnorm");
            out.U8(255);
            out.U8(0);
            out.U8(0);
            out.U8(0);
            size_t nameBytes = 1 + layer.name.size();
            // The name takes its length byte plus its characters, padded to a multiple of 4.
            // "Background" takes 11 bytes plus 1 of padding, giving an extra data length of 20.
            const size_t padding = (4 - nameBytes % 4) % 4;
            out.U32(uint32_t(8 + nameBytes + padding));
            out.U32(0); // layer mask
            out.U32(0); // blending ranges
            out.U8(uint8_t(layer.name.size()));
            out.Text(layer.name.c_str());
            for (size_t i = 0; i < padding; ++i)
                out.U8(0);
        }
        for (const TPsdFixtureLayer& layer : layers) {
            for (int component : kChannelComponent) {
                out.U16(0);
                out.Append(Plane(layer.rgba, component));
            }
        }
        // The layer info is padded to an even length before its length is patched in.
        if ((out.Size() - infoAt - 4) % 2 != 0)
            out.U8(0);
        out.PatchU32(infoAt, uint32_t(out.Size() - infoAt - 4));
        out.U32(0); // global layer mask
    }
    out.PatchU32(sectionAt, uint32_t(out.Size() - sectionAt - 4));

    if (!composite.empty()) {
        out.U16(0);
        for (int component = 0; component < 4; ++component)
            out.Append(Plane(composite, component));
    } else {
        // Compression 1: a byte count for every row of every channel comes first, then the rows
        // themselves. Each channel's row is encoded once and repeated height times.
        out.U16(1);
        std::vector<std::vector<uint8_t>> rows;
        for (int component = 0; component < 4; ++component)
            rows.push_back(RunRow(width, fill[component]));
        for (int component = 0; component < 4; ++component)
            for (int y = 0; y < height; ++y)
                out.U16(uint16_t(rows[size_t(component)].size()));
        for (int component = 0; component < 4; ++component)
            for (int y = 0; y < height; ++y)
                out.Append(rows[size_t(component)]);
    }
    return out.bytes;
}

std::vector<uint8_t> PatternPixels(int width, int height, unsigned seed)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // Seed 0 still starts from state 1, and the same seed always gives the same bytes.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : pixels) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of this kind of generator repeat quickly.
        byte = uint8_t(state >> 24);
    }
    return pixels;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
