/*
 * These tests cover texture loading and caching through the asset registry, using images held in
 * memory and a fake texture device that records draws, display loss and failures. Each fixture
 * test installs its own registry and stores file bytes in a list that the memory files point into.
 * TearDown detaches the registry, the file map and the settings again. The cases trace key
 * building, name options, alpha choice, surface sizes, mask merging, restores after a lost
 * display, pixel format conversion, clearing of blank surfaces, quad geometry, blit fallbacks and
 * asset tables.
 */
#include "core/graphics/display/drawspec.h"
#include "core/graphics/textures/assetregistry.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/assetmanager.h"
#include "core/platform/assetmap.h"
#include "core/platform/filemap.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "tests/core/graphics/fakedevice.h"
#include "tests/core/graphics/imagefixtures.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>

namespace {

using hmtest::TBytes;

// Repeats the sample once per pixel. For example, 2 x 2 with a 3-byte sample gives 12 bytes. The
// width * height product is computed in int before it is widened.
TBytes Solid(int width, int height, std::initializer_list<uint8_t> sample)
{
    TBytes out(size_t(width * height) * sample.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = sample.begin()[i % sample.size()];
    return out;
}

class TextureTest : public testing::Test {
protected:
    void SetUp() override { SetAssetRegistry(&mRegistry); }
    void TearDown() override
    {
        SetAssetRegistry(nullptr);
        ClearFileMap();
        SettingsMap().clear();
    }

    // Keeps the bytes alive while the memory file points at them.
    void Put(const std::string& name, TBytes bytes)
    {
        // std::list never moves existing elements on push_back, so earlier memory files keep
        // pointing at valid bytes.
        mFiles.push_back(std::move(bytes));
        hmtest::ExposeFile(name, mFiles.back());
    }
    void PutPng(const std::string& name, int width, int height, bool alpha)
    {
        // Every pixel is (200, 100, 50), with alpha 128 when alpha is requested.
        Put(name, hmtest::EncodePng({width, height, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8,
                                     alpha ? Solid(width, height, {200, 100, 50, 128})
                                           : Solid(width, height, {200, 100, 50})}));
    }
    void PutJpeg(const std::string& name, int width, int height)
    {
        // JPEG is lossy, so later checks on these colours allow a small tolerance.
        Put(name, hmtest::EncodeJpeg(width, height, 3, Solid(width, height, {40, 80, 160})));
    }

    hmtest::TFakeTextureDevice mDevice;
    TAssetManager mRegistry;
    std::list<TBytes> mFiles;
};

TEST(TextureKeyTest, KeysCarryTheirFlags)
{
    // Backslashes become slashes. Flags append ":a", ":m" and ":s", then ":tex" closes the key.
    // The mask key on the next lines keeps backslashes, and an object key is the address in hex
    // followed by ":tex:r".
    EXPECT_EQ(MakeTextureKey("a\\b.png", false, false, false), TString("a/b.png:tex"));
    EXPECT_EQ(MakeTextureKey("a.png", true, true, true), TString("a.png:a:m:s:tex"));
    // An option suffix stays part of the key even when the flag is also set.
    EXPECT_EQ(MakeTextureKey("a.png?mipmap", false, true, false), TString("a.png?mipmap:m:tex"));
    EXPECT_EQ(MakeTextureMaskKey("d\\o.jpg", "m.png", true, false), TString("d\\o.jpg:m.png:m:tex"));
    int object = 0;
    EXPECT_EQ(MakeTextureObjectKey(&object),
              TString::Format("%lx:tex:r", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&object))));
}

