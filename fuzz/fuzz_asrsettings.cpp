// The recognition settings as the user writes them. Input: the asr_host,
// asr_credentials and asr_ca_file values, one per line. Each parser either
// refuses with RecognitionError, never quoting a secret key, or gives values
// the client can use: well-formed pairs, and a host that the HTTPS library
// reads back as the request's host, its port and the service path.
#include "asrsettings.h"
#include "fuzzsupport.h"
#include "recognitionerror.h"

#include <QRegularExpression>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <cstring>
#include <memory>

namespace {

// Secret keys of eight or more hexadecimal digits, the only ones a message
// could show without the words around them being mistaken for one. A key
// that the host line holds too may show where the host is quoted.
QStringList secretKeys(const QString &credentials, const QString &host)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{8,}$"));
    QStringList keys;
    for (const QString &entry : credentials.split(QLatin1Char(','))) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        const QString key = entry.mid(colon + 1).trimmed();
        if (colon >= 0 && hex.match(key).hasMatch() && !host.contains(key, Qt::CaseInsensitive))
            keys << key;
    }
    return keys;
}

void checkQuiet(const RecognitionError &error, const QStringList &keys)
{
    const QString message = QString::fromUtf8(error.what());
    for (const QString &key : keys)
        fuzzsupport::check(!message.contains(key, Qt::CaseInsensitive), "a message shows a secret key", message);
}

struct UrlDeleter {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

QString urlPart(CURLU *url, CURLUPart part)
{
    char *value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK)
        return QString();
    const QString text = QString::fromUtf8(value);
    curl_free(value);
    return text;
}

// libcurl writes addresses in their usual form (127.1 as 127.0.0.1).
bool sameHost(const QString &given, const QString &sent)
{
    if (given.compare(sent, Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray a = given.toLatin1();
    const QByteArray b = sent.toLatin1();
    in_addr a4{}, b4{};
    if (::inet_aton(a.constData(), &a4) && ::inet_aton(b.constData(), &b4))
        return a4.s_addr == b4.s_addr;
    in6_addr a6{}, b6{};
    const auto inner = [](const QByteArray &host) { return host.mid(1, host.size() - 2); };
    if (a.startsWith('[') && b.startsWith('[') && ::inet_pton(AF_INET6, inner(a).constData(), &a6) == 1
        && ::inet_pton(AF_INET6, inner(b).constData(), &b6) == 1)
        return std::memcmp(&a6, &b6, sizeof a6) == 0;
    return false;
}

// The URL the client builds around the host, as libcurl will send it.
void checkHost(const QString &host)
{
    static const QRegularExpression port(QStringLiteral(":([0-9]+)$"));
    const QString url = QStringLiteral("https://") + host
        + QStringLiteral("/jdai/asr?&timestamp=1&appkey=0123456789abcdef0123456789abcdef&sign=0");
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    fuzzsupport::check(curl_url_set(parsed.get(), CURLUPART_URL, url.toUtf8().constData(), 0) == CURLUE_OK,
                       "libcurl refuses the request URL of an accepted host", host);
    const QRegularExpressionMatch withPort = port.match(host);
    const QString name = withPort.hasMatch() ? host.left(withPort.capturedStart()) : host;
    fuzzsupport::check(sameHost(name, urlPart(parsed.get(), CURLUPART_HOST)),
                       "the request goes to another host", host + QStringLiteral(" -> ")
                           + urlPart(parsed.get(), CURLUPART_HOST));
    fuzzsupport::check(urlPart(parsed.get(), CURLUPART_PATH) == QStringLiteral("/jdai/asr"),
                       "the request goes to another path", host);
    if (withPort.hasMatch())
        fuzzsupport::check(urlPart(parsed.get(), CURLUPART_PORT).toInt() == withPort.captured(1).toInt(),
                           "the request goes to another port", host);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(fuzzsupport::bytes(data, size)).split(QLatin1Char('\n'));
    const QString host = lines.value(0);
    const QString credentials = lines.value(1);
    const QString caFile = lines.value(2);
    const QStringList keys = secretKeys(credentials, host);

    try {
        for (const CredentialPair &pair : parseCredentials(QVariant(credentials)))
            checkCredentialPair(pair, 1);
    } catch (const RecognitionError &error) {
        checkQuiet(error, keys);
    }
    try {
        checkHost(parseAsrHost(QVariant(host)));
    } catch (const RecognitionError &) {
    }
    try {
        const AsrSettings settings = parseAsrSettings(QVariant(host), QVariant(credentials), QVariant(caFile));
        if (settings.configured())
            checkHost(settings.asr_host);
    } catch (const RecognitionError &error) {
        checkQuiet(error, keys);
    }
    return 0;
}
