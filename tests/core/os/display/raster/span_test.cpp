// The vector span functions against the reference pipeline: random states,
// random spans (lengths 0 to 67 at unaligned starts, texel coordinates
// inside, across and far outside the texture), every blend recipe, every
// instruction set this processor runs. The target's bytes must come out
// identical, inside the span and around it.

#include "core/os/display/raster/rasterizer.h"
#include "core/os/display/raster/spanrecipe.h"
#include "core/os/display/raster/spanreference.h"
#include "core/os/display/raster/spantable.h"
#include "core/os/display/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace os;

constexpr int kTargetWidth = 80;
constexpr int kTargetHeight = 4;

const TPixelFormat kColorFormats[] = {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5,
                                      kFormatX1R5G5B5, kFormatA4R4G4B4, kFormatR8G8B8};

struct TIsa {
    const char* name;
    const TSpanTable* table;
};

// The tables this processor can run, SSE2 always.
std::vector<TIsa> Tables()
{
    std::vector<TIsa> out{{"sse2", &SpanTableSse2()}};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        out.push_back({"avx2", &SpanTableAvx2()});
    return out;
}

class TRandom {
public:
    explicit TRandom(uint32_t seed) : mEngine(seed) {}
    uint32_t Next() { return mEngine(); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mEngine); }
    int64_t Int64(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(mEngine); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    template <class T, size_t N> const T& Pick(const T (&items)[N])
    {
        return items[size_t(Int(0, int(N) - 1))];
    }

    // A pixel whose alpha is often exactly 0 or 255, as in sprites.
    uint32_t Pixel()
    {
        const uint32_t rgb = Next() & 0xFFFFFF;
        const int kind = Int(0, 3);
        const uint32_t a = kind == 0 ? 0 : (kind == 1 ? 255 : Next() & 0xFF);
        return (a << 24) | rgb;
    }

private:
    std::mt19937 mEngine;
};

void FillRaw(TSurface& s, TRandom& random, bool runs)
{
    const uint32_t bytes = s.GetFormat().BytesPerPixel();
    for (uint32_t y = 0; y < s.GetHeight(); ++y) {
        uint32_t value = 0;
        for (uint32_t x = 0; x < s.GetWidth(); ++x) {
            // Runs of one value let whole blocks take the 0 and 255 paths.
            if (!runs || random.Chance(20))
                value = random.Pixel();
            std::memcpy(s.Row(y) + size_t(x) * bytes, &value, bytes);
        }
    }
}

struct TCase {
    std::shared_ptr<TSurface> target;
    std::vector<std::shared_ptr<TSurface>> levels;
    TRasterState state;
};

