#pragma once
// The cipher key the cipher and preferences targets and their seeds share
// (any 12-character base64 text serves; this one is made up for fuzzing).

namespace hmfuzz {

constexpr const char* kFuzzCipherKey = "Fz9kQ2mWx4Tb";

} // namespace hmfuzz
