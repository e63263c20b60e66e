/*
 * Decodes JPEG 2000 files into the common square BGRA buffer. The leading bytes tell a JP2 file
 * from a raw codestream. ReadJp2Geometry then checks the declared size, tile count and components
 * before OpenJPEG touches the file. The codec reads through callbacks on the TFile, and its own
 * header is checked again before decoding. Components are then copied into pixel bytes, with
 * opacity handled separately, and the right and bottom padding is filled from the image edge. The
 * unique_ptr deleters release stream, codec and image on every return.
 */
#include "core/graphics/images/jp2decoder.h"

#include "core/graphics/images/jp2header.h"
#include "core/platform/file.h"
#include "core/platform/log.h"

#include <openjpeg.h>

#include <cstring>
#include <memory>

namespace {

// Compared with the file's first bytes: the full 12 bytes mark a JP2 file, the first 4 a raw
// codestream.
constexpr uint8_t kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
constexpr uint8_t kCodestreamStart[4] = {0xff, 0x4f, 0xff, 0x51};
// A pixel has four bytes, one for each component.
constexpr OPJ_UINT32 kMaxComponents = 4;
// The codec sets up every tile while it reads the header; an image of the
// largest accepted size cut into 128 x 128 tiles stays within this.
constexpr int64_t kMaxTiles = 4096;

struct TCodecFree {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct TStreamFree {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct TImageFree {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Clamps the request because TFile::Read takes unsigned and returns int. Zero or a failed read
// answers (OPJ_SIZE_T)-1, which OpenJPEG takes as the end of the stream.
OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* file = static_cast<TFile*>(user);
    if (count > 0x7fffffff)
        count = 0x7fffffff;
    const int read = file->Read(buffer, unsigned(count));
    return read > 0 ? OPJ_SIZE_T(read) : OPJ_SIZE_T(-1);
}

OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user)
{
    auto* file = static_cast<TFile*>(user);
    const int before = file->Tell();
    // Summed in long long so a large skip cannot overflow int; a target outside the file fails.
    // The return value is the distance actually moved.
    const long long target = (long long)before + count;
    if (target < 0 || target > file->Length())
        return -1;
    file->Seek(int(target), kSeekStart);
    return OPJ_OFF_T(file->Tell() - before);
}

OPJ_BOOL SeekStream(OPJ_OFF_T position, void* user)
{
    auto* file = static_cast<TFile*>(user);
    if (position < 0 || position > file->Length())
        return OPJ_FALSE;
    file->Seek(int(position), kSeekStart);
    // Succeeds only if the file really landed on the position.
    return file->Tell() == position ? OPJ_TRUE : OPJ_FALSE;
}

void LogCodecError(const char* text, void* user)
{
    // Trailing newlines are cut so each message fills one log line. The user pointer is the file
    // name set when the handler was installed.
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '\n')
        --length;
    LogMessage("DecodeJp2Texture: %s: %.*s", static_cast<const char*>(user), int(length), text);
}

// A component usable over the whole image at full resolution.
bool Covers(const opj_image_comp_t& component, int width, int height)
{
    // Requires no subsampling and exactly the image's size, so FillChannel can step through the
    // data with the image width as the row stride. Precision 1..31 keeps ToByte's shifts defined.
    return component.data && component.dx == 1 && component.dy == 1 && component.w == OPJ_UINT32(width) &&
           component.h == OPJ_UINT32(height) && component.prec >= 1 && component.prec <= 31;
}

uint8_t ToByte(OPJ_INT32 sample, const opj_image_comp_t& component)
{
    // Signed samples are shifted to unsigned, then clamped and fitted to 8 bits. Example: a signed
    // 12-bit −2048 becomes 0 → 0, and 2047 becomes 4095 → 4095 >> 4 = 255. A 4-bit 15 becomes 15
    // << 4 = 240.
    const int precision = int(component.prec);
    long long value = sample;
    if (component.sgnd)
        value += 1LL << (precision - 1);
    const long long top = (1LL << precision) - 1;
    value = value < 0 ? 0 : (value > top ? top : value);
    if (precision <= 8)
        return uint8_t(value << (8 - precision));
    return uint8_t(value >> (precision - 8));
}

// Writes the component into byte `channel` of every image pixel.
void FillChannel(const TDecodedImage& image, const opj_image_comp_t& component, int channel)
{
    for (int y = 0; y < image.height; ++y) {
        // Samples are packed at the image width, which Covers guarantees.
        const OPJ_INT32* samples = component.data + size_t(y) * size_t(image.width);
        uint8_t* pixel = image.Pixel(0, y) + channel;
        for (int x = 0; x < image.width; ++x, pixel += 4)
            *pixel = ToByte(samples[x], component);
    }
}

void SetChannel(const TDecodedImage& image, int channel, uint8_t value)
{
    // Writes the whole side × side buffer, padding included.
    const size_t count = size_t(image.side) * size_t(image.side);
    uint8_t* pixel = image.pixels.get() + channel;
    for (size_t i = 0; i < count; ++i, pixel += 4)
        *pixel = value;
}

// Repeats each row's last pixel to the right edge and the last row down to
// the bottom, so filtering at the image's edge sees no seam.
void PadEdges(const TDecodedImage& image)
{
    const size_t rowBytes = size_t(image.side) * 4;
    for (int y = 0; y < image.height; ++y) {
        // ImageSide guarantees a width and height of at least 1, so index width − 1 exists.
        const uint8_t* last = image.Pixel(image.width - 1, y);
        for (int x = image.width; x < image.side; ++x)
            std::memcpy(image.Pixel(x, y), last, 4);
    }
    // Copies the whole padded row, including the right padding just filled, so the bottom-right
    // corner also repeats the last pixel.
    for (int y = image.height; y < image.side; ++y)
        std::memcpy(image.Pixel(0, y), image.Pixel(0, image.height - 1), rowBytes);
}

// A component flagged as alpha wins. Otherwise it is the component after the colour ones, if there
// is one. Example: grey with 2 components gives 1, colour with 3 gives -1.
int FindOpacity(const opj_image_t& decoded, bool grey)
{
    for (OPJ_UINT32 i = 0; i < decoded.numcomps; ++i)
        if (decoded.comps[i].alpha)
            return int(i);
    const OPJ_UINT32 implied = grey ? 1 : 3;
    return decoded.numcomps > implied ? int(implied) : -1;
}

} // namespace

