/*
 * Decodes Ogg Vorbis through vorbisfile into 16-bit interleaved PCM that is addressed by byte
 * position. Open reads the engine file either as a stream that stays open or as a whole copy in
 * memory. Start hands the resulting TDecoder to ov_open_callbacks with read, seek and tell
 * callbacks chosen by which of the two it holds, then records rate, channels, duration and size.
 * Read turns a byte position into a frame seek only when it differs from mPosition, and Decode
 * pulls data forward, advancing mPosition. The builder opens a source and, for short sounds that
 * are not streamed, swaps it for a TMemDataSource decoded once.
 */
#include "core/sound/sources/oggdatasource.h"

#include "core/platform/file.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/sound/soundlock.h"
#include "core/sound/sources/memdatasource.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Sounds shorter than this are decoded into memory when not streamed.
constexpr float kDecodeWholeSeconds = 2.0f;
// Vorbis allows 255 channels; a frame of 16-bit samples is at most this.
constexpr uint32_t kMaxFrameBytes = 255 * 2;
// Holes in a row after which damaged data counts as ended.
constexpr int kMaxHoles = 64;
// Sample frames beyond which a claimed length is not believed.
constexpr int64_t kMaxFrames = int64_t(1) << 40;

// RegisterOggDataSource stores this object's address and does not copy it, so the builder lives as
// long as the program.
TOggDataSourceBuilder gOggBuilder;

} // namespace

// The decoder and what feeds it: an open engine file, or a whole file in
// memory. Owned here, so the close callback has nothing to do.
struct TOggDataSource::TDecoder {
    OggVorbis_File file{};
    // Set only after ov_open_callbacks succeeds, so the destructor calls ov_clear only on a file
    // that vorbisfile set up.
    bool open = false;
    // Only one of `disk` and `block` feeds the decoder; Start chooses the callbacks by whether
    // `disk` is set.
    std::unique_ptr<TFile> disk;
    std::vector<uint8_t> block;
    // The read offset into `block`, which SeekBlock keeps within 0 to block.size().
    size_t blockPosition = 0;

    TDecoder() = default;
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
    ~TDecoder()
    {
        if (open)
            ov_clear(&file);
    }

    static size_t ReadFile(void* out, size_t size, size_t count, void* source)
    {
        auto* self = static_cast<TDecoder*>(source);
        if (size == 0 || count == 0)
            return 0;
        // Caps the request so it fits the int-sized engine read and stays a whole number of
        // elements: with size 4, any count above INT_MAX / 4 asks for INT_MAX / 4 × 4 bytes.
        const size_t wanted = std::min<size_t>(count, size_t(INT_MAX) / size) * size;
        int got = self->disk->Read(out, unsigned(wanted));
        if (got <= 0)
            return 0;
        // Whole elements only: a partial one is given back.
        const size_t partial = size_t(got) % size;
        // With size 4 and 10 bytes read, the 2 extra bytes are pushed back by a relative seek and
        // 2 elements are returned, so the file position matches what vorbisfile was told.
        if (partial != 0)
            self->disk->Seek(-int(partial), kSeekCurrent);
        return size_t(got) / size;
    }

    static int SeekFile(void* source, ogg_int64_t offset, int whence)
    {
        auto* self = static_cast<TDecoder*>(source);
        // The engine's Seek takes an int, so an offset outside int range fails instead of being
        // truncated.
        if (offset < INT_MIN || offset > INT_MAX)
            return -1;
        int origin = kSeekStart;
        if (whence == SEEK_CUR)
            origin = kSeekCurrent;
        else if (whence == SEEK_END)
            origin = kSeekEnd;
        else if (whence != SEEK_SET)
            return -1;
        self->disk->Seek(int(offset), origin);
        return 0;
    }

    static long TellFile(void* source) { return static_cast<TDecoder*>(source)->disk->Tell(); }

    static size_t ReadBlock(void* out, size_t size, size_t count, void* source)
    {
        auto* self = static_cast<TDecoder*>(source);
        if (size == 0 || count == 0)
            return 0;
        // Only whole elements are copied: with 10 bytes left and size 4, 2 elements are copied and
        // 2 bytes stay unread.
        const size_t left = self->block.size() - self->blockPosition;
        const size_t elements = std::min(count, left / size);
        if (elements == 0)
            return 0;
        std::memcpy(out, self->block.data() + self->blockPosition, elements * size);
        self->blockPosition += elements * size;
        return elements;
    }

