// The game shell's pictures, drawn in code like the rest of the demo's:
// the fade's curtain, the map of the mere with a plaque per scene (up,
// pressed and lit), and the three
// conversation portraits.

#include "demoimage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kPlaqueWidth = 120;
constexpr int kPlaqueHeight = 90;
constexpr int kPortraitSide = 128;
// The map's scenes, in the order they open.
constexpr const char* kSceneIds[] = {"study", "garden", "cellar", "office", "pub"};
constexpr int kSceneCount = 5;

struct TRgb {
    int r, g, b;
};

// The scenes' colours, in scene order.
constexpr TRgb kSceneColours[kSceneCount] = {
    {70, 110, 150}, {150, 100, 60}, {170, 150, 70}, {70, 130, 90}, {120, 80, 120},
};

TRgba Shade(const TRgb& colour, double light, uint8_t alpha = 255)
{
    auto channel = [light](int value) {
        return uint8_t(std::clamp(int(std::lround(value * light)), 0, 255));
    };
    return TRgba{channel(colour.r), channel(colour.g), channel(colour.b), alpha};
}

double Distance(double x, double y, double cx, double cy)
{
    return std::hypot(x - cx, y - cy);
}

// Night blue deepening towards the edges: what covers a change of scene.
TImage DrawCurtain()
{
    TImage image(kScreenWidth, kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const double edge = Distance(x, y, kScreenWidth / 2.0, kScreenHeight / 2.0) / 500.0;
            const double light = std::clamp(1.0 - edge * 0.7, 0.2, 1.0);
            image.At(x, y) = Shade(TRgb{24, 30, 52}, light);
        }
    }
    return image;
}

// Parchment with the mere in the middle and the shore drawn darker.
TImage DrawMap()
{
    TImage image(kScreenWidth, kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const double grain = 0.94 + 0.06 * std::sin(x * 0.13 + y * 0.07) * std::cos(y * 0.11);
            const double mere = Distance(x * 0.8, y * 1.1, 340, 330);
            TRgba pixel = Shade(TRgb{222, 202, 160}, grain);
            if (mere < 150)
                pixel = Shade(TRgb{96, 130, 140}, 0.8 + 0.2 * mere / 150.0);
            else if (mere < 158)
                pixel = Shade(TRgb{120, 96, 64}, 1.0);
            image.At(x, y) = pixel;
        }
    }
    return image;
}

// A rounded plaque in the scene's colour with one pip per scene number.
// (The mark of a solved scene, with its name, is the scene generator's.)
TImage DrawPlaque(int scene, double light)
{
    TImage image(kPlaqueWidth, kPlaqueHeight);
    const TRgb colour = kSceneColours[scene];
    constexpr int kRadius = 14;
    for (int y = 0; y < kPlaqueHeight; ++y) {
        for (int x = 0; x < kPlaqueWidth; ++x) {
            const int dx = std::max({kRadius - x, x - (kPlaqueWidth - 1 - kRadius), 0});
            const int dy = std::max({kRadius - y, y - (kPlaqueHeight - 1 - kRadius), 0});
            const double corner = std::hypot(dx, dy);
            if (corner > kRadius)
                continue;
            const bool border =
                corner > kRadius - 4 || x < 4 || y < 4 || x >= kPlaqueWidth - 4 || y >= kPlaqueHeight - 4;
            image.At(x, y) =
                border ? Shade(TRgb{60, 44, 28}, light) : Shade(colour, light * (1.0 - y / 300.0));
        }
    }
    for (int pip = 0; pip <= scene; ++pip) {
        const double cx = kPlaqueWidth / 2.0 + (pip - scene / 2.0) * 18.0;
        for (int y = 35; y < 56; ++y)
            for (int x = std::max(0, int(cx) - 10); x < std::min(kPlaqueWidth, int(cx) + 11); ++x)
                if (Distance(x, y, cx, 45) < 7)
                    image.At(x, y) = Shade(TRgb{246, 236, 200}, light);
    }
    return image;
}

// A head and shoulders against a coloured disc.
TImage DrawPortrait(int character)
{
    static constexpr TRgb kGrounds[] = {{80, 110, 150}, {150, 90, 70}, {90, 130, 90}};
    static constexpr TRgb kCoats[] = {{40, 40, 50}, {90, 60, 40}, {50, 70, 60}};
    TImage image(kPortraitSide, kPortraitSide);
    const double c = kPortraitSide / 2.0;
    for (int y = 0; y < kPortraitSide; ++y) {
        for (int x = 0; x < kPortraitSide; ++x) {
            if (Distance(x, y, c, c) > c - 1)
                continue;
            TRgba pixel = Shade(kGrounds[character], 1.0 - y / 400.0);
            if (Distance(x, y, c, 54) < 24)
                pixel = TRgba{232, 200, 170, 255};
            if (y > 84 && Distance(x * 0.8, y, c * 0.8, 130) < 46)
                pixel = Shade(kCoats[character], 1.0);
            image.At(x, y) = pixel;
        }
    }
    return image;
}

} // namespace

int WriteShellPictures(const std::string& root)
{
    std::error_code error;
    for (const char* folder : {"backgrounds", "level", "conversation"})
        std::filesystem::create_directories(root + folder, error);
    int failures = 0;
    auto write = [&](const std::string& name, const TImage& image) {
        std::filesystem::create_directories(std::filesystem::path(root + name).parent_path(), error);
        if (!WritePng(root + name, image, false)) {
            std::fprintf(stderr, "cannot write %s%s\n", root.c_str(), name.c_str());
            ++failures;
        }
    };
    write("backgrounds/credits.png", DrawCurtain());
    write("level/map.png", DrawMap());
    for (int scene = 0; scene < kSceneCount; ++scene) {
        const std::string id = kSceneIds[scene];
        write("level/" + id + ".png", DrawPlaque(scene, 1.0));
        write("level/" + id + "_down.png", DrawPlaque(scene, 0.75));
        write("level/" + id + "_over.png", DrawPlaque(scene, 1.2));
    }
    for (int character = 0; character < 3; ++character)
        write("conversation/character" + std::to_string(character + 1) + ".png", DrawPortrait(character));
    return failures;
}
