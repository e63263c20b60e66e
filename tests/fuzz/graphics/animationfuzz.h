#pragma once
// The animation targets' shared part: the input is an animation file,
// loaded as an animated texture over a small sheet (named by overrides, so
// the file's own names do not matter), and every frame is measured and
// drawn plain, mirrored both ways and cropped, as sprites and particles do.

#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/graphics/fuzzdevice.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/sprites/animatedtexture.h"

#include <algorithm>

namespace hmfuzz {

inline void FuzzAnimation(const char* name, const uint8_t* data, size_t size)
{
    InstallTextureDevice();
    ClearFileMap();
    Expose(name, data, size);
    const std::vector<uint8_t>& sheet = SmallPng();
    Expose("fuzzsheet.png", sheet.data(), sheet.size());
    const std::shared_ptr<TAnimatedTexture> texture =
        TAnimatedTexture::Get(TString(name), TString("fuzzsheet.png"), TString("fuzzsheet.png"));
    if (!texture)
        return;
    texture->GetScript();
    // Enough frames to reach every kind the file holds, not so many that
    // one input costs much.
    const int frames = std::min(texture->GetFrameCount(), 64);
    for (int frame = -1; frame < frames; ++frame) {
        texture->SetCurrentFrame(frame);
        texture->GetFrameRect(frame);
        texture->GetWidth();
        texture->GetHeight();
        if (frame >= 0)
            texture->GetRegistration(frame);
        for (int flags : {0, int(TDrawSpec::kFlipHorizontal | TDrawSpec::kFlipVertical),
                          int(TDrawSpec::kSourceRectValid)}) {
            const TVec2 at(100, 100);
            TDrawSpec spec(&at, 1.0f, 0.5f, flags);
            spec.mSourceRect = TRect(2, 2, 12, 9);
            texture->Draw(spec);
        }
    }
}

} // namespace hmfuzz
