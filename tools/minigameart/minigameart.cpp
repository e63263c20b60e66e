// Writes the mini-games' pictures into an assets folder: the pictures the
// tile games cut up, the card back and faces of the pairs game, the keyhole
// highlight and the sheets of the find circle, the miss cross and the
// unlock glint (their ".xml" descriptions live in assets/). Every picture
// is drawn here in code, so the output is reproducible:
//   minigameart <assets folder>

#include "imagewriter.h"
#include "painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace painter;

namespace {

// Colours shared by several pictures: kInk outlines and doors, kGold windows and centres, kMoon
// the stars and the mere's moon.
constexpr TRgba kInk{30, 26, 40, 255};
constexpr TRgba kCream{244, 232, 200, 255};
constexpr TRgba kGold{236, 190, 70, 255};
constexpr TRgba kMoon{250, 244, 214, 255};

// Scattered stars from a fixed linear congruential sequence.
void Stars(TImage& image, int count, int maxY, uint32_t seed)
{
    // Each star advances the seed twice, once for x and once for y, so a given seed places the
    // same stars on every run; y stays in the top maxY rows, and the radius runs from 1.2 to 2.7
    // with the top four bits of the second seed. maxY and the width must be above zero.
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int x = int(seed % uint32_t(image.width));
        seed = seed * 1664525u + 1013904223u;
        const int y = int(seed % uint32_t(maxY));
        FillDisc(image, x, y, 1.2 + (seed >> 28) / 10.0, kMoon);
    }
}

// The roof overhangs 10 pixels on each side and peaks 0.7 h above the wall; with x 70, y 230, w
// 90, h 70 the windows span x 88 to 106 and 124 to 142 over rows 247 to 264, and the door spans x
// 106 to 124 from row 265 down.
void Cottage(TImage& image, int x, int y, int w, int h, TRgba wall, TRgba roof)
{
    FillRect(image, x, y, x + w, y + h, wall);
    Triangle(image, x - 10, y, x + w + 10, y, x + w / 2.0, y - h * 0.7, roof);
    FillRect(image, x + w / 5, y + h / 4, x + w / 5 + w / 5, y + h / 4 + h / 4, kGold);
    FillRect(image, x + 3 * w / 5, y + h / 4, x + 4 * w / 5, y + h / 4 + h / 4, kGold);
    FillRect(image, x + 2 * w / 5, y + h / 2, x + 3 * w / 5, y + h, kInk);
}

// The swapping game's picture: the mere at moonrise, 500 × 400.
TImage DrawMere()
{
    TImage image(500, 400);
    Gradient(image, TRgba{18, 24, 64, 255}, TRgba{120, 90, 140, 255});
    // A copy of the bare gradient, taken before the stars and moon, so restoring from it below
    // leaves plain sky where the moon is cut away.
    TImage sky = image;
    Stars(image, 60, 200, 7);
    FillDisc(image, 380, 90, 46, kMoon);
    // A crescent: the sky itself takes back the moon's upper right, and
    // only where the moon is, so no shadow shows beside it.
    for (int y = 30; y <= 126; ++y)
        for (int x = 350; x <= 446; ++x) {
            // Both masks have a one-pixel soft edge: the shadow is radius 40 around 398, 78, and
            // the moon mask reaches one pixel past the drawn radius of 46 so the moon's own soft
            // edge is caught; the loop's box holds their whole overlap.
            const double shadow = std::clamp(40.5 - std::hypot(x - 398.0, y - 78.0), 0.0, 1.0);
            const double moon = std::clamp(47.5 - std::hypot(x - 380.0, y - 90.0), 0.0, 1.0);
            Blend(image, x, y, sky.At(x, y), std::min(shadow, moon));
        }
    Triangle(image, -40, 300, 160, 130, 330, 300, TRgba{40, 70, 70, 255});
    Triangle(image, 180, 300, 360, 170, 560, 300, TRgba{30, 55, 60, 255});
    Cottage(image, 70, 230, 90, 70, TRgba{150, 110, 80, 255}, TRgba{110, 40, 40, 255});
    FillRect(image, 0, 300, 500, 400, TRgba{24, 50, 90, 255});
    // Twelve translucent ripples 40 pixels apart, cycling through rows 320, 342 and 364.
    for (int i = 0; i < 12; ++i)
        Line(image, 40.0 * i, 320 + (i % 3) * 22, 40.0 * i + 30, 320 + (i % 3) * 22, 3, TRgba{200, 200, 230, 150});
    Line(image, 380, 305, 380, 395, 10, TRgba{250, 240, 200, 110});
    // Nine reeds rise from the bottom edge on the right, with their tips at rows 330, 316, 302 and
    // 288 in turn.
    for (int i = 0; i < 9; ++i)
        Line(image, 420 + i * 8, 400, 415 + i * 9, 330 - (i % 4) * 14, 3, TRgba{60, 90, 40, 255});
    return image;
}

