/*
 * Posts one audio body to a speech recognition service and returns its text, or the reason there
 * is none. The constructor does the checks and HTTPS preparation that the attempts rely on, and
 * throws when the settings will not do. Each attempt then builds a freshly stamped and signed
 * request, posts it, parses the body as JSON and looks for the text inside. Once constructed, a
 * failed attempt is reported through the outcome it returns, not through an exception derived from
 * std::exception.
 */
#include "asrclient.h"

#include "httpspost.h"
#include "recognitionerror.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <uuid/uuid.h>

namespace {

// Goes out unchanged as the Property header, so it declares mono WAV at 16000 samples per second
// whatever body is passed in.
const QString property = QStringLiteral(
    R"({"autoend":false,"encode":{"channel":1,"format":"wav","sample_rate":16000},"platform":"Linux","version":"0.0.0.1"})");

} // namespace

QByteArray get_file_content(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RecognitionError(QStringLiteral("cannot open segment file %1: %2").arg(path, file.errorString()));
    QByteArray content = file.readAll();
    // readAll returns the bytes it got even when reading broke off, so without this check a
    // truncated segment would pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        throw RecognitionError(QStringLiteral("cannot read segment file %1: %2").arg(path, file.errorString()));
    return content;
}

// Lowercase hex MD5 of the key followed directly by the decimal timestamp: key "abc" and timestamp
// 5 hash the text "abc5".
QString getsign(const QString &secretKey, qint64 timestamp)
{
    const QByteArray text = (secretKey + QString::number(timestamp)).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// Ties go to the even millisecond: 0.0625 s is 62.5 and gives 62, while 0.1875 s is 187.5 and
// gives 188.
qint64 timestampFromSeconds(double seconds)
{
    // nearbyint rounds in the default mode: to nearest, ties to even.
    return static_cast<qint64>(std::nearbyint(seconds * 1000.0));
}

qint64 currentTimestamp()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return timestampFromSeconds(std::chrono::duration<double>(sinceEpoch).count());
}

QString newRequestId()
{
    // libuuid keeps its clock state per thread, so two workers can draw the
    // same time-based id in one microsecond. Ids are therefore made under one
    // lock and checked against the most recent ones; a repeat is drawn again,
    // which moves libuuid's clock on.
    static std::mutex lock;
    // A ring of the last 64 ids; `issued` counts on without wrapping, and its remainder by 64 is
    // the next slot. Both are guarded by the lock.
    static std::array<std::array<unsigned char, 16>, 64> recent{};
    static size_t issued = 0;

    const std::lock_guard<std::mutex> guard(lock);
    uuid_t id;
    for (;;) {
        uuid_generate_time(id);
        // Until 64 ids have been issued, only the filled slots are compared.
        const size_t known = std::min(issued, recent.size());
        bool repeated = false;
        for (size_t i = 0; i < known && !repeated; ++i)
            repeated = std::memcmp(recent[i].data(), id, sizeof id) == 0;
        if (!repeated)
            break;
    }
    // The 65th id lands in slot 0 again, replacing the oldest.
    std::memcpy(recent[issued % recent.size()].data(), id, sizeof id);
    ++issued;

    // 36 characters and the terminating null.
    char text[37];
    uuid_unparse_lower(id, text);
    return QString::fromLatin1(text);
}

