#pragma once

#include "controlsnapshot.h"
#include "jobmailbox.h"
#include "subtitlerow.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <map>
#include <stop_token>
#include <thread>

// Runs the jobs: one thread each and one job at a time, their stop sources,
// and the mailbox that carries their messages to the GUI thread, where they
// come out as this object's signals in the order the job sent them. Cancels
// on request and joins every thread before it goes.
class JobRunner : public QObject {
    Q_OBJECT
public:
    explicit JobRunner(QObject *parent = nullptr);
    ~JobRunner() override;

    bool running() const { return m_running; }

    // Starts `body` with `snapshot` on a thread of its own. Returns false
    // when a job runs already, or with the reason in `why` when no thread
    // could be started.
    bool start(const QString &jobName, const JobBody &body, ControlSnapshot snapshot, QString *why = nullptr);

    // 取消任务: the stop reaches the job's waits, ffmpeg and the recognition
    // transfers; the job reports back when it has ended.
    void cancel();

    // Joins every job thread; returns once all have ended.
    void waitForJobs();

signals:
    void progress(QString percent);
    void rowsready(SubtitleRows rows);
    void notice(QString message);
    void status(QString text);
    void runningchanged(bool running);
    // A job's end, after every message it sent: an empty kind means success.
    void ended(QString kind, QString message, bool cancelled);
    // Internal: queued behind the job's other messages.
    void jobended(quint64 job, QString kind, QString message);

private slots:
    void drain();
    void finish(quint64 job, QString kind, QString message);

private:
    JobOutlet makeOutlet();

    JobMailbox m_mailbox;
    std::map<quint64, std::thread> m_jobs;
    std::map<quint64, std::stop_source> m_jobStops;
    QSet<quint64> m_cancelledJobs;
    quint64 m_lastJob = 0;
    bool m_running = false;
};
