// The score screens' pictures, drawn in code like the rest of the demo's:
// the score table's backdrops (a dark study with two lit panels where the
// table and the offers stand, or one in the middle for the local table
// alone), the submission dialog's card and fields, and the seal
// that marks a row sent from a registered account.

#include "demoimage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

struct TPanel {
    int left, top, right, bottom;
};

// Where hiscore.lua puts its left and right panels, and its one table in
// the middle when only the local table shows.
constexpr TPanel kPanels[] = {{30, 80, 470, 530}, {490, 80, 770, 530}};
constexpr TPanel kLocalPanels[] = {{170, 80, 630, 530}};

bool Inside(const TPanel& panel, int x, int y)
{
    return x >= panel.left && x < panel.right && y >= panel.top && y < panel.bottom;
}

// Parchment shaded towards its rim, with a two-pixel brass edge.
TRgba Parchment(const TPanel& panel, int x, int y)
{
    const int edge = std::min({x - panel.left, panel.right - 1 - x, y - panel.top, panel.bottom - 1 - y});
    if (edge < 2)
        return TRgba{176, 140, 70, 255};
    const double rim = std::clamp(edge / 40.0, 0.0, 1.0);
    // Opaque: the screen is drawn only where it changed, so a see-through
    // panel would keep what stood there before.
    return TRgba{Mix(40, 62, rim), Mix(34, 54, rim), Mix(30, 44, rim), 255};
}

template <size_t N> TImage DrawBackground(const TPanel (&panels)[N])
{
    TImage image(kScreenWidth, kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const double t = double(y) / kScreenHeight;
            TRgba colour{Mix(18, 34, t), Mix(22, 26, t), Mix(40, 30, t), 255};
            // Faint boards of the study's panelling.
            if (x % 100 == 0)
                colour = TRgba{uint8_t(colour.r / 2), uint8_t(colour.g / 2), uint8_t(colour.b / 2), 255};
            for (const TPanel& panel : panels)
                if (Inside(panel, x, y))
                    colour = Parchment(panel, x, y);
            image.At(x, y) = colour;
        }
    }
    return image;
}

TImage DrawCard(int width, int height)
{
    TImage image(width, height);
    const TPanel card{0, 0, width, height};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = Parchment(card, x, y);
    return image;
}

TImage DrawField(int width, int height)
{
    TImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
            image.At(x, y) = edge < 2 ? TRgba{176, 140, 70, 255} : TRgba{12, 14, 16, 255};
        }
    return image;
}

// A brass seal: a filled disc with a darker ring.
TImage DrawSeal(int side)
{
    TImage image(side, side);
    const double centre = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x - centre, y - centre) / (side / 2.0);
            if (d > 1.0)
                continue;
            image.At(x, y) =
                d > 0.7 ? TRgba{120, 84, 30, 255} : TRgba{Mix(250, 200, d), Mix(214, 160, d), 90, 255};
        }
    }
    return image;
}

} // namespace

int WriteScorePictures(const std::string& root)
{
    std::error_code error;
    std::filesystem::create_directories(root + "scores", error);
    struct {
        const char* name;
        bool ok;
    } const written[] = {
        {"scores/background.png", WritePng(root + "scores/background.png", DrawBackground(kPanels), false)},
        {"scores/background_local.png",
         WritePng(root + "scores/background_local.png", DrawBackground(kLocalPanels), false)},
        // The submission dialog's text fields, dark in a brass rim.
        {"scores/field.png", WritePng(root + "scores/field.png", DrawField(208, 32), false)},
        {"scores/submitpanel.png", WritePng(root + "scores/submitpanel.png", DrawCard(440, 380), false)},
        {"scores/marker.png", WritePng(root + "scores/marker.png", DrawSeal(18), false)},
    };
    int failures = 0;
    for (const auto& file : written) {
        if (!file.ok) {
            std::fprintf(stderr, "cannot write %s%s\n", root.c_str(), file.name);
            ++failures;
        }
    }
    return failures;
}
