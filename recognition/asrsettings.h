#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <chrono>

// One account of the recognition service. Both keys are 32 lowercase
// hexadecimal characters; the secret key must never reach a trace or a message.
struct CredentialPair {
    QString Appkey;
    QString sckey;

    friend bool operator==(const CredentialPair &, const CredentialPair &) = default;
};

// What the recognition client needs to know, read from the settings file by
// the caller and handed in whole.
struct AsrSettings {
    QString asr_host;                      // host, or host:port, of the service
    QList<CredentialPair> asr_credentials; // empty: recognition not configured
    QString asr_ca_file;                   // optional PEM file trusted besides the system's store

    // Limits of one attempt. A slow mobile link still connects within 15 s and
    // moves a segment of about 1 MB (30 s of 16 kHz speech) within 120 s.
    std::chrono::milliseconds connect_timeout{15000};
    std::chrono::milliseconds transfer_timeout{120000};

    bool configured() const { return !asr_credentials.isEmpty(); }
};

// Parses the raw `asr_credentials` value: a comma-separated list of
// "appkey:secretkey" entries (QSettings hands it over as a QStringList, or as
// a QString when it holds one entry). Blank entries around the whole value
// mean "not configured" and give an empty list. A malformed entry throws a
// RecognitionError naming the setting, the entry's position and the fault,
// never the keys themselves.
QList<CredentialPair> parseCredentials(const QVariant &raw);

// Checks `asr_host`: a host name, an IPv4 address or a bracketed IPv6
// address, optionally followed by ":port". Anything else (a path, a user part,
// a scheme) would change where the request goes, so it throws.
QString parseAsrHost(const QVariant &raw);

// The three raw values as QSettings returns them; an empty credential list
// leaves the host unchecked, since recognition is then not configured.
AsrSettings parseAsrSettings(const QVariant &host, const QVariant &credentials, const QVariant &caFile);

// Throws a RecognitionError if one of the pairs is malformed; `position`
// counts from 1 and only appears in the message.
void checkCredentialPair(const CredentialPair &pair, int position);
