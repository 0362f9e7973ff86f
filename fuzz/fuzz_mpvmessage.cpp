// Lines the player reads from mpv, whatever arrives: readmpvmessage takes a
// JSON object that is a reply or an event, or refuses the line with a
// PlayerError; a command line written by mpvcommandline is one line that
// reads back as the same command.
#include "fuzzsupport.h"
#include "mpvmessage.h"
#include "playererror.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line = fuzzsupport::bytes(data, size);
    try {
        const MpvMessage message = readmpvmessage(line);
        fuzzsupport::check(message.kind == MpvMessage::Kind::Reply || !message.event.isEmpty(),
                           "an event without a name was taken");
    } catch (const PlayerError &) {
        // Refused: the player writes it to the standard error and goes on.
    }
    const QString text = QString::fromUtf8(line);
    const QByteArray sent = mpvcommandline({QStringLiteral("sub-add"), text}, 7);
    fuzzsupport::check(sent.endsWith('\n') && sent.count('\n') == 1, "a command took more than one line");
    const QJsonObject back = QJsonDocument::fromJson(sent).object();
    fuzzsupport::check(back.value(QStringLiteral("command")).toArray().at(1).toString() == text,
                       "a command's argument did not read back");
    return 0;
}
