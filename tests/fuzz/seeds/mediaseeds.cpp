// Seeds of the image, texture and model readers and of the host channel:
// the demo pictures the demo-asset tool draws into the generated assets
// (PNG, JPEG with its mask, JP2),
// pictures from the display layer's PNG writer, meshes in the documented
// layout and host records in the channel's own encoding.
#include "tests/fuzz/seeds/seedwriter.h"

#include "core/os/display/pngfile.h"
#include "core/os/host/hostchannel.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hmfuzz {
namespace {

// Draws a width × height picture with the display layer's own PNG writer and returns the file's
// bytes. Pixel i is first + i × 0x01030507 (wrapping in 32 bits), so pixel 0 is first and pixel 1
// is first + 0x01030507. The picture goes through a temporary file, which is removed afterwards;
// if the writer fails, the result is empty.
TBytes OsPng(uint32_t width, uint32_t height, uint32_t first)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = first + uint32_t(i) * 0x01030507u;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "hmfuzzseed.png";
    TBytes bytes;
    if (os::WritePngFile(path.string(), width, height, pixels)) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    return bytes;
}

// Reads four bytes at at as a big-endian number, the byte order of JP2 box headers; the caller
// must keep at + 4 within b.
uint32_t Be32(const TBytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

// The codestream inside a JP2 file (its "jp2c" box), or nothing.
TBytes Codestream(const TBytes& jp2)
{
    // Walks the boxes at the top level. Each box starts with a 4-byte size that counts its own
    // 8-byte header, then a 4-byte type. A "jp2c" box of size 0 runs to the end of the file.
    size_t at = 0;
    while (at + 8 <= jp2.size()) {
        const size_t size = Be32(jp2, at);
        if (std::string(jp2.begin() + long(at) + 4, jp2.begin() + long(at) + 8) == "jp2c")
            return TBytes(jp2.begin() + long(at) + 8, size ? jp2.begin() + long(at + size) : jp2.end());
        // A size below 8, or one that runs past the end, cannot be stepped over, so the walk stops
        // and the result is empty.
        if (size < 8 || at + size > jp2.size())
            break;
        at += size;
    }
    return {};
}

// Writes the value low byte first (little-endian), the order of every field in the mesh layout.
void Put16(TBytes& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// "TRIS", counts, vertices of eight int16 (thousandths), index triples.
TBytes Mesh(const std::vector<std::array<int16_t, 8>>& vertices, const std::vector<uint16_t>& indices)
{
    // Size example: the triangle seed is 4 magic + 2 + 2 counts + 3 × 8 × 2 vertex bytes + 3 × 2
    // index bytes = 62 bytes, the quad is 84 and the empty mesh is only its 8-byte header.
    TBytes out{'T', 'R', 'I', 'S'};
    Put16(out, uint16_t(vertices.size()));
    // The second count is in triangles, so indices must come in whole triples; for the quad, 6
    // indices give 2.
    Put16(out, uint16_t(indices.size() / 3));
    for (const auto& vertex : vertices)
        for (int16_t field : vertex)
            Put16(out, uint16_t(field));
    for (uint16_t index : indices)
        Put16(out, index);
    return out;
}

// A texture target input: kind byte, the image's length, image, mask.
TBytes TextureInput(uint8_t mode, const TBytes& image, const TBytes& mask)
{
    // The image length is 4 bytes, low byte first, and the mask gets no length of its own: it is
    // whatever follows the image. In these seeds modes 0, 1 and 2 go with PNG, JPEG and JP2
    // images, and bits 4 and 8 are OR-ed in only for the JPEG cases.
    TBytes out{mode};
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(image.size() >> (8 * i)));
    out.insert(out.end(), image.begin(), image.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

} // namespace

void WritePngSeeds(TSeeds& seeds)
{
    seeds.Add("tile.png", seeds.Generated("demo/tile.png"));
    seeds.Add("mask.png", seeds.Generated("demo/moth.mask.png"));
    seeds.Add("cursor.png", seeds.Generated("cursor/cursor.png"));
    seeds.Add("small.png", OsPng(5, 3, 0x80102030u));
}

void WriteJpegSeeds(TSeeds& seeds)
{
    seeds.Add("moth.jpg", seeds.Generated("demo/moth.jpg"));
}

void WriteJp2Seeds(TSeeds& seeds)
{
    // lantern.j2k is the bare codestream cut from the same JP2 file, so the raw-codestream path
    // gets a seed; if no "jp2c" box is found, that seed is empty.
    const TBytes jp2 = seeds.Generated("demo/lantern.jp2");
    seeds.Add("lantern.jp2", jp2);
    seeds.Add("lantern.j2k", Codestream(jp2));
}

void WriteTextureSeeds(TSeeds& seeds)
{
    const TBytes png = seeds.Generated("demo/tile.png");
    const TBytes jpeg = seeds.Generated("demo/moth.jpg");
    const TBytes jp2 = seeds.Generated("demo/lantern.jp2");
    const TBytes mask = seeds.Generated("demo/moth.mask.png");
    seeds.Add("png-with-png-mask", TextureInput(0, png, mask));
    seeds.Add("jpeg-with-jpeg-mask", TextureInput(1 | 4, jpeg, jpeg));
    seeds.Add("jp2-with-png-mask", TextureInput(2, jp2, mask));
    seeds.Add("jpeg-mask-beside", TextureInput(1 | 8, jpeg, mask));
}

void WriteMeshSeeds(TSeeds& seeds)
{
    seeds.Add("triangle.mesh", Mesh({{0, 0, 0, 0, 0, 1000, 0, 0},
                                     {1000, 0, 0, 0, 0, 1000, 1000, 0},
                                     {0, 1000, 0, 0, 0, 1000, 0, 1000}},
                                    {0, 1, 2}));
    seeds.Add("quad.mesh", Mesh({{-500, -500, 0, 0, 0, -1000, 0, 0},
                                 {500, -500, 0, 0, 0, -1000, 1000, 0},
                                 {500, 500, 0, 0, 0, -1000, 1000, 1000},
                                 {-500, 500, 0, 0, 0, -1000, 0, 1000}},
                                {0, 1, 2, 0, 2, 3}));
    seeds.Add("empty.mesh", Mesh({}, {}));
}

void WriteHostChannelSeeds(TSeeds& seeds)
{
    // Step scripts (see fuzz_hostchannel.cpp) whose host writes carry
    // records as the channel encodes them.
    auto write = [](TBytes& steps, const TBytes& bytes) {
        // A host-write step is the byte 0, a one-byte length, then the bytes. Only the low byte of
        // the length is kept.
        steps.push_back(0);
        steps.push_back(uint8_t(bytes.size()));
        steps.insert(steps.end(), bytes.begin(), bytes.end());
    };
    TBytes records;
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t record[os::THostChannel::kRecordSize];
        // Three records with fields 0x400 + i, i and -i, for i = 0, 1, 2, laid back to back as the
        // channel encodes them.
        os::THostChannel::Encode({0x400 + i, i, -int32_t(i)}, record);
        records.insert(records.end(), record, record + sizeof record);
    }
    TBytes whole;
    write(whole, records);
    // Step byte 1 follows each host write. The step meanings belong to the target's own script
    // format.
    whole.push_back(1);
    seeds.Add("records", whole);

    TBytes pieces;
    // The same stream split after its fifth byte, so a record arrives across two host writes.
    // Further steps follow.
    write(pieces, TBytes(records.begin(), records.begin() + 5));
    pieces.push_back(1);
    write(pieces, TBytes(records.begin() + 5, records.end()));
    pieces.insert(pieces.end(), {2, 5, 1, 4, 3});
    seeds.Add("pieces-and-replies", pieces);
}

} // namespace hmfuzz
