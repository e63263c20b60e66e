/*
 * Builds a P-256 key and a certificate signed with it, issued to itself, marked as a CA, and valid
 * from an hour ago to an hour ahead, with the subject alternative name given. Its PEM form goes to
 * a temporary file. The destructor removes that file and frees the certificate and key.
 */
#include "testcert.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Builds the extension from OpenSSL's config text, with the certificate as both issuer and
// subject; text OpenSSL cannot parse adds nothing and fails nothing.
void AddExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &context, nid, value)) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

} // namespace

TTestCertificate::TTestCertificate(const char* subjectAltName)
{
    mKey = EVP_EC_gen("P-256");
    mCertificate = X509_new();
    // Versions count from zero, so 2 makes an X.509 v3 certificate, which can carry extensions.
    X509_set_version(mCertificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(mCertificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(mCertificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(mCertificate), 3600);
    X509_NAME* name = X509_get_subject_name(mCertificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("hm-test"),
                               -1, -1, 0);
    // The subject name doubles as issuer, so the certificate is self-signed; CA:TRUE and
    // keyCertSign let a client take it as its own trust anchor.
    X509_set_issuer_name(mCertificate, name);
    X509_set_pubkey(mCertificate, mKey);
    AddExtension(mCertificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(mCertificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(mCertificate, NID_subject_alt_name, subjectAltName);
    X509_sign(mCertificate, mKey, EVP_sha256());

    char path[] = "/tmp/hm-cert-XXXXXX";
    // mkstemp makes the file; it is closed and reopened by name to write the PEM. If mkstemp
    // fails, mPemPath stays empty and the destructor unlinks nothing.
    const int fd = mkstemp(path);
    if (fd >= 0) {
        close(fd);
        mPemPath = path;
        if (FILE* out = std::fopen(path, "w")) {
            PEM_write_X509(out, mCertificate);
            std::fclose(out);
        }
    }
}

TTestCertificate::~TTestCertificate()
{
    if (!mPemPath.empty())
        unlink(mPemPath.c_str());
    X509_free(mCertificate);
    EVP_PKEY_free(mKey);
}
