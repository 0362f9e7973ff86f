#pragma once

#include "controlsnapshot.h"
#include "jobclient.h"
#include "jobmailbox.h"
#include "subtitlerow.h"

#include <QObject>
#include <QPointer>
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
    // could be started. With a `client`, the job's messages and its end go
    // to the client instead of this object's signals (runningchanged stays
    // this object's: one job at a time, whoever started it).
    bool start(const QString &jobName, const JobBody &body, ControlSnapshot snapshot, QString *why = nullptr,
               JobClient *client = nullptr);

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
    // After the end of a job, once nothing else started meanwhile.
    void runningchanged(bool running);
    // cancel() was called: whoever runs jobs one after another stops too.
    void cancelrequested();
    // A job's end, after every message it sent: an empty kind means success.
    void ended(QString kind, QString message, bool cancelled);
    // Internal: queued behind the job's other messages.
    void jobended(quint64 job, QString kind, QString message);

private slots:
    void drain();
    void finish(quint64 job, QString kind, QString message);

private:
    JobOutlet makeOutlet(quint64 job);

    JobMailbox m_mailbox;
    std::map<quint64, std::thread> m_jobs;
    std::map<quint64, std::stop_source> m_jobStops;
    QSet<quint64> m_cancelledJobs;
    std::map<quint64, QPointer<JobClient>> m_clients; // jobs started for a client
    quint64 m_lastJob = 0;
    bool m_running = false;
};