TEST_F(TextureTest, NamesOptionsAndExtensionProbing)
{
    PutJpeg("bg.jpg", 8, 8);
    PutPng("pic.png", 4, 4, false);
    PutPng("only.png", 4, 4, false);
    Put("deep.jp2", hmtest::EncodeJ2k({2, 2, 8, true, true, -1, {{1, 2, 3, 4}}}));
    struct Case {
        const char* requested;
        bool loads;
        const char* recorded;
        uint8_t flags; // those of 0x02, 0x08, 0x10, 0x20
    };
    // A bare name finds its file by probing the extensions, while a wrong explicit extension
    // fails. Options after "?" set flags: mipmap 0x08, alpha 0x02, simple 0x10, and slow both 0x10
    // and 0x20. A probed name keeps its option in the recorded name.
    const Case cases[] = {
        {"bg", true, "bg.jpg", 0},
        {"bg.png", false, "", 0},
        {"pic.png?mipmap", true, "pic.png?mipmap", 0x08},
        {"pic.png?alpha", true, "pic.png?alpha", 0x02},
        {"pic.png?simple", true, "pic.png?simple", 0x10},
        {"pic.png?slow", true, "pic.png?slow", 0x30},
        {"pic.png?alpha,mipmap", true, "pic.png?alpha,mipmap", 0x0a},
        {"only?mipmap", true, "only.png?mipmap", 0x08},
        {"deep", true, "deep.jp2", 0},
        {"nothing", false, "", 0},
        {"nothing.jpg?slow", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        auto texture = TTexture::Get(c.requested);
        ASSERT_EQ(bool(texture), c.loads);
        if (!texture)
            continue;
        EXPECT_EQ(texture->GetTextureData()->GetFileName(), TString(c.recorded));
        // 0x3a is 0x02 | 0x08 | 0x10 | 0x20, so only the flags the cases list are compared.
        EXPECT_EQ(texture->GetTextureData()->GetFlags() & 0x3a, c.flags);
        // The registry entry is found under the requested name with no flags added.
        EXPECT_EQ(ToTexture(mRegistry.Find(MakeTextureKey(c.requested, false, false, false))), texture);
    }
    auto plain = TTexture::Get("pic.png");
    auto mipmapped = TTexture::Get("pic.png?mipmap");
    // Different requested names make different keys, so each gets its own texture.
    EXPECT_NE(plain, mipmapped);
    EXPECT_EQ(TTexture::Get("pic.png"), plain) << "a living key is shared";

    struct Probe {
        const char* name;
        bool found;
    };
    const Probe probes[] = {
        {"bg", true}, {"bg.jpg?slow", true}, {"deep", true}, {"nothing", false}, {"bg.png", false}};
    for (const Probe& p : probes)
        EXPECT_EQ(TTextureData::ProbeImageExtension(p.name), p.found) << p.name;
}

TEST_F(TextureTest, AlphaFollowsTheImageUnlessRequested)
{
    PutPng("rgb.png", 2, 2, false);
    PutPng("rgba.png", 2, 2, true);
    struct Case {
        const char* name;
        int request;
        bool alpha;
    };
    const Case cases[] = {{"rgb.png", 0, false},
                          {"rgba.png", 0, true},
                          {"rgb.png", TTexture::kRequestAlpha, true},
                          {"rgba.png", TTexture::kRequestNoAlpha, false}};
    for (const Case& c : cases) {
        // An explicit request overrides the alpha the image itself has, in either direction.
        auto texture = TTexture::Get(c.name, c.request);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->HasAlpha(), c.alpha) << c.name << " " << c.request;
    }
}

