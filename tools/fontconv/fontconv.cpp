// Converts a TrueType (or other FreeType-readable) font into an "MVC4"
// vector font image:
//   fontconv <font file> <out.mvec> [<out.cpp> <symbol>]
// The optional C++ source holds the same image as the byte array <symbol>
// with its size in <symbol>Size, for fonts compiled into the program.
//
// Outlines are read unhinted in the font's design units and scaled to
// kUnitsPerEm units per em, stored in 1/128 units with y growing downward.
// Glyphs are taken for the code ranges of the engine's default character
// set that the font has; each record carries the exact bounding box of its
// outline and its advance. Identical outlines are stored once. Outputs are
// written to a temporary name and renamed, so parallel builds that make the
// same file never see half of one.

#include "glyphpath.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kUnitsPerEm = 128.0;
constexpr double kSubUnits = 128.0;
// How far three chords of a curve may stray, in ems: 0.15 pixels at 100
// pixels to the em.
constexpr double kFlatness = 0.0015;

struct TRange {
    uint32_t first, last;
};
constexpr TRange kRanges[] = {{32, 126},    {161, 255},   {710, 710},   {732, 732},
                              {8206, 8231}, {8234, 8303}, {8352, 8399}, {8448, 8579}};

struct TDecomposer {
    TGlyphPath path;
    double scale = 1;
    TPoint at;

    TPoint Map(const FT_Vector* v) const { return {double(v->x) * scale, -double(v->y) * scale}; }
};

int MoveTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<TDecomposer*>(user);
    d->at = d->Map(to);
    d->path.contours.push_back({d->at, {}});
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<TDecomposer*>(user);
    d->at = d->Map(to);
    d->path.contours.back().segments.push_back({false, {}, d->at});
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<TDecomposer*>(user);
    d->at = d->Map(to);
    d->path.contours.back().segments.push_back({true, d->Map(control), d->at});
    return 0;
}

