#pragma once
// UTF-8 <-> UTF-16 for the libraries' wide-string conversions: engine text
// is UTF-8, wide strings hold UTF-16 units. Malformed input never fails: a
// byte that starts no valid sequence, or a lone surrogate, becomes U+FFFD.

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view units);
