// Reply bodies of the recognition service, whatever a server or a proxy
// sends: parseReply takes any JSON value or nothing, replyText finds the text
// or nothing, and compactJson writes the value on one line as JSON that
// reads back as a value of the same kind and is written again as long.
// (Not the same value nor text: Qt keeps integers past 2^53 exactly but
// writes them as doubles, and orders keys holding a raw NUL differently
// once it is escaped.)
#include "asrclient.h"
#include "fuzzsupport.h"

#include <QJsonArray>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QJsonValue> reply = parseReply(fuzzsupport::bytes(data, size));
    if (!reply)
        return 0;
    const std::optional<QString> text = replyText(*reply);
    if (text) {
        const QJsonValue first = reply->toObject().value(QStringLiteral("result")).toObject()
                                     .value(QStringLiteral("content")).toArray().first();
        fuzzsupport::check(first.toObject().value(QStringLiteral("text")).toString() == *text,
                           "replyText found a text that is not result.content[0].text");
    }
    const QString written = compactJson(*reply);
    fuzzsupport::check(!written.contains(QLatin1Char('\n')) && !written.contains(QLatin1Char('\r')),
                       "compactJson wrote more than one line", written);
    const std::optional<QJsonValue> again = parseReply(written.toUtf8());
    fuzzsupport::check(again && again->type() == reply->type() && compactJson(*again).size() == written.size(),
                       "compactJson does not read back", written);
    return 0;
}
