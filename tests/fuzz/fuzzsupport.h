#pragma once
// What the fuzz targets share: the libFuzzer entry point's declaration and
// a way to hand the input to the engine's file layer.

#include "core/platform/filemap.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace hmfuzz {

// Makes `name` open the input bytes through the file layer (a memory block,
// valid while the input is). An empty input still gets an address.
inline void Expose(const char* name, const uint8_t* data, size_t size)
{
    static const uint8_t kNothing = 0;
    RegisterMemoryFile(TString(name), size ? data : &kNothing, size);
}

// Splits the input at its first occurrence of `separator`: the part before
// goes to `first`, the rest to `second` (all of it to `first` when absent).
inline void Split(const uint8_t* data, size_t size, std::string_view separator, std::string_view& first,
                  std::string_view& second)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t at = all.find(separator);
    first = all.substr(0, at);
    second = at == std::string_view::npos ? std::string_view() : all.substr(at + separator.size());
}

} // namespace hmfuzz
