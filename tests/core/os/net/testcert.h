#pragma once
// A self-signed certificate made on the spot for local HTTPS servers, with
// its key, and its PEM form written to a file that a client can trust.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

class TTestCertificate {
public:
    // `subjectAltName` as OpenSSL writes it, e.g. "IP:127.0.0.1" or
    // "DNS:elsewhere.invalid".
    explicit TTestCertificate(const char* subjectAltName);
    ~TTestCertificate();
    TTestCertificate(const TTestCertificate&) = delete;
    TTestCertificate& operator=(const TTestCertificate&) = delete;

    X509* GetCertificate() const { return mCertificate; }
    EVP_PKEY* GetKey() const { return mKey; }
    const std::string& GetPemPath() const { return mPemPath; }

private:
    EVP_PKEY* mKey = nullptr;
    X509* mCertificate = nullptr;
    std::string mPemPath;
};
