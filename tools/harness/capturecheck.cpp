// Checks a capture against the structure a screen should have, not its
// exact pixels: the picture's size, and the mean colour of named regions,
// each within a tolerance of what it should be.
//
//   capturecheck CAPTURE.png LAYOUT
//
// LAYOUT lines ('#' comments):
//   size W H
//   region NAME X Y W H RRGGBB TOLERANCE   (largest channel difference)
//   contrast NAME X Y W H RATIO            (text on a ground of its own)
// A contrast region holds text on a plain ground: the ground, its most
// common colour, must cover at least half of it (a busy scene behind the
// text does not), and the pixel farthest from it in luminance must stand
// out by at least RATIO, as contrast ratios of text are measured:
// (lighter + 0.05) / (darker + 0.05) of the relative luminances.
// Exit status 0 when every line holds; each failure is printed.

#include "core/os/display/pngfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;
};

// Mean of each channel over the rectangle (clipped to the picture).
bool MeanColour(const TPicture& picture, int x, int y, int w, int h, int mean[3])
{
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count = 0;
    for (int row = std::max(y, 0); row < y + h && row < static_cast<int>(picture.height); ++row) {
        for (int column = std::max(x, 0); column < x + w && column < static_cast<int>(picture.width);
             ++column) {
            const uint32_t pixel = picture.argb[static_cast<size_t>(row) * picture.width + column];
            sum[0] += (pixel >> 16) & 0xFF;
            sum[1] += (pixel >> 8) & 0xFF;
            sum[2] += pixel & 0xFF;
            ++count;
        }
    }
    if (count == 0)
        return false;
    for (int i = 0; i < 3; ++i)
        mean[i] = static_cast<int>(sum[i] / count);
    return true;
}

double Luminance(uint32_t pixel)
{
    const auto linear = [](uint32_t channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((pixel >> 16) & 0xFF) + 0.7152 * linear((pixel >> 8) & 0xFF) +
           0.0722 * linear(pixel & 0xFF);
}

// False with the reason when the region's text does not stand out of a
// ground of its own.
bool CheckContrast(const TPicture& picture, int x, int y, int w, int h, double ratio, std::string& why)
{
    std::map<uint32_t, uint64_t> counts;
    uint64_t total = 0;
    for (int row = std::max(y, 0); row < y + h && row < static_cast<int>(picture.height); ++row)
        for (int column = std::max(x, 0); column < x + w && column < static_cast<int>(picture.width); ++column) {
            ++counts[picture.argb[static_cast<size_t>(row) * picture.width + column] & 0xFFFFFF];
            ++total;
        }
    if (total == 0) {
        why = ": outside the picture";
        return false;
    }
    const auto ground = std::max_element(counts.begin(), counts.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    char text[96];
    if (ground->second * 2 < total) {
        std::snprintf(text, sizeof text, ": no plain ground (%06x covers %d%%)", ground->first,
                      int(ground->second * 100 / total));
        why = text;
        return false;
    }
    const double back = Luminance(ground->first);
    double best = 1.0;
    for (const auto& [colour, count] : counts) {
        const double front = Luminance(colour);
        best = std::max(best, (std::max(front, back) + 0.05) / (std::min(front, back) + 0.05));
    }
    if (best < ratio) {
        std::snprintf(text, sizeof text, ": contrast %.2f on %06x", best, ground->first);
        why = text;
        return false;
    }
    return true;
}

bool CheckLine(const TPicture& picture, const std::string& line, std::string& why)
{
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "size") {
        uint32_t width = 0;
        uint32_t height = 0;
        if (!(words >> width >> height)) {
            why = "bad size line";
            return false;
        }
        if (width != picture.width || height != picture.height) {
            why = "size " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
            return false;
        }
        return true;
    }
    if (kind == "region") {
        std::string name;
        std::string hex;
        int x = 0, y = 0, w = 0, h = 0, tolerance = 0;
        if (!(words >> name >> x >> y >> w >> h >> hex >> tolerance) || hex.size() != 6) {
            why = "bad region line";
            return false;
        }
        const long expected = std::strtol(hex.c_str(), nullptr, 16);
        int mean[3];
        if (!MeanColour(picture, x, y, w, h, mean)) {
            why = name + ": outside the picture";
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            const int want = static_cast<int>((expected >> (16 - 8 * i)) & 0xFF);
            if (std::abs(mean[i] - want) > tolerance) {
                char text[64];
                std::snprintf(text, sizeof text, ": mean %02x%02x%02x", mean[0], mean[1], mean[2]);
                why = name + text;
                return false;
            }
        }
        return true;
    }
    if (kind == "contrast") {
        std::string name;
        int x = 0, y = 0, w = 0, h = 0;
        double ratio = 0;
        if (!(words >> name >> x >> y >> w >> h >> ratio)) {
            why = "bad contrast line";
            return false;
        }
        if (CheckContrast(picture, x, y, w, h, ratio, why))
            return true;
        why = name + why;
        return false;
    }
    why = "unknown line \"" + kind + "\"";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: capturecheck CAPTURE.png LAYOUT\n");
        return 2;
    }
    TPicture picture;
    if (!os::ReadPngFile(argv[1], picture.width, picture.height, picture.argb)) {
        std::fprintf(stderr, "capturecheck: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ifstream layout(argv[2]);
    if (!layout) {
        std::fprintf(stderr, "capturecheck: cannot read %s\n", argv[2]);
        return 2;
    }
    int failures = 0;
    std::string line;
    while (std::getline(layout, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::string why;
        if (!CheckLine(picture, line, why)) {
            std::fprintf(stderr, "capturecheck: %s: %s\n", argv[1], why.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