    static int SeekBlock(void* source, ogg_int64_t offset, int whence)
    {
        auto* self = static_cast<TDecoder*>(source);
        const int64_t size = int64_t(self->block.size());
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = int64_t(self->blockPosition);
        else if (whence == SEEK_END)
            base = size;
        else if (whence != SEEK_SET)
            return -1;
        // The offset is first limited to ±size so that base + offset cannot overflow, and the sum
        // is then clamped into the block. With size 100 and position 90, a SEEK_CUR of +50 lands
        // at 100.
        if (offset > size || offset < -size)
            offset = offset < 0 ? -size : size;
        self->blockPosition = size_t(std::clamp<int64_t>(base + offset, 0, size));
        return 0;
    }

    static long TellBlock(void* source) { return long(static_cast<TDecoder*>(source)->blockPosition); }

    // Nothing to release here: the TDecoder owns both the file and the block.
    static int Close(void*) { return 0; }
};

TOggDataSource::TOggDataSource() = default;
TOggDataSource::~TOggDataSource() = default;

bool TOggDataSource::Open(const TString& name, bool stream)
{
    auto file = std::make_unique<TFile>();
    if (!file->Open(name, kFileReadBinary) && !file->Open(name + ".ogg", kFileReadBinary))
        return false;
    auto decoder = std::make_unique<TDecoder>();
    if (stream) {
        decoder->disk = std::move(file);
        return Start(std::move(decoder));
    }
    // When not streaming, the file is measured by seeking to its end and then read whole. An empty
    // or unmeasurable file, or one over kMaxFileBytes, leaves `bytes` empty, and the empty block
    // is still passed to OpenMemory.
    file->Seek(0, kSeekEnd);
    const int length = file->Tell();
    file->Seek(0, kSeekStart);
    std::vector<uint8_t> bytes;
    if (length > 0 && uint64_t(length) <= kMaxFileBytes) {
        bytes.resize(size_t(length));
        // Shrinks the vector to what was actually read; a negative read result counts as zero
        // bytes.
        bytes.resize(size_t(std::max(file->Read(bytes.data(), unsigned(length)), 0)));
    }
    return OpenMemory(std::move(bytes));
}

bool TOggDataSource::OpenMemory(std::vector<uint8_t> file)
{
    auto decoder = std::make_unique<TDecoder>();
    decoder->block = std::move(file);
    return Start(std::move(decoder));
}

bool TOggDataSource::Start(std::unique_ptr<TDecoder> decoder)
{
    ov_callbacks callbacks{};
    callbacks.close_func = &TDecoder::Close;
    if (decoder->disk) {
        callbacks.read_func = &TDecoder::ReadFile;
        callbacks.seek_func = &TDecoder::SeekFile;
        callbacks.tell_func = &TDecoder::TellFile;
    } else {
        callbacks.read_func = &TDecoder::ReadBlock;
        callbacks.seek_func = &TDecoder::SeekBlock;
        callbacks.tell_func = &TDecoder::TellBlock;
    }
    // The decoder pointer is the datasource that vorbisfile passes back to every callback.
    if (ov_open_callbacks(decoder.get(), &decoder->file, nullptr, 0, callbacks) < 0) {
        LogMessage("OGG file could not be opened");
        return false;
    }
    // Marked open at once, so that on every later failure the destructor still calls ov_clear when
    // the unique_ptr drops.
    decoder->open = true;
    const vorbis_info* info = ov_info(&decoder->file, -1);
    const ogg_int64_t frames = ov_pcm_total(&decoder->file, -1);
    // Rejects more channels than the frame buffer holds, rates that do not fit an int, and lengths
    // that are unknown or beyond kMaxFrames. This bound keeps mSize from overflowing: 2^40 frames
    // × 510 bytes is under 2^49.
    if (!info || info->channels < 1 || uint32_t(info->channels) * 2 > kMaxFrameBytes || info->rate <= 0 ||
        info->rate > INT_MAX || frames < 0 || frames > kMaxFrames) {
        LogMessage("OGG file could not be opened");
        return false;
    }
    mRate = int(info->rate);
    mChannels = info->channels;
    mDuration = float(std::max(ov_time_total(&decoder->file, -1), 0.0));
    // For example, 44100 stereo frames give 44100 × 2 channels × 2 bytes = 176400 bytes.
    mSize = uint64_t(frames) * uint64_t(mChannels) * 2;
    // Rewinds to the first sample so that mPosition 0 matches where the decoder stands.
    ov_pcm_seek(&decoder->file, 0);
    mPosition = 0;
    mDecoder = std::move(decoder);
    return true;
}