TEST_F(TextureTest, SurfaceSizesPaddingAndTheSizeLimit)
{
    PutJpeg("wide.jpg", 300, 100);
    PutJpeg("huge.jpg", 1500, 800);
    struct Case {
        bool squareOnly;
        uint32_t surfaceWidth, surfaceHeight;
        int padX, padY;
        int paddedWidth, paddedHeight;
    };
    // 300 x 100 grows to the powers of two 512 x 128, and each padding is half the surplus: (512 -
    // 300) / 2 = 106 and (128 - 100) / 2 = 14. A square-only device needs 512 x 512, which gives
    // (512 - 100) / 2 = 206.
    const Case cases[] = {{false, 512, 128, 106, 14, 512, 128}, {true, 512, 512, 106, 206, 512, 512}};
    for (const Case& c : cases) {
        mDevice.mSquareOnly = c.squareOnly;
        auto texture = TTexture::Get("wide.jpg");
        ASSERT_TRUE(texture);
        const TTextureData* data = texture->GetTextureData();
        EXPECT_EQ(texture->GetWidth(), 300);
        EXPECT_EQ(texture->GetHeight(), 100);
        EXPECT_EQ(data->GetSurfaceWidth(), c.surfaceWidth);
        EXPECT_EQ(data->GetSurfaceHeight(), c.surfaceHeight);
        EXPECT_EQ(data->GetPadX(), c.padX);
        EXPECT_EQ(data->GetPadY(), c.padY);
        int w = 0, h = 0;
        texture->GetPaddedSize(w, h);
        EXPECT_EQ(w, c.paddedWidth);
        EXPECT_EQ(h, c.paddedHeight);
    }
    mDevice.mSquareOnly = false;
    // 1500 x 800 fails as a normal texture. With "?slow" it becomes a plain surface in system
    // memory instead.
    EXPECT_FALSE(TTexture::Get("huge.jpg"));
    auto slow = TTexture::Get("huge.jpg?slow");
    ASSERT_TRUE(slow);
    EXPECT_TRUE(slow->IsPlainSurface());
    ASSERT_TRUE(slow->GetTextureData()->GetSurface());
    EXPECT_EQ(slow->GetTextureData()->GetSurface()->GetDesc().caps & os::kCapsSystemMemory,
              os::kCapsSystemMemory);

    slow->DrawAt(10, 10, 1, 1, 0, 0);
    EXPECT_TRUE(mDevice.mDraws.empty()) << "plain surfaces are not drawn";
    // mDrawing stands for an open frame, where a blit leaves the back buffer untouched.
    mDevice.mDrawing = true;
    slow->Blit(0, 0, nullptr, nullptr);
    EXPECT_EQ(hmtest::SurfacePixel(*mDevice.mBackBuffer, 5, 5), 0xFF000000u) << "no blit inside a frame";
    mDevice.mDrawing = false;
    // The source (-20, -20, 10, 10) is clamped to (0, 0, 10, 10). Pixel (5, 5) therefore receives
    // the JPEG blue of about 160, and (10, 10) stays black.
    const TRect corner(-20, -20, 10, 10);
    slow->Blit(0, 0, &corner, nullptr);
    EXPECT_NEAR(int(hmtest::SurfacePixel(*mDevice.mBackBuffer, 5, 5) & 0xff), 160, 3);
    EXPECT_EQ(hmtest::SurfacePixel(*mDevice.mBackBuffer, 10, 10), 0xFF000000u)
        << "the source is clamped to the image";
}

TEST_F(TextureTest, MasksMergeIntoAlpha)
{
    PutJpeg("door.jpg", 4, 4);
    // The door mask matches its 4 x 4 image, while the gate mask is 8 x 8. The hatch mask is RGB,
    // and the expected alpha is 99, its first sample.
    Put("door.mask.png", hmtest::EncodePng({4, 4, PNG_COLOR_TYPE_GRAY, 8, Solid(4, 4, {77})}));
    PutJpeg("gate.jpg", 4, 4);
    Put("gate.mask.png", hmtest::EncodePng({8, 8, PNG_COLOR_TYPE_GRAY, 8, Solid(8, 8, {77})}));
    Put("hatch.jpg", hmtest::EncodeJpeg(4, 4, 3, Solid(4, 4, {10, 10, 10})));
    Put("hatchmask.png", hmtest::EncodePng({4, 4, PNG_COLOR_TYPE_RGB, 8, Solid(4, 4, {99, 1, 2})}));
    Put("broken.png", TBytes{1, 2, 3});
    // With "automergemask" set, a plain Get of door.jpg also picks up door.mask.png.
    SetSetting("automergemask", "1");

    // Reads the alpha byte of the first pixel.
    auto alphaAt = [](const std::shared_ptr<TTexture>& texture) {
        uint8_t* pixels = nullptr;
        int pitch = 0;
        EXPECT_TRUE(texture->Lock(pixels, pitch));
        const int alpha = pixels[3];
        texture->Unlock();
        return alpha;
    };
    auto door = TTexture::Get("door.jpg");
    ASSERT_TRUE(door);
    EXPECT_TRUE(door->HasAlpha());
    EXPECT_EQ(door->GetTextureData()->GetSecondFileName(), TString("door.mask.png"));
    EXPECT_EQ(alphaAt(door), 77);
    door->Release();
    // Restore reloads the image and merges the recorded mask name again.
    door->Restore();
    EXPECT_EQ(alphaAt(door), 77) << "the restore merges the recorded mask again";
    EXPECT_EQ(door->GetFileName(), TString("door.jpg.door.mask.png"));

    auto gate = TTexture::Get("gate.jpg");
    ASSERT_TRUE(gate);
    EXPECT_TRUE(gate->HasAlpha()) << "the flag stays set";
    EXPECT_EQ(alphaAt(gate), 255) << "a mask of another size is ignored";

    // Found under the key "hatch.jpg:hatchmask:tex", in the same form MakeTextureMaskKey builds.
    auto hatch = TTexture::GetWithMask("hatch.jpg", "hatchmask");
    ASSERT_TRUE(hatch) << "a mask without extension is tried as .jpg, then .png";
    EXPECT_EQ(alphaAt(hatch), 99);
    EXPECT_EQ(hatch->GetTextureData()->GetFileName(), TString("hatch.jpg"));
    EXPECT_EQ(mRegistry.Find("hatch.jpg:hatchmask:tex"), hatch);

    EXPECT_FALSE(TTexture::GetWithMask("hatch.jpg", "broken.png")) << "an undecodable mask fails the load";
    EXPECT_FALSE(TTexture::GetWithMask("hatch.jpg", "absent.png"));
}

