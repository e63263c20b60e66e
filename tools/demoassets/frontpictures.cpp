// The front end's pictures: the main menu's night over the mere, the
// framed panels the screens, questions and notes stand on, the key item's
// card, the countdown's plate, the name field and the grounds of the
// scenes' list, hint counter and conversation band.

#include "demoimage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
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

// A face inside a frame, opaque: `rim` pixels of frame, then a two-pixel
// line between frame and face.
TImage DrawFramed(int width, int height, int rim, TRgba frame, TRgba line, TRgba face)
{
    TImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
            image.At(x, y) = edge < rim ? frame : edge < rim + 2 ? line : face;
        }
    }
    return image;
}

constexpr TRgba kBrass{138, 110, 62, 255};
constexpr TRgba kBrassShadow{70, 56, 32, 255};
constexpr TRgba kSlate{18, 30, 38, 255};
constexpr TRgba kInk{10, 16, 20, 255};
// Room for fourteen names of the list, 20 pixels apart from 8 pixels below
// the panel's top, and for the widest names, which overhang their boxes.
constexpr int kListPanelWidth = 130;
constexpr int kListPanelHeight = 8 + 14 * 20 + 8;

// Dark slate inside a brass frame: the screens' panels, the small
// questions' panels, the notes and the key item's card.
TImage DrawSlate(int width, int height)
{
    return DrawFramed(width, height, 4, kBrass, kBrassShadow, kSlate);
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
    } pictures[] = {
        {"backgrounds/mainmenu.png", DrawMenuNight()},
        {"backgrounds/panel.png", DrawSlate(460, 440)},
        {"backgrounds/smallpanel.png", DrawSlate(420, 220)},
        {"backgrounds/notepanel.png", DrawSlate(400, 140)},
        {"backgrounds/card.png", DrawSlate(360, 380)},
        // Pale, so the countdown's dark figures read on any backdrop.
        {"backgrounds/timerplate.png", DrawFramed(112, 34, 2, kBrass, kBrassShadow, TRgba{232, 220, 186, 255})},
        // Darker than the panel it lies on, for the light letters typed.
        {"backgrounds/field.png", DrawFramed(184, 30, 2, kBrass, kBrassShadow, TRgba{6, 12, 16, 255})},
        // The hidden-object list's own ground and the hint counter's, dark
        // enough that white names and the grey of found ones read on
        // every scene.
        {"backgrounds/listpanel.png", DrawFramed(kListPanelWidth, kListPanelHeight, 2, kBrass, kBrassShadow, kInk)},
        {"backgrounds/hintpanel.png", DrawFramed(244, 42, 2, kBrass, kBrassShadow, kInk)},
        // Those panels' hit mask, black: nowhere on the button, so a panel
        // takes the presses on it but no move, and never holds the
        // pointer (a button that does gets every press until the pointer
        // leaves it, the names in front of it included).
        {"backgrounds/panelmask.png", TImage(4, 4)},
        // The conversation band's ground, as dark: a line spoken over a
        // busy picture or a game's board would not read.
        {"backgrounds/convband.png", DrawFramed(720, 150, 2, kBrass, kBrassShadow, kInk)},
    };
    for (const auto& picture : pictures) {
        if (!WritePng(root + picture.name, picture.image, false)) {
            std::fprintf(stderr, "cannot write %s%s\n", root.c_str(), picture.name);
            ++failures;
        }
    }
    return failures;
}