// A cubic as quadratics: halves until the one quadratic through the
// cubic's ends whose control meets both tangents lies within the flatness.
void CubicInto(TDecomposer& d, TPoint p0, TPoint c1, TPoint c2, TPoint p3, double tolerance, int depth)
{
    const double ex = p3.x - 3 * c2.x + 3 * c1.x - p0.x;
    const double ey = p3.y - 3 * c2.y + 3 * c1.y - p0.y;
    if (depth >= 10 || std::hypot(ex, ey) * std::sqrt(3.0) / 36.0 <= tolerance) {
        const TPoint q{(3 * (c1.x + c2.x) - p0.x - p3.x) / 4, (3 * (c1.y + c2.y) - p0.y - p3.y) / 4};
        d.path.contours.back().segments.push_back({true, q, p3});
        return;
    }
    auto mid = [](TPoint a, TPoint b) { return TPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    const TPoint a = mid(p0, c1), b = mid(c1, c2), c = mid(c2, p3);
    const TPoint ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    CubicInto(d, p0, a, ab, m, tolerance, depth + 1);
    CubicInto(d, m, bc, c, p3, tolerance, depth + 1);
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<TDecomposer*>(user);
    const TPoint from = d->at;
    d->at = d->Map(to);
    CubicInto(*d, from, d->Map(c1), d->Map(c2), d->at, kFlatness * kUnitsPerEm * kSubUnits / 4, 0);
    return 0;
}

struct TRecord {
    uint32_t code;
    TEncodedGlyph glyph;
    int16_t advance;
    uint32_t offset = 0;
};

void Put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(uint8_t(uint32_t(v) & 0xFF));
    out.push_back(uint8_t((uint32_t(v) >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

bool WriteAtomically(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "fontconv: cannot write %s\n", temp.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "fontconv: cannot write %s\n", path.c_str());
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string CppSource(const std::vector<uint8_t>& image, const std::string& symbol, const char* fontPath)
{
    std::string s = "// Made by fontconv from " + std::string(fontPath) + "; do not edit.\n";
    s += "#include <cstddef>\n#include <cstdint>\n\n";
    s += "extern const uint8_t " + symbol + "[] = {";
    for (size_t i = 0; i < image.size(); ++i) {
        s += (i % 16 == 0) ? "\n    " : " ";
        s += std::to_string(image[i]) + ",";
    }
    s += "\n};\nextern const size_t " + symbol + "Size = " + std::to_string(image.size()) + ";\n";
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: fontconv <font file> <out.mvec> [<out.cpp> <symbol>]\n");
        return 1;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontconv: FreeType does not start\n");
        return 1;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, argv[1], 0, &face) != 0 || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        std::fprintf(stderr, "fontconv: %s is not a scalable font\n", argv[1]);
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }
    const double scale = kUnitsPerEm * kSubUnits / double(face->units_per_EM);
    const double tolerance = kFlatness * kUnitsPerEm * kSubUnits;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &MoveTo;
    funcs.line_to = &LineTo;
    funcs.conic_to = &ConicTo;
    funcs.cubic_to = &CubicTo;

    std::vector<TRecord> records;
    int missing = 0, mended = 0, unmended = 0, dropped = 0;
    for (const TRange& range : kRanges) {
        for (uint32_t code = range.first; code <= range.last; ++code) {
            const FT_UInt index = FT_Get_Char_Index(face, code);
            if (index == 0) {
                ++missing;
                continue;
            }
            if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
                ++dropped;
                continue;
            }
            TDecomposer d;
            d.scale = scale;
            if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &d) != 0) {
                ++dropped;
                continue;
            }
            SplitCurves(d.path, tolerance);
            bool ok = true;
            const std::vector<int> second = ChooseSecondGroup(d.path, ok);
            mended += second.empty() ? 0 : 1;
            unmended += ok ? 0 : 1;
            TRecord record{code, {}, 0};
            const double advance = std::nearbyint(double(face->glyph->metrics.horiAdvance) * scale);
            if (!EncodeGlyph(d.path, second, record.glyph) || advance > 32767.0 || advance < -32768.0) {
                std::fprintf(stderr, "fontconv: U+%04X does not fit 16-bit coordinates, left out\n", code);
                ++dropped;
                continue;
            }
            record.advance = int16_t(advance);
            records.push_back(std::move(record));
        }
    }
    const long unitsPerEm = face->units_per_EM;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (records.empty() || records.size() > 65535) {
        std::fprintf(stderr, "fontconv: %zu glyphs cannot make a font\n", records.size());
        return 1;
    }

    // Header, records, then the outlines, each distinct one once.
    std::vector<uint8_t> outlines;
    std::map<std::string, uint32_t> stored;
    const uint32_t base = uint32_t(12 + 18 * records.size());
    for (TRecord& r : records) {
        const std::string key(r.glyph.outline.begin(), r.glyph.outline.end());
        auto [it, added] = stored.try_emplace(key, base + uint32_t(outlines.size()));
        if (added)
            outlines.insert(outlines.end(), r.glyph.outline.begin(), r.glyph.outline.end());
        r.offset = it->second;
    }
    std::vector<uint8_t> image{'M', 'V', 'C', '4'};
    Put16(image, int(records.size()));
    // Not read by the engine: the units per em, and the source's.
    Put16(image, int(kUnitsPerEm));
    Put16(image, int(unitsPerEm));
    Put16(image, 0);
    for (const TRecord& r : records) {
        Put32(image, r.code);
        for (int16_t v : {r.glyph.left, r.glyph.right, r.glyph.top, r.glyph.bottom, r.advance})
            Put16(image, v);
        Put32(image, r.offset);
    }
    image.insert(image.end(), outlines.begin(), outlines.end());

    std::printf("fontconv: %s: %zu glyphs, %zu bytes (%d codes absent, %d overlaps regrouped%s%s)\n", argv[1],
                records.size(), image.size(), missing, mended,
                unmended ? ", some overlaps left as they are" : "", dropped ? ", some glyphs left out" : "");
    if (!WriteAtomically(argv[2], std::string(image.begin(), image.end())))
        return 1;
    if (argc == 5 && !WriteAtomically(argv[3], CppSource(image, argv[4], argv[1])))
        return 1;
    return 0;
}
