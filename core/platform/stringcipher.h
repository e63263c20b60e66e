#pragma once
// Enciphers byte buffers and texts with Blowfish (ECB, padding n bytes of
// value n), optionally as base64 text.
//
// The key comes from a 12-character base64 text (the "encryptionkey"
// setting): a text of another length is padded with 'A' or cut to 12, the
// last three characters are forced to "AAA", and the 9 bytes it decodes to
// are the Blowfish key. Only the first nine characters therefore matter.
//
// Size convention of Encrypt and Decrypt: 0 when the output was written
// (length in GetLastLength), else the size needed (nothing written), or -1
// when enciphered input is damaged (not whole blocks, or bad padding): a
// wrong key or damaged data is reported so callers fall back to defaults.
// One object is used by one thread at a time.

#include "core/platform/blowfishcipher.h"
#include "core/platform/tstring.h"

#include <memory>

class TStringCipher {
public:
    explicit TStringCipher(const TString& keyText);
    ~TStringCipher();
    TStringCipher(const TStringCipher&) = delete;
    TStringCipher& operator=(const TStringCipher&) = delete;

    // Binary form needs the padded length; base64 form needs the text length
    // plus 1 and writes a terminating NUL, counted in GetLastLength.
    int Encrypt(const void* bytes, int count, void* out, int outSize, bool base64);
    int Decrypt(const void* data, int count, void* out, int outSize, bool base64);
    int GetLastLength() const { return mCipher->GetLastLength(); }

    // The text and its terminating NUL, enciphered, as base64.
    TString EncryptString(const TString& text);
    // The deciphered bytes up to their first NUL; "" when nothing deciphers.
    TString DecryptString(const TString& text);

private:
    std::unique_ptr<BlowfishCipher> mCipher;
};
