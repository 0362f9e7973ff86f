#pragma once

#include <QString>

namespace testsupport {

// PEM files of a throwaway certificate authority and of a server certificate
// it signed for 127.0.0.1 and localhost.
struct TestCertificates {
    QString caFile;   // the authority's certificate, for the client to trust
    QString certFile; // the server's certificate
    QString keyFile;  // the server's private key
    bool isValid() const { return !caFile.isEmpty(); }
};

// Makes a fresh authority named `authorityName` and a server certificate in
// `folder`; on failure returns an invalid record and says why on stderr.
TestCertificates makeTestCertificates(const QString &folder, const QString &authorityName);

} // namespace testsupport
