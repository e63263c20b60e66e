/*
 * Checks the PNG, JPEG and JPEG 2000 texture decoders on small files that the fixture encoders
 * build in memory, expose under a path with hmtest::ExposeFile, and that each decoder then opens
 * by that name. Each decode fills a TDecodedImage with four bytes per pixel in a square of side
 * ImageSide(width, height), and the helpers below read pixels and check what lies beyond the
 * image. The failure cases cut, corrupt or rewrite headers and expect false with no pixel buffer.
 * Several of them capture the log in a TScopedLog to check the reason that was written.
 */
#include "core/graphics/images/decodedimage.h"
#include "core/graphics/images/jp2decoder.h"
#include "core/graphics/images/jpegdecoder.h"
#include "core/graphics/images/pngdecoder.h"
#include "core/platform/log.h"
#include "tests/core/graphics/imagefixtures.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using hmtest::TBytes;
using TBgra = std::array<int, 4>;

// The tests read the four bytes as blue, green, red, alpha: an RGB sample {10, 20, 30} comes back
// as {30, 20, 10, 255}.
TBgra At(const TDecodedImage& image, int x, int y)
{
    const uint8_t* p = image.Pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// True when every byte outside the image rectangle is zero.
bool PaddingIsZero(const TDecodedImage& image)
{
    // Walks the whole side x side square and checks only pixels outside width x height. For
    // 300x200 in a 512 square, each pixel with x >= 300 or y >= 200 must be {0, 0, 0, 0}. The JPEG
    // 2000 cases do not use it, because that decoder repeats the edges instead.
    for (int y = 0; y < image.side; ++y)
        for (int x = 0; x < image.side; ++x)
            if ((x >= image.width || y >= image.height) && At(image, x, y) != TBgra{0, 0, 0, 0})
                return false;
    return true;
}

// Repeats one sample once per pixel, so Solid(4, 4, {1, 2, 3}) gives 16 x 3 = 48 bytes.
TBytes Solid(int width, int height, std::initializer_list<uint8_t> sample)
{
    TBytes out;
    for (int i = 0; i < width * height; ++i)
        out.insert(out.end(), sample);
    return out;
}

// Recomputes the CRC of the PNG chunk whose type starts at `typeOffset`.
void FixChunkCrc(TBytes& bytes, size_t typeOffset, size_t length)
{
    // The CRC covers the four type bytes plus `length` data bytes and is stored big-endian right
    // after the data. For IHDR, with its type at 12 and 13 data bytes, it lands at 29 to 32.
    const uLong crc = crc32(0, bytes.data() + typeOffset, uInt(length + 4));
    for (int i = 0; i < 4; ++i)
        bytes[typeOffset + 4 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
}

// A log in a fresh temporary folder, read back by Text().
class TScopedLog {
public:
    // mkdtemp fills in the XXXXXX of the pattern in place, so it needs the string's writable
    // buffer. OpenLog then sends the log into the fresh folder.
    TScopedLog()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hmlogXXXXXX").string();
        mFolder = mkdtemp(pattern.data());
        OpenLog(mFolder.c_str());
    }
    ~TScopedLog()
    {
        // The log is redirected away from the folder before remove_all deletes the folder and its
        // log file.
        OpenLog(nullptr);
        std::filesystem::remove_all(mFolder);
    }
    std::string Text() const
    {
        // If no log file was written, the stream reads nothing and Text() is empty, so the
        // callers' find() checks fail visibly.
        std::ifstream in(mFolder + "/logfile.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string mFolder;
};

TEST(ImageSideTest, SmallestPowerOfTwoAndLimits)
{
    struct Case {
        long long width, height;
        int side;
    };
    // The side is the smallest power of two covering the larger dimension (257x10 gives 512), and
    // 0 for any non-positive size or anything above 8192. Widths of 2^31 and 2^40 must not wrap
    // round into a valid side.
    const Case cases[] = {{1, 1, 1},
                          {2, 1, 2},
                          {3, 3, 4},
                          {257, 10, 512},
                          {300, 200, 512},
                          {100, 60, 128},
                          {8192, 1, 8192},
                          {8193, 1, 0},
                          {1, 8193, 0},
                          {0, 5, 0},
                          {5, -1, 0},
                          {1LL << 31, 1, 0},
                          {1LL << 40, 1LL << 40, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ImageSide(c.width, c.height), c.side) << c.width << "x" << c.height;
    // A zero request and a request of twice kMaxImageSide are both refused with nullptr.
    EXPECT_EQ(AllocateImageBuffer(0), nullptr);
    EXPECT_EQ(AllocateImageBuffer(kMaxImageSide * 2), nullptr);
}

// ---- PNG ----

struct PngCase {
    const char* label;
    hmtest::TPngSpec spec;
    bool hasAlpha;
    // The first and last pixels are enough to catch both the channel order and the row or bit
    // packing of each format.
    TBgra first; // pixel (0, 0)
    TBgra last;  // pixel (width - 1, height - 1)
};

TEST(PngDecoderTest, EveryColourTypeAndDepth)
{
    // Worked conversions: a 1-bit byte 0b10000000 gives the pixels 1, 0, 0, which become 255, 0,
    // 0. The 4-bit 0x0f gives 0 and 15, which become 0 and 255. At 16 bits only the high byte
    // survives, so 0x1234 becomes 0x12. The palette tRNS {0} clears only index 0, and index 1
    // stays opaque. The tRNS key cases give alpha 0 to the matching pixel while hasAlpha stays
    // false.
    const PngCase cases[] = {
        {"rgb",
         {2, 2, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
         false,
         {30, 20, 10, 255},
         {9, 8, 7, 255}},
        {"rgba",
         {2, 1, PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 40, 50, 60, 70, 0}},
         true,
         {30, 20, 10, 40},
         {70, 60, 50, 0}},
        {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {77, 200}}, false, {77, 77, 77, 255}, {200, 200, 200, 255}},
        {"grey alpha",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {77, 128, 200, 0}},
         true,
         {77, 77, 77, 128},
         {200, 200, 200, 0}},
        {"grey 1 bit",
         {3, 1, PNG_COLOR_TYPE_GRAY, 1, {0b10000000}},
         false,
         {255, 255, 255, 255},
         {0, 0, 0, 255}},
        {"grey 4 bit", {2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x0f}}, false, {0, 0, 0, 255}, {255, 255, 255, 255}},
        {"rgb 16 bit",
         {1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}},
         false,
         {0x9a, 0x56, 0x12, 255},
         {0x9a, 0x56, 0x12, 255}},
        {"rgba 16 bit",
         {1, 1, PNG_COLOR_TYPE_RGBA, 16, {1, 0, 2, 0, 3, 0, 4, 0}},
         true,
         {3, 2, 1, 4},
         {3, 2, 1, 4}},
        {"palette",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {1, 2, 3, 4, 5, 6}},
         false,
         {3, 2, 1, 255},
         {6, 5, 4, 255}},
        {"palette 2 bit with tRNS",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 2, {0b00010000}, {1, 2, 3, 4, 5, 6}, {0}},
         true,
         {3, 2, 1, 0},
         {6, 5, 4, 255}},
        {"rgb with tRNS key",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 9, 9, 9}, {}, {0, 1, 0, 2, 0, 3}},
         false,
         {3, 2, 1, 0},
         {9, 9, 9, 255}},
        {"grey with tRNS key",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, {5, 6}, {}, {0, 6}},
         false,
         {5, 5, 5, 255},
         {6, 6, 6, 0}},
        {"interlaced",
         {3, 3, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {}, 0, true},
         false,
         {1, 1, 1, 255},
         {9, 9, 9, 255}},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case rewrites the same exposed path, so each decode reads only that case's file.
        const TBytes file = hmtest::EncodePng(c.spec);
        hmtest::ExposeFile("png/case.png", file);
        TDecodedImage image;
        ASSERT_TRUE(DecodePngFile("png/case.png", image));
        EXPECT_EQ(image.width, c.spec.width);
        EXPECT_EQ(image.height, c.spec.height);
        // The side is compared with ImageSide itself, so the decoder must size its square by the
        // same rule.
        EXPECT_EQ(image.side, ImageSide(c.spec.width, c.spec.height));
        EXPECT_EQ(image.hasAlpha, c.hasAlpha);
        EXPECT_EQ(At(image, 0, 0), c.first);
        EXPECT_EQ(At(image, c.spec.width - 1, c.spec.height - 1), c.last);
        EXPECT_TRUE(PaddingIsZero(image));
    }
}

