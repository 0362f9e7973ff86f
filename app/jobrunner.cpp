#include "jobrunner.h"

#include "jobthread.h"

#include <cstdio>
#include <system_error>

JobRunner::JobRunner(QObject *parent)
    : QObject(parent)
{
    connect(this, &JobRunner::jobended, this, &JobRunner::finish, Qt::QueuedConnection);
    connect(&m_mailbox, &JobMailbox::arrived, this, &JobRunner::drain, Qt::QueuedConnection);
}

JobRunner::~JobRunner()
{
    // No job may post into a mailbox that is gone.
    waitForJobs();
}

JobOutlet JobRunner::makeOutlet()
{
    // The mailbox outlives every job thread: they are joined before the
    // runner, which owns it, goes.
    JobMailbox *box = &m_mailbox;
    JobOutlet outlet;
    outlet.signal1 = [box](const QString &percent) { box->post(JobMessage::progress(percent)); };
    outlet.rowsready = [box](const SubtitleRows &rows) { box->post(JobMessage::rowsof(rows)); };
    outlet.notice = [box](const QString &message) { box->post(JobMessage::notice(message)); };
    outlet.status = [box](const QString &text) { box->post(JobMessage::status(text)); };
    return outlet;
}

// The job's messages become signals here, on the GUI thread, in the order
// the job sent them.
void JobRunner::drain()
{
    for (const JobMessage &message : m_mailbox.take()) {
        switch (message.kind) {
        case JobMessage::Kind::Progress:
            emit progress(message.text);
            break;
        case JobMessage::Kind::Rows:
            emit rowsready(message.rows);
            break;
        case JobMessage::Kind::Notice:
            emit notice(message.text);
            break;
        case JobMessage::Kind::Status:
            emit status(message.text);
            break;
        case JobMessage::Kind::Ended:
            if (message.cancelled)
                m_cancelledJobs.insert(message.job);
            emit jobended(message.job, message.failure, message.text);
            break;
        }
    }
}

bool JobRunner::start(const QString &jobName, const JobBody &body, ControlSnapshot snapshot, QString *why)
{
    if (m_running)
        return false; // one job at a time
    const quint64 job = ++m_lastJob;
    JobOutlet outlet = makeOutlet();
    outlet.cancel = m_jobStops[job].get_token();
    JobMailbox *box = &m_mailbox;
    auto ended = [box, job](const JobEnd &end) {
        box->post(JobMessage::ended(job, end.kind, end.message, end.cancelled()));
    };
    try {
        m_jobs.emplace(job, std::thread([jobName, body, jobSnapshot = std::move(snapshot), outlet = std::move(outlet),
                                         ended = std::move(ended)] {
                           ended(runJobBody(jobName, body, jobSnapshot, outlet));
                       }));
    } catch (const std::system_error &error) {
        std::fprintf(stderr, "%s job failed: std::system_error: cannot start its thread: %s\n",
                     qUtf8Printable(jobName), error.what());
        if (why)
            *why = QString::fromUtf8(error.what());
        m_jobStops.erase(job);
        return false;
    }
    m_running = true;
    emit runningchanged(true);
    return true;
}

void JobRunner::finish(quint64 job, QString kind, QString message)
{
    if (auto it = m_jobs.find(job); it != m_jobs.end()) {
        it->second.join(); // the thread's last act was to send this
        m_jobs.erase(it);
    }
    m_jobStops.erase(job);
    m_running = !m_jobs.empty();
    emit runningchanged(m_running);
    emit ended(kind, message, m_cancelledJobs.remove(job));
}

void JobRunner::cancel()
{
    for (auto &[job, stop] : m_jobStops)
        stop.request_stop();
}

void JobRunner::waitForJobs()
{
    for (auto &[job, thread] : m_jobs)
        thread.join();
    m_jobs.clear();
}
