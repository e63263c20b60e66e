/*
 * Saves a TImage as an 8-bit PNG through libpng, one row at a time; each failure releases the
 * libpng structures and the file and returns false.
 */
#include "imagewriter.h"

#include <cstdio>

#include <png.h>

bool WritePng(const std::string& path, const TImage& image, bool grey)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in any later libpng
    // call also ends up here.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Sized for RGBA; a grey row uses only its first width bytes, one red value per pixel.
    std::vector<uint8_t> row(size_t(image.width) * 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const TRgba& p = image.At(x, y);
            if (grey) {
                row[size_t(x)] = p.r;
            } else {
                uint8_t* out = &row[size_t(x) * 4];
                out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failing close can still lose buffered bytes, so its result decides the return value.
    return std::fclose(file) == 0;
}