// A state over a fresh target and texture; the recipe is the engine's or a
// random one.
TCase RandomCase(TRandom& random, const TPixelFormat& targetFormat, const TPixelFormat* textureFormat)
{
    TCase c;
    c.target = TSurface::MakeFreeStanding(kTargetWidth, kTargetHeight, targetFormat);
    FillRaw(*c.target, random, false);
    TRasterState& s = c.state;
    s.target = c.target.get();
    s.scissor = c.target->Bounds();
    if (textureFormat) {
        uint32_t w = 1u << random.Int(0, 6);
        uint32_t h = 1u << random.Int(0, 5);
        const int levels = random.Chance(20) ? 2 : 1;
        for (int i = 0; i < levels; ++i) {
            c.levels.push_back(TSurface::MakeFreeStanding(w, h, *textureFormat));
            FillRaw(*c.levels.back(), random, true);
            s.levels.push_back(c.levels.back().get());
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    const uint32_t addresses[] = {kAddressWrap, kAddressMirror, kAddressClamp};
    s.addressU = random.Pick(addresses);
    s.addressV = random.Pick(addresses);
    const uint32_t factors[] = {0xFFFFFFFFu, 0xFF336699u, random.Next(), 0x00FFFFFFu};
    s.textureFactor = random.Pick(factors);
    struct TRecipe {
        uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    };
    const TRecipe recipes[] = {
        {kTopModulate, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaCurrent},
        {kTopModulate, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTFactor, kTaCurrent},
        {kTopModulate, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaCurrent},
        {kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent},
        {kTopSelectArg2, kTaTexture, kTaDiffuse, kTopModulate, kTaTFactor, kTaTexture},
        {kTopSelectArg1, kTaTFactor, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent},
        {kTopModulate, kTaTFactor, kTaTexture, kTopModulate, kTaDiffuse, kTaTexture},
        {kTopSelectArg1, kTaTexture | kTaAlphaReplicate, kTaCurrent, kTopSelectArg1, kTaTFactor, kTaCurrent},
        {kTopModulate, kTaTexture, kTaTexture, kTopSelectArg1, kTaDiffuse | kTaComplement, kTaCurrent},
    };
    const TRecipe& r = random.Chance(60) ? recipes[0] : random.Pick(recipes);
    s.colorOp = r.colorOp, s.colorArg1 = r.colorArg1, s.colorArg2 = r.colorArg2;
    s.alphaOp = r.alphaOp, s.alphaArg1 = r.alphaArg1, s.alphaArg2 = r.alphaArg2;
    s.alphaTest = random.Chance(60);
    s.alphaFunc = uint32_t(random.Int(kCmpNever, kCmpAlways));
    const uint32_t refs[] = {0u, 1u, 128u, 255u, random.Next() & 0xFF};
    s.alphaRef = random.Pick(refs);
    s.blend = random.Chance(80);
    s.srcBlend = uint32_t(random.Int(kBlendZero, kBlendInvSrcAlpha));
    s.destBlend = uint32_t(random.Int(kBlendZero, kBlendInvSrcAlpha));
    if (random.Chance(40))
        s.srcBlend = kBlendSrcAlpha, s.destBlend = kBlendInvSrcAlpha;
    return c;
}

// A span of the case's target with coordinates and colour in one of the
// regimes the device meets, sometimes repeated on the rows below with v
// from `rowV`.
TSpanRow RandomRow(TRandom& random, const TCase& c, const TSpanRecipe& recipe, const TSpanSetup& setup,
                   int64_t* rowV)
{
    TSpanRow row;
    row.count = random.Int(0, 67);
    row.x = random.Int(0, kTargetWidth - row.count);
    row.y = random.Int(0, kTargetHeight - 1);
    if (random.Chance(25)) {
        row.rows = random.Int(1, kTargetHeight - row.y);
        row.rowPitch = c.target->Pitch();
        row.rowV = rowV;
    }
    row.dst = c.target->Row(uint32_t(row.y)) + size_t(row.x) * c.target->GetFormat().BytesPerPixel();
    row.setup = &setup;
    row.linear = random.Chance(50);
    if (recipe.Draw().sample) {
        row.level = &recipe.Level(setup.level);
        const int64_t w = row.level->width * 65536, h = row.level->height * 65536;
        const int64_t centre = 0x8000;
        switch (random.Int(0, 6)) {
        case 0: // a sprite at texel centres
            row.du = 65536;
            row.u = random.Int64(0, 3) * 65536 + centre;
            row.v = random.Int64(0, row.level->height - 1) * 65536 + centre;
            break;
        case 1: // one texel a pixel, between centres
            row.du = 65536;
            row.u = random.Int64(-w, w);
            row.v = random.Int64(-h / 2, h + h / 2);
            break;
        case 2: // scaled along the row
            row.du = random.Int64(-3 * 65536, 3 * 65536);
            row.u = random.Int64(-w, 2 * w);
            row.v = random.Int64(-h / 2, h + h / 2);
            break;
        case 3: // rotated
            row.du = random.Chance(30) ? 65536 : random.Int64(-2 * 65536, 2 * 65536);
            row.dv = random.Int64(-2 * 65536, 2 * 65536);
            row.u = random.Int64(-w, 2 * w);
            row.v = random.Int64(-h, 2 * h);
            break;
        case 4: // far away and fast
            row.du = random.Int64(-(int64_t(1) << 47), int64_t(1) << 47);
            row.dv = random.Int64(-(int64_t(1) << 40), int64_t(1) << 40);
            row.u = random.Int64(-(int64_t(1) << 55), int64_t(1) << 55);
            row.v = random.Int64(-(int64_t(1) << 55), int64_t(1) << 55);
            break;
        case 5: // scaled, from a texel centre
            row.du = random.Int64(-2 * 65536, 2 * 65536);
            row.dv = random.Chance(50) ? 0 : random.Int64(-65536, 65536);
            row.u = random.Int64(-2, row.level->width + 1) * 65536 + centre;
            row.v = random.Int64(-2, row.level->height + 1) * 65536 + centre;
            break;
        default: // texel centres with a rounding error either way
            row.du = 65536 + random.Int(-1, 1);
            row.dv = random.Chance(50) ? 0 : random.Int(-1, 1);
            row.u = random.Int64(0, w) + random.Int(-1, 1);
            row.v = random.Int64(0, h) + random.Int(-1, 1);
            break;
        }
    }
    for (int k = 0; k < row.rows; ++k)
        rowV[k] =
            k == 0 || random.Chance(50) ? row.v + k * 65536 : random.Int64(-(int64_t(1) << 24), 1 << 24);
    row.flat = random.Chance(60);
    if (row.flat) {
        row.color = random.Chance(50) ? 0xFFFFFFFFu : random.Pixel();
    } else {
        for (int k = 0; k < 4; ++k) {
            const bool wild = random.Chance(5);
            row.colorAcc[k] = wild ? random.Int64(-(int64_t(1) << 40), int64_t(1) << 40)
                                   : random.Int64(-20 << 16, 275 << 16) + 0x8000;
            row.colorStep[k] =
                wild ? random.Int64(-(int64_t(1) << 36), int64_t(1) << 36) : random.Int64(-8 << 16, 8 << 16);
        }
    }
    return row;
}

std::vector<uint8_t> Bytes(const TSurface& s)
{
    const size_t size = size_t(s.Pitch()) * s.GetHeight();
    return std::vector<uint8_t>(s.Bits(), s.Bits() + size);
}

void Restore(TSurface& s, const std::vector<uint8_t>& bytes)
{
    std::memcpy(s.Bits(), bytes.data(), bytes.size());
}

// The reference and the span functions of each table, built for a case.
struct TRecipes {
    TSpanRecipe reference;
    std::vector<TIsa> tables = Tables();
    std::vector<TSpanRecipe> recipes;

    explicit TRecipes(const TRasterState& state) : recipes(tables.size())
    {
        reference.Build(state, nullptr);
        for (size_t i = 0; i < tables.size(); ++i)
            recipes[i].Build(state, tables[i].table);
    }
};

// Draws `row` with the reference and with each table from the same target
// bytes, leaving the reference's; false (with a failure) on the first
// difference.
bool RowMatches(TCase& c, const TRecipes& r, const TSpanRow& row, const std::string& what)
{
    const std::vector<uint8_t> before = Bytes(*c.target);
    ReferenceSpan(r.reference.Draw(), row);
    const std::vector<uint8_t> expected = Bytes(*c.target);
    for (size_t i = 0; i < r.tables.size(); ++i) {
        Restore(*c.target, before);
        SpanFunctionFor(r.recipes[i].Draw(), row, false)(r.recipes[i].Draw(), row);
        if (Bytes(*c.target) != expected) {
            ADD_FAILURE() << what << ", " << r.tables[i].name << ": span of " << row.count << " x "
                          << row.rows << " at (" << row.x << ", " << row.y << "), u " << row.u << " du "
                          << row.du << " v " << row.v << " dv " << row.dv
                          << (row.linear ? " linear" : " point") << (row.flat ? " flat" : " varying")
                          << ", test " << c.state.alphaTest << " func " << c.state.alphaFunc << " ref "
                          << c.state.alphaRef << ", blend " << c.state.blend << " " << c.state.srcBlend << "/"
                          << c.state.destBlend;
            return false;
        }
    }
    Restore(*c.target, expected);
    return true;
}

// Draws `rows` random spans of the case with the reference and with each
// table; false (with a failure) on the first difference.
bool SameAsReference(TRandom& random, TCase& c, int rows, const std::string& what)
{
    const TRecipes recipes(c.state);
    TSpanSetup setup{};
    setup.level = c.state.levels.empty() ? 0 : random.Int(0, int(c.state.levels.size()) - 1);
    for (int n = 0; n < rows; ++n) {
        int64_t rowV[kTargetHeight];
        const TSpanRow row = RandomRow(random, c, recipes.reference, setup, rowV);
        if (!RowMatches(c, recipes, row, what))
            return false;
    }
    return true;
}

TEST(SpanFunctions, RandomStatesAndSpansMatchTheReference)
{
    TRandom random(20240611);
    for (int n = 0; n < 1500; ++n) {
        const TPixelFormat& target = random.Pick(kColorFormats);
        const TPixelFormat& texture = random.Pick(kColorFormats);
        TCase c = RandomCase(random, target, random.Chance(85) ? &texture : nullptr);
        if (!SameAsReference(random, c, 8, "case " + std::to_string(n)))
            return;
    }
}

TEST(SpanFunctions, EveryBlendRecipeMatchesTheReference)
{
    TRandom random(77);
    const TPixelFormat targets[] = {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5, kFormatA4R4G4B4};
    const TPixelFormat* textures[] = {nullptr, &kFormatA8R8G8B8, &kFormatX8R8G8B8, &kFormatA4R4G4B4,
                                      &kFormatR5G6B5};
    struct TTest {
        bool on;
        uint32_t func, ref;
    } const tests[] = {{false, kCmpAlways, 0}, {true, kCmpGreaterEqual, 1}, {true, kCmpNotEqual, 128}};
    for (uint32_t src = 0; src <= kBlendInvSrcAlpha; ++src)
        for (uint32_t dest = kBlendZero; dest <= kBlendInvSrcAlpha; ++dest) {
            if (src == 0 && dest != kBlendZero)
                continue; // blending off once
            for (const TPixelFormat& target : targets)
                for (const TPixelFormat* texture : textures)
                    for (const TTest& test : tests) {
                        TCase c = RandomCase(random, target, texture);
                        TRasterState& s = c.state;
                        s.blend = src != 0;
                        s.srcBlend = src ? src : kBlendOne;
                        s.destBlend = dest;
                        s.alphaTest = test.on;
                        s.alphaFunc = test.func;
                        s.alphaRef = test.ref;
                        s.colorOp = s.alphaOp = kTopModulate;
                        s.colorArg1 = s.alphaArg1 = kTaTexture;
                        s.colorArg2 = s.alphaArg2 = kTaCurrent;
                        const std::string what = "blend " + std::to_string(src) + "/" + std::to_string(dest) +
                                                 " target " + FormatName(target);
                        if (!SameAsReference(random, c, 4, what))
                            return;
                    }
        }
}

// Rectangles of spans one texel a pixel along texel rows, as sprites
// drawn 1:1 come, take each row straight from its v where the whole span
// lies inside the texture. Around that: spans ending on the last texel or
// one past it, starting on the first or one before it, with and without a
// tail shorter than a block, rows above, inside and below the texture, on
// texel centres and off them (where the filter weighs two texels), for
// each texel format, filter, addressing and the sprite's blends.
TEST(SpanFunctions, RectangleRowsAtOneTexelAPixelMatchTheReference)
{
    constexpr int64_t kOne = 65536, kCentre = 0x8000;
    constexpr uint32_t kTexWidth = 32, kTexHeight = 4;
    struct TRows {
        const char* what;
        int64_t u;
        int count;
        int64_t v[kTargetHeight];
    } const cases[] = {
        {"whole rows", kCentre, 32, {kCentre, kOne + kCentre, 2 * kOne + kCentre, 3 * kOne + kCentre}},
        {"ending on the last texel",
         8 * kOne + kCentre,
         24,
         {kCentre, kOne + kCentre, kCentre, kOne + kCentre}},
        {"ending one past it", 9 * kOne + kCentre, 24, {kCentre, kOne + kCentre, kCentre, kOne + kCentre}},
        {"starting one before the first", kCentre - kOne, 17, {kCentre, kOne + kCentre, kCentre, kCentre}},
        {"with a tail", 2 * kOne + kCentre, 13, {kCentre, kOne + kCentre, 2 * kOne + kCentre, kCentre}},
        {"shorter than a block", kCentre, 5, {kCentre, kOne + kCentre, 2 * kOne + kCentre, kCentre}},
        {"rows outside", kCentre, 16, {kCentre, kCentre - kOne, 4 * kOne + kCentre, 3 * kOne + kCentre}},
        {"rows between centres",
         kCentre,
         16,
         {kCentre + 0x100, kOne + kCentre, 2 * kOne + 0x7F00, 3 * kOne + kCentre}},
        {"between centres along u",
         kCentre + 0x100,
         16,
         {kCentre, kOne + kCentre, 2 * kOne + kCentre, kCentre}},
        {"on texel corners", 0, 16, {0, kOne, 3 * kOne, 4 * kOne - 1}},
    };
    const TPixelFormat textures[] = {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5, kFormatA4R4G4B4};
    const TPixelFormat targets[] = {kFormatX8R8G8B8, kFormatA8R8G8B8, kFormatR5G6B5};
    TRandom random(512);
    for (const TPixelFormat& texture : textures)
        for (const TPixelFormat& target : targets)
            for (const bool tested : {true, false}) {
                TCase c = RandomCase(random, target, nullptr);
                c.levels.push_back(TSurface::MakeFreeStanding(kTexWidth, kTexHeight, texture));
                FillRaw(*c.levels.back(), random, true);
                TRasterState& s = c.state;
                s.levels = {c.levels.back().get()};
                s.colorOp = s.alphaOp = kTopModulate;
                s.colorArg1 = s.alphaArg1 = kTaTexture;
                s.colorArg2 = s.alphaArg2 = kTaCurrent;
                s.alphaTest = tested;
                s.alphaFunc = kCmpGreaterEqual;
                s.alphaRef = 1;
                s.blend = true;
                s.srcBlend = kBlendSrcAlpha;
                s.destBlend = kBlendInvSrcAlpha;
                for (const uint32_t address : {kAddressClamp, kAddressWrap}) {
                    s.addressU = s.addressV = address;
                    const TRecipes recipes(s);
                    TSpanSetup setup{};
                    for (const TRows& rows : cases)
                        for (const bool linear : {false, true})
                            for (const uint32_t color : {0xFFFFFFFFu, 0xC080FF40u}) {
                                TSpanRow row;
                                row.x = 3;
                                row.count = rows.count;
                                row.rows = kTargetHeight;
                                row.rowPitch = c.target->Pitch();
                                row.rowV = rows.v;
                                row.v = rows.v[0];
                                row.u = rows.u;
                                row.du = kOne;
                                row.dst = c.target->Row(0) + size_t(row.x) * target.BytesPerPixel();
                                row.setup = &setup;
                                row.level = &recipes.reference.Level(0);
                                row.linear = linear;
                                row.color = color;
                                const std::string what =
                                    std::string(rows.what) + ", texture " + FormatName(texture) +
                                    ", target " + FormatName(target) + ", address " + std::to_string(address);
                                if (!RowMatches(c, recipes, row, what))
                                    return;
                            }
                }
            }
}

// The whole of a 256 x 256 texture selected as it is and blended onto a
// target of its size by `destBlend` (source factor: source alpha).
TRasterState TextureBlendedOnto(TSurface& target, TSurface& texture, uint32_t destBlend)
{
    TRasterState s;
    s.target = &target;
    s.scissor = target.Bounds();
    s.levels = {&texture};
    s.colorOp = s.alphaOp = kTopSelectArg1;
    s.colorArg1 = s.alphaArg1 = kTaTexture;
    s.blend = true;
    s.srcBlend = kBlendSrcAlpha;
    s.destBlend = destBlend;
    return s;
}

// Draws that texture 1:1 over the target, a span a row.
void DrawTextureRows(const TSpanRecipe& recipe, TSurface& target)
{
    TSpanSetup setup{};
    for (int y = 0; y < 256; ++y) {
        TSpanRow row;
        row.y = y;
        row.count = 256;
        row.dst = target.Row(uint32_t(y));
        row.setup = &setup;
        row.level = &recipe.Level(0);
        row.u = 0x8000;
        row.v = int64_t(y) * 65536 + 0x8000;
        row.du = 65536;
        SpanFunctionFor(recipe.Draw(), row, false)(recipe.Draw(), row);
    }
}

// Every raw value of each 16-bit format, read as texels and blended as
// target pixels, goes through the vector decoder and encoder.
TEST(SpanFunctions, EverySixteenBitValueMatchesTheCodec)
{
    for (const TPixelFormat& format : {kFormatR5G6B5, kFormatX1R5G5B5, kFormatA4R4G4B4}) {
        SCOPED_TRACE(FormatName(format));
        std::shared_ptr<TSurface> texture = TSurface::MakeFreeStanding(256, 256, format);
        std::shared_ptr<TSurface> target = TSurface::MakeFreeStanding(256, 256, format);
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 256; ++x) {
                const uint16_t raw = uint16_t(y * 256 + x);
                const uint16_t flipped = uint16_t(~raw);
                std::memcpy(texture->Row(y) + 2 * x, &raw, 2);
                std::memcpy(target->Row(y) + 2 * x, &flipped, 2);
            }
        const TRasterState s = TextureBlendedOnto(*target, *texture, kBlendInvSrcColor);
        TSpanRecipe reference;
        reference.Build(s, nullptr);
        const std::vector<uint8_t> before = Bytes(*target);
        DrawTextureRows(reference, *target);
        const std::vector<uint8_t> expected = Bytes(*target);
        for (const TIsa& isa : Tables()) {
            Restore(*target, before);
            TSpanRecipe recipe;
            recipe.Build(s, isa.table);
            DrawTextureRows(recipe, *target);
            EXPECT_TRUE(Bytes(*target) == expected) << isa.name;
        }
    }
}

// Source over target for every source colour byte, source alpha and
// target byte (the texture holds every colour and alpha pair, the passes
// every target byte, each channel a third of them), through the plain-row
// path the game's sprites take: the one-product division the kernels use
// must land on the reference's rounding everywhere.
TEST(SpanFunctions, SourceOverEveryColourAlphaAndTargetByteMatchesTheReference)
{
    struct TBlendCase {
        const TPixelFormat& target;
        bool alphaTest;
    } const cases[] = {{kFormatA8R8G8B8, false}, {kFormatX8R8G8B8, true}};
    std::shared_ptr<TSurface> texture = TSurface::MakeFreeStanding(256, 256, kFormatA8R8G8B8);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const uint32_t texel = y << 24 | x << 16 | x << 8 | x;
            std::memcpy(texture->Row(y) + 4 * x, &texel, 4);
        }
    constexpr uint32_t kPasses = 86; // three channels x 86 passes cover every byte
    for (const TBlendCase& c : cases) {
        SCOPED_TRACE(std::string(FormatName(c.target)) + (c.alphaTest ? " tested" : ""));
        std::shared_ptr<TSurface> target = TSurface::MakeFreeStanding(256, 256, c.target);
        TRasterState s = TextureBlendedOnto(*target, *texture, kBlendInvSrcAlpha);
        s.alphaTest = c.alphaTest;
        s.alphaFunc = kCmpGreaterEqual;
        s.alphaRef = 1;
        // The reference first, then each table.
        const std::vector<TIsa> tables = Tables();
        std::vector<TSpanRecipe> recipes(1 + tables.size());
        for (size_t r = 0; r < recipes.size(); ++r)
            recipes[r].Build(s, r == 0 ? nullptr : tables[r - 1].table);
        for (uint32_t pass = 0; pass < kPasses; ++pass) {
            const uint32_t d = pass;
            const uint32_t ground = (d + 43) % 256 << 24 | (d + 172) % 256 << 16 | (d + 86) << 8 | d;
            std::vector<uint8_t> expected;
            for (size_t r = 0; r < recipes.size(); ++r) {
                for (uint32_t y = 0; y < 256; ++y)
                    for (uint32_t x = 0; x < 256; ++x)
                        std::memcpy(target->Row(y) + 4 * x, &ground, 4);
                DrawTextureRows(recipes[r], *target);
                if (r == 0)
                    expected = Bytes(*target);
                else if (Bytes(*target) != expected)
                    return ADD_FAILURE() << tables[r - 1].name << ", target bytes " << d;
            }
        }
    }
}

} // namespace