// The sliding game's picture: a lantern on a jetty, 400 × 400.
TImage DrawJetty()
{
    TImage image(400, 400);
    Gradient(image, TRgba{250, 170, 90, 255}, TRgba{70, 40, 90, 255});
    FillDisc(image, 90, 120, 50, TRgba{255, 225, 140, 255});
    Triangle(image, 0, 260, 120, 180, 260, 260, TRgba{90, 60, 90, 255});
    Triangle(image, 150, 260, 300, 150, 420, 260, TRgba{70, 50, 80, 255});
    FillRect(image, 0, 260, 400, 400, TRgba{40, 60, 110, 255});
    // The deck runs from x 200 to the right edge over rows 250 to 270, and five posts 40 pixels
    // apart drop from it to row 360.
    FillRect(image, 200, 250, 400, 270, TRgba{110, 70, 40, 255});
    for (int i = 0; i < 5; ++i)
        FillRect(image, 210 + i * 40, 270, 220 + i * 40, 360, TRgba{80, 50, 30, 255});
    // The pole stands on the deck; the lantern body is ringed in ink, and a wide faint ring around
    // it makes the glow.
    Line(image, 330, 250, 330, 150, 6, kInk);
    FillDisc(image, 330, 140, 22, TRgba{255, 210, 90, 255});
    Ring(image, 330, 140, 22, 4, kInk);
    Ring(image, 330, 140, 60, 16, TRgba{255, 210, 90, 60});
    for (int i = 0; i < 10; ++i)
        Line(image, 20 + i * 38, 300 + (i % 4) * 20, 45 + i * 38, 300 + (i % 4) * 20, 3, TRgba{250, 200, 140, 140});
    Line(image, 330, 280, 330, 390, 12, TRgba{255, 210, 90, 90});
    return image;
}

// The rotating game's picture, 450 × 450: colour changes across and down,
// and rings and diagonals cross every tile, so each tile shows which way
// is up.
TImage DrawRose()
{
    TImage image(450, 450);
    // Red grows from 60 to 239 left to right, blue falls from 220 to 51 top to bottom, and green
    // grows from 90 to 149 along the diagonal, all with integer division.
    for (int y = 0; y < 450; ++y)
        for (int x = 0; x < 450; ++x)
            image.At(x, y) = TRgba{uint8_t(60 + x * 180 / 450), uint8_t(90 + (x + y) * 60 / 900),
                                   uint8_t(220 - y * 170 / 450), 255};
    // Nine rings with radii 30 to 318 in steps of 36; the largest almost reaches the corners.
    for (int r = 30; r < 330; r += 36)
        Ring(image, 225, 225, r, 6, TRgba{250, 240, 220, 170});
    // Eighteen diagonals 50 pixels apart, starting left of the picture so the lower left half is
    // crossed too; Blend drops the pixels outside.
    for (int i = -450; i < 450; i += 50)
        Line(image, i, 0, i + 450, 450, 4, TRgba{30, 30, 60, 120});
    FillDisc(image, 225, 225, 40, kGold);
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4;
        Line(image, 225, 225, 225 + 200 * std::cos(a), 225 + 200 * std::sin(a), 5, TRgba{120, 30, 60, 200});
    }
    return image;
}

// Every card picture is 90 × 120, the back and the eight faces alike.
constexpr int kCardWidth = 90;
constexpr int kCardHeight = 120;

