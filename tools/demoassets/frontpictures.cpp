// The front end's pictures: the main menu's night over the mere and the
// framed panel the options and player screens stand on.

#include "demoimage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kPanelWidth = 460;
constexpr int kPanelHeight = 440;
constexpr int kHorizon = 380;

// The sky deepens upwards, a moon with its halo stands to the right, two
// ridges of hills close the horizon and the mere below carries the moon's
// glints.
TImage DrawMenuNight()
{
    TImage image(kScreenWidth, kScreenHeight);
    const double moonX = 660;
    const double moonY = 170;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            TRgba pixel;
            const double far = 350 - 70 * (0.5 + 0.3 * std::sin(x / 97.0) + 0.2 * std::sin(x / 41.0));
            const double nearRidge = 372 - 24 * (0.5 + 0.3 * std::sin((x + 300) / 97.0) + 0.2 * std::sin((x + 300) / 41.0));
            if (y < kHorizon) {
                const double t = y / double(kHorizon);
                pixel = TRgba{Mix(12, 36, t), Mix(14, 70, t), Mix(40, 88, t), 255};
                const double d = std::hypot(x - moonX, y - moonY);
                if (d < 44)
                    pixel = TRgba{236, 230, 196, 255};
                else if (d < 60)
                    pixel = TRgba{Mix(44, pixel.r, (d - 44) / 16), Mix(66, pixel.g, (d - 44) / 16),
                                  Mix(88, pixel.b, (d - 44) / 16), 255};
                if (y > far)
                    pixel = TRgba{24, 40, 52, 255};
                if (y > nearRidge)
                    pixel = TRgba{14, 24, 30, 255};
            } else {
                const double t = (y - kHorizon) / double(kScreenHeight - kHorizon);
                pixel = TRgba{Mix(22, 8, t), Mix(48, 18, t), Mix(60, 26, t), 255};
                const int row = (y - kHorizon) / 12;
                const double half = (40 - row * 2) * (0.6 + 0.4 * std::sin(row * 1.7));
                if ((y - kHorizon) % 12 < 2 && std::abs(x - moonX) < half)
                    pixel = TRgba{150, 150, 118, 255};
            }
            image.At(x, y) = pixel;
        }
    }
    return image;
}

// Dark slate inside a brass frame, opaque.
TImage DrawPanel()
{
    TImage image(kPanelWidth, kPanelHeight);
    for (int y = 0; y < kPanelHeight; ++y) {
        for (int x = 0; x < kPanelWidth; ++x) {
            const int edge = std::min({x, y, kPanelWidth - 1 - x, kPanelHeight - 1 - y});
            if (edge < 4)
                image.At(x, y) = TRgba{138, 110, 62, 255};
            else if (edge < 6)
                image.At(x, y) = TRgba{70, 56, 32, 255};
            else
                image.At(x, y) = TRgba{18, 30, 38, 255};
        }
    }
    return image;
}

} // namespace

int WriteFrontPictures(const std::string& root)
{
    std::error_code error;
    std::filesystem::create_directories(root + "backgrounds", error);
    int failures = 0;
    const struct {
        const char* name;
        TImage image;
    } pictures[] = {{"backgrounds/mainmenu.png", DrawMenuNight()}, {"backgrounds/panel.png", DrawPanel()}};
    for (const auto& picture : pictures) {
        if (!WritePng(root + picture.name, picture.image, false)) {
            std::fprintf(stderr, "cannot write %s%s\n", root.c_str(), picture.name);
            ++failures;
        }
    }
    return failures;
}