TEST(PngDecoderTest, LargeImagePaddingIsZero)
{
    // The larger side is 300, which gives a 512 square. More than half of each row is padding that
    // must stay zero.
    const TBytes file = hmtest::EncodePng({300, 200, PNG_COLOR_TYPE_RGB, 8, Solid(300, 200, {200, 100, 50})});
    hmtest::ExposeFile("png/wide.png", file);
    TDecodedImage image;
    ASSERT_TRUE(DecodePngFile("png/wide.png", image));
    EXPECT_EQ(image.side, 512);
    EXPECT_EQ(At(image, 299, 199), (TBgra{50, 100, 200, 255}));
    EXPECT_TRUE(PaddingIsZero(image));
}

TEST(PngDecoderTest, GammaIsCorrectedOnlyWhenTheFileStatesIt)
{
    struct Case {
        double gamma;
        int expected;
    };
    // 1/2.2 already matches the screen; a linear file (1.0) brightens mid grey.
    const Case cases[] = {
        {0, 128}, {1 / 2.2, 128}, {1.0, int(std::lround(255 * std::pow(128 / 255.0, 1 / 2.2)))}};
    for (const Case& c : cases) {
        hmtest::TPngSpec spec{1, 1, PNG_COLOR_TYPE_GRAY, 8, {128}};
        spec.gamma = c.gamma;
        const TBytes file = hmtest::EncodePng(spec);
        hmtest::ExposeFile("png/gamma.png", file);
        TDecodedImage image;
        ASSERT_TRUE(DecodePngFile("png/gamma.png", image));
        EXPECT_NEAR(At(image, 0, 0)[0], c.expected, 1) << "gamma " << c.gamma;
    }
}

