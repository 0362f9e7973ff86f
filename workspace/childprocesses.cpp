/*
 * Starts child processes and makes sure each is reaped by one party only. start() and run() both
 * go through spawnLocked(), which lists every started child in m_children; a child leaves the list
 * when its end is recorded or stopchildren() clears it. Signals are sent under m_lock and only to
 * children not yet reaped, so a pid cannot have passed to another process. run() and wait() set
 * `waited` to claim the reaping, block without the lock while the child runs, and take the lock
 * again to reap it.
 */
#include "childprocesses.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// One started child. Its fields are guarded by the transcoder's lock.
// A child that a thread waits for in extractwav is reaped only by that
// thread, so its pid stays valid (at worst a zombie) until then and no other
// party can ever signal or wait on a reused pid.
struct ChildRecord {
    // Stays set after the child is reaped, so status.exited has to be checked before the pid is
    // signalled or waited for.
    pid_t pid = -1;
    // Set under the lock by run() or wait() and not cleared again; pollLocked() and the stopping
    // methods then leave the reaping to that thread.
    bool waited = false;
    ChildStatus status;
    int output = -1; // read end of the child's standard output, when taken

    ChildRecord() = default;
    // A copy would close the same descriptor a second time.
    ChildRecord(const ChildRecord &) = delete;
    ChildRecord &operator=(const ChildRecord &) = delete;
    ~ChildRecord()
    {
        if (output >= 0)
            ::close(output);
    }
};

