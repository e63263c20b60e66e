/*
 * Judges one line of a screen layout against a captured ARGB picture, choosing the test by the
 * line's first word. "size" compares dimensions, and "region" compares the mean colour per
 * channel. "contrast" takes the dominant colour as ground and finds the strongest luminance ratio
 * any colour reaches against it. "clear" and "middle" require every pixel of a box to be a blend
 * of its row's dominant colour and a given text colour, with enough text kept off the box's edges;
 * "middle" also requires the text to be centred vertically. The helpers return reasons that start
 * with ": ", and CheckLayoutLine puts the region's name in front.
 */
#include "tools/harness/capturelayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace harness {

namespace {

// Mean of each channel over the rectangle (clipped to the picture).
bool MeanColour(const TCapture& picture, int x, int y, int w, int h, int mean[3])
{
    // Sums are kept in 64 bits, and the mean is truncated. Only pixels inside the picture count,
    // so a region hanging off an edge is averaged over its visible part.
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count = 0;
    for (int row = std::max(y, 0); row < y + h && row < static_cast<int>(picture.height); ++row) {
        for (int column = std::max(x, 0); column < x + w && column < static_cast<int>(picture.width);
             ++column) {
            const uint32_t pixel = picture.argb[static_cast<size_t>(row) * picture.width + column];
            // Bits 16-23, 8-15 and 0-7 hold red, green and blue; alpha is ignored.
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
    // Each channel is taken off the sRGB curve before weighting, which gives a relative luminance
    // from 0 for black to 1 for white.
    const auto linear = [](uint32_t channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((pixel >> 16) & 0xFF) + 0.7152 * linear((pixel >> 8) & 0xFF) +
           0.0722 * linear(pixel & 0xFF);
}

// False with the reason when the region's text does not stand out of a
// ground of its own.
bool CheckContrast(const TCapture& picture, int x, int y, int w, int h, double ratio, std::string& why)
{
    std::map<uint32_t, uint64_t> counts;
    uint64_t total = 0;
    for (int row = std::max(y, 0); row < y + h && row < static_cast<int>(picture.height); ++row)
        for (int column = std::max(x, 0); column < x + w && column < static_cast<int>(picture.width);
             ++column) {
            // Colours are counted without alpha, so pixels that differ only in alpha share one
            // count.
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
    // The most common colour must cover at least half the region to count as ground. Example: 49
    // of 100 pixels fails with 49%.
    if (ground->second * 2 < total) {
        std::snprintf(text, sizeof text, ": no plain ground (%06x covers %d%%)", ground->first,
                      int(ground->second * 100 / total));
        why = text;
        return false;
    }
    const double back = Luminance(ground->first);
    // best starts at 1, the ground against itself, and takes the largest ratio over every colour
    // present, so one pixel of a strong colour can pass. Example: black on white gives (1 + 0.05)
    // / (0 + 0.05) = 21.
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

uint32_t PixelAt(const TCapture& picture, int x, int y)
{
    // No bounds check here; CheckClear tests that its region lies inside the picture before
    // reading.
    return picture.argb[static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)] & 0xFFFFFF;
}

double Channel(uint32_t colour, int i)
{
    // An i of 0, 1 or 2 picks red, green or blue.
    return double((colour >> (16 - 8 * i)) & 0xFF);
}

// How far `pixel` lies from every blend of `ground` and `text` (the largest
// channel difference from the nearest), and how much of the text it holds:
// 0 the ground, 1 the text.
double BlendDistance(uint32_t pixel, uint32_t ground, uint32_t text, double& share)
{
    const auto distance = [&](double s) {
        double most = 0;
        for (int i = 0; i < 3; ++i) {
            const double blend = Channel(ground, i) + s * (Channel(text, i) - Channel(ground, i));
            most = std::max(most, std::abs(Channel(pixel, i) - blend));
        }
        return most;
    };
    // The largest difference is convex in the blend: narrowed down by thirds.
    double low = 0, high = 1;
    // Forty steps shrink the interval by (2/3)^40, about 9e-8 of the blend range.
    for (int step = 0; step < 40; ++step) {
        const double a = low + (high - low) / 3;
        const double b = high - (high - low) / 3;
        if (distance(a) <= distance(b))
            high = b;
        else
            low = a;
    }
    // The share by the nearest point of the line, which a channel that is
    // the same in ground and text cannot make ambiguous.
    double along = 0, length = 0;
    for (int i = 0; i < 3; ++i) {
        const double step = Channel(text, i) - Channel(ground, i);
        along += (Channel(pixel, i) - Channel(ground, i)) * step;
        length += step * step;
    }
    // With ground and text the same colour, the line is a single point and the share is 1, so any
    // close pixel counts as text. Example: ground 000000, text ffffff and pixel 808080 project to
    // 128/255, about 0.502, which counts as a letter.
    share = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 1.0;
    return distance((low + high) / 2);
}

// False with the reason when anything but the text and its ground shows in
// the region, or the text is missing or reaches the region's edge. `top`
// and `bottom` get the first and the last row that holds a letter.
bool CheckClear(const TCapture& picture, int x, int y, int w, int h, uint32_t text, int tolerance,
                std::string& why, int& top, int& bottom)
{
    top = -1;
    bottom = -1;
    // The whole region must lie inside the picture, unlike the clipping checks, because PixelAt
    // reads without bounds. A box under three pixels wide or high has no interior off its edges.
    if (w < 3 || h < 3 || x < 0 || y < 0 || x + w > int(picture.width) || y + h > int(picture.height)) {
        why = ": not inside the picture";
        return false;
    }
    int strays = 0, letters = 0;
    int strayX = 0, strayY = 0, edgeX = -1, edgeY = -1;
    uint32_t stray = 0;
    for (int row = y; row < y + h; ++row) {
        std::map<uint32_t, int> counts;
        for (int column = x; column < x + w; ++column)
            ++counts[PixelAt(picture, column, row)];
        // The ground is chosen per row, so a background that changes from row to row is allowed.
        // max_element keeps the first of equal counts, which is the lowest colour value.
        const uint32_t ground =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        for (int column = x; column < x + w; ++column) {
            const uint32_t pixel = PixelAt(picture, column, row);
            double share = 0;
            if (BlendDistance(pixel, ground, text, share) > tolerance) {
                // Every stray is counted, but only the first in row order is kept for the message.
                if (strays++ == 0) {
                    stray = pixel;
                    strayX = column;
                    strayY = row;
                }
                continue;
            }
            // Pixels nearer the ground than the text count as ground, which keeps faint blends out
            // of the letter count and the edge test.
            if (share < 0.5)
                continue;
            ++letters;
            if (top < 0)
                top = row;
            bottom = row;
            const bool edge = row == y || row == y + h - 1 || column == x || column == x + w - 1;
            if (edge && edgeX < 0) {
                edgeX = column;
                edgeY = row;
            }
        }
    }
    char reason[128];
    // Strays are reported first, then too little text, then text on the border. Example: a 100 by
    // 20 box needs at least 4 letter pixels, since 3 × 500 < 2000.
    if (strays > 0)
        std::snprintf(reason, sizeof reason,
                      ": %d pixels are neither the text nor its ground, the first %06x at %d %d", strays,
                      stray, strayX, strayY);
    else if (letters == 0 || letters * 500 < w * h)
        std::snprintf(reason, sizeof reason, ": no text of %06x (%d pixels)", text, letters);
    else if (edgeX >= 0)
        std::snprintf(reason, sizeof reason, ": the text reaches the edge at %d %d", edgeX, edgeY);
    else
        return true;
    why = reason;
    return false;
}

} // namespace

bool CheckLayoutLine(const TCapture& picture, const std::string& line, std::string& why)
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
            // The reason gives the capture's own size.
            why = "size " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
            return false;
        }
        return true;
    }
    if (kind == "region") {
        std::string name;
        std::string hex;
        int x = 0, y = 0, w = 0, h = 0, tolerance = 0;
        // The colour must be six hex digits, red first, and tolerance is the largest allowed
        // difference per channel of the truncated means. Example: expected 336699 with mean 35 66
        // 99 and tolerance 2 passes.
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
        // CheckContrast's reasons begin with ": ", so the name reads as their subject.
        why = name + why;
        return false;
    }
    if (kind == "clear" || kind == "middle") {
        std::string name;
        std::string hex;
        int x = 0, y = 0, w = 0, h = 0, tolerance = 0;
        if (!(words >> name >> x >> y >> w >> h >> hex >> tolerance) || hex.size() != 6) {
            why = "bad " + kind + " line";
            return false;
        }
        const auto text = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
        int top = 0, bottom = 0;
        // top and bottom come back as the first and last rows that hold text; the check fails
        // before they are used when there is no text.
        if (!CheckClear(picture, x, y, w, h, text, tolerance, why, top, bottom)) {
            why = name + why;
            return false;
        }
        const int above = top - y;
        const int below = y + h - 1 - bottom;
        // Blank rows above and below the text may differ by at most one. Example: y 10, h 20 and
        // text rows 14 to 24 give 4 above and 5 below, which passes.
        if (kind == "middle" && std::abs(above - below) > 1) {
            why = name + ": " + std::to_string(above) + " rows above the text, " + std::to_string(below) +
                  " below";
            return false;
        }
        return true;
    }
    // Any other first word fails here, including the empty word of a blank line.
    why = "unknown line \"" + kind + "\"";
    return false;
}

} // namespace harness
