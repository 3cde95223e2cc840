/*
 * Creates throwaway certificate authorities and server certificates with OpenSSL and writes them
 * as PEM files into a temporary folder. The constructor makes two authorities, writes the
 * certificate of the first one only, and then signs one leaf for each kind. A failing step returns
 * early, and m_valid becomes true only after all files are written. Trust points OpenSSL's
 * environment variables at the result, and Shared keeps one such object for the whole process.
 */
#include "support/TestCa.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace quarn::test {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

const char *Name(TestCa::Kind kind)
{
    switch (kind) {
    case TestCa::Good:
        return "good";
    case TestCa::WrongHost:
        return "wronghost";
    case TestCa::Expired:
        return "expired";
    case TestCa::Unknown:
        return "unknown";
    }
    return "good";
}

KeyPtr NewKey()
{
    return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

bool AddExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    // The context gives the extension code both certificates: "hash" is computed from the
    // subject's key, while "keyid" is copied from the issuer.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for key, signed by issuerKey (self-signed when issuer is null),
// valid from notBefore to notAfter seconds relative to now.
CertPtr MakeCert(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey, bool ca,
                 const char *altNames, long notBefore, long notAfter, long serial)
{
    CertPtr cert(X509_new(), &X509_free);
    // The version field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Quarn Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName),
                               -1, -1, 0);
    // For a self-signed certificate the issuer is its own subject name, so this must come after
    // both name entries are added.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509 *issuerCert = issuer ? issuer : cert.get();
    bool ok = true;
    if (ca) {
        // The subject key identifier is what a leaf's "keyid" refers to, so an authority has to
        // carry it before it issues leaves.
        ok = AddExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE")
            && AddExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign")
            && AddExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
    } else {
        ok = AddExtension(cert.get(), issuerCert, NID_basic_constraints, "CA:FALSE")
            && AddExtension(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth")
            && AddExtension(cert.get(), issuerCert, NID_subject_alt_name, altNames)
            && AddExtension(cert.get(), issuerCert, NID_authority_key_identifier, "keyid");
    }
    // The signature covers the extensions, so signing comes last. Without an issuerKey the
    // certificate is signed with its own key.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        return CertPtr(nullptr, &X509_free);
    return cert;
}

bool WritePem(const QString &path, X509 *cert, EVP_PKEY *key)
{
    FILE *file = std::fopen(path.toUtf8().constData(), "w");
    if (file == nullptr)
        return false;
    // A non-null cert selects the certificate; otherwise the key is written, unencrypted because
    // no cipher is given, so a server can load it without a passphrase.
    const bool ok = cert ? PEM_write_X509(file, cert) == 1
                         : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    return ok;
}

} // namespace

TestCa::TestCa()
{
    constexpr long day = 24 * 3600;
    KeyPtr caKey = NewKey();
    KeyPtr otherCaKey = NewKey();
    if (!m_dir.isValid() || !caKey || !otherCaKey)
        return;
    CertPtr ca = MakeCert(caKey.get(), "Quarn Test CA", nullptr, nullptr, true, nullptr, -day, 30 * day, 1);
    CertPtr otherCa =
        MakeCert(otherCaKey.get(), "Untrusted Test CA", nullptr, nullptr, true, nullptr, -day, 30 * day, 1);
    if (!ca || !otherCa || !WritePem(CaFile(), ca.get(), nullptr))
        return;

    struct Leaf
    {
        Kind kind;
        const char *cn;
        const char *alt;
        X509 *issuer;
        EVP_PKEY *issuerKey;
        long from, to;
    };
    // Each bad kind differs from Good in one respect: WrongHost in its names, Expired in its dates
    // (from 400 to 365 days ago), and Unknown in its issuer, whose certificate is not in CaFile().
    // A test that sees a refusal thus knows its cause.
    const Leaf leaves[] = {
        {Good, "localhost", "DNS:localhost,IP:127.0.0.1", ca.get(), caKey.get(), -day, 30 * day},
        {WrongHost, "wrong.invalid", "DNS:wrong.invalid", ca.get(), caKey.get(), -day, 30 * day},
        {Expired, "localhost", "DNS:localhost,IP:127.0.0.1", ca.get(), caKey.get(), -400 * day, -365 * day},
        {Unknown, "localhost", "DNS:localhost,IP:127.0.0.1", otherCa.get(), otherCaKey.get(), -day, 30 * day},
    };
    // Both authorities use serial 1, so the leaves get 2 to 5 and no issuer repeats a number.
    long serial = 2;
    for (const Leaf &leaf : leaves) {
        KeyPtr key = NewKey();
        if (!key)
            return;
        CertPtr cert = MakeCert(key.get(), leaf.cn, leaf.issuer, leaf.issuerKey, false, leaf.alt, leaf.from,
                                leaf.to, serial++);
        if (!cert || !WritePem(CertFile(leaf.kind), cert.get(), nullptr)
            || !WritePem(KeyFile(leaf.kind), nullptr, key.get()))
            return;
    }
    m_valid = true;
}

QString TestCa::CertFile(Kind kind) const
{
    return m_dir.path() + QStringLiteral("/%1.pem").arg(QLatin1String(Name(kind)));
}

QString TestCa::KeyFile(Kind kind) const
{
    return m_dir.path() + QStringLiteral("/%1.key").arg(QLatin1String(Name(kind)));
}

void TestCa::Trust() const
{
    // OpenSSL consults these variables when a context loads its default verify paths, so Trust has
    // to run before that.
    setenv("SSL_CERT_FILE", CaFile().toUtf8().constData(), 1);
    // The system folder would still be searched; point it at our folder too, so
    // nothing outside the test decides what is trusted.
    setenv("SSL_CERT_DIR", m_dir.path().toUtf8().constData(), 1);
}

const TestCa &TestCa::Shared()
{
    static const TestCa shared;
    // A static initialiser runs once, so the environment is set on the first call, after shared is
    // built and before a caller gets it.
    static const bool trusted = (shared.Trust(), true);
    (void)trusted;
    return shared;
}

} // namespace quarn::test
