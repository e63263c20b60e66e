/*
 * Gives the graphics fuzz targets a texture device over a real software display with an 800 x 600
 * desktop, where drawing does nothing and the clip rect and viewport stay fixed at that size.
 * InstallTextureDevice registers one process-wide instance, once. SmallPng builds its picture once
 * by writing a PNG to a temporary file and reading the bytes back.
 */
#pragma once
// What the graphics fuzz targets need of a display: textures on a real
// software display with nothing drawn, and a picture to stand in for the
// sheets and images an input names.

#include "core/graphics/textures/texturedata.h"
#include "core/graphics/textures/texturedevice.h"
#include "core/os/display/display.h"
#include "core/os/display/pngfile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace hmfuzz {

class TFuzzTextureDevice : public TTextureDevice {
public:
    TFuzzTextureDevice()
    {
        os::TDisplayConfig config = os::MakeDefaultDisplayConfig();
        config.desktop = {800, 600, 32, 60};
        // Takes the caps of the default config's first device; at(0) throws if that list is empty.
        mCaps = config.devices.at(0);
        os::TDisplay::Create(config, nullptr, mDisplay);
        if (mDisplay)
            mDisplay->SetCooperativeLevel(1, os::kCoopNormal);
    }
    bool HasDevice() override { return mDisplay != nullptr; }
    os::TDisplay* GetDisplay() override { return mDisplay.get(); }
    os::TDeviceCaps GetDeviceCaps() override { return mCaps; }
    os::TPixelFormat GetDisplayFormat() override { return mDisplay->GetDisplayFormat(); }
    bool RequiresSquareTextures() override { return false; }
    bool IsHardwareRenderer() override { return true; }
    std::shared_ptr<os::TSurface> GetBackBuffer() override { return nullptr; }
    bool GetDisplayScale(float& scale) override
    {
        scale = 1.0f;
        return false;
    }
    bool CheckDevice() override { return HasDevice(); }
    void MarkBrokenThrottled() override {}
    void OnOutOfVideoMemory() override {}
    bool IsIn2d() override { return false; }
    bool IsDrawing() override { return false; }
    TRect GetClipRect() override { return TRect(0, 0, 800, 600); }
    TRect GetViewport() override { return TRect(0, 0, 800, 600); }
    void DrawQuad(const std::shared_ptr<TTexture>&, TTexturedVertex*, int) override {}

private:
    std::shared_ptr<os::TDisplay> mDisplay;
    os::TDeviceCaps mCaps;
};

// Makes the textures of this process use one such device (once).
inline void InstallTextureDevice()
{
    static TFuzzTextureDevice device;
    // The lambda runs only on the first call, so SetTextureDevice is called once however many
    // inputs run.
    static const bool installed = [] {
        SetTextureDevice(&device);
        return true;
    }();
    (void)installed;
}

// A small PNG picture (16 x 16, every pixel different), made once.
inline const std::vector<uint8_t>& SmallPng()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint32_t> pixels(16 * 16);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0x80000000u | uint32_t(i) * 0x010305u;
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("hmfuzzsheet" + std::to_string(std::random_device()()) + ".png");
        std::vector<uint8_t> png;
        // If the write fails, the bytes stay empty and callers expose an empty sheet.
        if (os::WritePngFile(path.string(), 16, 16, pixels)) {
            std::ifstream in(path, std::ios::binary);
            png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The file goes either way; only the bytes in memory remain.
        std::filesystem::remove(path);
        return png;
    }();
    return bytes;
}

} // namespace hmfuzz
