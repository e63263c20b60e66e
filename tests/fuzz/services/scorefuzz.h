#pragma once
// What the score service's fuzz targets and their seeds share: the cipher
// key (made up for fuzzing) and the byte that tells a stored score file
// from a plain score document in the score file target's input.

namespace hmfuzz {

constexpr const char* kFuzzScoreKey = "Sc0reFuzzKey";

// The score file target reads an input that begins with this byte as the
// deciphered document itself: the checksum and the cipher would keep
// nearly every change to a stored file from reaching the document reader.
constexpr char kPlainScoreDocument = 'P';

} // namespace hmfuzz
