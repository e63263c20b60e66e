#pragma once
// Shared pieces of the widget tests: the window fixture with a display (so
// textures can be made), plain textures of a size, and a button that notes
// the sounds it plays instead of playing them.

#include "core/graphics/textures/texture.h"
#include "core/windows/widgets/button.h"
#include "tests/core/windows/windowtestsupport.h"

#include <cstring>
#include <memory>
#include <string>

namespace hmtest {

class WidgetTest : public WindowTest {
protected:
    bool WithDisplay() const override { return true; }

    // A blank texture; `fill` is written to every byte of every pixel.
    static std::shared_ptr<TTexture> MakeTexture(int width, int height, bool alpha, uint8_t fill = 0xFF)
    {
        std::shared_ptr<TTexture> texture = TTexture::Create(width, height, alpha);
        uint8_t* pixels = nullptr;
        int pitch = 0;
        if (texture && texture->Lock(pixels, pitch)) {
            for (int y = 0; y < height; ++y)
                std::memset(pixels + size_t(y) * size_t(pitch) * 4, fill, size_t(width) * 4);
            texture->Unlock();
        }
        return texture;
    }
};

// Notes "sound <slot>" in the log for every sound it would play.
class TSoundNotingButton : public TButton {
public:
    explicit TSoundNotingButton(TLines* log) : mLog(log) {}

protected:
    void PlaySound(int slot) override { mLog->push_back("sound " + std::to_string(slot)); }

private:
    TLines* mLog;
};

} // namespace hmtest
