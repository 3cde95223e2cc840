#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quarn::test {

// A certificate authority made at test time, with the server certificates the
// TLS tests need, all written as PEM files into a temporary folder:
//   Good      "localhost" and 127.0.0.1, signed by the CA, valid now
//   WrongHost "wrong.invalid" only, signed by the CA, valid now
//   Expired   "localhost", signed by the CA, expired a year ago
//   Unknown   "localhost", signed by a second CA that nobody trusts
// Trust() points OpenSSL's default trust store at the CA (SSL_CERT_FILE); call
// it before the first TLS connection of the process, since the client context
// reads the store once.
class TestCa
{
public:
    enum Kind { Good, WrongHost, Expired, Unknown };

    TestCa();

    bool IsValid() const { return m_valid; }
    QString CaFile() const { return m_dir.path() + QStringLiteral("/ca.pem"); }
    QString CertFile(Kind kind) const;
    QString KeyFile(Kind kind) const;
    void Trust() const;

    // The one CA of the test process, made and trusted on first use.
    static const TestCa &Shared();

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

} // namespace quarn::test