uint32_t TOggDataSource::Decode(uint8_t* destination, uint32_t bytes)
{
    uint32_t delivered = 0;
    int holes = 0;
    while (delivered < bytes) {
        int link = 0;
        // Asks for little-endian (0), 16-bit (2), signed (1) samples; `link` receives the number
        // of the chained stream the bytes came from.
        const long got = ov_read(&mDecoder->file, reinterpret_cast<char*>(destination + delivered),
                                 int(std::min<uint32_t>(bytes - delivered, INT_MAX)), 0, 2, 1, &link);
        // Holes are skipped up to kMaxHoles in a row; the count starts again after each good read.
        if (got == OV_HOLE && ++holes <= kMaxHoles)
            continue;
        // Zero means the data ended, and any other negative is an error or one hole too many;
        // either way the loop stops with what has come so far.
        if (got <= 0)
            break;
        // A chained link in another layout is not this sound any more.
        const vorbis_info* info = ov_info(&mDecoder->file, link);
        if (!info || info->channels != mChannels)
            break;
        holes = 0;
        delivered += uint32_t(got);
    }
    mPosition += delivered;
    return delivered;
}

uint32_t TOggDataSource::Read(void* destination, uint32_t position, uint32_t count)
{
    TSoundLockGuard lock;
    if (!mDecoder || !destination || count == 0 || position >= mSize)
        return 0;
    // What decodes past the stated length is not part of the sound.
    count = uint32_t(std::min<uint64_t>(count, mSize - position));
    // Seeks work in frames, so the position is rounded down to a frame. For stereo (4-byte
    // frames), position 10 seeks to byte 8, which is frame 2, and then skips 2 bytes.
    const uint32_t frameBytes = uint32_t(mChannels) * 2;
    const uint64_t aligned = position - position % frameBytes;
    // A read that continues exactly where the last one stopped needs no seek.
    if (aligned != mPosition) {
        if (ov_pcm_seek(&mDecoder->file, ogg_int64_t(aligned / frameBytes)) != 0) {
            // Where the decoder stands now is unknown: the next read seeks.
            mPosition = UINT64_MAX;
            return 0;
        }
        mPosition = aligned;
    }
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t skip = uint32_t(position - aligned);
    uint32_t delivered = 0;
    while (delivered < count) {
        const uint32_t wanted = count - delivered;
        // A leading part frame (`skip`) or a tail shorter than one frame goes through the side
        // buffer; all whole frames decode straight into the destination.
        if (skip != 0 || wanted < frameBytes) {
            // Part of a frame: decode the frame aside and copy the part.
            std::array<uint8_t, kMaxFrameBytes> frame{};
            if (Decode(frame.data(), frameBytes) < frameBytes)
                break;
            // Example with 4-byte frames, position 10 and count 9: 2 bytes come from frame 2, 4
            // bytes decode directly, and 3 bytes come from the next frame. That last frame's
            // fourth byte is dropped, so mPosition ends at 20, and a read continuing at 19 seeks
            // again.
            const uint32_t part = std::min(frameBytes - skip, wanted);
            std::memcpy(out + delivered, frame.data() + skip, part);
            delivered += part;
            skip = 0;
            continue;
        }
        const uint32_t whole = wanted - wanted % frameBytes;
        const uint32_t got = Decode(out + delivered, whole);
        delivered += got;
        // A short decode means the data ended or failed; the caller sees it as a short read.
        if (got < whole)
            break;
    }
    return delivered;
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Build(const TString& name, bool stream)
{
    auto ogg = std::make_shared<TOggDataSource>();
    if (!ogg->Open(name, stream))
        return nullptr;
    // Streamed sources are returned as decoders and are never copied into memory.
    if (stream)
        return ogg;
    // Short sounds, or every sound when the setting is on, are decoded once into memory. If that
    // returns nothing (too large or out of memory), the compressed source is used instead.
    if (ogg->GetDuration() < kDecodeWholeSeconds || IsEnabled("keepogguncompressed")) {
        if (std::shared_ptr<TMemDataSource> memory = TMemDataSource::FromSource(*ogg))
            return memory;
    }
    return ogg;
}

void RegisterOggDataSource()
{
    RegisterSoundDataSource("ogg", &gOggBuilder);
}