std::optional<QJsonValue> parseReply(const QByteArray &body)
{
    // QJsonDocument only reads objects and arrays at the top; wrapping the
    // body in an array lets a bare string or number count as JSON too.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    // The size check rejects what only the wrapping made valid: an empty body becomes [] with no
    // element, and "1,2" becomes an array of two. A body of null passes, as a JSON null.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

std::optional<QString> replyText(const QJsonValue &reply)
{
    // Qt's conversions give an empty object or array for a value of the wrong type, so the whole
    // path can be walked first and its types checked afterwards.
    const QJsonValue result = reply.toObject().value(QStringLiteral("result"));
    const QJsonValue content = result.toObject().value(QStringLiteral("content"));
    const QJsonArray elements = content.toArray();
    if (!reply.isObject() || !result.isObject() || !content.isArray() || elements.isEmpty())
        return std::nullopt;
    const QJsonValue text = elements.first().toObject().value(QStringLiteral("text"));
    if (!elements.first().isObject() || !text.isString())
        return std::nullopt;
    // An empty string still counts as text; only a missing or non-string field gives nullopt.
    return text.toString();
}

QString compactJson(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A bare value is written inside an array and the two brackets are cut off: 5 becomes [5],
    // then 5.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

AsrClient::AsrClient(AsrSettings settings, std::stop_token stop)
    : m_settings(std::move(settings))
    , m_stop(std::move(stop))
{
    // makeparam draws from the credential list without checking for an empty one itself.
    if (!m_settings.configured())
        throw RecognitionError(QStringLiteral("asr_credentials is empty: recognition is not configured"));
    // Pairs are numbered from 1 for the check, while the list counts from 0.
    for (int i = 0; i < m_settings.asr_credentials.size(); ++i)
        checkCredentialPair(m_settings.asr_credentials.at(i), i + 1);
    // The parsed form replaces the setting because makeparam puts it straight between the scheme
    // and the path.
    m_settings.asr_host = parseAsrHost(m_settings.asr_host);
    prepareHttps();
    if (!m_settings.asr_ca_file.isEmpty())
        m_trustBundle = combinedTrustBundle(m_settings.asr_ca_file);
}

RequestParams AsrClient::makeparam() const
{
    // Read once, since the signature covers the same timestamp that the URL carries.
    const qint64 timestamp = currentTimestamp();
    const auto &pairs = m_settings.asr_credentials;
    // Drawn anew on each call, so successive attempts may use different pairs; within one request
    // the key, the secret and the signature must come from the same pair. The upper bound is
    // exclusive, which keeps the index in range.
    const CredentialPair &pair = pairs.at(int(QRandomGenerator::global()->bounded(quint32(pairs.size()))));
    const QString sign = getsign(pair.sckey, timestamp);
    const QString requestId = newRequestId();

    RequestParams params;
    params.url = QStringLiteral("https://") + m_settings.asr_host + QStringLiteral("/jdai/asr") +
                 QStringLiteral("?&timestamp=") + QString::number(timestamp) + QStringLiteral("&appkey=") +
                 pair.Appkey + QStringLiteral("&sign=") + sign;
    params.headers = {
        {QStringLiteral("Domain"), QStringLiteral("general")},
        {QStringLiteral("Application-Id"), QStringLiteral("search-app")},
        {QStringLiteral("Request-Id"), requestId},
        {QStringLiteral("Sequence-Id"), QStringLiteral("-1")},
        {QStringLiteral("Asr-Protocol"), QStringLiteral("1")},
        {QStringLiteral("Net-State"), QStringLiteral("2")},
        {QStringLiteral("Applicator"), QStringLiteral("0")},
        {QStringLiteral("Property"), property},
        {QStringLiteral("appkey"), pair.Appkey},
        {QStringLiteral("secretkey"), pair.sckey},
    };
    return params;
}

AttemptOutcome AsrClient::transcribeone(const QByteArray &body)
{
    AttemptOutcome outcome;
    try {
        const RequestParams params = makeparam();
        const HttpsPostOptions options{m_trustBundle, m_settings.connect_timeout, m_settings.transfer_timeout, m_stop};
        const HttpsPostResult reply = httpsPost(params.url, params.headers, body, options);
        // No status or reply is set on this path; the outcome carries the error text and the kind
        // of transfer failure.
        if (!reply.transferred) {
            outcome.failure = QStringLiteral("transfer failed: ") + reply.error;
            outcome.transfer = reply.failure;
            return outcome;
        }
        // The status is recorded but decides nothing here: whether there is text depends on the
        // body alone.
        outcome.status = reply.status;
        outcome.reply = parseReply(reply.body);
        if (!outcome.reply) {
            outcome.failure = QStringLiteral("the reply (status %1, %2 bytes) is not JSON")
                                  .arg(reply.status)
                                  .arg(reply.body.size());
            return outcome;
        }
        if (const std::optional<QString> text = replyText(*outcome.reply)) {
            outcome.has_text = true;
            outcome.text = *text;
        } else {
            // The parsed reply stays in the outcome, so the caller can still see what the service
            // answered.
            outcome.failure = QStringLiteral("the reply (status %1) holds no result.content[0].text").arg(reply.status);
        }
    } catch (const std::exception &error) {
        // An attempt never fails towards the workers; it just has no text.
        outcome = AttemptOutcome{};
        // The reset drops any status or reply stored before the throw, leaving the message alone.
        outcome.failure = QString::fromUtf8(error.what());
    }
    return outcome;
}