TEST_F(TextureTest, SurfacesSurviveADisplayLoss)
{
    PutPng("kept.png", 3, 3, false);
    mDevice.Lose();
    // While the display is lost, 100 x 50 still gets a 128 x 64 surface size, but no surface
    // object.
    auto blank = TTexture::Create(100, 50, true);
    ASSERT_TRUE(blank) << "blank textures are made while the display is lost";
    EXPECT_EQ(blank->GetWidth(), 100) << "the image keeps the size asked for";
    EXPECT_EQ(blank->GetHeight(), 50);
    EXPECT_EQ(blank->GetTextureData()->GetSurfaceWidth(), 128u);
    EXPECT_EQ(blank->GetTextureData()->GetSurfaceHeight(), 64u);
    EXPECT_FALSE(blank->GetTextureData()->GetSurface());
    auto loaded = TTexture::Get("kept.png");
    ASSERT_TRUE(loaded) << "a load succeeds without a surface";
    EXPECT_FALSE(loaded->GetTextureData()->GetSurface());

    mDevice.Regain();
    // Releasing and restoring everything after the display is regained creates the missing
    // surfaces.
    mRegistry.ReleaseAll();
    mRegistry.RestoreAll();
    ASSERT_TRUE(blank->GetTextureData()->GetSurface());
    ASSERT_TRUE(loaded->GetTextureData()->GetSurface());
    EXPECT_EQ(blank->GetWidth(), 100);
    EXPECT_EQ(loaded->GetWidth(), 3);
    // 0xFFC86432 is the opaque PNG colour (200, 100, 50), with no loss.
    EXPECT_EQ(hmtest::SurfacePixel(*loaded->GetTextureData()->GetSurface(), 2, 2), 0xFFC86432u);
    EXPECT_EQ(mDevice.mBrokenMarks, 0);

    // A file gone since: logged, not marked broken. A file that is there
    // but does not load: marked broken.
    FileMap().erase("kept.png");
    loaded->Release();
    loaded->Restore();
    EXPECT_EQ(mDevice.mBrokenMarks, 0);
    // A truncated PNG signature: the file is present but undecodable, so this Restore marks the
    // display broken once.
    Put("kept.png", TBytes{0x89, 'P', 'N', 'G'});
    loaded->Restore();
    EXPECT_EQ(mDevice.mBrokenMarks, 1);
}

