// Writes the demo's images into an assets folder: a PNG, a JPEG with its
// ".mask.png" alpha mask, a JPEG 2000 (JP2) image, the mouse pointer, the
// sheet of the animated will-o'-the-wisp ("demo/wisp.xml" describes its
// frames) and the particle textures of the effects under "fx/" (the sheets
// "fx/twinkle.png" and "fx/dust.png" are described by their ".xml" files).
// Every picture is drawn here in code, so the output is reproducible:
//   demoassets <assets folder>
// Its "demo/", "cursor/" and "fx/" subfolders are made when missing.
//   demoassets --icon <file.png>
// draws the program's 64x64 desktop icon.

// jpeglib.h needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include "demoimage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Side of the three demo pictures.
constexpr int kSide = 128;
// The pointer image.
constexpr int kCursorWidth = 20;
constexpr int kCursorHeight = 30;
// The wisp's frames: kWispFrames squares of kWispSide side by side.
constexpr int kWispSide = 64;
constexpr int kWispFrames = 4;

// Teal into amber along the diagonal, with a pale diamond in the middle.
TImage DrawTile()
{
    TImage image(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double t = double(x + y) / double(2 * (kSide - 1));
            TRgba pixel{Mix(20, 230, t), Mix(140, 160, t), Mix(150, 40, t), 255};
            if (std::abs(x - kSide / 2) + std::abs(y - kSide / 2) < kSide / 4)
                pixel = TRgba{240, 235, 210, 255};
            image.At(x, y) = pixel;
        }
    }
    return image;
}

// A warm disc of rings on a dark ground; its mask keeps only the disc.
TImage DrawMoth()
{
    TImage image(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double d = std::hypot(x - (kSide - 1) / 2.0, y - (kSide - 1) / 2.0);
            const bool ring = (int(d) / 8) % 2 == 0;
            image.At(x, y) = ring ? TRgba{220, 90, 40, 255} : TRgba{250, 200, 80, 255};
        }
    }
    return image;
}

TImage DrawMothMask()
{
    TImage image(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double d = std::hypot(x - (kSide - 1) / 2.0, y - (kSide - 1) / 2.0);
            const uint8_t v = d < kSide * 0.45 ? 255 : 0;
            image.At(x, y) = TRgba{v, v, v, 255};
        }
    }
    return image;
}

// Violet and blue bands with a light bar across.
TImage DrawLantern()
{
    TImage image(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            TRgba pixel = (x / 16) % 2 == 0 ? TRgba{90, 60, 200, 255} : TRgba{40, 110, 230, 255};
            if (y >= 56 && y < 72)
                pixel = TRgba{200, 220, 255, 255};
            image.At(x, y) = pixel;
        }
    }
    return image;
}

