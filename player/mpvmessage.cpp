/*
 * Translates between mpv's JSON lines and the program's own types, keeping no state. Outgoing
 * commands are tagged with a request id, which mpv repeats in its reply so that MpvPlayer can find
 * the matching callback. Incoming lines are sorted into replies, property changes and other
 * events, and only the fields of that kind are filled. A line that fits none of these throws,
 * which MpvPlayer's read loop reports before going on to the next line.
 */
#include "mpvmessage.h"

#include "playererror.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

QByteArray mpvcommandline(const QJsonArray &command, qint64 requestId)
{
    QJsonObject object;
    object.insert(QStringLiteral("command"), command);
    object.insert(QStringLiteral("request_id"), requestId);
    // Compact output matters: indented JSON would spread one command over several lines, while
    // line breaks inside strings are escaped.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

MpvMessage readmpvmessage(const QByteArray &line)
{
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parsed);
    // An array is valid JSON too, hence the second test. The quoted line is cut to 200 bytes to
    // keep the message short.
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        throw PlayerError(QStringLiteral("mpv sent a line that is not a JSON object: %1")
                              .arg(QString::fromUtf8(line.left(200))));
    const QJsonObject object = document.object();

    MpvMessage message;
    // Tested before "error", so an object holding both keys counts as an event.
    if (object.contains(QStringLiteral("event"))) {
        message.event = object.value(QStringLiteral("event")).toString();
        if (message.event.isEmpty())
            throw PlayerError(QStringLiteral("mpv sent an event without a name: %1").arg(QString::fromUtf8(line.left(200))));
        if (message.event == QLatin1String("property-change")) {
            message.kind = MpvMessage::Kind::PropertyChange;
            // A missing id reads as 0, which matches none of the ids MpvPlayer observes, as those
            // start at 1.
            message.observeId = object.value(QStringLiteral("id")).toVariant().toLongLong();
            message.name = object.value(QStringLiteral("name")).toString();
            // A missing key reads as Undefined; it becomes null so that callers have one value for
            // "unavailable".
            message.data = object.value(QStringLiteral("data"));
            if (message.data.isUndefined())
                message.data = QJsonValue(QJsonValue::Null);
        } else {
            message.kind = MpvMessage::Kind::Event;
            message.reason = object.value(QStringLiteral("reason")).toString();
            if (message.event == QLatin1String("log-message")) {
                message.name = object.value(QStringLiteral("prefix")).toString();
                message.text = object.value(QStringLiteral("text")).toString().trimmed();
            } else
                message.text = object.value(QStringLiteral("file_error")).toString();
        }
        return message;
    }
    if (!object.contains(QStringLiteral("error")))
        throw PlayerError(QStringLiteral("mpv sent a line that is neither a reply nor an event: %1")
                              .arg(QString::fromUtf8(line.left(200))));
    message.kind = MpvMessage::Kind::Reply;
    // An error that is not a string reads as empty, so succeeded() is false for it.
    message.error = object.value(QStringLiteral("error")).toString();
    message.requestId = object.value(QStringLiteral("request_id")).toVariant().toLongLong();
    message.data = object.value(QStringLiteral("data"));
    if (message.data.isUndefined())
        message.data = QJsonValue(QJsonValue::Null);
    return message;
}