TEST(PngDecoderTest, DamagedAndHostileFilesFailCleanly)
{
    // A 4x4 RGB file: 8 signature bytes, then IHDR's length at 8, its type at 12 and its 13 data
    // bytes from 16.
    const TBytes good = hmtest::EncodePng({4, 4, PNG_COLOR_TYPE_RGB, 8, Solid(4, 4, {1, 2, 3})});
    // IHDR data starts at 16: width, then height, big-endian.
    auto withSize = [&](uint32_t width, uint32_t height) {
        TBytes bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
            bytes[20 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
        }
        // The CRC is rewritten so that the decoder rejects the file for its size, not for a
        // checksum mismatch.
        FixChunkCrc(bytes, 12, 13);
        return bytes;
    };
    TBytes badCrc = good;
    // The file ends with the 12-byte IEND chunk, and the last IDAT's CRC sits 16 to 13 bytes from
    // the end. So a byte 20 from the end is inside IDAT's data, and its checksum no longer
    // matches.
    badCrc[good.size() - 20] ^= 0x55;
    struct Case {
        const char* label;
        TBytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"signature only", TBytes(good.begin(), good.begin() + 8)},
        {"bad signature", TBytes{'P', 'N', 'G', 0, 0, 0, 0, 0, 1, 2, 3}},
        {"truncated header", TBytes(good.begin(), good.begin() + 20)},
        {"truncated data", TBytes(good.begin(), good.end() - 30)},
        {"corrupt data", badCrc},
        {"too wide", withSize(kMaxImageSide + 1, 1)},
        {"huge", withSize(0x7fffffff, 0x7fffffff)},
        {"zero width", withSize(0, 4)},
    };
    for (const Case& c : cases) {
        hmtest::ExposeFile("png/bad.png", c.bytes);
        TDecodedImage image;
        EXPECT_FALSE(DecodePngFile("png/bad.png", image)) << c.label;
        // Every failure must leave pixels null, so no partly filled buffer is handed back.
        EXPECT_EQ(image.pixels, nullptr) << c.label;
    }
    TDecodedImage image;
    // A path that was never exposed also fails.
    EXPECT_FALSE(DecodePngFile("png/missing.png", image));
}

// ---- JPEG ----