// An arrow with its tip at (0, 0): white inside a black outline. Around it
// the pointer's key colour, magenta, which the pointer leaves out, with
// alpha 0 as well so the image also serves where alpha counts.
TImage DrawCursor()
{
    constexpr TRgba kClear{255, 0, 255, 0};
    TImage image(kCursorWidth, kCursorHeight);
    for (TRgba& pixel : image.pixels)
        pixel = kClear;
    // The arrow's outline, clockwise from the tip.
    static constexpr double kOutline[][2] = {{0, 0},      {14, 15},    {8.5, 15}, {12.5, 24},
                                             {9.5, 25.5}, {5.5, 16.5}, {0, 21}};
    // Even-odd test at the pixel's centre.
    auto inside = [](int x, int y) {
        const double px = x + 0.5, py = y + 0.5;
        bool in = false;
        const size_t count = std::size(kOutline);
        for (size_t i = 0, j = count - 1; i < count; j = i++) {
            const double xi = kOutline[i][0], yi = kOutline[i][1];
            const double xj = kOutline[j][0], yj = kOutline[j][1];
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
    for (int y = 0; y < kCursorHeight; ++y)
        for (int x = 0; x < kCursorWidth; ++x)
            if (inside(x, y))
                image.At(x, y) = TRgba{255, 255, 255, 255};
    // The outline: clear pixels next to the arrow turn black.
    TImage outlined = image;
    for (int y = 0; y < kCursorHeight; ++y) {
        for (int x = 0; x < kCursorWidth; ++x) {
            if (image.At(x, y).a)
                continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    edge =
                        nx >= 0 && ny >= 0 && nx < kCursorWidth && ny < kCursorHeight && image.At(nx, ny).a;
                }
            if (edge)
                outlined.At(x, y) = TRgba{0, 0, 0, 255};
        }
    }
    // The image's left column is the arrow's left edge: outline it too.
    for (int y = 0; y < kCursorHeight; ++y)
        if (image.At(0, y).a)
            outlined.At(0, y) = TRgba{0, 0, 0, 255};
    return outlined;
}

// A will-o'-the-wisp in four frames: a pale core in a green halo that
// swells and shrinks, and a spark circling it a quarter turn a frame. All
// around it the sheet is transparent.
TImage DrawWisp()
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kCore = 9;
    constexpr double kHalos[kWispFrames] = {19, 23, 27, 23};
    constexpr double kSparkRadius = 3.5;
    TImage image(kWispSide * kWispFrames, kWispSide);
    for (int frame = 0; frame < kWispFrames; ++frame) {
        const double centre = (kWispSide - 1) / 2.0;
        const double angle = frame * kPi / 2 - kPi / 4;
        const double sparkX = centre + 24 * std::cos(angle);
        const double sparkY = centre + 24 * std::sin(angle);
        for (int y = 0; y < kWispSide; ++y) {
            for (int x = 0; x < kWispSide; ++x) {
                const double d = std::hypot(x - centre, y - centre);
                TRgba pixel{0, 0, 0, 0};
                if (d < kCore) {
                    pixel = TRgba{235, 255, 215, 255};
                } else if (d < kHalos[frame]) {
                    const double t = (d - kCore) / (kHalos[frame] - kCore);
                    pixel = TRgba{Mix(200, 60, t), Mix(250, 200, t), Mix(170, 150, t),
                                  uint8_t(std::lround(255 * std::pow(1 - t, 1.5)))};
                }
                if (std::hypot(x - sparkX, y - sparkY) < kSparkRadius)
                    pixel = TRgba{255, 240, 150, 255};
                image.At(frame * kWispSide + x, y) = pixel;
            }
        }
    }
    return image;
}

// Particle textures are white (the particles' colours tint them), their
// shapes in the alpha channel.
constexpr int kMoteSide = 32;
constexpr int kRingSide = 64;
constexpr int kTwinkleSide = 32;
constexpr int kDustSide = 16;
constexpr int kSheetFrames = 4;

uint8_t AlphaOf(double coverage)
{
    return uint8_t(std::lround(255 * std::clamp(coverage, 0.0, 1.0)));
}

// A soft round glow: bright in the middle, fading smoothly to the rim.
TImage DrawMote()
{
    TImage image(kMoteSide, kMoteSide);
    const double centre = (kMoteSide - 1) / 2.0;
    for (int y = 0; y < kMoteSide; ++y)
        for (int x = 0; x < kMoteSide; ++x) {
            const double t = std::hypot(x - centre, y - centre) / (kMoteSide / 2.0);
            const double glow = t < 1 ? (1 - t) * (1 - t) * (1 + 2 * t) : 0;
            image.At(x, y) = TRgba{255, 255, 255, AlphaOf(glow)};
        }
    return image;
}

// A thin ring with soft edges, for ripples that swell and fade.
TImage DrawRing()
{
    TImage image(kRingSide, kRingSide);
    const double centre = (kRingSide - 1) / 2.0;
    const double radius = kRingSide / 2.0 - 6;
    for (int y = 0; y < kRingSide; ++y)
        for (int x = 0; x < kRingSide; ++x) {
            const double d = std::abs(std::hypot(x - centre, y - centre) - radius) / 4.5;
            image.At(x, y) = TRgba{255, 255, 255, AlphaOf(std::exp(-d * d))};
        }
    return image;
}

