// The whole program headless on the software display, with the game's
// content: the first frame shows the start screen's pictures at their
// places on the black screen and its two outlined lines of text, the pointer image is the game's own, and
// asset maps load pictures and scripts through the game's loaders.

#include "game/shell/demostartscreen.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/pngfile.h"
#include "core/os/window/mainwindow.h"
#include "core/platform/assetmap.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/script/scriptcode.h"
#include "core/windows/windowmanager.h"
#include "tests/core/platform/enginesandbox.h"
#include "tests/game/shell/gamerun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// Largest difference allowed per colour channel between a screen pixel and
// the picture's pixel blended over black (rounding of the blend).
constexpr int kTolerance = 2;

// The picture's own pixels (blue, green, red, alpha), read from its surface.
struct TPicturePixels {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

struct TSeen {
    bool recorded = false;
    bool ready = false;
    int frames = 0;
    std::vector<uint32_t> front;
    int frontWidth = 0;
    std::vector<TPicturePixels> pictures;
    std::string cursorFile;
    int cursorWidth = 0;
    int cursorHeight = 0;
    uint32_t cursorCorner = 0;
    uint32_t cursorTip = 0;
    bool mapPicture = false;
    bool mapScript = false;
};

TSeen gSeen;
// A script outside the game's content, named as a disk path ("::" and the
// absolute path).
std::string gScriptName;

// Once the first idle pass had its frame drawn, keeps what the screen and
// the pictures hold.
void Look()
{
    gSeen.frames = GetWindowManager()->GetFrameCount();
    TRenderer* renderer = GetRenderer();
    if (renderer && renderer->IsDisplayReady()) {
        gSeen.ready = true;
        gSeen.front = os::ReadSurfacePixels(*renderer->GetContext().GetFrontBuffer());
        gSeen.frontWidth = int(renderer->GetContext().GetFrontBuffer()->GetDesc().width);
    }
    for (const TDemoPicture& picture : kDemoPictures) {
        TPicturePixels pixels;
        pixels.name = picture.name;
        if (std::shared_ptr<TTexture> texture = TTexture::Get(picture.name)) {
            uint8_t* bytes = nullptr;
            int pitch = 0;
            if (texture->Lock(bytes, pitch)) {
                pixels.width = texture->GetWidth();
                pixels.height = texture->GetHeight();
                const uint32_t* words = reinterpret_cast<const uint32_t*>(bytes);
                for (int y = 0; y < pixels.height; ++y)
                    for (int x = 0; x < pixels.width; ++x)
                        pixels.argb.push_back(words[size_t(y) * size_t(pitch) + size_t(x)]);
                texture->Unlock();
            }
        }
        gSeen.pictures.push_back(std::move(pixels));
    }
    if (const std::shared_ptr<TTexture>& cursor = TPlatform::GetInstance()->GetImpl()->GetCursorImage()) {
        gSeen.cursorFile = cursor->GetFileName().CStr();
        gSeen.cursorWidth = cursor->GetWidth();
        gSeen.cursorHeight = cursor->GetHeight();
        uint8_t* bytes = nullptr;
        int pitch = 0;
        if (cursor->Lock(bytes, pitch)) {
            const uint32_t* words = reinterpret_cast<const uint32_t*>(bytes);
            gSeen.cursorCorner = words[size_t(cursor->GetWidth() - 1)];
            gSeen.cursorTip = words[0];
            cursor->Unlock();
        }
    }
    // Asset maps load by extension through the loaders the game
    // registered: a picture found by probing, and a script.
    TAssetMap map;
    map.AddAsset("demo/moth", nullptr, true);
    gSeen.mapPicture = ToTexture(map.GetTyped("demo/moth", TTexture::GetClassId(), nullptr)) != nullptr;
    map.AddAsset(gScriptName.c_str(), nullptr, true);
    gSeen.mapScript =
        TScriptCode::FromAsset(map.GetTyped(gScriptName.c_str(), TScriptCode::GetClassId(), nullptr).get()) !=
        nullptr;
    gSeen.recorded = true;
}

uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFF;
}

// The picture pixel blended over black, as the screen should hold it.
uint32_t OverBlack(uint32_t argb)
{
    const uint32_t alpha = argb >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= ((Channel(argb, shift) * alpha + 127) / 255) << shift;
    return out;
}

