#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <stop_token>

struct HttpsPostOptions {
    QByteArray trust_bundle; // PEM certificates to trust; empty: libcurl's default store
    std::chrono::milliseconds connect_timeout{15000};
    std::chrono::milliseconds transfer_timeout{120000};
    std::stop_token stop; // abandons the transfer in flight when requested
};

// What kind of failure ended a transfer, for words a user can act on.
enum class TransferFailure {
    None,
    Unreachable, // the host's name did not resolve, or nothing took the connection
    Untrusted,   // the server's certificate is not trusted (or not for this host)
    TimedOut,    // no complete reply within the limits
    Other,       // the connection broke, TLS failed otherwise, a cancel, ...
};

struct HttpsPostResult {
    bool transferred = false; // a complete reply arrived
    long status = 0;          // the HTTP status, when transferred
    QByteArray body;
    QString error;            // the transfer failure, when not transferred
    TransferFailure failure = TransferFailure::None; // its kind
};

// Initialises libcurl once for the whole process, before any thread uses it;
// throws RecognitionError if it cannot. Also makes a write to a socket closed
// by the peer an error instead of a process-ending SIGPIPE.
void prepareHttps();

// The system's trust store followed by the certificates of `extraCaFile`, as
// one PEM bundle. Throws RecognitionError naming `asr_ca_file` when the extra
// file cannot be read or holds no certificate.
QByteArray combinedTrustBundle(const QString &extraCaFile);

// One POST over a new HTTP/1.1 connection with the server certificate
// verified: exactly the given headers (besides Host, Accept and the body
// length), no content type, no "Expect", no redirect, no re-send.
HttpsPostResult httpsPost(const QString &url, const QList<QPair<QString, QString>> &headers, const QByteArray &body,
                          const HttpsPostOptions &options);