// Four frames of a star opening: a dot, then four rays that lengthen, the
// last with four short diagonal ones between them.
TImage DrawTwinkle()
{
    constexpr double kRays[kSheetFrames] = {3, 7, 12, 15};
    TImage image(kTwinkleSide * kSheetFrames, kTwinkleSide);
    const double centre = (kTwinkleSide - 1) / 2.0;
    for (int frame = 0; frame < kSheetFrames; ++frame) {
        for (int y = 0; y < kTwinkleSide; ++y)
            for (int x = 0; x < kTwinkleSide; ++x) {
                const double dx = std::abs(x - centre), dy = std::abs(y - centre);
                const double core = std::exp(-(dx * dx + dy * dy) / 6.0);
                auto ray = [&](double along, double across, double length) {
                    return along < length ? (1 - along / length) * std::exp(-across * across / 0.8) : 0.0;
                };
                double light = core + ray(dx, dy, kRays[frame]) + ray(dy, dx, kRays[frame]);
                if (frame == kSheetFrames - 1) {
                    const double diagonal = (dx + dy) / std::sqrt(2.0),
                                 off = std::abs(dx - dy) / std::sqrt(2.0);
                    light += 0.6 * ray(diagonal, off, 7);
                }
                image.At(frame * kTwinkleSide + x, y) = TRgba{255, 255, 255, AlphaOf(light)};
            }
    }
    return image;
}

// Four specks of powder, each a small irregular blob of its own.
TImage DrawDust()
{
    constexpr double kLobes[kSheetFrames][3] = {{5.0, 0.9, 2}, {4.0, 1.6, 3}, {6.0, 0.5, 5}, {3.5, 2.2, 4}};
    TImage image(kDustSide * kSheetFrames, kDustSide);
    const double centre = (kDustSide - 1) / 2.0;
    for (int frame = 0; frame < kSheetFrames; ++frame) {
        const double radius = kLobes[frame][0], turn = kLobes[frame][1], lobes = kLobes[frame][2];
        for (int y = 0; y < kDustSide; ++y)
            for (int x = 0; x < kDustSide; ++x) {
                const double angle = std::atan2(y - centre, x - centre);
                const double edge = radius * (1 + 0.3 * std::sin(lobes * angle + turn));
                const double d = std::hypot(x - centre, y - centre);
                image.At(frame * kDustSide + x, y) = TRgba{255, 255, 255, AlphaOf((edge - d) / 1.5 + 0.5)};
            }
    }
    return image;
}

// The menu's button looks: a framed plate whose fill runs from `top` to
// `low` down the plate; the frame's colour marks the state.
constexpr int kButtonWidth = 180;
constexpr int kButtonHeight = 32;

TImage DrawButton(TRgba frame, TRgba top, TRgba low)
{
    TImage image(kButtonWidth, kButtonHeight);
    for (int y = 0; y < kButtonHeight; ++y) {
        const double t = double(y) / double(kButtonHeight - 1);
        for (int x = 0; x < kButtonWidth; ++x) {
            const bool edge = x < 2 || y < 2 || x >= kButtonWidth - 2 || y >= kButtonHeight - 2;
            image.At(x, y) = edge ? frame : TRgba{Mix(top.r, low.r, t), Mix(top.g, low.g, t), Mix(top.b, low.b, t), 255};
        }
    }
    return image;
}

// A switch of the options: the button's look with a box at its left, lit
// inside when the switch is on, so on and off read without the pointer.
TImage DrawToggle(bool on, bool lit)
{
    TImage image = lit ? DrawButton({240, 216, 144, 255}, {70, 110, 118, 255}, {34, 60, 70, 255})
                       : DrawButton({138, 110, 62, 255}, {40, 62, 70, 255}, {18, 30, 38, 255});
    constexpr int kLeft = 12, kTop = 7, kSide = 18;
    for (int y = kTop; y < kTop + kSide; ++y) {
        for (int x = kLeft; x < kLeft + kSide; ++x) {
            const int edge = std::min({x - kLeft, y - kTop, kLeft + kSide - 1 - x, kTop + kSide - 1 - y});
            image.At(x, y) = edge < 2 ? TRgba{240, 216, 144, 255}
                             : on && edge >= 4 ? TRgba{250, 230, 150, 255}
                                               : TRgba{8, 12, 14, 255};
        }
    }
    return image;
}