TEST(JpegDecoderTest, ColourGreyAndProgressive)
{
    struct Case {
        const char* label;
        int components;
        bool progressive;
        TBytes sample;
        TBgra expected;
    };
    // JPEG is lossy, so the colour channels are checked within 3 below. A 20x10 image gives a 32
    // square.
    const Case cases[] = {
        {"colour", 3, false, {200, 100, 50}, {50, 100, 200, 255}},
        {"grey", 1, false, {90}, {90, 90, 90, 255}},
        {"progressive", 3, true, {20, 40, 220}, {220, 40, 20, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TBytes samples;
        for (int i = 0; i < 20 * 10; ++i)
            samples.insert(samples.end(), c.sample.begin(), c.sample.end());
        const TBytes file = hmtest::EncodeJpeg(20, 10, c.components, samples, c.progressive);
        hmtest::ExposeFile("jpg/case.jpg", file);
        TDecodedImage image;
        ASSERT_TRUE(DecodeJpegTexture("jpg/case.jpg", image));
        EXPECT_EQ(image.width, 20);
        EXPECT_EQ(image.height, 10);
        EXPECT_EQ(image.side, 32);
        EXPECT_FALSE(image.hasAlpha);
        for (const auto& [x, y] : {std::pair{0, 0}, {19, 9}, {7, 4}}) {
            const TBgra pixel = At(image, x, y);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(pixel[size_t(i)], c.expected[size_t(i)], 3);
            EXPECT_EQ(pixel[3], 255);
            // A single-component file must expand to three equal channels.
            if (c.components == 1) {
                EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]);
            }
        }
        EXPECT_TRUE(PaddingIsZero(image));
    }
}

TEST(JpegDecoderTest, TruncatedDataIsCompletedWithAWarning)
{
    TBytes samples;
    for (int i = 0; i < 64 * 64; ++i)
        samples.insert(samples.end(), {uint8_t(i), uint8_t(i * 7), uint8_t(i * 13)});
    const TBytes good = hmtest::EncodeJpeg(64, 64, 3, samples);
    // Keeping two thirds of the bytes removes the end of the scan data. The decoder must still
    // succeed and log libjpeg's premature-end warning.
    const TBytes cut(good.begin(), good.begin() + long(good.size() * 2 / 3));
    hmtest::ExposeFile("jpg/cut.jpg", cut);
    TScopedLog log;
    TDecodedImage image;
    ASSERT_TRUE(DecodeJpegTexture("jpg/cut.jpg", image));
    EXPECT_EQ(image.width, 64);
    EXPECT_NE(log.Text().find("Premature end of JPEG file"), std::string::npos);
}

TEST(JpegDecoderTest, DamagedAndHostileFilesFailWithALogLine)
{
    const TBytes good = hmtest::EncodeJpeg(8, 8, 3, Solid(8, 8, {1, 2, 3}));
    auto withSize = [&](uint16_t width, uint16_t height) {
        TBytes bytes = good;
        // Looks for the first baseline SOF0 marker FF C0. After it come a two-byte length and a
        // one-byte precision, so the height sits at i + 5 and the width at i + 7, both big-endian.
        for (size_t i = 2; i + 9 < bytes.size(); ++i)
            if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {
                bytes[i + 5] = uint8_t(height >> 8);
                bytes[i + 6] = uint8_t(height);
                bytes[i + 7] = uint8_t(width >> 8);
                bytes[i + 8] = uint8_t(width);
                break;
            }
        return bytes;
    };
    struct Case {
        const char* label;
        TBytes bytes;
        const char* logged;
    };
    // The logged text is either the library's message or, where the reason is not pinned, the
    // file's path. A four-component CMYK file must be refused like a damaged one.
    const Case cases[] = {
        {"empty", {}, "Empty input file"},
        {"not a jpeg", TBytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}, "Not a JPEG file"},
        {"header only", TBytes(good.begin(), good.begin() + 4), "jpg/bad.jpg"},
        {"cmyk", hmtest::EncodeJpeg(8, 8, 4, Solid(8, 8, {1, 2, 3, 4})), "jpg/bad.jpg"},
        {"too large", withSize(60000, 60000), "too large"},
        {"zero width", withSize(0, 8), "jpg/bad.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hmtest::ExposeFile("jpg/bad.jpg", c.bytes);
        TScopedLog log;
        TDecodedImage image;
        EXPECT_FALSE(DecodeJpegTexture("jpg/bad.jpg", image));
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
    }
}

// ---- JPEG 2000 ----

std::vector<int32_t> Plane(int width, int height, int32_t base, int32_t step)
{
    // Values run base, base + step, ... in index order, one per pixel.
    std::vector<int32_t> plane;
    for (int i = 0; i < width * height; ++i)
        plane.push_back(base + step * i);
    return plane;
}