bool DecodeJp2Texture(const TString& name, TDecodedImage& image)
{
    // Reset first, so every failure leaves an empty image.
    image.Reset();
    TFile file;
    if (!file.Open(name, kFileReadBinary))
        return false;

    uint8_t head[12] = {};
    // Reads up to 12 bytes and then rewinds, because the geometry read and the codec both start
    // from offset 0.
    const int headLength = file.Read(head, sizeof head);
    file.Seek(0, kSeekStart);
    OPJ_CODEC_FORMAT format;
    // A JP2 match needs all 12 bytes; a codestream needs only the first 4.
    if (headLength == int(sizeof head) && std::memcmp(head, kJp2Signature, sizeof kJp2Signature) == 0)
        format = OPJ_CODEC_JP2;
    else if (headLength >= 4 && std::memcmp(head, kCodestreamStart, sizeof kCodestreamStart) == 0)
        format = OPJ_CODEC_J2K;
    else
        return false;

    // What the file declares is checked before the codec sees it: its own
    // header read already costs time and memory for every declared tile.
    TJp2Geometry geometry;
    if (!ReadJp2Geometry(file, format == OPJ_CODEC_JP2, geometry)) {
        LogMessage("DecodeJp2Texture: %s: not a readable JPEG 2000 image", name.CStr());
        return false;
    }
    if (ImageSide(geometry.width, geometry.height) == 0) {
        LogMessage("DecodeJp2Texture: %s: image of %lldx%lld is out of range", name.CStr(),
                   (long long)geometry.width, (long long)geometry.height);
        return false;
    }
    if (geometry.tiles > kMaxTiles) {
        LogMessage("DecodeJp2Texture: %s: %lld tiles are too many", name.CStr(), (long long)geometry.tiles);
        return false;
    }
    if (geometry.components == 0 || geometry.components > int(kMaxComponents)) {
        LogMessage("DecodeJp2Texture: %s: %d components are not supported", name.CStr(), geometry.components);
        return false;
    }

    // OPJ_TRUE makes it an input stream.
    std::unique_ptr<opj_stream_t, TStreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    std::unique_ptr<opj_codec_t, TCodecFree> codec(opj_create_decompress(format));
    if (!stream || !codec)
        return false;
    // No free function is given, because the file stays owned here. The stream and codec are
    // declared after file, so they are destroyed before it.
    opj_stream_set_user_data(stream.get(), &file, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(file.Length()));
    opj_stream_set_read_function(stream.get(), ReadStream);
    opj_stream_set_skip_function(stream.get(), SkipStream);
    opj_stream_set_seek_function(stream.get(), SeekStream);
    // The file name becomes LogCodecError's user pointer; the const_cast only fits the void*
    // parameter, and the handler only reads the name.
    opj_set_error_handler(codec.get(), LogCodecError, const_cast<char*>(name.CStr()));

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* header = nullptr;
    if (!opj_setup_decoder(codec.get(), &parameters) ||
        !opj_read_header(stream.get(), codec.get(), &header)) {
        // A header the failed read may have produced has no owner yet, so it is destroyed here.
        opj_image_destroy(header);
        LogMessage("DecodeJp2Texture: %s: not a readable JPEG 2000 image", name.CStr());
        return false;
    }
    std::unique_ptr<opj_image_t, TImageFree> decoded(header);
    // The unsigned corners are widened before the subtraction, so x0 > x1 gives a negative width
    // that ImageSide rejects instead of a wrapped one.
    const long long width = (long long)decoded->x1 - decoded->x0;
    const long long height = (long long)decoded->y1 - decoded->y0;
    const int side = ImageSide(width, height);
    if (side == 0) {
        LogMessage("DecodeJp2Texture: %s: image of %lldx%lld is out of range", name.CStr(), width, height);
        return false;
    }
    // The library allocates every component at full size; more than the
    // four a pixel can hold would only cost memory.
    if (decoded->numcomps == 0 || decoded->numcomps > kMaxComponents) {
        // The header's count is checked again, because it is what decoding will allocate.
        LogMessage("DecodeJp2Texture: %s: %u components are not supported", name.CStr(), decoded->numcomps);
        return false;
    }
    // Both calls must succeed: the decode itself and the close of the stream.
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) ||
        !opj_end_decompress(codec.get(), stream.get())) {
        LogMessage("DecodeJp2Texture: %s: decoding failed", name.CStr());
        return false;
    }

    // The buffer starts zero-filled, so any channel left unwritten reads as 0.
    image.pixels.reset(AllocateImageBuffer(side));
    if (!image.pixels) {
        LogMessage("DecodeJp2Texture: %s: out of memory", name.CStr());
        return false;
    }
    image.width = int(width);
    image.height = int(height);
    image.side = side;

    // With fewer than three components, the colour branch's indices 0..2 would not all exist.
    const bool grey = decoded->color_space == OPJ_CLRSPC_GRAY || decoded->numcomps < 3;
    const int opacity = FindOpacity(*decoded, grey);
    if (grey) {
        const opj_image_comp_t& level = decoded->comps[0];
        // opacity != 0 keeps a component flagged as alpha from also being used as the grey level.
        if (opacity != 0 && Covers(level, image.width, image.height)) {
            for (int channel = 0; channel < 3; ++channel)
                FillChannel(image, level, channel);
            SetChannel(image, 3, 255);
        }
        // A grey image without a readable level stays all zero.
    } else {
        // Byte 0 (blue) comes from component 2 and byte 2 (red) from component 0. Not grey means
        // at least three components, so these indices exist.
        constexpr int kComponentOfByte[3] = {2, 1, 0};
        for (int channel = 0; channel < 3; ++channel) {
            const int index = kComponentOfByte[channel];
            if (index != opacity && Covers(decoded->comps[index], image.width, image.height))
                FillChannel(image, decoded->comps[index], channel);
        }
        // 255 is the default; opacity overwrites it below when present.
        SetChannel(image, 3, 255);
    }
    // Runs for both branches; an opacity component that does not cover the image leaves alpha as
    // it was and hasAlpha false.
    if (opacity >= 0 && Covers(decoded->comps[opacity], image.width, image.height)) {
        FillChannel(image, decoded->comps[opacity], 3);
        image.hasAlpha = true;
    }
    // Runs after every channel is set, so the padding copies the final pixels.
    PadEdges(image);
    return true;
}
