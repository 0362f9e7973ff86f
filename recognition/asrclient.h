#pragma once

#include "asrsettings.h"
#include "httpspost.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <stop_token>

// The URL and the ten headers of one attempt, in the order they are sent.
struct RequestParams {
    QString url;
    QList<QPair<QString, QString>> headers;
};

// What one attempt brought back.
struct AttemptOutcome {
    bool has_text = false;
    QString text;                    // the recognised text when has_text
    std::optional<QJsonValue> reply; // the parsed reply whenever the body was JSON
    QString failure;                 // why there is no text; empty on success. Holds no key.
    long status = 0;                 // the reply's HTTP status, when one came
    TransferFailure transfer = TransferFailure::None; // why no reply came
};

// The seam between the transcription workers and the service: one attempt
// with the bytes of one segment file. Implementations are called from several
// threads at once and never throw.
class Recognizer {
public:
    virtual ~Recognizer() = default;
    virtual AttemptOutcome transcribeone(const QByteArray &body) = 0;
};

// The whole content of a file; throws RecognitionError naming the file and
// the reason when it cannot be opened or read.
QByteArray get_file_content(const QString &path);

// MD5 of the secret key followed by the timestamp's decimal digits, in
// lowercase hexadecimal.
QString getsign(const QString &secretKey, qint64 timestamp);

// Wall-clock seconds to whole milliseconds, ties to the even neighbour.
qint64 timestampFromSeconds(double seconds);
qint64 currentTimestamp();

// A fresh version-1 UUID in canonical lowercase form; unique within the
// process even for calls from several threads in the same microsecond.
QString newRequestId();

// The reply body as JSON, or nothing when it is not JSON (an empty body, an
// HTML page). Any JSON value counts, not only objects and arrays.
std::optional<QJsonValue> parseReply(const QByteArray &body);

// The text at result.content[0].text, or nothing when any step is missing.
std::optional<QString> replyText(const QJsonValue &reply);

// A JSON value written on one line.
QString compactJson(const QJsonValue &value);

// One signed HTTPS call per attempt to the recognition service. Keeps only
// its settings between attempts, so one client serves all workers at once.
class AsrClient : public Recognizer {
public:
    // Throws RecognitionError when the settings cannot serve: no credential,
    // a malformed pair or host, an unreadable extra trust file, or an HTTPS
    // library that cannot be initialised.
    // Every transfer is abandoned once `stop` is requested.
    explicit AsrClient(AsrSettings settings, std::stop_token stop = {});

    const AsrSettings &settings() const { return m_settings; }

    // A freshly signed request: new timestamp, new random pair, new request id.
    RequestParams makeparam() const;

    AttemptOutcome transcribeone(const QByteArray &body) override;

private:
    AsrSettings m_settings;
    QByteArray m_trustBundle; // empty: libcurl's own default store
    std::stop_token m_stop;
};
