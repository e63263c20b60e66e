// The front end's pictures: the main menu's night over the mere, the
// framed panels the screens, questions and notes stand on, the key item's
// card, the countdown's plate, the name field, the grounds of the scenes'
// list, hint counter and conversation band, and the prints panel with the
// print that fills one of its slots.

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

// The prints panel: a row of five pale cards on the list's dark ground,
// one for each print of the case, each with the faint oval where a print
// goes. The print's picture (DrawPrint) lies centred on a card: the HUD
// script ("scripts/hiddenGUI.lua") puts the n-th print at 12 + 44 (n - 1),
// 9 in the panel.
constexpr int kPrintSlots = 5;
constexpr int kPrintSlotWidth = 38;
constexpr int kPrintSlotHeight = 44;
constexpr int kPrintSlotGap = 6;
constexpr int kPrintsPanelMarginX = 8;
constexpr int kPrintsPanelMarginY = 6;
constexpr int kPrintsPanelWidth =
    2 * kPrintsPanelMarginX + kPrintSlots * kPrintSlotWidth + (kPrintSlots - 1) * kPrintSlotGap;
constexpr int kPrintsPanelHeight = 2 * kPrintsPanelMarginY + kPrintSlotHeight;
constexpr int kPrintWidth = 30;
constexpr int kPrintHeight = 38;
constexpr int kPrintInsetX = (kPrintSlotWidth - kPrintWidth) / 2;
constexpr int kPrintInsetY = (kPrintSlotHeight - kPrintHeight) / 2;
constexpr double kPi = 3.14159265358979323846;
constexpr TRgba kCard{226, 214, 180, 255};
constexpr TRgba kCardEdge{150, 128, 88, 255};
constexpr TRgba kCardMark{200, 184, 146, 255};

// How far the point (x, y) lies out from the centre of the print's oval,
// 1 on its edge.
double PrintRadius(double x, double y)
{
    const double dx = (x - (kPrintWidth - 1) / 2.0) / (kPrintWidth / 2.0 - 1);
    const double dy = (y - (kPrintHeight - 1) / 2.0) / (kPrintHeight / 2.0 - 1);
    return std::hypot(dx, dy);
}

TImage DrawPrintsPanel()
{
    TImage image = DrawFramed(kPrintsPanelWidth, kPrintsPanelHeight, 2, kBrass, kBrassShadow, kInk);
    for (int slot = 0; slot < kPrintSlots; ++slot) {
        const int left = kPrintsPanelMarginX + slot * (kPrintSlotWidth + kPrintSlotGap);
        for (int y = 0; y < kPrintSlotHeight; ++y)
            for (int x = 0; x < kPrintSlotWidth; ++x) {
                const int edge = std::min({x, y, kPrintSlotWidth - 1 - x, kPrintSlotHeight - 1 - y});
                // The oval's outline, dashed: a place kept for a print.
                const double px = x - kPrintInsetX, py = y - kPrintInsetY;
                const double dash = std::atan2(py - (kPrintHeight - 1) / 2.0, px - (kPrintWidth - 1) / 2.0);
                const bool mark = std::abs(PrintRadius(px, py) - 1) < 0.05 && std::sin(dash * 8) > -0.3;
                image.At(left + x, kPrintsPanelMarginY + y) = edge < 1 ? kCardEdge : mark ? kCardMark : kCard;
            }
    }
    return image;
}

// A fingerprint in dark ink: the ridges of a whorl, rings about a core
// that a slow twist draws into a loop, fading out at the oval's edge.
TImage DrawPrint()
{
    TImage image(kPrintWidth, kPrintHeight);
    for (int y = 0; y < kPrintHeight; ++y)
        for (int x = 0; x < kPrintWidth; ++x) {
            const double r = PrintRadius(x, y);
            const double angle = std::atan2(y - (kPrintHeight - 1) / 2.0, x - (kPrintWidth - 1) / 2.0);
            const double phase = r * 7.5 + 0.45 * std::sin(angle + r * 2.5);
            const double ridge = 0.5 + 0.5 * std::cos(2 * kPi * phase);
            const double fade = std::clamp((1.0 - r) / 0.12, 0.0, 1.0);
            const double cover = std::clamp((ridge - 0.35) / 0.3, 0.0, 1.0) * fade;
            image.At(x, y) = TRgba{58, 38, 46, uint8_t(std::lround(235 * cover))};
        }
    return image;
}

} // namespace

int WriteFrontPictures(const std::string& root)
{
    std::error_code error;
    std::filesystem::create_directories(root + "backgrounds", error);
    std::filesystem::create_directories(root + "ui", error);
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
        // The prints panel, opaque, so it reads on any scene as the list
        // does, and the print the found slot shows.
        {"backgrounds/printspanel.png", DrawPrintsPanel()},
        {"ui/fingerprint.png", DrawPrint()},
    };
    for (const auto& picture : pictures) {
        if (!WritePng(root + picture.name, picture.image, false)) {
            std::fprintf(stderr, "cannot write %s%s\n", root.c_str(), picture.name);
            ++failures;
        }
    }
    return failures;
}
