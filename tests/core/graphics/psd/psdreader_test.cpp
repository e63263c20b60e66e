// The layer reader on PSD files whose every byte the test wrote: what it
// hands out, and that damaged or oversized files yield nothing.

#include "core/graphics/psd/psdreader.h"

#include "core/platform/filemap.h"
#include "core/platform/packfile.h"
#include "tools/packer/packbuilder.h"

#include "psdfixture.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Sets byte 3 of every pixel, the alpha, to 255 and leaves the colour bytes as they are.
std::vector<uint8_t> Opaque(std::vector<uint8_t> pixels)
{
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

// A background, a layer at the canvas origin, one reaching past the top
// left corner and one past the bottom right. The layers' own pixels are
// patterned, with every alpha value from clear to opaque; the composite is
// opaque (the library blends a translucent composite against white).
TPsdFixture SmallScene()
{
    TPsdFixture scene;
    scene.width = 64;
    scene.height = 48;
    scene.composite = Opaque(PatternPixels(64, 48, 1));
    // The cup at -4, -3 reaches past the top left corner. The key at 60, 45 ends at 67, 50, past
    // the 64 by 48 canvas.
    scene.layers = {
        {"Background", 0, 0, 64, 48, Opaque(PatternPixels(64, 48, 2))},
        {"scn1-pick-apple", 0, 0, 40, 21, PatternPixels(40, 21, 3)},
        {"scn1-pick-cup", -4, -3, 10, 8, PatternPixels(10, 8, 4)},
        {"pick-key1", 60, 45, 7, 5, PatternPixels(7, 5, 5)},
    };
    return scene;
}

void ExpectScene(const TPsdFixture& scene, const std::vector<TPsdLayer>& layers)
{
    // Entry 0 is the composite, with an empty label, covering the canvas from the origin. Fixture
    // layer i is entry i + 1, with its full size and pixels even where it leaves the canvas.
    ASSERT_EQ(layers.size(), scene.layers.size() + 1);
    const TPsdLayer& composite = layers[0];
    EXPECT_EQ(composite.label.Length(), 0);
    EXPECT_EQ(composite.pageWidth, scene.width);
    EXPECT_EQ(composite.pageHeight, scene.height);
    EXPECT_EQ(composite.pageX, 0);
    EXPECT_EQ(composite.pageY, 0);
    EXPECT_EQ(composite.columns, scene.width);
    EXPECT_EQ(composite.rows, scene.height);
    EXPECT_EQ(composite.rgba, scene.composite);
    for (size_t i = 0; i < scene.layers.size(); ++i) {
        const TPsdFixtureLayer& want = scene.layers[i];
        const TPsdLayer& got = layers[i + 1];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(got.label.CStr(), want.name.c_str());
        EXPECT_EQ(got.pageWidth, want.width);
        EXPECT_EQ(got.pageHeight, want.height);
        EXPECT_EQ(got.pageX, want.left);
        EXPECT_EQ(got.pageY, want.top);
        EXPECT_EQ(got.columns, want.width);
        EXPECT_EQ(got.rows, want.height);
        EXPECT_EQ(got.rgba, want.rgba);
    }
}

// Something for a failed read to clear.
std::vector<TPsdLayer> Stale()
{
    // A success must replace this entry, or the count check sees one too many; a failure must
    // leave the vector empty.
    std::vector<TPsdLayer> layers(1);
    layers[0].label = "stale";
    return layers;
}

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Big-endian, as the fixture writes it; used to read the layer section's length.
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

// Header, colour mode data and image resources (both empty) come first.
constexpr size_t kLayerSectionAt = 26 + 4 + 4;

TEST(PsdReader, HandsOutTheCompositeThenEveryLayerInFileOrder)
{
    const TPsdFixture scene = SmallScene();
    const std::vector<uint8_t> bytes = scene.Bytes();
    std::vector<TPsdLayer> layers = Stale();
    ASSERT_TRUE(DecodePsdLayers(bytes.data(), bytes.size(), layers));
    ExpectScene(scene, layers);
}

TEST(PsdReader, BlueFirstOrderSwapsRedAndBlueOnly)
{
    const TPsdFixture scene = SmallScene();
    const std::vector<uint8_t> bytes = scene.Bytes();
    std::vector<TPsdLayer> layers;
    // With the fourth argument true there is no composite entry, as the count check shows, so
    // entry i lines up with fixture layer i.
    ASSERT_TRUE(DecodePsdLayers(bytes.data(), bytes.size(), layers, true, TPsdPixelOrder::kBgra));
    ASSERT_EQ(layers.size(), scene.layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        std::vector<uint8_t> want = scene.layers[i].rgba;
        // Blue-first swaps bytes 0 and 2 of each pixel; green and alpha stay where they are.
        for (size_t at = 0; at < want.size(); at += 4)
            std::swap(want[at], want[at + 2]);
        EXPECT_EQ(layers[i].rgba, want) << scene.layers[i].name;
    }
}

// A target standing for a texture: rows padded past the layer's width,
// the padding marked so that a write outside the layer shows.
class TPaddedTarget : public TPsdPixelTarget {
public:
    // Extra bytes added to every row past the layer's columns × 4.
    static constexpr size_t kPadBytes = 12;
    // Every byte starts as this mark, so any write outside the layer's pixels changes at least
    // one.
    static constexpr uint8_t kMark = 0xEE;

    uint8_t* PixelsFor(const TPsdLayer& layer, size_t& rowBytes) override
    {
        calls.push_back("for " + std::string(layer.label.CStr()));
        // Declining this layer checks that the reader then skips it: it gets no PixelsDone call
        // and no buffer.
        if (layer.label == "scn1-pick-cup")
            return nullptr;
        // Apple's 40 columns give 172 bytes a row, and its 21 rows give 3612 bytes.
        rowBytes = size_t(layer.columns) * 4 + kPadBytes;
        memory.emplace_back(rowBytes * size_t(layer.rows), kMark);
        return memory.back().data();
    }
    void PixelsDone(const TPsdLayer& layer) override
    {
        calls.push_back("done " + std::string(layer.label.CStr()));
    }

    // The layer's pixels out of the padded rows, or empty when the padding
    // was written.
    static std::vector<uint8_t> Unpadded(const std::vector<uint8_t>& rows, int columns)
    {
        const size_t rowBytes = size_t(columns) * 4 + kPadBytes;
        std::vector<uint8_t> out;
        // Steps one padded row at a time, keeping the first columns × 4 bytes and requiring all 12
        // padding bytes to still hold the mark.
        for (size_t at = 0; at < rows.size(); at += rowBytes) {
            out.insert(out.end(), rows.begin() + std::ptrdiff_t(at),
                       rows.begin() + std::ptrdiff_t(at + size_t(columns) * 4));
            for (size_t pad = 0; pad < kPadBytes; ++pad)
                if (rows[at + size_t(columns) * 4 + pad] != kMark)
                    return {};
        }
        return out;
    }

    std::vector<std::string> calls;
    // One buffer per accepted layer, in call order.
    std::vector<std::vector<uint8_t>> memory;
};

// Decoding into the caller's memory gives the very bytes the layers carry
// otherwise, in either order, rows at the caller's pitch; a layer the
// caller does not want is not converted at all.
TEST(PsdReader, WritesLayersIntoTheCallersRows)
{
    const TPsdFixture scene = SmallScene();
    const std::vector<uint8_t> bytes = scene.Bytes();
    for (const TPsdPixelOrder order : {TPsdPixelOrder::kRgba, TPsdPixelOrder::kBgra}) {
        SCOPED_TRACE(order == TPsdPixelOrder::kRgba ? "RGBA" : "BGRA");
        std::vector<TPsdLayer> plain;
        ASSERT_TRUE(DecodePsdLayers(bytes.data(), bytes.size(), plain, true, order));
        TPaddedTarget target;
        std::vector<TPsdLayer> layers;
        ASSERT_TRUE(DecodePsdLayers(bytes.data(), bytes.size(), layers, true, order, &target));
        ASSERT_EQ(layers.size(), plain.size());
        // No composite appears because the fourth argument is true, and the declined cup gets no
        // done call.
        EXPECT_EQ(target.calls,
                  (std::vector<std::string>{"for Background", "done Background", "for scn1-pick-apple",
                                            "done scn1-pick-apple", "for scn1-pick-cup", "for pick-key1",
                                            "done pick-key1"}));
        // Four layers, less the declined cup.
        ASSERT_EQ(target.memory.size(), 3u);
        size_t written = 0;
        for (size_t i = 0; i < layers.size(); ++i) {
            SCOPED_TRACE(plain[i].label.CStr());
            EXPECT_STREQ(layers[i].label.CStr(), plain[i].label.CStr());
            EXPECT_EQ(layers[i].pageX, plain[i].pageX);
            EXPECT_EQ(layers[i].columns, plain[i].columns);
            // With a target, no layer carries its own pixels, the declined one included.
            EXPECT_TRUE(layers[i].rgba.empty());
            if (layers[i].label == "scn1-pick-cup")
                continue;
            // written counts accepted layers only, so it indexes memory in step with the calls.
            EXPECT_EQ(TPaddedTarget::Unpadded(target.memory[written++], plain[i].columns), plain[i].rgba);
        }
    }
}

TEST(PsdReader, ReadsAFileOfTheAssetsFolderAsItDecodesItsBytes)
{
    TTempFolder temp;
    std::filesystem::create_directories(temp / "assets/find/office");
    const TPsdFixture scene = SmallScene();
    ASSERT_TRUE(WriteFileBytes(temp / "assets/find/office/office.psd", scene.Bytes()));

    // The reader takes the name with or without the assets folder in front.
    for (const char* name : {"assets/find/office/office.psd", "find/office/office.psd"}) {
        SCOPED_TRACE(name);
        std::vector<TPsdLayer> layers = Stale();
        ASSERT_TRUE(ReadPsdLayersFrom((temp / "assets").c_str(), name, layers));
        ExpectScene(scene, layers);
    }
}

// The game's own reads go through the engine's files: an installation
// has its scenes in a pack, a build has them loose, and both are read
// alike. The engine's prefixes stay refused, as every other name that is
// not a plain asset name.
TEST(PsdReader, ReadsAScenePackedOrLooseThroughTheEnginesFiles)
{
    TTempFolder temp;
    std::filesystem::create_directories(temp / "assets/loose");
    const TPsdFixture scene = SmallScene();
    const std::vector<uint8_t> bytes = scene.Bytes();
    ASSERT_TRUE(WriteFileBytes(temp / "assets/loose/room.psd", bytes));
    ASSERT_TRUE(WriteFileBytes(temp / "outside.psd", bytes));
    TPackBuilder pack;
    pack.Add("find/office/office.psd", std::string(bytes.begin(), bytes.end()));
    // The pack holds only the office scene. room.psd is loose, and outside.psd lies above the
    // assets folder.
    ASSERT_TRUE(pack.WriteFile(temp / "assets/assets.qzp"));

    // The file system scans "assets" in the current folder.
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder is shared by the whole process, so it is restored at the end.
    std::filesystem::current_path(temp.Path());
    // Clearing the file map and mounted packs before InitFileSystem, and again after the loop,
    // keeps other tests' files out of this test and this test's files out of them.
    auto reset = [] {
        ClearFileMap();
        MountedPacks().clear();
    };
    reset();
    InitFileSystem();
    struct Case {
        std::string name;
        bool read;
    };
    // Packed and loose scenes are read by plain name, with the assets prefix, and in other case
    // with backslashes. A missing file, the prefixed names, a parent step and an absolute path all
    // fail.
    const Case cases[] = {
        {"find/office/office.psd", true},
        {"assets/find/office/office.psd", true},
        {"Find\\Office\\Office.PSD", true},
        {"loose/room.psd", true},
        {"assets/loose/room.psd", true},
        {"find/office/missing.psd", false},
        {"::" + (temp / "outside.psd"), false},
        {"::outside.psd", false},
        {"user:outside.psd", false},
        {"../outside.psd", false},
        {temp / "outside.psd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TPsdLayer> layers = Stale();
        EXPECT_EQ(ReadPsdLayers(c.name.c_str(), layers), c.read);
        // A failed read must also clear the stale entry.
        if (c.read)
            ExpectScene(scene, layers);
        else
            EXPECT_TRUE(layers.empty());
    }
    reset();
    std::filesystem::current_path(before);
}

TEST(PsdReader, AFileWithoutLayersIsItsCompositeAlone)
{
    // This fixture has no layers and no composite pixels, so its composite is the run-length fill.
    TPsdFixture flat;
    flat.width = 300;
    flat.height = 20;
    const std::vector<uint8_t> bytes = flat.Bytes();
    std::vector<TPsdLayer> layers;
    ASSERT_TRUE(DecodePsdLayers(bytes.data(), bytes.size(), layers));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].label.Length(), 0);
    EXPECT_EQ(layers[0].columns, 300);
    EXPECT_EQ(layers[0].rows, 20);
    ASSERT_EQ(layers[0].rgba.size(), 300u * 20u * 4u);
    EXPECT_EQ(layers[0].rgba[0], flat.fill[0]);
    // Index 4 × 299 + 2 = 1198 is the blue byte of the last pixel in the first row, which comes
    // from the third run (pixels 256 to 299).
    EXPECT_EQ(layers[0].rgba[4 * 299 + 2], flat.fill[2]);
}

