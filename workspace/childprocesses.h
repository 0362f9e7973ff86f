#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

// How a child stands. A child that could not be started counts as one that
// ended at once.
struct ChildStatus {
    bool started = false;    // the program could be run at all
    bool exited = false;     // the child has ended, for whatever reason
    bool normalExit = false; // it ended by its own exit, not by a signal
    int exitCode = -1;       // its exit status when normalExit
    int signal = 0;          // the signal that ended it otherwise
    QString message;         // why it did not start, or how it ended

    bool succeeded() const { return started && exited && normalExit && exitCode == 0; }
};

struct ChildRecord;

// Refers to one child started by a ChildProcesses. A default-constructed
// handle refers to no child and counts as one that ended without starting.
class ChildHandle {
public:
    ChildHandle() = default;
    bool isNull() const { return !m_record; }

private:
    friend class ChildProcesses;
    explicit ChildHandle(std::shared_ptr<ChildRecord> record)
        : m_record(std::move(record))
    {
    }
    std::shared_ptr<ChildRecord> m_record;
};

// Where and how a child runs.
struct ChildOptions {
    QString workdir;         // empty: our current directory
    bool takeOutput = false; // its standard output is a pipe that takeoutput reads
    QString errorLog;        // its standard error goes to the end of this file; empty: see setlog
    // A descriptor of ours that becomes the child's standard input instead
    // of /dev/null (a socket to talk to it over); -1: none.
    int input = -1;
};

// Runs external programs as child processes of this program: no command
// interpreter, standard input from /dev/null (or the descriptor given), inherited standard output and
// error unless told otherwise. Every child is listed until it is seen to
// end, so that stopchildren can end what this object started and nothing
// else. Safe to call from several threads; it must outlive every call made
// on it. Children still running when it is destroyed go on to their own end.
class ChildProcesses {
public:
    ChildProcesses() = default;
    ~ChildProcesses();
    ChildProcesses(const ChildProcesses &) = delete;
    ChildProcesses &operator=(const ChildProcesses &) = delete;

    // Starts `program` (looked up through the executable search path unless
    // the name holds a slash) and returns at once. A `stop` requested before
    // the child could be listed ends it at once.
    ChildHandle start(const QString &program, const QStringList &arguments, const ChildOptions &options = {},
                      const std::stop_token &stop = {});

    // Starts `program` and returns its status once it has ended; what it
    // writes to its standard output goes to `output` when that is given
    // (options.takeOutput is then implied).
    // A `stop` requested before the child could be listed ends it at once.
    ChildStatus run(const QString &program, const QStringList &arguments, const ChildOptions &options = {},
                    QByteArray *output = nullptr, const std::stop_token &stop = {});

    // A handle for a child that was never started, for the reason given.
    static ChildHandle notstarted(const QString &message);

    // True once the child has ended (its own end, termination, or a failed
    // start). Never blocks.
    bool hasexited(const ChildHandle &child);
    // The child's status as of now. Never blocks.
    ChildStatus status(const ChildHandle &child);

    // Waits until a child that start() made has ended and returns how it
    // ended; stopchildren from another thread may end it meanwhile.
    ChildStatus wait(const ChildHandle &child);

    // Ends one child that start() made (SIGKILL) and waits for it; one that
    // has ended already is left as it is. Returns its final status.
    ChildStatus stopchild(const ChildHandle &child);

    // Kills every listed child that still runs (SIGKILL, no grace period),
    // waits until each has ended and empties the list. Processes that this
    // object did not start are never touched.
    void stopchildren();

    // The child's process id; 0 for one that never started.
    qint64 processid(const ChildHandle &child) const;

    // How many children are listed: started and not yet seen to end.
    std::size_t listedchildren() const;

    // Children started from now on write their standard error to the end of
    // this file instead of ours; an empty path gives them ours again.
    void setlog(const QString &path);

    // What a child started with takeOutput has written to its standard
    // output since the last call; never blocks.
    QByteArray takeoutput(const ChildHandle &child);
    // The same, but waits up to `timeout` for something to arrive; `closed`
    // is set once the child has closed its standard output (it has ended,
    // or is ending), after which nothing more comes.
    QByteArray waitoutput(const ChildHandle &child, std::chrono::milliseconds timeout, bool &closed);

private:
    std::shared_ptr<ChildRecord> spawnLocked(const QString &program, const QStringList &arguments,
                                             const ChildOptions &options);
    void pollLocked(ChildRecord &child);
    void unlistLocked(const ChildRecord &child);

    QString m_log; // guarded by m_lock
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<ChildRecord>> m_children; // guarded by m_lock
};
