#pragma once
// PNG files of 32-bit pixels, for screenshots and the display's test
// pictures. Pixels are A8R8G8B8 values, rows packed (width values a row).

#include <cstdint>
#include <string>
#include <vector>

namespace os {

class TSurface;

// Writes the pixels with alpha; false (with a failure line) on any error.
bool WritePngFile(const std::string& path, uint32_t width, uint32_t height,
                  const std::vector<uint32_t>& argb);
// Reads a PNG of any colour type into A8R8G8B8; false on any error or when
// a side passes 16384.
bool ReadPngFile(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint32_t>& argb);

// A surface's pixels as A8R8G8B8 (formats without alpha read opaque).
std::vector<uint32_t> ReadSurfacePixels(const TSurface& surface);
bool WriteSurfacePng(const TSurface& surface, const std::string& path);

} // namespace os
