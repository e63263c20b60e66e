#pragma once
// Encodes float PCM as an Ogg Vorbis file with libvorbisenc. The stream's
// serial number is the caller's, so the same samples always give the same
// bytes.

#include <cstdint>
#include <vector>

namespace soundgen {

// `samples`: interleaved, -1..1; `quality`: vorbisenc's VBR quality
// (-0.1..1). Empty on failure.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality,
                                     uint32_t serial);

} // namespace soundgen