TEST(PsdReader, DamagedFilesYieldNothing)
{
    const std::vector<uint8_t> good = SmallScene().Bytes();
    // This is the first byte past the layer section: its length field sits at 34 and takes 4
    // bytes, followed by the length it holds.
    const size_t sectionEnd = kLayerSectionAt + 4 + ReadU32(good, kLayerSectionAt);
    // Past the section length, the layer info length and the 2-byte count, this gives offset 44.
    // Within a record, the bounds take 16 bytes, the channel count sits at 16 and 17, the first
    // channel's id at 18 and 19, and its length starts at 20.
    const size_t firstRecordAt = kLayerSectionAt + 4 + 4 + 2;

    struct TCase {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + long(size)); };
    auto patched = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    std::vector<uint8_t> noise(4096);
    uint32_t state = 7;
    for (uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    std::vector<uint8_t> noiseAfterHeader = noise;
    // Keeps the first 26 bytes, the good header, so decoding must fail on what follows.
    std::copy(good.begin(), good.begin() + 26, noiseAfterHeader.begin());

    // The apple, cup and key data take 3368, 328 and 148 bytes. With the 4-byte global mask and
    // any padding byte, a cut 12488 bytes before the section end lands inside the background's
    // 12296 bytes, and a cut 30 bytes before lands inside the key's. Byte 3 ends the signature,
    // byte 5 is the low byte of the version and byte 23 that of the depth. Patching 0x7f into the
    // top byte makes the first channel's length at least 0x7F000000.
    const TCase cases[] = {
        {"inside the header", cut(12)},
        {"after the header", cut(26)},
        {"inside the layer section's length", cut(kLayerSectionAt + 2)},
        {"inside the first layer record", cut(firstRecordAt + 20)},
        {"inside the first layer's pixels", cut(sectionEnd - 64 * 48 * 4 - 200)},
        {"inside the last layer's pixels", cut(sectionEnd - 30)},
        {"wrong signature", patched(3, 'X')},
        {"version 7", patched(5, 7)},
        {"depth 7", patched(23, 7)},
        {"a first layer's channel count of 255", patched(firstRecordAt + 17, 255)},
        {"a first channel longer than the file", patched(firstRecordAt + 20, 0x7f)},
        {"noise", noise},
        {"noise after a good header", noiseAfterHeader},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<TPsdLayer> layers = Stale();
        EXPECT_FALSE(DecodePsdLayers(test.bytes.data(), test.bytes.size(), layers));
        EXPECT_TRUE(layers.empty());
    }

    std::vector<TPsdLayer> layers = Stale();
    // A zero size with a valid pointer also fails, and still clears the vector.
    EXPECT_FALSE(DecodePsdLayers(good.data(), 0, layers));
    EXPECT_TRUE(layers.empty());
}

