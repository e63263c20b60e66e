#pragma once
// Reading back what the score manager sent: form fields of a request body
// and the enciphered documents inside them.

#include "core/platform/stringcipher.h"

#include <cstdlib>
#include <string>

namespace hmtest {

inline std::string UrlDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The raw (still escaped) value of a field, "" when absent.
inline std::string FormField(const std::string& body, const std::string& name)
{
    const std::string key = name + "=";
    size_t at = 0;
    while (at <= body.size()) {
        const size_t end = body.find('&', at);
        const std::string pair = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pair.compare(0, key.size(), key) == 0)
            return pair.substr(key.size());
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

// The document enciphered (base64) in a field.
inline std::string DecipherField(const std::string& body, const std::string& name, const char* key)
{
    const std::string base64 = UrlDecode(FormField(body, name));
    TStringCipher cipher{TString(key)};
    const int needed = cipher.Decrypt(base64.data(), int(base64.size()), nullptr, 0, true);
    if (needed <= 0)
        return {};
    std::string plain(size_t(needed), '\0');
    cipher.Decrypt(base64.data(), int(base64.size()), plain.data(), needed, true);
    return plain;
}

} // namespace hmtest
