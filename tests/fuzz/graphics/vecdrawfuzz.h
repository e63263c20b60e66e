#pragma once
// A vector drawer whose lines go nowhere, for the targets that draw glyphs.

#include "core/graphics/fonts/qzminivecdraw.h"
#include "core/graphics/fonts/vecdrawdevice.h"

namespace hmfuzz {

class TNullVecDrawDevice : public TVecDrawDevice {
public:
    void ClearTexture() override {}
    void DrawLines(const TVertexSource&) override {}
    bool CreateTestTarget(int, int) override { return false; }
    bool BeginTestPass(const int*) override { return false; }
    void EndTestPass() override {}
    bool LockTestTarget(uint8_t*&, int&, int&, int&) override { return false; }
    void UnlockTestTarget() override {}
    void ReleaseTestTarget(const int*) override {}
};

// A drawer for one input: its glyph cache holds addresses of the input's
// outlines, so it must not outlive them.
struct TFuzzDrawer {
    TNullVecDrawDevice device;
    TQzMiniVecDraw drawer{&device};
};

} // namespace hmfuzz