TEST_F(TextureTest, PixelsConvertToAndFromTheSurfaceFormat)
{
    // A 16-bit device for this test only. The fixture's device is set back at the end.
    hmtest::TFakeTextureDevice sixteen(16);
    Put("pixel.png", hmtest::EncodePng({1, 1, PNG_COLOR_TYPE_RGB, 8, {0x10, 0x80, 0xff}}));
    auto texture = TTexture::Get("pixel.png?simple");
    ASSERT_TRUE(texture);
    const auto& surface = texture->GetTextureData()->GetSurface();
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->GetFormat(), os::kFormatR5G6B5);
    uint16_t raw = 0;
    std::memcpy(&raw, surface->Row(0), 2);
    // (0x10, 0x80, 0xff) in 5-6-5 is red 2, green 32 and blue 31, giving (2 << 11) | (32 << 5) |
    // 31 = 0x141F.
    EXPECT_EQ(raw, 0x141F);

    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch));
    EXPECT_EQ(pitch, int(surface->GetWidth()));
    // Locked bytes come back as B, G, R, A expanded to 8 bits: 31 << 3 = 0xf8, 32 << 2 = 0x80, 2
    // << 3 = 0x10, and alpha 255.
    EXPECT_EQ((std::array<int, 4>{pixels[0], pixels[1], pixels[2], pixels[3]}),
              (std::array<int, 4>{0xf8, 0x80, 0x10, 255}));
    // Setting red to 0xff makes red 31 after Unlock: 0xF800 | 0x400 | 0x1F = 0xFC1F.
    pixels[2] = 0xff;
    texture->Unlock();
    std::memcpy(&raw, surface->Row(0), 2);
    EXPECT_EQ(raw, 0xfc1f);
    SetTextureDevice(&mDevice);
}

TEST_F(TextureTest, LockingAnOpaqueSurfaceReadsAlpha255)
{
    auto texture = TTexture::Create(4, 4, false);
    ASSERT_TRUE(texture);
    const auto& surface = texture->GetTextureData()->GetSurface();
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->GetFormat(), os::kFormatX8R8G8B8);
    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch));
    EXPECT_EQ(pixels[3], 255);
    // Byte 0 is blue, the low byte of the X8R8G8B8 pixel.
    pixels[0] = 9;
    texture->Unlock();
    EXPECT_EQ(hmtest::SurfacePixel(*surface, 0, 0) & 0xff, 9u);
    EXPECT_FALSE(surface->IsLocked());
}

// Blank textures are not filled: their surfaces must start clear, also in
// memory a freed surface left (small ones from the heap, large ones kept by
// the display for its next surfaces, a smaller one taking a larger block).
TEST_F(TextureTest, BlankTexturesStartClearInMemoryUsedBefore)
{
    // Small and large sizes, with and without alpha. The second round's texture may reuse the
    // memory the first round filled with 0xAB.
    const struct {
        int width, height;
        bool alpha;
    } cases[] = {{6, 5, true}, {6, 5, false}, {800, 600, true}, {300, 700, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.alpha ? " alpha" : ""));
        for (int round = 0; round < 2; ++round) {
            auto texture = TTexture::Create(c.width, c.height, c.alpha);
            ASSERT_TRUE(texture);
            os::TSurface& surface = *texture->GetTextureData()->GetSurface();
            // pitch * height covers every row byte, including any bytes past the image width.
            const size_t bytes = size_t(surface.Pitch()) * surface.GetHeight();
            EXPECT_EQ(std::count(surface.Bits(), surface.Bits() + bytes, uint8_t(0)), std::ptrdiff_t(bytes));
            // Dirty it for the next round's texture.
            std::memset(surface.Bits(), 0xAB, bytes);
        }
    }
}