// The slider's rail: a groove 8 pixels across, `length` pixels along (the
// picture's height runs along the rail); the caps are rounded.
TImage DrawRail(int length, bool cap)
{
    constexpr int kAcross = 8;
    TImage image(kAcross, length);
    for (int y = 0; y < length; ++y) {
        for (int x = 0; x < kAcross; ++x) {
            const bool rim = x == 0 || x == kAcross - 1;
            const bool corner = cap && (x == 0 || x == kAcross - 1) && (y == 0 || y == length - 1);
            image.At(x, y) = corner ? TRgba{0, 0, 0, 0} : rim ? TRgba{138, 110, 62, 255} : TRgba{30, 44, 50, 255};
        }
    }
    return image;
}

// The slider's thumb: a lit disc, brighter for the rollover look.
TImage DrawThumb(bool lit)
{
    constexpr int kSide = 20;
    TImage image(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double dx = x + 0.5 - kSide / 2.0;
            const double dy = y + 0.5 - kSide / 2.0;
            const double d = std::sqrt(dx * dx + dy * dy);
            const uint8_t a = AlphaOf(kSide / 2.0 - d);
            const double shade = 1.0 - d / kSide;
            image.At(x, y) = lit ? TRgba{Mix(150, 250, shade), Mix(140, 236, shade), Mix(80, 170, shade), a}
                                 : TRgba{Mix(110, 210, shade), Mix(90, 180, shade), Mix(50, 110, shade), a};
        }
    }
    return image;
}