bool Near(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int(Channel(a, shift)) - int(Channel(b, shift))) > kTolerance)
            return false;
    }
    return true;
}

TEST(StartScreen, StartedProgramDrawsThePicturesSetsItsPointerAndLoadsAssets)
{
    const std::string assets = HM_ASSETS;
    for (const char* name :
         {"demo/tile.png", "demo/moth.jpg", "demo/moth.mask.png", "demo/lantern.jp2", "cursor/cursor.png"})
        ASSERT_TRUE(fs::exists(fs::path(assets) / name)) << name;

    hmtest::TEngineSandbox sandbox("startscreen", 10);
    const std::string& root = sandbox.GetRoot();
    ASSERT_FALSE(root.empty());
    std::ofstream(root + "/probe.lua") << "return 1\n";
    gScriptName = "::" + root + "/probe.lua";
    hmtest::RunGameAndLook(sandbox, &Look);

    ASSERT_TRUE(gSeen.recorded);
    if (!gSeen.ready)
        GTEST_SKIP() << "no video driver";
    EXPECT_EQ(gSeen.frames, 1);
    ASSERT_EQ(gSeen.frontWidth, kScreenWidth);
    ASSERT_EQ(gSeen.front.size(), size_t(kScreenWidth) * kScreenHeight);
    auto screen = [](int x, int y) { return gSeen.front[size_t(y) * kScreenWidth + size_t(x)]; };

    ASSERT_EQ(gSeen.pictures.size(), std::size(kDemoPictures));
    for (size_t i = 0; i < gSeen.pictures.size(); ++i) {
        const TPicturePixels& picture = gSeen.pictures[i];
        SCOPED_TRACE(picture.name);
        ASSERT_EQ(picture.width, 128);
        ASSERT_EQ(picture.height, 128);
        // Drawn centred on its place.
        const int left = kDemoPictures[i].x - picture.width / 2;
        const int top = kDemoPictures[i].y - picture.height / 2;
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t want = OverBlack(picture.argb[size_t(y) * size_t(picture.width) + size_t(x)]);
                const uint32_t got = screen(left + x, top + y);
                if (!Near(got, want) && wrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << "): screen " << std::hex
                                  << got << ", picture over black " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Black just outside each side.
        for (const auto& [x, y] : {std::pair{left - 1, top + 64}, std::pair{left + picture.width, top + 64},
                                   std::pair{left + 64, top - 1}, std::pair{left + 64, top + picture.height}})
            EXPECT_EQ(screen(x, y), 0xFF000000u) << x << ", " << y;
    }
    // The mask took the JPEG's corners away and kept its middle.
    const int mothLeft = kDemoPictures[1].x - 64;
    const int mothTop = kDemoPictures[1].y - 64;
    EXPECT_EQ(screen(mothLeft + 2, mothTop + 2), 0xFF000000u);
    EXPECT_NE(screen(mothLeft + 64, mothTop + 64), 0xFF000000u);

    // Each line of text shows in its fill colour and its outline colour,
    // centred, in the band of its baseline, and nowhere else in that band
    // than near the middle.
    for (const TDemoText& text : kDemoTexts) {
        SCOPED_TRACE(text.text);
        int fill = 0, outline = 0, left = kScreenWidth, right = 0;
        for (int y = text.baseline - text.size; y < text.baseline + text.size / 3; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const uint32_t pixel = screen(x, y) & 0xFFFFFFu;
                fill += pixel == text.fill;
                outline += pixel == text.outline;
                if (pixel != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        EXPECT_GT(fill, text.size * 4);
        EXPECT_GT(outline, text.size * 2);
        EXPECT_NEAR((left + right) / 2, kScreenWidth / 2, 4);
    }

    EXPECT_EQ(gSeen.cursorFile, "cursor/cursor.png.");
    EXPECT_EQ(gSeen.cursorWidth, 20);
    EXPECT_EQ(gSeen.cursorHeight, 30);
    // The normal pointer leaves out its magenta key colour: the clear corner
    // must be it, the tip must not.
    EXPECT_EQ(gSeen.cursorCorner & 0xFFFFFFu, 0xFF00FFu);
    EXPECT_EQ(gSeen.cursorTip & 0xFFFFFFu, 0x000000u);

    EXPECT_TRUE(gSeen.mapPicture);
    EXPECT_TRUE(gSeen.mapScript);
}

} // namespace