namespace {

QString describe(const siginfo_t &info, ChildStatus &status)
{
    status.exited = true;
    // si_status holds an exit code or a signal number, depending on si_code. Exit code 3 gives
    // normalExit with exitCode 3; a SIGKILL gives exitCode -1 and signal 9.
    if (info.si_code == CLD_EXITED) {
        status.normalExit = true;
        status.exitCode = info.si_status;
        return QStringLiteral("exited with status %1").arg(info.si_status);
    }
    status.normalExit = false;
    status.exitCode = -1;
    status.signal = info.si_status;
    return QStringLiteral("ended by signal %1 (%2)")
        .arg(info.si_status)
        .arg(QString::fromLocal8Bit(strsignal(info.si_status)));
}

void record(ChildStatus &status, const siginfo_t &info)
{
    status.message = describe(info, status);
}

// Waits for the child to end; with WNOWAIT it stays a zombie.
bool waitChild(pid_t pid, int options, siginfo_t &info)
{
    for (;;) {
        // With WNOHANG a child that still runs also gives success; the cleared si_pid of 0 is how
        // pollLocked() recognises that.
        std::memset(&info, 0, sizeof info);
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, options) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void recordLost(ChildStatus &status, int error)
{
    // Marked as exited although its real end is unknown, so that callers polling for the end do
    // not go on for ever.
    status.exited = true;
    status.normalExit = false;
    status.exitCode = -1;
    status.message = QStringLiteral("could not be waited for: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
}

// Everything a non-blocking pipe holds now; `closed` once its writer is gone.
QByteArray readavailable(int fd, bool &closed)
{
    QByteArray taken;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            taken.append(buffer, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes means every write end is closed; an empty pipe with a live writer
        // gives -1 instead. Bytes and `closed` can arrive in one call, so the bytes must be used
        // even when `closed` is set.
        closed = n == 0;
        return taken; // nothing more for now, or the end
    }
}

} // namespace

// Neither kills nor waits for children that still run; stopchildren() has to be called first if
// they must not outlive this object.
ChildProcesses::~ChildProcesses() = default;

// The record looks like a child that has already ended and is not listed, so status() returns the
// message at once and nothing tries to signal its pid of -1.
ChildHandle ChildProcesses::notstarted(const QString &message)
{
    auto refused = std::make_shared<ChildRecord>();
    refused->status.exited = true;
    refused->status.message = message;
    return ChildHandle(std::move(refused));
}

std::shared_ptr<ChildRecord> ChildProcesses::spawnLocked(const QString &program, const QStringList &arguments,
                                                        const ChildOptions &options)
{
    auto child = std::make_shared<ChildRecord>();
    const QString &name = program;

    // Owns the bytes argv points into, so it must be complete before the pointers are taken and
    // must live until the spawn. No shell is involved: an argument "a b" reaches the child as one
    // argument.
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<std::size_t>(arguments.size()) + 1);
    storage.push_back(QFile::encodeName(name));
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    argv.reserve(storage.size() + 1);
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.input, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const QByteArray folder = QFile::encodeName(options.workdir);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    // File actions run in the order they were added, so a relative log path is resolved after the
    // change to workdir. O_APPEND lets several children share one log without overwriting each
    // other.
    const QByteArray log = QFile::encodeName(options.errorLog.isEmpty() ? m_log : options.errorLog);
    if (!log.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Close-on-exec keeps both pipe ends out of other children; the copy made on standard output
    // does not inherit the flag and stays open in this child.
    int pipeEnds[2] = {-1, -1};
    if (options.takeOutput && ::pipe2(pipeEnds, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);

    // The calling thread's signal mask and an ignored SIGPIPE would otherwise
    // carry over into the child.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or reading would never see the end of the output. The read
    // end becomes non-blocking so that takeoutput() returns at once when there is nothing to read.
    if (pipeEnds[1] >= 0) {
        ::close(pipeEnds[1]);
        child->output = pipeEnds[0];
        ::fcntl(child->output, F_SETFL, ::fcntl(child->output, F_GETFL) | O_NONBLOCK);
    }

    // posix_spawnp returns its error code directly instead of setting errno. A child that failed
    // to start is not listed.
    if (error != 0) {
        child->status.started = false;
        child->status.exited = true;
        child->status.message = QStringLiteral("cannot start \"%1\": %2")
                                    .arg(name, QString::fromLocal8Bit(std::strerror(error)));
        return child;
    }
    child->pid = pid;
    child->status.started = true;
    m_children.push_back(child);
    return child;
}

void ChildProcesses::unlistLocked(const ChildRecord &child)
{
    // Matches by address and does nothing when the child is no longer listed, as after
    // stopchildren(). The record itself lives on while a handle or a running call holds it.
    m_children.erase(std::remove_if(m_children.begin(), m_children.end(),
                                    [&child](const std::shared_ptr<ChildRecord> &listed) { return listed.get() == &child; }),
                     m_children.end());
}

void ChildProcesses::pollLocked(ChildRecord &child)
{
    // A second wait on a reaped pid would fail and overwrite the recorded ending; a claimed child
    // belongs to its waiting thread.
    if (child.status.exited || child.waited)
        return;
    siginfo_t info;
    if (!waitChild(child.pid, WEXITED | WNOHANG, info)) {
        recordLost(child.status, errno);
        unlistLocked(child);
        return;
    }
    if (info.si_pid == 0)
        return; // still running
    record(child.status, info);
    unlistLocked(child);
}

ChildHandle ChildProcesses::start(const QString &program, const QStringList &arguments, const ChildOptions &options,
                                  const std::stop_token &stop)
{
    const std::lock_guard guard(m_lock);
    std::shared_ptr<ChildRecord> child = spawnLocked(program, arguments, options);
    // The killed child stays listed; a later status() or stopchildren() reaps it and records the
    // signal.
    if (child->status.started && stop.stop_requested())
        ::kill(child->pid, SIGKILL);
    return ChildHandle(std::move(child));
}

bool ChildProcesses::hasexited(const ChildHandle &child)
{
    return status(child).exited;
}

ChildStatus ChildProcesses::status(const ChildHandle &child)
{
    if (child.isNull()) {
        ChildStatus none;
        none.exited = true;
        none.message = QStringLiteral("no child");
        return none;
    }
    const std::lock_guard guard(m_lock);
    pollLocked(*child.m_record);
    return child.m_record->status;
}

void ChildProcesses::stopchildren()
{
    const std::lock_guard guard(m_lock);
    // Every listed child is unreaped, so its pid is still its own.
    for (const auto &child : m_children)
        if (!child->status.exited)
            ::kill(child->pid, SIGKILL);
    // Waiting starts only after all have been signalled, so they end side by side rather than one
    // after the other.
    for (const auto &child : m_children) {
        if (child->status.exited)
            continue;
        siginfo_t info;
        if (child->waited) {
            // Its waiting thread reaps it and records how it ended.
            waitChild(child->pid, WEXITED | WNOWAIT, info);
            continue;
        }
        if (waitChild(child->pid, WEXITED, info))
            record(child->status, info);
        else
            recordLost(child->status, errno);
    }
    // Claimed children go too, though their threads have yet to reap them; their own
    // unlistLocked() then finds nothing to remove.
    m_children.clear();
}

void ChildProcesses::setlog(const QString &path)
{
    const std::lock_guard guard(m_lock);
    m_log = path;
}

qint64 ChildProcesses::processid(const ChildHandle &child) const
{
    if (child.isNull())
        return 0;
    const std::lock_guard guard(m_lock);
    // A pid above 0 does not mean the child still runs, as it is kept after the end; 0 means it
    // never started.
    return child.m_record->pid > 0 ? child.m_record->pid : 0;
}

std::size_t ChildProcesses::listedchildren() const
{
    const std::lock_guard guard(m_lock);
    return m_children.size();
}

QByteArray ChildProcesses::takeoutput(const ChildHandle &child)
{
    // Read without the lock because `output` is set before a handle exists and does not change
    // afterwards.
    if (child.isNull() || child.m_record->output < 0)
        return {};
    bool closed = false;
    return readavailable(child.m_record->output, closed);
}

ChildStatus ChildProcesses::stopchild(const ChildHandle &child)
{
    if (child.isNull())
        return status(child);
    const std::lock_guard guard(m_lock);
    ChildRecord &listed = *child.m_record;
    pollLocked(listed);
    // A child claimed by run() or wait() is not signalled here; its current status comes back,
    // possibly still running.
    if (listed.status.exited || listed.waited)
        return listed.status;
    ::kill(listed.pid, SIGKILL);
    siginfo_t info;
    if (waitChild(listed.pid, WEXITED, info))
        record(listed.status, info);
    else
        recordLost(listed.status, errno);
    unlistLocked(listed);
    return listed.status;
}

ChildStatus ChildProcesses::run(const QString &program, const QStringList &arguments, const ChildOptions &options,
                                QByteArray *output, const std::stop_token &stop)
{
    std::shared_ptr<ChildRecord> child;
    {
        const std::lock_guard guard(m_lock);
        ChildOptions taken = options;
        taken.takeOutput = output != nullptr;
        child = spawnLocked(program, arguments, taken);
        // Set under the same lock as the spawn, so no other thread can poll and reap the child in
        // between.
        child->waited = child->status.started;
        // A stop asked for just before the start finds no child to end.
        if (child->status.started && stop.stop_requested())
            ::kill(child->pid, SIGKILL);
    }
    if (!child->status.started)
        return child->status;

    // Read what it writes while it runs, so that a full pipe never stops it.
    if (child->output >= 0) {
        ::fcntl(child->output, F_SETFL, ::fcntl(child->output, F_GETFL) & ~O_NONBLOCK);
        char buffer[4096];
        // The pipe is blocking again here, so each read sleeps until there is output. The loop
        // ends when the last write end is closed; 0 is tested before errno, which means something
        // only after -1.
        for (;;) {
            const ssize_t n = ::read(child->output, buffer, sizeof buffer);
            if (n > 0)
                output->append(buffer, qsizetype(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
    }
    siginfo_t info;
    // WNOWAIT leaves a zombie, which keeps the pid reserved until the lock is held. Other threads
    // can start, poll or kill children meanwhile.
    const bool ended = waitChild(child->pid, WEXITED | WNOWAIT, info);
    // Saved at once, since taking the lock may change errno.
    const int waitError = errno;
    const std::lock_guard guard(m_lock);
    if (ended && waitChild(child->pid, WEXITED, info))
        record(child->status, info);
    else
        recordLost(child->status, ended ? errno : waitError);
    unlistLocked(*child);
    return child->status;
}

ChildStatus ChildProcesses::wait(const ChildHandle &child)
{
    if (child.isNull())
        return status(child);
    ChildRecord &listed = *child.m_record;
    {
        const std::lock_guard guard(m_lock);
        pollLocked(listed);
        // A second waiter does not block: it gets the current status, which may say that the child
        // has not exited yet.
        if (listed.status.exited || listed.waited)
            return listed.status;
        // From now on only this thread reaps it, as in run().
        listed.waited = true;
    }
    siginfo_t info;
    const bool ended = waitChild(listed.pid, WEXITED | WNOWAIT, info);
    const int waitError = errno;
    const std::lock_guard guard(m_lock);
    // Returns at once, as the child is already a zombie. Under the lock, the pid cannot be freed
    // while stopchildren() is signalling.
    if (ended && waitChild(listed.pid, WEXITED, info))
        record(listed.status, info);
    else
        recordLost(listed.status, ended ? errno : waitError);
    unlistLocked(listed);
    return listed.status;
}

QByteArray ChildProcesses::waitoutput(const ChildHandle &child, std::chrono::milliseconds timeout, bool &closed)
{
    closed = false;
    if (child.isNull() || child.m_record->output < 0) {
        // Reported as closed so that a caller looping until the end of the output stops.
        closed = true;
        return {};
    }
    // The lock is not taken, so a long timeout holds up no other call. A closed write end also
    // wakes poll, and the read that follows then sets `closed`.
    pollfd readable{child.m_record->output, POLLIN, 0};
    if (::poll(&readable, 1, int(timeout.count())) <= 0)
        return {}; // nothing yet (or a signal came)
    return readavailable(child.m_record->output, closed);
}