bool WriteJpeg(const std::string& path, const TImage& image)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    // The default error handler ends the program, which suits a build tool.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = JDIMENSION(image.width);
    jpeg.image_height = JDIMENSION(image.height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 92, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<uint8_t> row(size_t(image.width) * 3);
    while (jpeg.next_scanline < jpeg.image_height) {
        const int y = int(jpeg.next_scanline);
        for (int x = 0; x < image.width; ++x) {
            const TRgba& p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            row[size_t(x) * 3] = p.r, row[size_t(x) * 3 + 1] = p.g, row[size_t(x) * 3 + 2] = p.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return std::fclose(file) == 0;
}

// Lossless, three 8-bit components, in a JP2 box file.
bool WriteJp2(const std::string& path, const TImage& image)
{
    opj_image_cmptparm_t components[3] = {};
    for (opj_image_cmptparm_t& c : components) {
        c.dx = c.dy = 1;
        c.w = OPJ_UINT32(image.width);
        c.h = OPJ_UINT32(image.height);
        c.prec = 8;
        c.sgnd = 0;
    }
    opj_image_t* out = opj_image_create(3, components, OPJ_CLRSPC_SRGB);
    if (!out)
        return false;
    out->x0 = out->y0 = 0;
    out->x1 = OPJ_UINT32(image.width);
    out->y1 = OPJ_UINT32(image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        out->comps[0].data[i] = image.pixels[i].r;
        out->comps[1].data[i] = image.pixels[i].g;
        out->comps[2].data[i] = image.pixels[i].b;
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = 0;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    bool ok = codec && opj_setup_encoder(codec, &parameters, out);
    opj_stream_t* stream = ok ? opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE) : nullptr;
    ok = stream && opj_start_compress(codec, out, stream) && opj_encode(codec, stream) &&
         opj_end_compress(codec, stream);
    if (stream)
        opj_stream_destroy(stream);
    if (codec)
        opj_destroy_codec(codec);
    opj_image_destroy(out);
    return ok;
}

// The desktop icon: a full moon over the dark mere, on a rounded night-blue
// square with clear corners.
TImage DrawIcon()
{
    constexpr int kIcon = 64;
    TImage image(kIcon, kIcon);
    for (int y = 0; y < kIcon; ++y) {
        for (int x = 0; x < kIcon; ++x) {
            const double cornerX = std::max(std::abs(x + 0.5 - 32.0) - 22.0, 0.0);
            const double cornerY = std::max(std::abs(y + 0.5 - 32.0) - 22.0, 0.0);
            const uint8_t alpha = AlphaOf(10.0 - std::hypot(cornerX, cornerY) + 0.5);
            const auto sky = uint8_t(40 + y);
            TRgba pixel{uint8_t(sky / 3), uint8_t(sky / 2), sky, alpha};
            if (std::hypot(x + 0.5 - 40.0, y + 0.5 - 22.0) < 11.0)
                pixel = TRgba{240, 236, 210, alpha};
            if (y >= 42)
                pixel = TRgba{16, 30, uint8_t(60 + (y % 4 == 0 ? 40 : 0)), alpha};
            image.At(x, y) = pixel;
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // The desktop icon goes beside the installed program, not into the
    // assets.
    if (argc == 3 && std::string(argv[1]) == "--icon") {
        if (WritePng(argv[2], DrawIcon(), false))
            return 0;
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder> | --icon <file.png>\n", argv[0]);
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/";
    std::error_code error;
    for (const char* folder : {"demo", "cursor", "fx", "ui"})
        std::filesystem::create_directories(root + folder, error);
    struct {
        const char* name;
        bool ok;
    } const written[] = {
        {"demo/tile.png", WritePng(root + "demo/tile.png", DrawTile(), false)},
        {"demo/moth.jpg", WriteJpeg(root + "demo/moth.jpg", DrawMoth())},
        {"demo/moth.mask.png", WritePng(root + "demo/moth.mask.png", DrawMothMask(), true)},
        {"demo/lantern.jp2", WriteJp2(root + "demo/lantern.jp2", DrawLantern())},
        {"cursor/cursor.png", WritePng(root + "cursor/cursor.png", DrawCursor(), false)},
        {"demo/wisp.png", WritePng(root + "demo/wisp.png", DrawWisp(), false)},
        {"fx/mote.png", WritePng(root + "fx/mote.png", DrawMote(), false)},
        {"fx/ring.png", WritePng(root + "fx/ring.png", DrawRing(), false)},
        {"fx/twinkle.png", WritePng(root + "fx/twinkle.png", DrawTwinkle(), false)},
        {"fx/dust.png", WritePng(root + "fx/dust.png", DrawDust(), false)},
        {"ui/button_up.png",
         WritePng(root + "ui/button_up.png", DrawButton({138, 110, 62, 255}, {40, 62, 70, 255}, {18, 30, 38, 255}), false)},
        {"ui/button_down.png",
         WritePng(root + "ui/button_down.png", DrawButton({240, 216, 144, 255}, {14, 24, 30, 255}, {30, 48, 56, 255}), false)},
        {"ui/button_roll.png",
         WritePng(root + "ui/button_roll.png", DrawButton({240, 216, 144, 255}, {70, 110, 118, 255}, {34, 60, 70, 255}), false)},
        {"ui/toggle_off.png", WritePng(root + "ui/toggle_off.png", DrawToggle(false, false), false)},
        {"ui/toggle_on.png", WritePng(root + "ui/toggle_on.png", DrawToggle(true, false), false)},
        {"ui/toggle_off_roll.png", WritePng(root + "ui/toggle_off_roll.png", DrawToggle(false, true), false)},
        {"ui/toggle_on_roll.png", WritePng(root + "ui/toggle_on_roll.png", DrawToggle(true, true), false)},
        {"ui/rail_cap.png", WritePng(root + "ui/rail_cap.png", DrawRail(4, true), false)},
        {"ui/rail_mid.png", WritePng(root + "ui/rail_mid.png", DrawRail(16, false), false)},
        {"ui/thumb.png", WritePng(root + "ui/thumb.png", DrawThumb(false), false)},
        {"ui/thumb_roll.png", WritePng(root + "ui/thumb_roll.png", DrawThumb(true), false)},
    };
    int failures = WriteShellPictures(root);
    failures += WriteScorePictures(root);
    failures += WriteFrontPictures(root);
    for (const auto& file : written) {
        if (!file.ok) {
            std::fprintf(stderr, "cannot write %s%s\n", root.c_str(), file.name);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