TEST(Jp2DecoderTest, ComponentsPrecisionAndAlpha)
{
    struct Case {
        const char* label;
        hmtest::TJ2kSpec spec;
        bool hasAlpha;
        TBgra first;
        TBgra second; // pixel (1, 0)
    };
    // The conversions scale each precision to 8 bits: 4-bit 1 becomes 16 and 15 becomes 240,
    // 12-bit 0x123 becomes 0x12, and 16-bit 0x1200 becomes 0x12. A fourth plane is read as alpha
    // even where no alpha index is given.
    const Case cases[] = {
        {"rgb codestream",
         {2, 1, 8, false, false, -1, {{10, 11}, {20, 21}, {30, 31}}},
         false,
         {30, 20, 10, 255},
         {31, 21, 11, 255}},
        {"rgb jp2",
         {2, 1, 8, true, false, -1, {{10, 11}, {20, 21}, {30, 31}}},
         false,
         {30, 20, 10, 255},
         {31, 21, 11, 255}},
        {"rgba jp2",
         {2, 1, 8, true, false, 3, {{10, 11}, {20, 21}, {30, 31}, {0, 200}}},
         true,
         {30, 20, 10, 0},
         {31, 21, 11, 200}},
        {"rgba codestream",
         {2, 1, 8, false, false, -1, {{10, 11}, {20, 21}, {30, 31}, {7, 8}}},
         true,
         {30, 20, 10, 7},
         {31, 21, 11, 8}},
        {"grey jp2", {2, 1, 8, true, true, -1, {{40, 41}}}, false, {40, 40, 40, 255}, {41, 41, 41, 255}},
        {"grey alpha jp2",
         {2, 1, 8, true, true, 1, {{40, 41}, {50, 51}}},
         true,
         {40, 40, 40, 50},
         {41, 41, 41, 51}},
        {"grey codestream",
         {2, 1, 8, false, true, -1, {{40, 41}}},
         false,
         {40, 40, 40, 255},
         {41, 41, 41, 255}},
        {"4 bit", {2, 1, 4, false, true, -1, {{1, 15}}}, false, {16, 16, 16, 255}, {240, 240, 240, 255}},
        {"12 bit",
         {2, 1, 12, false, true, -1, {{0x123, 0xfff}}},
         false,
         {0x12, 0x12, 0x12, 255},
         {255, 255, 255, 255}},
        {"16 bit",
         {2, 1, 16, true, false, -1, {{0x1200, 0xffff}, {0x3400, 0}, {0x5600, 0x8000}}},
         false,
         {0x56, 0x34, 0x12, 255},
         {0x80, 0, 0xff, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TBytes file = hmtest::EncodeJ2k(c.spec);
        hmtest::ExposeFile("jp2/case.jp2", file);
        TDecodedImage image;
        ASSERT_TRUE(DecodeJp2Texture("jp2/case.jp2", image));
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(image.side, 2);
        EXPECT_EQ(image.hasAlpha, c.hasAlpha);
        EXPECT_EQ(At(image, 0, 0), c.first);
        EXPECT_EQ(At(image, 1, 0), c.second);
        // The 2x1 image sits in a 2x2 square, and row 1 must copy row 0 rather than be zero.
        EXPECT_EQ(At(image, 0, 1), c.first) << "the last row repeats";
    }
}

TEST(Jp2DecoderTest, EdgesRepeatIntoThePadding)
{
    hmtest::TJ2kSpec spec{
        100, 60, 8, true, false, -1, {Plane(100, 60, 0, 1), Plane(100, 60, 7, 3), Plane(100, 60, 50, 11)}};
    // Masking keeps every value within the 8-bit precision that the spec declares.
    for (auto& plane : spec.planes)
        for (auto& v : plane)
            v &= 0xff;
    const TBytes file = hmtest::EncodeJ2k(spec);
    hmtest::ExposeFile("jp2/edges.jp2", file);
    TDecodedImage image;
    ASSERT_TRUE(DecodeJp2Texture("jp2/edges.jp2", image));
    EXPECT_EQ(image.side, 128);
    // Column 127 of the 128 square must repeat the last image column, 99.
    EXPECT_EQ(At(image, 127, 10), At(image, 99, 10));
    // Pixel (37, 10) has index 10 * 100 + 37 = 1037. So blue comes from the third plane, (50 + 11
    // * 1037) & 0xff, and red comes from the first, 1037 & 0xff.
    EXPECT_EQ(At(image, 37, 10), (TBgra{(50 + 11 * 1037) & 0xff, (7 + 3 * 1037) & 0xff, 1037 & 0xff, 255}));
    // Every row from 60 to 127 repeats row 59, so the bottom row checks the whole padded width.
    for (int x = 0; x < 128; ++x)
        ASSERT_EQ(At(image, x, 127), At(image, x, 59)) << x;
}

// Size, tiling and components are refused from the file's own numbers
// before the codec sees it: the codec sets up every declared tile while it
// reads the header.
TEST(Jp2DecoderTest, DamagedAndHostileFilesFail)
{
    const TBytes good = hmtest::EncodeJ2k(
        {4, 4, 8, false, false, -1, {Plane(4, 4, 0, 1), Plane(4, 4, 0, 2), Plane(4, 4, 0, 3)}});
    // Writes a 32-bit value big-endian, as the codestream and box headers store it.
    auto put = [](TBytes& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
    };
    // SIZ follows SOC: FF51, Lsiz, Rsiz, then Xsiz at 8, Ysiz at 12, XTsiz at
    // 24 and YTsiz at 28. A tile of 0 keeps the encoder's single tile.
    auto withSize = [&](uint32_t width, uint32_t height, uint32_t tile = 0) {
        TBytes bytes = good;
        put(bytes, 8, width);
        put(bytes, 12, height);
        if (tile) {
            put(bytes, 24, tile);
            put(bytes, 28, tile);
        }
        return bytes;
    };
    const TBytes goodJp2 = hmtest::EncodeJ2k(
        {4, 4, 8, true, false, -1, {Plane(4, 4, 0, 1), Plane(4, 4, 0, 2), Plane(4, 4, 0, 3)}});
    // The same in a JP2 file, its header box agreeing with the codestream.
    TBytes tiledJp2 = goodJp2;
    // The raw codestream's first four bytes locate the same codestream inside the JP2 file, and
    // the 'ihdr' box type locates the header box.
    const size_t codestream = size_t(
        std::search(tiledJp2.begin(), tiledJp2.end(), good.begin(), good.begin() + 4) - tiledJp2.begin());
    const TBytes ihdr{'i', 'h', 'd', 'r'};
    const size_t header =
        size_t(std::search(tiledJp2.begin(), tiledJp2.end(), ihdr.begin(), ihdr.end()) - tiledJp2.begin());
    ASSERT_LT(codestream, tiledJp2.size());
    ASSERT_LT(header, tiledJp2.size());
    // The ihdr box holds height then width after its type. Both are set to 8192 here, so the order
    // does not change the result.
    for (size_t at : {codestream + 8, codestream + 12, header + 4, header + 8})
        put(tiledJp2, at, 8192);
    // 33-pixel tiles over 8192 make ceil(8192 / 33) = 249 tiles per side, and 249 x 249 = 62001
    // tiles, the count the log must name.
    for (size_t at : {codestream + 24, codestream + 28})
        put(tiledJp2, at, 33);
    struct Case {
        const char* label;
        TBytes bytes;
        const char* reason = nullptr; // the log line's reason, when it matters
    };
    const Case cases[] = {
        {"empty", {}},
        {"unknown format", TBytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}},
        {"codestream start only", TBytes(good.begin(), good.begin() + 4)},
        {"truncated codestream header", TBytes(good.begin(), good.begin() + 30)},
        {"jp2 signature only", TBytes(goodJp2.begin(), goodJp2.begin() + 12)},
        {"truncated jp2", TBytes(goodJp2.begin(), goodJp2.begin() + long(goodJp2.size() / 2))},
        {"too wide", withSize(kMaxImageSide + 1, 4), "out of range"},
        {"huge", withSize(0xffffff00, 0xffffff00)},
        {"huge in many tiles", withSize(60000, 60000, 240), "image of 60000x60000 is out of range"},
        {"fine tiles", withSize(8192, 8192, 33), "62001 tiles are too many"},
        {"fine tiles in a jp2 file", tiledJp2, "62001 tiles are too many"},
        {"five components", hmtest::EncodeJ2k({2, 2, 8, false, false, -1, std::vector(5, Plane(2, 2, 0, 1))}),
         "5 components are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hmtest::ExposeFile("jp2/bad.jp2", c.bytes);
        TScopedLog log;
        TDecodedImage image;
        EXPECT_FALSE(DecodeJp2Texture("jp2/bad.jp2", image));
        EXPECT_EQ(image.pixels, nullptr);
        // Only cases with a pinned reason check the log text. The others only need the failure and
        // the null buffer.
        if (c.reason) {
            EXPECT_NE(log.Text().find(c.reason), std::string::npos) << log.Text();
        }
    }
}

} // namespace
