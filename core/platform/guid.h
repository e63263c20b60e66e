#pragma once
// Globally unique identifiers from 16 random bytes.

#include "core/platform/tstring.h"

#include <array>
#include <cstdint>

// The 16 bytes read as four little-endian words in memory order.
using TGuid = std::array<uint32_t, 4>;

void CreateGuid(TGuid& guid);
// A fresh identifier as 32 lower-case hexadecimal digits without separators:
// the four words of CreateGuid, each as "%08x".
TString MakeGuidString();
