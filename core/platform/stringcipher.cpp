/*
 * Wraps the Blowfish cipher with the header's key rule and size convention. Each call either
 * reports how many bytes it needs or writes them, and the cipher's last length changes only on a
 * write. The string forms ask for the size first, then call again with a buffer of exactly that
 * size.
 */
#include "core/platform/stringcipher.h"

#include "core/platform/base64.h"

#include <cstring>
#include <string>
#include <vector>

TStringCipher::TStringCipher(const TString& keyText) : mCipher(std::make_unique<BlowfishCipher>())
{
    std::string key = keyText.CStr();
    if (key.size() != 12)
        key = (key + "AAAAAAAAAAAA").substr(0, 12);
    // Example: the key text "abc" is padded to "abcAAAAAAAAA" and is unchanged by the replace;
    // twelve base64 characters decode to nine bytes, and n is what the decoder actually produced.
    key.replace(9, 3, "AAA");
    uint8_t bytes[9];
    const size_t n = Base64Decode(bytes, key.data(), key.size());
    mCipher->SetKey(bytes, n);
}

TStringCipher::~TStringCipher() = default;

int TStringCipher::Encrypt(const void* bytes, int count, void* out, int outSize, bool base64)
{
    if (count < 0 || (count > 0 && !bytes))
        return -1;
    // The cipher's last length must only change when the output is written.
    const int previous = mCipher->GetLastLength();
    const std::vector<uint8_t> blocks =
        mCipher->EncryptBuffer(static_cast<const uint8_t*>(bytes), size_t(count));
    mCipher->SetLastLength(previous);
    if (!base64) {
        const int needed = int(blocks.size());
        if (!out || outSize < needed)
            return needed;
        std::memcpy(out, blocks.data(), blocks.size());
        mCipher->SetLastLength(needed);
        return 0;
    }
    // The extra byte holds the NUL written after the base64 text, and the last length counts it
    // too.
    const int needed = int(Base64EncodedLength(blocks.size())) + 1;
    if (!out || outSize < needed)
        return needed;
    char* text = static_cast<char*>(out);
    const size_t n = Base64Encode(text, blocks.data(), blocks.size());
    text[n] = '\0';
    mCipher->SetLastLength(int(n) + 1);
    return 0;
}

int TStringCipher::Decrypt(const void* data, int count, void* out, int outSize, bool base64)
{
    if (count < 0 || (count > 0 && !data))
        return -1;
    const uint8_t* input = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> decoded;
    size_t length = size_t(count);
    if (base64) {
        // The scratch buffer is sized from the text length, but only the bytes the decoder reports
        // are deciphered.
        decoded.resize(Base64DecodedLength(size_t(count)));
        length = Base64Decode(decoded.data(), static_cast<const char*>(data), size_t(count));
        input = decoded.data();
    }
    const int previous = mCipher->GetLastLength();
    std::vector<uint8_t> plain;
    const bool ok = mCipher->DecryptBuffer(input, length, plain);
    mCipher->SetLastLength(previous);
    if (!ok)
        return -1;
    const int needed = int(plain.size());
    if (!out || outSize < needed)
        return needed;
    if (needed > 0)
        std::memcpy(out, plain.data(), plain.size());
    mCipher->SetLastLength(needed);
    return 0;
}

TString TStringCipher::EncryptString(const TString& text)
{
    // The NUL is enciphered as well, so even "" gives one block and DecryptString can find where
    // the text ends.
    const int count = text.Length() + 1;
    const int needed = Encrypt(text.CStr(), count, nullptr, 0, true);
    if (needed <= 0)
        return TString("");
    std::vector<char> out(static_cast<size_t>(needed));
    if (Encrypt(text.CStr(), count, out.data(), needed, true) != 0)
        return TString("");
    return TString(out.data());
}

TString TStringCipher::DecryptString(const TString& text)
{
    const int needed = Decrypt(text.CStr(), text.Length(), nullptr, 0, true);
    if (needed <= 0)
        return TString("");
    // One byte beyond what is deciphered stays NUL, so the text ends even when the deciphered
    // bytes hold no NUL; an earlier NUL cuts it there.
    std::vector<char> out(size_t(needed) + 1, '\0');
    if (Decrypt(text.CStr(), text.Length(), out.data(), needed, true) != 0)
        return TString("");
    return TString(out.data());
}
