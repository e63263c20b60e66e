/*
 * Builds tiny PNG, JPEG and JPEG 2000 files in memory with libpng, libjpeg and OpenJPEG, and makes
 * byte vectors readable as virtual files. Each encoder writes through callbacks or a memory
 * destination into a byte vector, never to disk. A libpng error jumps back into EncodePng, which
 * records a gtest failure and returns no bytes. A failed OpenJPEG step is recorded with
 * EXPECT_TRUE, and whatever was written is still returned. ExposeFile registers the vector's own
 * data pointer, so the caller keeps the vector alive while the name is read.
 */
#include "tests/core/graphics/imagefixtures.h"

#include "core/platform/filemap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <algorithm>
#include <cstring>

namespace hmtest {

namespace {

// libpng write callback. The io pointer is the vector passed to png_set_write_fn, so the chunks
// libpng emits are appended in the order written.
void AppendBytes(png_structp png, png_bytep bytes, png_size_t count)
{
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + count);
}

// The output is already in memory, so flushing has nothing to do.
void NoFlush(png_structp)
{
}

} // namespace

TBytes EncodePng(const TPngSpec& spec)
{
    TBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any error after this point. The structs are freed, and the empty
    // result lets the test see both the failure and the missing file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "png encoding failed";
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Palette bytes are taken in R, G, B triples, and 1 or 2 trailing bytes are dropped: 7 bytes
    // give 2 entries.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!spec.transparency.empty()) {
        // For palette images the bytes are per-entry alphas, in palette order.
        if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
        } else {
            // Reads a big-endian 16-bit word at byte i: bytes 0x01, 0x02 give 0x0102. A grey key
            // uses bytes 0–1 and an RGB key bytes 0–5, so an RGB key needs six bytes.
            auto word = [&](size_t i) {
                return png_uint_16(spec.transparency[i] << 8 | spec.transparency[i + 1]);
            };
            png_color_16 key{};
            if (spec.colorType == PNG_COLOR_TYPE_GRAY) {
                key.gray = word(0);
            } else {
                key.red = word(0);
                key.green = word(2);
                key.blue = word(4);
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    // A gamma of zero or below writes no gAMA chunk.
    if (spec.gamma > 0)
        png_set_gAMA(png, info, spec.gamma);
    png_write_info(png, info);
    // libpng derives the row size from the IHDR just set, so the samples must be packed at that
    // stride. An 8-bit RGB row of 3 pixels is 9 bytes, and a 1-bit grey row of 10 pixels is 2
    // bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.samples.data()) + size_t(y) * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TBytes EncodeJpeg(int width, int height, int components, const TBytes& samples, bool progressive)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and fills memory and size by the end of compression. The
    // buffer is copied out and released with std::free below.
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    // Any component count other than 1 or 4 is treated as RGB.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults bases its defaults on in_color_space, so the colour space must be set
    // first. Quality is applied afterwards, with TRUE forcing baseline quantisation tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Row y starts at y × width × components bytes: row 2 of a 5-pixel RGB image starts at byte
    // 30. One scanline is written per call until libjpeg's counter reaches the height.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data()) + size_t(cinfo.next_scanline) * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    TBytes out(memory, memory + size);
    std::free(memory);
    return out;
}

namespace {

// Output target for the OpenJPEG stream. position is the cursor that writes, skips and seeks move,
// and bytes grows to cover every write.
struct TMemorySink {
    TBytes bytes;
    size_t position = 0;
};

// Grows the buffer to hold the write, then copies at the cursor. After a backward seek this
// overwrites bytes already there.
OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* sink = static_cast<TMemorySink*>(user);
    if (sink->bytes.size() < sink->position + count)
        sink->bytes.resize(sink->position + count);
    std::memcpy(sink->bytes.data() + sink->position, buffer, count);
    sink->position += count;
    return count;
}

// Only moves the cursor. Any gap is zero-filled by the resize of a later write.
OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user)
{
    static_cast<TMemorySink*>(user)->position += size_t(count);
    return count;
}

// Sets an absolute cursor position and reports success whatever the value.
OPJ_BOOL SeekBytes(OPJ_OFF_T position, void* user)
{
    static_cast<TMemorySink*>(user)->position = size_t(position);
    return OPJ_TRUE;
}

} // namespace

TBytes EncodeJ2k(const TJ2kSpec& spec)
{
    const int count = int(spec.planes.size());
    // One parameter block per plane. Every component gets the same size and precision, with no
    // subsampling.
    std::vector<opj_image_cmptparm_t> parameters{size_t(count)};
    for (auto& p : parameters) {
        p = {};
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(spec.width);
        p.h = OPJ_UINT32(spec.height);
        p.prec = OPJ_UINT32(spec.precision);
    }
    // Grey when asked for or when there are fewer than three planes; sRGB otherwise.
    const OPJ_COLOR_SPACE space = spec.greySpace || count < 3 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB;
    opj_image_t* image = opj_image_create(OPJ_UINT32(count), parameters.data(), space);
    image->x1 = OPJ_UINT32(spec.width);
    image->y1 = OPJ_UINT32(spec.height);
    for (int c = 0; c < count; ++c) {
        // Copies size() × 4 bytes per plane, since samples are int32. The buffer opj_image_create
        // made holds width × height samples, so a plane should be no longer than that.
        std::memcpy(image->comps[c].data, spec.planes[size_t(c)].data(), spec.planes[size_t(c)].size() * 4);
        // Only the component whose index equals alphaComponent is flagged; -1 flags none.
        image->comps[c].alpha = c == spec.alphaComponent ? 1 : 0;
    }
    opj_cparameters_t encoding;
    opj_set_default_encoder_parameters(&encoding);
    // One layer at rate 0, which OpenJPEG encodes lossless, and a single resolution level.
    encoding.tcp_numlayers = 1;
    encoding.tcp_rates[0] = 0;
    encoding.cp_disto_alloc = 1;
    encoding.numresolution = 1;
    // The multiple-component transform is enabled only for three or more components.
    encoding.tcp_mct = count >= 3 ? 1 : 0;
    opj_codec_t* codec = opj_create_compress(spec.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    TMemorySink out;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, WriteBytes);
    opj_stream_set_skip_function(stream, SkipBytes);
    opj_stream_set_seek_function(stream, SeekBytes);
    // The && stops at the first failing step, so later steps never run on a codec that has already
    // failed.
    const bool ok = opj_setup_encoder(codec, &encoding, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    EXPECT_TRUE(ok) << "JPEG 2000 encoding failed";
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    // A skip after the last write can leave the cursor past the data; this pads the result out to
    // the cursor.
    out.bytes.resize(std::max(out.bytes.size(), out.position));
    return out.bytes;
}

void ExposeFile(const std::string& name, const TBytes& bytes)
{
    // An empty vector has no address, and a memory block needs one.
    static const uint8_t kNothing = 0;
    RegisterMemoryFile(TString(name.c_str()), bytes.empty() ? &kNothing : bytes.data(), bytes.size());
}

} // namespace hmtest
