#include "core/platform/computerid.h"

#include "core/platform/guid.h"

#include "core/os/system/identity.h"

#include <array>
#include <cstdint>

TString MakeComputerId()
{
    std::array<uint8_t, 8> a{};
    if (auto address = os::FirstAdapterAddress()) {
        a = *address;
    } else {
        // The first eight bytes of a fresh GUID, in memory order.
        TGuid guid;
        CreateGuid(guid);
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = static_cast<uint8_t>(guid[i / 4] >> (8 * (i % 4)));
    }
    // Only six address bytes are real; the last two repeat the middle ones.
    a[6] = a[3];
    a[7] = a[4];
    char text[17];
    for (int i = 0; i < 8; ++i) {
        uint8_t x = a[i] ^ a[(i + 1) % 8];
        text[2 * i] = static_cast<char>(64 + (x & 31));
        text[2 * i + 1] = static_cast<char>(66 + i + (x >> 5));
    }
    text[16] = '\0';
    return TString(text);
}