// The ground leaves a two-pixel clear margin, and the ink border is four strokes whose round ends
// meet at the corners.
TImage CardBlank(TRgba ground)
{
    TImage image(kCardWidth, kCardHeight);
    FillRect(image, 2, 2, kCardWidth - 2, kCardHeight - 2, ground);
    Line(image, 4, 4, kCardWidth - 5, 4, 3, kInk);
    Line(image, kCardWidth - 5, 4, kCardWidth - 5, kCardHeight - 5, 3, kInk);
    Line(image, kCardWidth - 5, kCardHeight - 5, 4, kCardHeight - 5, 3, kInk);
    Line(image, 4, kCardHeight - 5, 4, 4, 3, kInk);
    return image;
}

TImage DrawCardBack()
{
    TImage image = CardBlank(TRgba{40, 60, 110, 255});
    for (int r = 8; r < 60; r += 10)
        Ring(image, kCardWidth / 2.0, kCardHeight / 2.0, r, 2, TRgba{236, 190, 70, 160});
    FillDisc(image, kCardWidth / 2.0, kCardHeight / 2.0, 6, kGold);
    return image;
}

// Eight faces, each its own colour and emblem.
TImage DrawCardFace(int index)
{
    // index must be 0 to 7; it chooses both the ground colour and the emblem, and 7 falls through
    // to the key.
    static const TRgba kGrounds[8] = {{250, 236, 200, 255}, {210, 235, 250, 255}, {230, 250, 210, 255},
                                      {250, 215, 215, 255}, {235, 220, 250, 255}, {250, 245, 190, 255},
                                      {210, 250, 240, 255}, {245, 225, 205, 255}};
    TImage image = CardBlank(kGrounds[index]);
    const double cx = kCardWidth / 2.0, cy = kCardHeight / 2.0;
    switch (index) {
    case 0: // moon
        FillDisc(image, cx, cy, 26, TRgba{230, 200, 60, 255});
        // A disc in the card's own ground colour, drawn over the first, cuts it down to a
        // crescent.
        FillDisc(image, cx + 12, cy - 8, 22, kGrounds[0]);
        break;
    case 1: // drop
        FillDisc(image, cx, cy + 10, 20, TRgba{40, 110, 200, 255});
        Triangle(image, cx - 19, cy + 6, cx + 19, cy + 6, cx, cy - 32, TRgba{40, 110, 200, 255});
        break;
    case 2: // pine
        Triangle(image, cx - 28, cy + 20, cx + 28, cy + 20, cx, cy - 34, TRgba{40, 120, 60, 255});
        FillRect(image, int(cx) - 5, int(cy) + 20, int(cx) + 5, int(cy) + 36, TRgba{110, 70, 40, 255});
        break;
    case 3: // heart of two discs
        FillDisc(image, cx - 12, cy - 8, 15, TRgba{200, 40, 60, 255});
        FillDisc(image, cx + 12, cy - 8, 15, TRgba{200, 40, 60, 255});
        Triangle(image, cx - 26, cy - 2, cx + 26, cy - 2, cx, cy + 30, TRgba{200, 40, 60, 255});
        break;
    case 4: // star of two triangles
        Triangle(image, cx - 28, cy + 14, cx + 28, cy + 14, cx, cy - 32, TRgba{120, 60, 170, 255});
        Triangle(image, cx - 28, cy - 16, cx + 28, cy - 16, cx, cy + 30, TRgba{120, 60, 170, 255});
        break;
    case 5: // sun
        // Twelve rays, one every 30 degrees; the disc drawn after them hides their inner ends.
        for (int k = 0; k < 12; ++k) {
            const double a = k * M_PI / 6;
            Line(image, cx, cy, cx + 34 * std::cos(a), cy + 34 * std::sin(a), 4, TRgba{230, 140, 30, 255});
        }
        FillDisc(image, cx, cy, 18, TRgba{240, 170, 40, 255});
        break;
    case 6: // fish
        FillDisc(image, cx - 4, cy, 18, TRgba{30, 150, 140, 255});
        Triangle(image, cx + 10, cy, cx + 32, cy - 16, cx + 32, cy + 16, TRgba{30, 150, 140, 255});
        FillDisc(image, cx - 12, cy - 5, 3, kInk);
        break;
    default: // key
        Ring(image, cx, cy - 20, 12, 6, TRgba{150, 100, 40, 255});
        Line(image, cx, cy - 8, cx, cy + 34, 6, TRgba{150, 100, 40, 255});
        Line(image, cx, cy + 22, cx + 12, cy + 22, 5, TRgba{150, 100, 40, 255});
        Line(image, cx, cy + 32, cx + 10, cy + 32, 5, TRgba{150, 100, 40, 255});
        break;
    }
    return image;
}

