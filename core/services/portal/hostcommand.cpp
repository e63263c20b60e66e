/*
 * Builds the portal host's command text as name("argument"), escapes text for the command's XML
 * argument, and cuts a command into 8-byte parts that the bridge posts as one message each.
 */
#include "core/services/portal/hostcommand.h"

namespace {

constexpr int kPartBytes = 8;

// Four bytes in little-endian order: the bytes 01 02 03 04 give 0x04030201.
uint32_t Word(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

struct TEntity {
    char plain;
    const char* escaped;
};

constexpr TEntity kEntities[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"},
};

} // namespace

TString FormatHostCommand(const char* name, const TString& argument)
{
    TString text(name);
    text += "(\"";
    text += argument;
    text += "\")";
    return text;
}

std::vector<THostCommandPart> PackHostCommand(const TString& text)
{
    const int length = text.Length();
    // The part count is ceil((length + 1) / 8), where the +1 is the NUL. Seven characters give 1
    // part, eight give 2, and an empty text gives 1 part of zeros.
    const int count = (length + 1 + kPartBytes - 1) / kPartBytes;
    std::vector<THostCommandPart> parts;
    parts.reserve(static_cast<size_t>(count));
    const char* bytes = text.CStr();
    for (int part = 0; part < count; ++part) {
        // Zeros past the text: the NUL and whatever the last part has left.
        uint8_t chunk[kPartBytes] = {};
        for (int i = 0; i < kPartBytes; ++i) {
            const int at = part * kPartBytes + i;
            if (at < length)
                chunk[i] = static_cast<uint8_t>(bytes[at]);
        }
        parts.push_back({Word(chunk), static_cast<int32_t>(Word(chunk + 4))});
    }
    return parts;
}

TString EscapeHostText(const TString& text)
{
    TString out;
    const char* bytes = text.CStr();
    for (int i = 0; i < text.Length(); ++i) {
        const TEntity* entity = nullptr;
        // The byte is compared with all five entities; a byte that matches none is copied as it
        // is.
        for (const TEntity& candidate : kEntities) {
            if (candidate.plain == bytes[i])
                entity = &candidate;
        }
        if (entity)
            out += entity->escaped;
        else
            out += bytes[i];
    }
    return out;
}
