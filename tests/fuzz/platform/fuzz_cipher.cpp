// Enciphered data as the preferences and score files hold it: binary and
// base64 forms, and enciphered strings.
#include "tests/fuzz/platform/fuzzkeys.h"
#include "tests/fuzz/fuzzsupport.h"

#include "core/platform/stringcipher.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    static TStringCipher cipher{TString(hmfuzz::kFuzzCipherKey)};
    const int count = int(size);
    std::vector<uint8_t> out(size + 16);
    for (bool base64 : {false, true}) {
        // Asked first with too small an output, as callers do to learn the size.
        const int needed = cipher.Decrypt(data, count, out.data(), 0, base64);
        if (needed > 0 && size_t(needed) <= out.size())
            cipher.Decrypt(data, count, out.data(), needed, base64);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    cipher.DecryptString(TString(text.c_str()));
    return 0;
}
