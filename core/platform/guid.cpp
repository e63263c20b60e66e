/*
 * Builds identifiers from 16 bytes supplied by the OS, packing each group of four little-endian
 * into one word.
 */
#include "core/platform/guid.h"

#include "core/os/system/identity.h"

void CreateGuid(TGuid& guid)
{
    const std::array<uint8_t, 16> bytes = os::NewGuidBytes();
    for (size_t w = 0; w < guid.size(); ++w) {
        const uint8_t* b = bytes.data() + 4 * w;
        guid[w] = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                  (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
}

TString MakeGuidString()
{
    TGuid guid;
    CreateGuid(guid);
    // Each word prints as eight digits with leading zeros, 32 in all.
    return TString::Format("%08x%08x%08x%08x", guid[0], guid[1], guid[2], guid[3]);
}