TEST(PsdReader, TheLimitsRefuseOversizedImages)
{
    // There are no composite pixels, so the run-length fill keeps even an 8192-wide canvas at 128
    // bytes a row per channel.
    auto canvas = [](int width, int height) {
        TPsdFixture scene;
        scene.width = width;
        scene.height = height;
        return scene;
    };
    auto withLayer = [](int width, int height) {
        TPsdFixture scene;
        scene.width = 16;
        scene.height = 16;
        scene.layers.push_back({"pick-wide", 0, 0, width, height, PatternPixels(width, height, 9)});
        return scene;
    };
    auto withLayers = [](int count) {
        TPsdFixture scene;
        scene.width = 4;
        scene.height = 4;
        // One-pixel layers placed in turn across the 4 by 4 canvas.
        for (int i = 0; i < count; ++i)
            scene.layers.push_back(
                {"pick-" + std::to_string(i), i % 4, i / 4 % 4, 1, 1, PatternPixels(1, 1, 1)});
        return scene;
    };

    struct TCase {
        const char* what;
        TPsdFixture scene;
        bool read;
    };
    // 8100 × 8100 is 65,610,000 pixels. Each side is under 8192 and a side of 8192 alone is read,
    // so this case is refused on its pixel count.
    const TCase cases[] = {
        {"a canvas 8192 wide", canvas(8192, 1), true},
        {"a canvas 8193 wide", canvas(8193, 1), false},
        {"a canvas 8192 high", canvas(1, 8192), true},
        {"a canvas 8193 high", canvas(1, 8193), false},
        {"a canvas of 65.6 million pixels", canvas(8100, 8100), false},
        {"a layer 8192 wide", withLayer(8192, 1), true},
        {"a layer 8193 wide", withLayer(8193, 1), false},
        {"900 layers", withLayers(900), true},
        {"1100 layers", withLayers(1100), false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.what);
        const std::vector<uint8_t> bytes = test.scene.Bytes();
        std::vector<TPsdLayer> layers = Stale();
        EXPECT_EQ(DecodePsdLayers(bytes.data(), bytes.size(), layers), test.read);
        // A success hands out the composite and every layer; a failure hands out nothing.
        EXPECT_EQ(layers.size(), test.read ? test.scene.layers.size() + 1 : 0u);
    }
}

