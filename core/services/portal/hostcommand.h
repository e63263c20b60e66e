#pragma once
// The text form of the portal host's commands and their packing into
// messages.

#include "core/platform/tstring.h"

#include <cstdint>
#include <vector>

// One message of a command: 8 bytes of its text.
struct THostCommandPart {
    uint32_t first = 0; // bytes 0 to 3, little-endian
    int32_t second = 0; // bytes 4 to 7, little-endian
};

// `name("argument")`; the argument as given.
TString FormatHostCommand(const char* name, const TString& argument);

// The text with its NUL in ceil((length + 1) / 8) parts; the bytes after
// the NUL are zero.
std::vector<THostCommandPart> PackHostCommand(const TString& text);

// `text` made safe inside a command's quoted XML argument: & < > " and '
// become their XML entities.
TString EscapeHostText(const TString& text);
