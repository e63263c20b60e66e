#pragma once
// Shared pieces of the font and drawer tests: outline and font image
// builders, a drawing device that records the drawer's lines (and can
// stand in for a driver's line rule during calibration), and a fixture
// with the real software display.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/display/vertexsource.h"
#include "core/graphics/fonts/outlinecommands.h"
#include "core/graphics/fonts/vecdrawdevice.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/os/display/displayconfig.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hmtest {

// Outline command streams; coordinates in font units.
class TOutline {
public:
    TOutline& Move(float x, float y) { return Op(kOutlineMoveTo, {x, y}); }
    TOutline& Line(float x, float y) { return Op(kOutlineLineTo, {x, y}); }
    TOutline& Curve(float cx, float cy, float x, float y) { return Op(kOutlineCurveTo, {cx, cy, x, y}); }
    TOutline& Fill(uint8_t n)
    {
        bytes.push_back(kOutlineFill);
        bytes.push_back(n);
        return *this;
    }
    TOutline& Colour(uint8_t r, uint8_t g, uint8_t b)
    {
        bytes.insert(bytes.end(), {kOutlineColour, r, g, b});
        return *this;
    }
    TOutline& Raw(uint8_t byte)
    {
        bytes.push_back(byte);
        return *this;
    }
    TOutline& End() { return Raw(kOutlineEnd); }
    // A closed axis-aligned rectangle filled in the text colour.
    TOutline& Rect(float x0, float y0, float x1, float y1)
    {
        return Move(x0, y0).Fill(1).Line(x1, y0).Line(x1, y1).Line(x0, y1).Line(x0, y0);
    }
    const uint8_t* Data() const { return bytes.data(); }

    std::vector<uint8_t> bytes;

private:
    TOutline& Op(uint8_t command, std::initializer_list<float> values)
    {
        bytes.push_back(command);
        for (float v : values) {
            const auto raw = uint16_t(int16_t(std::lround(v * 128.0f)));
            bytes.push_back(uint8_t(raw & 0xFF));
            bytes.push_back(uint8_t(raw >> 8));
        }
        return *this;
    }
};

// "MVC4" images from glyph records (metrics in font units).
struct TGlyphSpec {
    uint32_t code;
    float left, right, top, bottom, advance;
    std::vector<uint8_t> outline{kOutlineEnd};
};

inline std::vector<uint8_t> MakeFontImage(const std::vector<TGlyphSpec>& glyphs)
{
    std::vector<uint8_t> image{'M', 'V', 'C', '4', uint8_t(glyphs.size()), uint8_t(glyphs.size() >> 8), 0, 0,
                               0,   0,   0,   0};
    auto put16 = [&image](float units) {
        const auto raw = uint16_t(int16_t(std::lround(units * 128.0f)));
        image.push_back(uint8_t(raw & 0xFF));
        image.push_back(uint8_t(raw >> 8));
    };
    auto put32 = [&image](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image.push_back(uint8_t(v >> (8 * i)));
    };
    uint32_t offset = uint32_t(12 + 18 * glyphs.size());
    for (const TGlyphSpec& g : glyphs) {
        put32(g.code);
        for (float v : {g.left, g.right, g.top, g.bottom, g.advance})
            put16(v);
        put32(offset);
        offset += uint32_t(g.outline.size());
    }
    for (const TGlyphSpec& g : glyphs)
        image.insert(image.end(), g.outline.begin(), g.outline.end());
    return image;
}

// One drawn line: pixels from x0 to x1 (exclusive) on a row, as the drawer
// meant them (its line offsets taken off again), with its colour.
struct TDrawnLine {
    int x0, x1, row;
    uint32_t argb;
    bool operator==(const TDrawnLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TDrawnLine& l)
{
    return out << "{" << l.x0 << ".." << l.x1 << " row " << l.row << " " << std::hex << l.argb << std::dec
               << "}";
}

// Records the drawer's lines. For calibration it also keeps an 800 x 512
// picture into which a line rule, when set, lights pixels.
class TRecordingDevice : public TVecDrawDevice {
public:
    // Offsets the drawer adds, taken off again when lines are recorded.
    float startOffset = 0, endOffset = 0, yOffset = 0;
    std::vector<TDrawnLine> lines;
    std::vector<int> batchSizes;
    int textureCleared = 0;

    // The calibration side: whether the scratch picture can be made and
    // the pass started, the rule that lights its pixels (x0, x1, y of the
    // line as drawn, its colour, the batch's vertex count), and what
    // happened.
    bool canCreate = true;
    bool canBegin = true;
    std::function<void(float x0, float x1, float y, uint32_t argb, int batch)> lineRule;
    int created = 0;
    std::vector<std::vector<int>> strips;
    std::vector<uint8_t> picture;
    bool inPass = false;

    void ClearTexture() override { ++textureCleared; }
    void DrawLines(const TVertexSource& source) override
    {
        const auto* v = static_cast<const TVectorVertex*>(source.GetVertices());
        batchSizes.push_back(source.GetCount());
        for (int i = 0; i + 1 < source.GetCount(); i += 2) {
            if (inPass && lineRule)
                lineRule(v[i].x, v[i + 1].x, v[i].y, v[i].diffuse, source.GetCount());
            lines.push_back(TDrawnLine{int(std::lround(v[i].x - startOffset)),
                                       int(std::lround(v[i + 1].x - endOffset)),
                                       int(std::lround(v[i].y - yOffset)), v[i].diffuse});
        }
    }
    bool CreateTestTarget(int width, int height) override
    {
        if (!canCreate)
            return false;
        ++created;
        picture.assign(size_t(width) * size_t(height) * 4, 0);
        return true;
    }
    bool BeginTestPass(const int* strip) override
    {
        strips.push_back({strip[0], strip[1], strip[2], strip[3]});
        inPass = canBegin;
        return canBegin;
    }
    void EndTestPass() override { inPass = false; }
    bool LockTestTarget(uint8_t*& pixels, int& width, int& height, int& pitchBytes) override
    {
        pixels = picture.data();
        width = 800;
        height = 512;
        pitchBytes = 800 * 4;
        return true;
    }
    void UnlockTestTarget() override {}
    void ReleaseTestTarget(const int* strip) override
    {
        strips.push_back({strip[0], strip[1], strip[2], strip[3]});
    }

    // Lights a pixel of the picture in a grey of `value`.
    void Light(int x, int y, uint8_t value)
    {
        if (x < 0 || y < 0 || x >= 800 || y >= 512)
            return;
        uint8_t* p = &picture[(size_t(y) * 800 + size_t(x)) * 4];
        p[0] = p[1] = p[2] = value;
        p[3] = 255;
    }
};

// The real software display, 800 x 600 windowed, with real textures.
class SoftwareDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsMap().clear();
        InstallRendererTextures();
        TDrawState::Destroy();
        state = TDrawState::Get();
        GetRenderer()->GetContext().SetDisplayConfig(os::MakeDefaultDisplayConfig());
        GetRenderer()->SetDisplay(800, 600, false, false, true, false);
        ASSERT_TRUE(GetRenderer()->IsDisplayReady());
    }
    void TearDown() override
    {
        TDrawState::Destroy();
        UninstallRendererTextures();
        SettingsMap().clear();
    }

    TDrawState* state = nullptr;
};

} // namespace hmtest
