#include "jobrunner.h"

#include "jobthread.h"

#include <cstdio>
#include <system_error>

JobRunner::JobRunner(QObject *parent)
    : QObject(parent)
{
    // Queued, so finish runs from the event loop and not inside drain's loop over the messages.
    connect(this, &JobRunner::jobended, this, &JobRunner::finish, Qt::QueuedConnection);
    // arrived is emitted on the posting thread; the queued connection moves the work to the
    // runner's thread.
    connect(&m_mailbox, &JobMailbox::arrived, this, &JobRunner::drain, Qt::QueuedConnection);
}

JobRunner::~JobRunner()
{
    // No job may post into a mailbox that is gone.
    waitForJobs();
}

JobOutlet JobRunner::makeOutlet(quint64 job)
{
    // The mailbox outlives every job thread: they are joined before the
    // runner, which owns it, goes. Each message names its job, for its client.
    JobMailbox *box = &m_mailbox;
    const auto post = [box, job](JobMessage message) {
        message.job = job;
        box->post(std::move(message));
    };
    JobOutlet outlet;
    outlet.signal1 = [post](const QString &percent) { post(JobMessage::progress(percent)); };
    outlet.rowsready = [post](const SubtitleRows &rows) { post(JobMessage::rowsof(rows)); };
    outlet.notice = [post](const QString &message) { post(JobMessage::notice(message)); };
    outlet.status = [post](const QString &text) { post(JobMessage::status(text)); };
    return outlet;
}

// The job's messages become signals here, on the GUI thread, in the order
// the job sent them.
void JobRunner::drain()
{
    for (const JobMessage &message : m_mailbox.take()) {
        const auto routed = m_clients.find(message.job);
        if (routed != m_clients.end() && message.kind != JobMessage::Kind::Ended) {
            // A client that is gone takes nothing.
            if (JobClient *client = routed->second.data()) {
                switch (message.kind) {
                case JobMessage::Kind::Progress:
                    emit client->progress(message.text);
                    break;
                case JobMessage::Kind::Rows:
                    emit client->rowsready(message.rows);
                    break;
                case JobMessage::Kind::Notice:
                    emit client->notice(message.text);
                    break;
                case JobMessage::Kind::Status:
                    emit client->status(message.text);
                    break;
                case JobMessage::Kind::Ended:
                    break;
                }
            }
            continue;
        }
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

bool JobRunner::start(const QString &jobName, const JobBody &body, ControlSnapshot snapshot, QString *why,
                      JobClient *client)
{
    if (m_running)
        return false; // one job at a time
    const quint64 job = ++m_lastJob;
    JobOutlet outlet = makeOutlet(job);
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
    if (client)
        m_clients.emplace(job, client);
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
    const bool cancelled = m_cancelledJobs.remove(job);
    // Told of the end first: a client that starts its next job at once (a
    // batch) never lets the runner look idle in between.
    if (const auto routed = m_clients.find(job); routed != m_clients.end()) {
        const QPointer<JobClient> client = routed->second;
        m_clients.erase(routed);
        if (client)
            emit client->ended(kind, message, cancelled);
    } else {
        emit ended(kind, message, cancelled);
    }
    if (!m_running)
        emit runningchanged(false);
}

void JobRunner::cancel()
{
    for (auto &[job, stop] : m_jobStops)
        stop.request_stop();
    if (m_running)
        emit cancelrequested();
}

// Blocks the calling thread and requests no stop, so a job not cancelled first runs to its natural
// end.
void JobRunner::waitForJobs()
{
    for (auto &[job, thread] : m_jobs)
        thread.join();
    m_jobs.clear();
}
