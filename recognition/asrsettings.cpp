/*
 * Turns raw configuration values into AsrSettings, or throws a RecognitionError saying which entry
 * or part is wrong. parseAsrSettings reads the credentials first, and these decide whether the
 * host is examined. Key faults are described by position and kind, so the key's text stays out of
 * the messages. AsrClient's constructor calls checkCredentialPair and parseAsrHost again on the
 * settings it is given.
 */
#include "asrsettings.h"

#include "recognitionerror.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#ifdef Q_OS_WIN
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace {

constexpr int keyLength = 32;

// Names what is wrong with a key without quoting any of it.
QString keyFault(const QString &key)
{
    // An empty result means the key is well formed. The first offending character decides the
    // message, so uppercase hexadecimal is reported apart from other characters.
    if (key.isEmpty())
        return QStringLiteral("is empty");
    if (key.size() != keyLength)
        return QStringLiteral("is %1 characters long instead of %2").arg(key.size()).arg(keyLength);
    for (const QChar c : key) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool lowerHex = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        if (digit || lowerHex)
            continue;
        if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            return QStringLiteral("holds an uppercase letter; it must be lowercase hexadecimal");
        return QStringLiteral("holds a character that is not a hexadecimal digit");
    }
    return {};
}

QStringList rawEntries(const QVariant &raw)
{
    // A value that is already a list is not split again. An unset value becomes an empty string,
    // whose split yields one empty entry, which parseCredentials takes as recognition being off.
    if (raw.userType() == QMetaType::QStringList)
        return raw.toStringList();
    return raw.toString().split(QLatin1Char(','));
}

} // namespace

void checkCredentialPair(const CredentialPair &pair, int position)
{
    const QString where = QStringLiteral("asr_credentials: entry %1: ").arg(position);
    if (const QString fault = keyFault(pair.Appkey); !fault.isEmpty())
        throw RecognitionError(where + QStringLiteral("the app key ") + fault);
    if (const QString fault = keyFault(pair.sckey); !fault.isEmpty())
        throw RecognitionError(where + QStringLiteral("the secret key ") + fault);
}

QList<CredentialPair> parseCredentials(const QVariant &raw)
{
    QStringList entries = rawEntries(raw);
    for (QString &entry : entries)
        entry = entry.trimmed();
    // An unset or blank value is the documented way to leave recognition off.
    if (std::all_of(entries.cbegin(), entries.cend(), [](const QString &e) { return e.isEmpty(); }))
        return {};

    QList<CredentialPair> pairs;
    for (int i = 0; i < entries.size(); ++i) {
        const QString &entry = entries.at(i);
        const int position = i + 1;
        // Reached only when some other entry has content, so a stray comma as in "a:b," is an
        // error here, while "," alone means off.
        if (entry.isEmpty())
            throw RecognitionError(QStringLiteral("asr_credentials: entry %1 is empty").arg(position));
        // Splits at the first colon; a further one stays in the secret key, where
        // checkCredentialPair rejects it as not hexadecimal.
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0)
            throw RecognitionError(
                QStringLiteral("asr_credentials: entry %1 has no ':' between the app key and the secret key")
                    .arg(position));
        const CredentialPair pair{entry.left(colon).trimmed(), entry.mid(colon + 1).trimmed()};
        checkCredentialPair(pair, position);
        pairs.append(pair);
    }
    return pairs;
}

QString parseAsrHost(const QVariant &raw)
{
    // Capture 1 is the address inside brackets and capture 2 the port: "localhost:8443" leaves the
    // first empty and gives "8443" for the second.
    static const QRegularExpression form(QStringLiteral(
        R"(^(?:\[([0-9A-Fa-f:.]+)\]|[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*)(?::([0-9]{1,5}))?$)"));
    const QString host = raw.toString().trimmed();
    if (host.isEmpty())
        throw RecognitionError(QStringLiteral("asr_host is empty; it must name the recognition service's host"));
    const QRegularExpressionMatch match = form.match(host);
    if (!match.hasMatch())
        throw RecognitionError(
            QStringLiteral("asr_host \"%1\" is not a host name or address with an optional \":port\"").arg(host));
    // The brackets only admit the characters of an address; libcurl refuses
    // the request of anything between them that is not one ("[:08:]").
    const QString address = match.captured(1);
    // The converted address is not used; inet_pton's result of 1 is what tells that the text is
    // valid.
    in6_addr parsed{};
    if (!address.isEmpty() && inet_pton(AF_INET6, address.toLatin1().constData(), &parsed) != 1)
        throw RecognitionError(QStringLiteral("asr_host \"%1\": [%2] is not an IPv6 address").arg(host, address));
    if (!match.captured(2).isEmpty()) {
        // The pattern allows at most five digits, so toInt cannot overflow; 0 and 65536 to 99999
        // are left for this check to refuse.
        const int port = match.captured(2).toInt();
        if (port < 1 || port > 65535)
            throw RecognitionError(QStringLiteral("asr_host \"%1\": port %2 is out of range").arg(host).arg(port));
    }
    return host;
}

AsrSettings parseAsrSettings(const QVariant &host, const QVariant &credentials, const QVariant &caFile)
{
    AsrSettings settings;
    settings.asr_credentials = parseCredentials(credentials);
    settings.asr_ca_file = caFile.toString().trimmed();
    // With recognition off, a malformed host is not an error and asr_host keeps its initial value.
    if (settings.configured())
        settings.asr_host = parseAsrHost(host);
    return settings;
}