TImage DrawHighlight()
{
    // Seven rings from radius 34 in to 22, with alpha rising from 32 to 176, so the glow brightens
    // towards the centre.
    TImage image(72, 72);
    for (int r = 34; r > 20; r -= 2)
        Ring(image, 36, 36, r, 2, TRgba{255, 230, 120, uint8_t(200 - (r - 20) * 12)});
    return image;
}

// Frames side by side: the find circle drawing itself in six steps.
TImage DrawCircleSheet()
{
    // Frame f draws (f + 1) / 6 of the circle, so the first frame shows a sixth and the last shows
    // the whole ring.
    constexpr int kSide = 72, kFrames = 6;
    TImage image(kSide * kFrames, kSide);
    for (int f = 0; f < kFrames; ++f)
        Arc(image, f * kSide + kSide / 2.0, kSide / 2.0, 30, 5, (f + 1) / double(kFrames), TRgba{220, 40, 40, 230});
    return image;
}

// The miss cross: two strokes, then fading in two steps.
TImage DrawCrossSheet()
{
    constexpr int kSide = 48, kFrames = 4;
    // The first frame has one stroke and the rest have both; the last two fade to alpha 150 and
    // then 70.
    static const uint8_t kAlpha[kFrames] = {240, 240, 150, 70};
    TImage image(kSide * kFrames, kSide);
    for (int f = 0; f < kFrames; ++f) {
        const double x0 = f * kSide + 8, x1 = f * kSide + kSide - 8;
        const TRgba red{230, 30, 30, kAlpha[f]};
        Line(image, x0, 8, x1, kSide - 8, 7, red);
        if (f > 0)
            Line(image, x1, 8, x0, kSide - 8, 7, red);
    }
    return image;
}

// The unlock glint: a golden burst growing and fading over five frames.
TImage DrawUnlockSheet()
{
    constexpr int kSide = 64, kFrames = 5;
    TImage image(kSide * kFrames, kSide);
    for (int f = 0; f < kFrames; ++f) {
        const double cx = f * kSide + kSide / 2.0, cy = kSide / 2.0;
        // Over frames 0 to 4 the rays lengthen from 10 to 30 pixels and turn 0.2 radians per
        // frame, alpha falls from 250 to 90, and the centre disc shrinks from radius 8 to 4.
        const uint8_t alpha = uint8_t(250 - f * 40);
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4 + f * 0.2;
            const double length = 10 + f * 5;
            Line(image, cx, cy, cx + length * std::cos(a), cy + length * std::sin(a), 3, TRgba{255, 220, 90, alpha});
        }
        FillDisc(image, cx, cy, 8 - f, TRgba{255, 250, 220, alpha});
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 for wrong usage, and 1 if any picture could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", argv[0]);
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/";
    std::error_code error;
    // Errors are ignored here; a missing folder shows up later as a failed write.
    for (const char* folder : {"minigames", "rotate", "pairs", "memory/keys", "diff"})
        std::filesystem::create_directories(root + folder, error);

    struct TOutput {
        std::string name;
        TImage image;
    };
    std::vector<TOutput> outputs;
    outputs.push_back({"minigames/mere.png", DrawMere()});
    outputs.push_back({"minigames/jetty.png", DrawJetty()});
    outputs.push_back({"rotate/rotate01.png", DrawRose()});
    outputs.push_back({"pairs/back.png", DrawCardBack()});
    for (int k = 0; k < 8; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "pairs/card%02d.png", k + 1);
        outputs.push_back({name, DrawCardFace(k)});
    }
    outputs.push_back({"memory/keys/highlight.png", DrawHighlight()});
    outputs.push_back({"memory/keys/unlock.png", DrawUnlockSheet()});
    outputs.push_back({"diff/circle.png", DrawCircleSheet()});
    outputs.push_back({"diff/cross.png", DrawCrossSheet()});

    int failures = 0;
    // A failure is counted and the remaining pictures are still written, all as RGBA.
    for (const TOutput& output : outputs) {
        if (!WritePng(root + output.name, output.image, false)) {
            std::fprintf(stderr, "cannot write %s%s\n", root.c_str(), output.name.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
