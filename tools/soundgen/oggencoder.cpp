/*
 * Encodes float PCM to Ogg Vorbis by setting up libvorbis in a fixed order: info, VBR encoder,
 * comment, analysis state and block, then the Ogg stream. TEncoder's flags record how far set-up
 * got, so its destructor clears just those parts on whichever return is taken. The three header
 * packets are flushed to pages first. Samples are then fed de-interleaved in chunks of 1024
 * frames, and after each chunk finished blocks are drained through analysis and bitrate management
 * into packets and pages. A zero-length write marks end of input, and a final flush writes any
 * pages still held.
 */
#include "oggencoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

namespace soundgen {
namespace {

// The encoder's state, cleared in reverse order of its set-up.
struct TEncoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool infoReady = false;
    // dspReady covers both the analysis state and the block, which are set up together.
    bool dspReady = false;
    bool streamReady = false;

    ~TEncoder()
    {
        if (streamReady)
            ogg_stream_clear(&stream);
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        if (infoReady)
            vorbis_info_clear(&info);
    }
};

void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality,
                                     uint32_t serial)
{
    std::vector<uint8_t> out;
    if (channels < 1 || rate <= 0)
        return out;
    TEncoder e;
    vorbis_info_init(&e.info);
    e.infoReady = true;
    // A failed init returns empty output, and the destructor still clears the info.
    if (vorbis_encode_init_vbr(&e.info, channels, rate, quality) != 0)
        return out;
    vorbis_comment_init(&e.comment);
    vorbis_comment_add_tag(&e.comment, "ENCODER", "hollowmere soundgen");
    if (vorbis_analysis_init(&e.dsp, &e.info) != 0)
        return out;
    vorbis_block_init(&e.dsp, &e.block);
    e.dspReady = true;
    // The serial is masked to 31 bits so it fits a non-negative int; for example, 0x80000001
    // becomes 1.
    ogg_stream_init(&e.stream, int(serial & 0x7FFFFFFF));
    e.streamReady = true;

    ogg_packet header{};
    ogg_packet comments{};
    ogg_packet codebooks{};
    vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&e.stream, &header);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &codebooks);
    ogg_page page{};
    // Flushing puts the headers on pages of their own, so audio starts on a fresh page.
    while (ogg_stream_flush(&e.stream, &page) != 0)
        Append(out, page);

    // A trailing partial frame is dropped.
    const size_t frames = samples.size() / size_t(channels);
    constexpr size_t kChunk = 1024;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        const size_t n = std::min(kChunk, frames - done);
        if (n == 0) {
            // Writing 0 frames tells the encoder the input has ended; this pass also runs for
            // empty input, so even that is closed off.
            vorbis_analysis_wrote(&e.dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&e.dsp, int(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * size_t(channels) + size_t(c)];
            vorbis_analysis_wrote(&e.dsp, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
            vorbis_analysis(&e.block, nullptr);
            vorbis_bitrate_addblock(&e.block);
            ogg_packet packet{};
            while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
                ogg_stream_packetin(&e.stream, &packet);
                while (ogg_stream_pageout(&e.stream, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // The end-of-input pass ends the loop even if no end-of-stream page has appeared yet; the
        // flush below writes what is left.
        if (n == 0)
            ended = true;
    }
    while (ogg_stream_flush(&e.stream, &page) != 0)
        Append(out, page);
    return out;
}

} // namespace soundgen