TEST_F(TextureTest, DrawBuildsOneQuad)
{
    PutPng("quad.png", 20, 10, false);
    auto texture = TTexture::Get("quad.png");
    ASSERT_TRUE(texture);
    struct Case {
        const char* label;
        int flags;
        float x0, y0, x2, y2; // vertex 0 and vertex 2
    };
    // A 20 x 10 image at (100, 50). Centred, vertex 0 is (90, 45) and vertex 2 is (110, 55).
    // Anchored, the quad starts at the position. Flipped both ways, the two vertices trade places.
    // The surface is 32 x 16, hence u = 20/32 and v = 10/16.
    const Case cases[] = {
        {"centred", 0, 90, 45, 110, 55},
        {"anchored", TDrawSpec::kAnchorValid, 100, 50, 120, 60},
        {"flipped both", TDrawSpec::kFlipHorizontal | TDrawSpec::kFlipVertical, 110, 55, 90, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mDevice.mDraws.clear();
        const TVec2 at(100, 50);
        TDrawSpec spec(&at, 1.0f, 1.0f, c.flags);
        spec.mBlendMode = 2;
        texture->Draw(spec);
        ASSERT_EQ(mDevice.mDraws.size(), 1u);
        const auto& v = mDevice.mDraws[0].vertices;
        EXPECT_FLOAT_EQ(v[0].x, c.x0);
        EXPECT_FLOAT_EQ(v[0].y, c.y0);
        EXPECT_FLOAT_EQ(v[2].x, c.x2);
        EXPECT_FLOAT_EQ(v[2].y, c.y2);
        EXPECT_FLOAT_EQ(v[2].u, 20.0f / 32);
        EXPECT_FLOAT_EQ(v[2].v, 10.0f / 16);
        EXPECT_EQ(mDevice.mDraws[0].blendMode, 2);
        EXPECT_EQ(mDevice.mDraws[0].texture, texture);
    }
    mDevice.mDraws.clear();
    // With mIn2d off, DrawAt records nothing.
    mDevice.mIn2d = false;
    texture->DrawAt(0, 0, 1, 1, 0, 0);
    EXPECT_TRUE(mDevice.mDraws.empty());
    mDevice.mIn2d = true;

    SetSetting("softwaretextureculling", "1");
    mDevice.mClip = TRect(0, 0, 50, 50);
    // At (200, 200) the quad lies wholly outside the 50 x 50 clip rectangle.
    texture->DrawAt(200, 200, 1, 1, 0, 0);
    EXPECT_TRUE(mDevice.mDraws.empty()) << "culled outside the clip rectangle";
    texture->DrawAt(55, 55, 1, 1, 0, 0);
    EXPECT_EQ(mDevice.mDraws.size(), 1u) << "a quad reaching into the clip rectangle is drawn";
}

TEST(TexturePlainSurfaceTest, AlphaFormatsFallBackToTheDisplayFormatWithAlpha)
{
    struct Case {
        uint32_t depth;
        std::vector<os::TPixelFormat> offered;
        os::TPixelFormat expected;
    };
    // One alpha bit and five blue bits.
    const os::TPixelFormat a1r5g5b5{
        os::kFormatRgb | os::kFormatAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0};
    // The 32-bit display offers no alpha format, so A8R8G8B8 is used. At 16 bits, A4R4G4B4 is
    // chosen unless A1R5G5B5 is the only alpha format offered.
    const Case cases[] = {
        {32, {os::kFormatX8R8G8B8, os::kFormatR5G6B5}, os::kFormatA8R8G8B8},
        {16, {os::kFormatX8R8G8B8, os::kFormatR5G6B5}, os::kFormatA4R4G4B4},
        // The first alpha format of the depth, replaced by one with more
        // alpha bits (and at least 3 blue bits).
        {16, {a1r5g5b5, os::kFormatA4R4G4B4}, os::kFormatA4R4G4B4},
        {16, {a1r5g5b5, os::kFormatR5G6B5}, a1r5g5b5},
    };
    for (const Case& c : cases) {
        // Each case has its own device, registry and file. All of them are detached or cleared at
        // the end of the iteration, before the local bytes go away.
        hmtest::TFakeTextureDevice device(c.depth);
        TAssetManager registry;
        SetAssetRegistry(&registry);
        // The fake's display offers the configured formats.
        os::TDisplayConfig config = os::MakeDefaultDisplayConfig();
        config.desktop = {800, 600, c.depth, 60};
        config.textureFormats = c.offered;
        ASSERT_EQ(os::TDisplay::Create(config, nullptr, device.mDisplay), os::kResultOk);
        device.mDisplay->SetCooperativeLevel(1, os::kCoopNormal);
        const hmtest::TBytes file =
            hmtest::EncodePng({2, 2, PNG_COLOR_TYPE_RGBA, 8, Solid(2, 2, {1, 2, 3, 4})});
        hmtest::ExposeFile("plain.png", file);
        auto texture = TTexture::GetPlainSurface("plain.png");
        ASSERT_TRUE(texture);
        ASSERT_TRUE(texture->GetTextureData()->GetSurface());
        EXPECT_EQ(texture->GetTextureData()->GetSurface()->GetFormat(), c.expected) << c.depth;
        EXPECT_TRUE(texture->HasAlpha());
        SetAssetRegistry(nullptr);
        ClearFileMap();
    }
}

TEST_F(TextureTest, OutOfVideoMemoryIsReportedAndFails)
{
    mDevice.mDisplay->SetVideoMemoryBudget(1024);
    // The budget of 1024 bytes is too small for a 256 x 256 texture. The failure is counted in
    // mOutOfMemory.
    EXPECT_FALSE(TTexture::Create(256, 256, true));
    EXPECT_GE(mDevice.mOutOfMemory, 1);
}

TEST_F(TextureTest, BlitsFallBackToTheGeneralCopyAndLogOnce)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "hmblitXXXXXX").string();
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder.
    const std::string folder = mkdtemp(pattern.data());
    OpenLog(folder.c_str());
    PutPng("blit.png", 4, 4, false);
    auto texture = TTexture::Get("blit.png?simple");
    ASSERT_TRUE(texture);
    // With BltFast always failing, both blits still land through the fallback copy, while the log
    // gets a single "DX Error".
    mDevice.mDisplay->Faults().FailAlways(os::TDisplayOp::BltFast, os::kResultFail);
    for (int x : {0, 10}) {
        texture->Blit(x, 0, nullptr, nullptr);
        EXPECT_EQ(hmtest::SurfacePixel(*mDevice.mBackBuffer, x + 1, 1), 0xFFC86432u) << x;
    }
    mDevice.mDisplay->Faults().Clear(os::TDisplayOp::BltFast);
    // A lost-surface result, unlike a plain failure, marks the display broken.
    mDevice.mDisplay->Faults().FailAlways(os::TDisplayOp::BltFast, os::kResultSurfaceLost);
    texture->Blit(20, 0, nullptr, nullptr);
    EXPECT_EQ(mDevice.mBrokenMarks, 1) << "a lost surface marks the display broken";
    mDevice.mDisplay->Faults().ClearAll();
    OpenLog(nullptr);
    std::ifstream in(folder + "/logfile.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    size_t count = 0;
    // Counts every occurrence by restarting the search one character past each match.
    for (size_t at = log.find("DX Error"); at != std::string::npos; at = log.find("DX Error", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << log;
    std::filesystem::remove_all(folder);
}

TEST_F(TextureTest, AssetTablesHandOutTexturesAndLogMisses)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hm_texture_assets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    OpenLog(folder.string().c_str());
    // At the end, each extension gets an empty TAssetLoader, so later tests see no loaders.
    RegisterGraphicsAssetLoaders();
    PutPng("art/door.png", 4, 4, true);
    TAssetMap map(&mRegistry);
    // Added and looked up with a backslash; "art/door.png" is the file that loads.
    map.AddAsset("art\\door");
    std::shared_ptr<TTexture> door = GetTexture(map, "art\\door");
    ASSERT_TRUE(door);
    EXPECT_EQ(door->GetWidth(), 4);
    // This name was never added and auto load is off, so the lookup misses and the miss is logged.
    EXPECT_FALSE(GetTexture(map, "art/window"));
    PutPng("art/window.png", 2, 2, false);
    map.SetAutoLoad(true);
    // With auto load on, a name that was never added loads once its file exists.
    EXPECT_TRUE(GetTexture(map, "art/window")) << "loaded on demand";
    EXPECT_FALSE(GetTexture(map, "art/none"));
    OpenLog(nullptr);
    std::ifstream in(folder / "logfile.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Texture asset not found: art/window (auto load set to false)"), std::string::npos);
    EXPECT_NE(log.find("Texture asset not found: art/none (auto load set to true)"), std::string::npos);
    std::filesystem::remove_all(folder);
    for (const char* extension : {"png", "jpg", "jp2", "mesh"})
        RegisterAssetLoader(extension, TAssetLoader());
}

TEST_F(TextureTest, BlankTexturesLeaveTheRegistryWithThem)
{
    auto texture = TTexture::Create(8, 8, false);
    ASSERT_TRUE(texture);
    // A blank texture is registered under a key built from its own address.
    const TString key = MakeTextureObjectKey(texture.get());
    EXPECT_EQ(mRegistry.Find(key), texture);
    const size_t before = mRegistry.GetAssetCount();
    // Dropping the last reference also removes its registry entry.
    texture.reset();
    EXPECT_EQ(mRegistry.GetAssetCount(), before - 1);
}

} // namespace
