/*
 * Builds a short certificate chain in memory with OpenSSL and writes it out as PEM files.
 * makeTestCertificates runs the steps in order: two keys, a self-signed authority, a server
 * certificate signed with the authority's key, then the files. makeCertificate fills in the fields
 * both certificates share; issuer, extensions and signature are added afterwards, with the
 * signature last because it covers everything set before it. A failed step prints its reason on
 * stderr and ends in a record with empty paths. The authority's private key is never written, so
 * nothing more can be signed with it once the call returns.
 */
#include "testcertificates.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testsupport {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
    void operator()(X509 *cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

// Gives back false so that a caller can report and return in one expression. Printing also empties
// OpenSSL's error queue, so a later failure does not repeat these errors.
bool fail(const char *what)
{
    std::fprintf(stderr, "test certificates: %s failed\n", what);
    ERR_print_errors_fp(stderr);
    return false;
}

TestCertificates invalid(const char *what)
{
    fail(what);
    return {};
}

// OpenSSL works out some values from the context: "hash" is taken from the public key of `cert`,
// "keyid:always" from the key identifier of `issuer`. The issuer must therefore carry its own
// identifier already. A self-signed certificate passes itself as both.
bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return fail(value);
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed whether or not the call succeeded.
    X509_EXTENSION_free(extension);
    return added || fail("adding an extension");
}

Cert makeCertificate(EVP_PKEY *key, const char *commonName)
{
    Cert cert(X509_new());
    if (!cert)
        return nullptr;
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear, the 128-bit serial is positive in 16 bytes: a first byte of 0xff
    // becomes 0x7f.
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // Starting an hour back lets a client whose clock runs a little behind accept the certificate
    // at once.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(commonName), -1,
                               -1, 0);
    return cert;
}

// Writes the certificate when there is one, otherwise the key, with no cipher and so no
// passphrase.
bool writePem(const QString &path, X509 *cert, EVP_PKEY *key)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return fail("opening a PEM file");
    const bool written = cert ? PEM_write_X509(file, cert) == 1
                              : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    return written || fail("writing a PEM file");
}

} // namespace

TestCertificates makeTestCertificates(const QString &folder, const QString &authorityName)
{
    QDir().mkpath(folder);
    const QByteArray caName = authorityName.toUtf8();

    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey)
        return invalid("key generation");

    Cert ca = makeCertificate(caKey.get(), caName.constData());
    if (!ca)
        return invalid("authority certificate");
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    if (!addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0)
        return invalid("signing the authority");

    Cert server = makeCertificate(serverKey.get(), "127.0.0.1");
    if (!server)
        return invalid("server certificate");
    // The issuer must equal the authority's subject, or a client cannot link the two certificates.
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    // Clients match the address they connect to against the alternative names, so both the IP and
    // the DNS form are listed there.
    if (!addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
        !addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
        !addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        !addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(server.get(), caKey.get(), EVP_sha256()) == 0)
        return invalid("signing the server certificate");

    const QDir dir(folder);
    TestCertificates files{dir.filePath(QStringLiteral("ca.pem")), dir.filePath(QStringLiteral("server.pem")),
                           dir.filePath(QStringLiteral("server.key"))};
    // writePem has already printed the reason. `files` has its paths filled in by now and would
    // pass isValid(), so an empty record is returned instead.
    if (!writePem(files.caFile, ca.get(), nullptr) || !writePem(files.certFile, server.get(), nullptr) ||
        !writePem(files.keyFile, nullptr, serverKey.get()))
        return {};
    return files;
}

} // namespace testsupport
