/*
 * Decodes JPEG files into the common square BGRA buffer through libjpeg. DecodeJpegTexture owns
 * the file and the decompress struct. DecodeScanlines runs the library calls under setjmp, so a
 * fatal library error jumps back there. Either way the caller destroys the library state, and
 * TakeDecodeOutput keeps or frees the buffer. Input comes through a source manager that reads the
 * TFile in 4096-byte chunks, and the library writes BGRA rows straight into the buffer.
 */
#include "core/graphics/images/jpegdecoder.h"

#include "core/platform/file.h"
#include "core/platform/log.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

namespace {

// Passed to the library as max_memory_to_use.
constexpr long kMemoryLimit = 16L * 1024 * 1024;
constexpr size_t kSourceBufferSize = 4096;

// The library reports fatal errors through error_exit, which jumps back to
// DecodeScanlines; every field here is plain so the jump skips no
// destructor.
struct TJpegJob {
    // Must stay first: cinfo->err points at this field, and JobOf casts that pointer back to the
    // whole job.
    jpeg_error_mgr errors;
    jmp_buf escape;
    const char* fileName;
    TFile* file;
    JOCTET* sourceBuffer;
    bool startOfFile;
    TDecodeOutput output;
};

struct TJpegSource {
    // First for the same reason: cinfo->src is cast back to TJpegSource.
    jpeg_source_mgr manager;
    TJpegJob* job;
};

TJpegJob* JobOf(j_common_ptr cinfo)
{
    return reinterpret_cast<TJpegJob*>(cinfo->err);
}

void OnJpegError(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    LogMessage("DecodeJpegTexture: %s: %s", JobOf(cinfo)->fileName, text);
    // Never returns to the library: control resumes at DecodeScanlines' setjmp.
    longjmp(JobOf(cinfo)->escape, 1);
}

// Warnings (and trace lines) go to the log rather than the standard error
// stream; only the first warning of a file is worth a line.
void OnJpegMessage(j_common_ptr cinfo, int level)
{
    // Negative levels are warnings and others trace lines. num_warnings is counted here, so only
    // the first warning reaches the log.
    if (level >= 0 || cinfo->err->num_warnings++ > 0)
        return;
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    LogMessage("DecodeJpegTexture: %s: %s", JobOf(cinfo)->fileName, text);
}

void InitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<TJpegSource*>(cinfo->src)->job->startOfFile = true;
}

boolean FillInput(j_decompress_ptr cinfo)
{
    TJpegJob* job = reinterpret_cast<TJpegSource*>(cinfo->src)->job;
    int count = job->file->Read(job->sourceBuffer, kSourceBufferSize);
    if (count <= 0) {
        // An empty file is fatal; ERREXIT leaves through OnJpegError.
        if (job->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A truncated file gets a warning and a fake end-of-image marker, so decoding finishes
        // with what was read.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        job->sourceBuffer[0] = 0xFF;
        job->sourceBuffer[1] = JPEG_EOI;
        count = 2;
    }
    job->startOfFile = false;
    cinfo->src->next_input_byte = job->sourceBuffer;
    cinfo->src->bytes_in_buffer = size_t(count);
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = cinfo->src;
    // FillInput always supplies at least 2 bytes or jumps out, so the loop makes progress.
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        FillInput(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr)
{
}

void AttachSource(j_decompress_ptr cinfo, TJpegJob* job)
{
    // Both come from the library's permanent pool and are freed by jpeg_destroy_decompress;
    // nothing here needs a C++ owner across a longjmp.
    auto* source = static_cast<TJpegSource*>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TJpegSource)));
    job->sourceBuffer = static_cast<JOCTET*>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
    source->job = job;
    source->manager.init_source = InitSource;
    source->manager.fill_input_buffer = FillInput;
    source->manager.skip_input_data = SkipInput;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = TermSource;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    cinfo->src = &source->manager;
}

bool DecodeScanlines(TJpegJob* job, jpeg_decompress_struct* cinfo)
{
    // Non-zero when OnJpegError jumps back. Any buffer already allocated stays in job->output for
    // the caller to free.
    if (setjmp(job->escape))
        return false;

    jpeg_create_decompress(cinfo);
    // Set right after creation, before the header read allocates anything.
    cinfo->mem->max_memory_to_use = kMemoryLimit;
    AttachSource(cinfo, job);
    jpeg_read_header(cinfo, TRUE);
    // The size is checked from the header, before the buffer or full decompression.
    const int side = ImageSide(cinfo->image_width, cinfo->image_height);
    if (side == 0) {
        LogMessage("DecodeJpegTexture: %s: image of %ux%u is too large", job->fileName, cinfo->image_width,
                   cinfo->image_height);
        return false;
    }
    // Blue, green, red and a 255 filler straight from the library; grey
    // sources convert to it as well.
    cinfo->out_color_space = JCS_EXT_BGRA;
    // Comes after out_color_space is set, because it fixes the output layout.
    jpeg_start_decompress(cinfo);
    // Rows are written straight into the buffer, so the output must be unscaled and 4 bytes a
    // pixel.
    if (cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height ||
        cinfo->output_components != 4) {
        LogMessage("DecodeJpegTexture: %s: unexpected output layout", job->fileName);
        return false;
    }
    job->output.buffer = AllocateImageBuffer(side);
    if (!job->output.buffer) {
        LogMessage("DecodeJpegTexture: %s: out of memory", job->fileName);
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        // Each scanline is written at its row in the square buffer. Only image_width × 4 bytes are
        // filled, so the right and bottom padding stays zero.
        JSAMPROW row = job->output.buffer + size_t(cinfo->output_scanline) * size_t(side) * 4;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    job->output.width = int(cinfo->image_width);
    job->output.height = int(cinfo->image_height);
    job->output.side = side;
    return true;
}

} // namespace

bool DecodeJpegTexture(const TString& name, TDecodedImage& image)
{
    image.Reset();
    TFile file;
    if (!file.Open(name, kFileReadBinary))
        return false;

    // Value-initialised so the output fields are null and zero if decoding fails early.
    TJpegJob job{};
    job.fileName = name.CStr();
    job.file = &file;
    jpeg_decompress_struct cinfo{};
    // jpeg_std_error fills in the defaults; the two handlers are then replaced.
    cinfo.err = jpeg_std_error(&job.errors);
    job.errors.error_exit = OnJpegError;
    job.errors.emit_message = OnJpegMessage;
    const bool ok = DecodeScanlines(&job, &cinfo);
    // Runs on both paths, releasing the library's pools, the source manager and its buffer among
    // them.
    jpeg_destroy_decompress(&cinfo);
    // Keeps the buffer only when ok; otherwise frees it.
    return TakeDecodeOutput(job.output, ok, image);
}
