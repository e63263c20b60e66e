/*
 * Decodes a PNG into the common image buffer by driving libpng over a TFile. DecodePngFile opens
 * the file, checks the 8-byte signature itself and hands a TPngJob to DecodeRows. DecodeRows sets
 * transforms that turn every colour type and depth into 4-byte pixels in B, G, R, A order, then
 * reads the rows straight into the buffer. libpng errors longjmp back to the setjmp in DecodeRows,
 * which answers false. DecodePngFile then destroys the libpng structures, frees the row table and
 * passes the output, good or not, to TakeDecodeOutput.
 */
#include "core/graphics/images/pngdecoder.h"

#include "core/platform/file.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

constexpr double kScreenGamma = 2.2;

// Everything the libpng calls touch. libpng reports errors by longjmp back
// into DecodeRows, so this record holds only plain pointers that the error
// path frees by hand; no object with a destructor lives across the jump.
struct TPngJob {
    TFile* file;
    png_structp png;
    png_infop info;
    png_bytepp rows;
    TDecodeOutput output;
};

void OnPngError(png_structp png, png_const_charp)
{
    // Never returns: control goes back to the setjmp in DecodeRows, which then answers false.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp)
{
}

void ReadFromFile(png_structp png, png_bytep bytes, png_size_t count)
{
    auto* job = static_cast<TPngJob*>(png_get_io_ptr(png));
    // Counts beyond the int range are refused before the casts, and a short read raises a libpng
    // error, so truncated data fails the decode.
    if (count > 0x7fffffff || job->file->Read(bytes, unsigned(count)) != int(count))
        png_error(png, "Read Error");
}

bool DecodeRows(TPngJob* job)
{
    // This must be armed before any libpng call that can fail; the jump lands here and leaves all
    // freeing to DecodePngFile.
    if (setjmp(png_jmpbuf(job->png)))
        return false;

    png_structp png = job->png;
    png_infop info = job->info;
    png_set_read_fn(png, job, ReadFromFile);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    // DecodePngFile already consumed the 8 signature bytes, so libpng must not read them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int side = ImageSide(width, height);
    if (side == 0)
        return false;

    if (png_get_bit_depth(png, info) == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (png_get_bit_depth(png, info) < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    job->output.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0)
        png_set_gamma(png, kScreenGamma, fileGamma);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Once expanded, a palette image has alpha only if png_set_tRNS_to_alpha added it, so hasAlpha
    // is taken from the updated colour type.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        job->output.hasAlpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0;
    // Every row must land as width 4-byte pixels inside its buffer row.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return false;

    job->output.buffer = AllocateImageBuffer(side);
    job->rows = static_cast<png_bytepp>(std::calloc(height, sizeof(png_bytep)));
    if (!job->output.buffer || !job->rows)
        png_error(png, "Visual PNG: out of memory");
    // Rows are side * 4 bytes apart, not width * 4; e.g. width 100 and side 128 put row y at byte
    // y * 512, leaving the zero padding to the right.
    for (png_uint_32 y = 0; y < height; ++y)
        job->rows[y] = job->output.buffer + size_t(y) * size_t(side) * 4;
    png_read_image(png, job->rows);
    png_read_end(png, nullptr);

    job->output.width = int(width);
    job->output.height = int(height);
    job->output.side = side;
    return true;
}

} // namespace

bool DecodePngFile(const TString& name, TDecodedImage& image)
{
    image.Reset();
    TFile file;
    if (!file.Open(name, kFileReadBinary))
        return false;
    png_byte signature[8];
    if (file.Read(signature, sizeof signature) != int(sizeof signature) || png_sig_cmp(signature, 0, 8) != 0)
        return false;

    TPngJob job{};
    job.file = &file;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!job.png)
        return false;
    job.info = png_create_info_struct(job.png);
    const bool ok = job.info && DecodeRows(&job);
    // job.info is null when png_create_info_struct failed, so only the read struct is destroyed
    // then.
    png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    std::free(job.rows);
    return TakeDecodeOutput(job.output, ok, image);
}
