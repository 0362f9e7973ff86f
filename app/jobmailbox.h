#pragma once

#include "subtitlerow.h"

#include <QList>
#include <QObject>
#include <QString>
#include <mutex>

// What a job sends to the window, in the order it was sent.
struct JobMessage {
    enum class Kind { Progress, Rows, Notice, Status, Ended };
    Kind kind = Kind::Progress;
    QString text;       // the percentage, the notice, or the failure's message
    SubtitleRows rows;  // Rows only
    quint64 job = 0;    // Ended only
    QString failure;    // Ended only: the failure's kind, empty on success
    bool cancelled = false; // Ended only

    static JobMessage progress(const QString &percent) { return {Kind::Progress, percent, {}, 0, {}, false}; }
    static JobMessage rowsof(const SubtitleRows &rows) { return {Kind::Rows, {}, rows, 0, {}, false}; }
    static JobMessage notice(const QString &text) { return {Kind::Notice, text, {}, 0, {}, false}; }
    static JobMessage status(const QString &text) { return {Kind::Status, text, {}, 0, {}, false}; }
    static JobMessage ended(quint64 job, const QString &failure, const QString &message, bool cancelled)
    {
        return {Kind::Ended, message, {}, job, failure, cancelled};
    }
};

// Carries job messages from any thread to the GUI thread. Qt would carry a
// queued signal's arguments itself, but under locks of its own that
// ThreadSanitizer cannot see in an uninstrumented Qt; here the arguments
// cross under a std::mutex and only an argument-free wake-up goes through
// Qt's queue. The window drains the box on the GUI thread and emits its own
// signals there.
class JobMailbox : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Any thread.
    void post(JobMessage message);
    // GUI thread: every message posted so far, oldest first.
    QList<JobMessage> take();

signals:
    // Sent when the box stops being empty; connected queued to the drain.
    void arrived();

private:
    std::mutex m_lock;
    QList<JobMessage> m_messages; // guarded by m_lock
};
