#pragma once

// The lines of mpv's JSON IPC: one JSON object per line each way.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

// One line mpv sent: the reply to a command, an event, or the new value of
// an observed property.
struct MpvMessage {
    enum class Kind { Reply, Event, PropertyChange };
    Kind kind = Kind::Event;
    qint64 requestId = 0; // a reply's: the id its command was sent with
    QString error;        // a reply's: "success" or what mpv said went wrong
    QJsonValue data;      // a reply's data, or the property's new value (null: unavailable)
    QString event;        // an event's name: "file-loaded", "playback-restart", "end-file", ...
    qint64 observeId = 0; // a property change's: the id it is observed under
    QString name;         // a property change's: the property; a "log-message"'s: who logged it
    QString reason;       // "end-file": why ("eof", "error", "quit", ...)
    QString text;         // "end-file": file_error; "log-message": the text

    bool succeeded() const { return error == QLatin1String("success"); }
};

// The line that sends `command` (its name, then its arguments) with this
// request id, "\n" included.
QByteArray mpvcommandline(const QJsonArray &command, qint64 requestId);

// Reads one line that mpv sent, without its line end. Throws PlayerError
// when it is not a JSON object, or is neither a reply nor an event.
MpvMessage readmpvmessage(const QByteArray &line);