TEST(PsdReader, MissingEmptyAndOversizedFilesAreNotRead)
{
    TTempFolder temp;
    // A folder carrying a scene's name.
    std::filesystem::create_directories(temp / "assets/folder.psd");
    ASSERT_TRUE(WriteFileBytes(temp / "assets/empty.psd", {}));
    // A good scene made sparse past the size limit: only its size matters.
    ASSERT_TRUE(WriteFileBytes(temp / "assets/huge.psd", SmallScene().Bytes()));
    std::filesystem::resize_file(temp / "assets/huge.psd", kMaxPsdFileBytes + 1);

    const std::vector<uint8_t> scene = SmallScene().Bytes();
    ASSERT_TRUE(
        WriteFileBytes(temp / "assets/cut.psd", std::vector<uint8_t>(scene.begin(), scene.begin() + 100)));
    ASSERT_TRUE(WriteFileBytes(temp / "assets/good.psd", SmallScene().Bytes()));

    // Only a file that is not there is missing: the rest are damaged.
    const std::pair<const char*, TPsdReadStatus> cases[] = {
        {"missing.psd", TPsdReadStatus::kMissing}, {"empty.psd", TPsdReadStatus::kDamaged},
        {"folder.psd", TPsdReadStatus::kDamaged},  {"huge.psd", TPsdReadStatus::kDamaged},
        {"cut.psd", TPsdReadStatus::kDamaged},     {"../outside.psd", TPsdReadStatus::kDamaged},
    };
    // No file named outside.psd exists here, yet that case expects kDamaged: a refused name counts
    // as damaged even with no file behind it.
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        std::vector<TPsdLayer> layers = Stale();
        // Preset to a value that no failure gives, so the check sees that the reader set it.
        TPsdReadStatus status = TPsdReadStatus::kRead;
        EXPECT_FALSE(ReadPsdLayersFrom((temp / "assets").c_str(), name, layers, false, TPsdPixelOrder::kRgba,
                                       &status));
        EXPECT_TRUE(layers.empty());
        EXPECT_EQ(status, expected);
    }
    std::vector<TPsdLayer> layers;
    // Preset to kMissing, so a kRead result must come from the reader.
    TPsdReadStatus status = TPsdReadStatus::kMissing;
    EXPECT_TRUE(ReadPsdLayersFrom((temp / "assets").c_str(), "good.psd", layers, false, TPsdPixelOrder::kRgba,
                                  &status));
    EXPECT_EQ(status, TPsdReadStatus::kRead);
}

} // namespace
