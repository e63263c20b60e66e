/*
 * Reads and writes PNG files through libpng's simplified png_image interface. A little-endian
 * A8R8G8B8 value is stored as the bytes blue, green, red, alpha, so PNG_FORMAT_BGRA describes the
 * pixel vectors directly in both directions. A surface is first converted row by row to A8R8G8B8
 * with its codec, and then written.
 */
#include "core/os/display/pngfile.h"

#include "core/os/display/surface.h"
#include "core/os/system/oslog.h"

#include <png.h>

#include <bit>
#include <cstring>

namespace os {
namespace {

// Caps a decoded picture at 16384 x 16384 pixels, or 1 GiB of A8R8G8B8.
constexpr uint32_t kMaxSide = 16384;

// A little-endian A8R8G8B8 value is the bytes blue, green, red, alpha.
static_assert(std::endian::native == std::endian::little);

} // namespace

bool WritePngFile(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    // The size test is done in size_t, so libpng never reads past the end of argb.
    if (width == 0 || height == 0 || argb.size() < size_t(width) * height) {
        ReportFailure("PNG: nothing to write to %s", path.c_str());
        return false;
    }
    png_image image;
    // libpng needs the structure zeroed and the version set before any call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA;
    // The row stride is width * 4 bytes, with rows packed one after another.
    if (!png_image_write_to_file(&image, path.c_str(), 0, argb.data(), png_int_32(width * 4), nullptr)) {
        ReportFailure("PNG: cannot write %s: %s", path.c_str(), image.message);
        return false;
    }
    return true;
}

bool ReadPngFile(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint32_t>& argb)
{
    // The outputs are cleared first, so any failure leaves them empty.
    width = height = 0;
    argb.clear();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return false;
    }
    // Setting the format after the header is read asks libpng to convert whatever colour type the
    // file has into BGRA.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), png_int_32(image.width * 4), nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    // The caller's vector is replaced only once the whole image decoded.
    argb.swap(pixels);
    return true;
}

std::vector<uint32_t> ReadSurfacePixels(const TSurface& surface)
{
    std::vector<uint32_t> out(size_t(surface.GetWidth()) * surface.GetHeight());
    // Depth surfaces give a picture of the right size with every value 0.
    if (surface.GetFormat().IsDepth())
        return out;
    // Each row is converted through the surface's codec into its packed place in the output.
    for (uint32_t y = 0; y < surface.GetHeight(); ++y)
        surface.Codec().ReadSpan(surface.Row(y), out.data() + size_t(y) * surface.GetWidth(),
                                 int(surface.GetWidth()));
    return out;
}

bool WriteSurfacePng(const TSurface& surface, const std::string& path)
{
    return WritePngFile(path, surface.GetWidth(), surface.GetHeight(), ReadSurfacePixels(surface));
}

} // namespace os
