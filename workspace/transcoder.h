#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <vector>

// An ffmpeg run that could not do its work; the message names the input.
class TranscoderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a child of the transcoder stands. A child that could not be started
// counts as one that ended at once.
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

// Refers to one child started by a Transcoder. A default-constructed handle
// refers to no child and counts as one that ended without starting.
class ChildHandle {
public:
    ChildHandle() = default;
    bool isNull() const { return !m_record; }

private:
    friend class Transcoder;
    explicit ChildHandle(std::shared_ptr<ChildRecord> record)
        : m_record(std::move(record))
    {
    }
    std::shared_ptr<ChildRecord> m_record;
};

// The argument lists handed to ffmpeg after its name.
QStringList extractwavArguments(const QString &video, const QString &wav);
QStringList burninArguments(const QString &video, const QString &output);
QStringList renderframeArguments(const QString &video, double seconds, const QString &png);

// Runs ffmpeg as child processes of this program: no command interpreter,
// the current directory, inherited standard output and error, standard input
// from /dev/null. One object is shared by all jobs; it must outlive every
// call made on it. Children still running when it is destroyed go on to
// their own end.
class Transcoder {
public:
    // The program is looked up through the executable search path unless the
    // name holds a slash.
    explicit Transcoder(QString program = QStringLiteral("ffmpeg"));
    ~Transcoder();
    Transcoder(const Transcoder &) = delete;
    Transcoder &operator=(const Transcoder &) = delete;

    const QString &program() const { return m_program; }

    // Writes the sound track of the video as 16 kHz mono 16-bit WAV and
    // returns when the child has ended. Throws TranscoderError naming the
    // video when the child cannot be started, is killed or exits non-zero;
    // a partial WAV that the child wrote is deleted then.
    // A `stop` requested before the child could be listed ends it at once.
    void extractwav(const QString &video, const QString &wav, const std::stop_token &stop = {});

    // Starts burning f-final.ass of the working folders' base (the current
    // directory unless set otherwise) into a new MP4 video and returns at once. An older file at the output path is
    // replaced. An output path that is the input video itself is refused:
    // the handle then stands for a child that never started.
    ChildHandle startburnin(const QString &video, const QString &output, const std::stop_token &stop = {});

    // True once the child has ended (its own end, termination, or a failed
    // start). Never blocks.
    bool hasexited(const ChildHandle &child);
    // The child's status as of now. Never blocks.
    ChildStatus status(const ChildHandle &child);

    // Kills every listed child that still runs (SIGKILL, no grace period),
    // waits until each has ended and empties the list. Processes that this
    // object did not start are never touched.
    void stopchildren();

    // How many children are listed: started and not yet seen to end.
    std::size_t listedchildren() const;

    // Children started from now on write their standard error (ffmpeg's
    // banner, its statistics, its complaints) to the end of this file instead
    // of ours; an empty path gives them ours again.
    void setlog(const QString &path);

    // What a burn-in child has written to its standard output (its progress
    // report) since the last call; never blocks.
    QByteArray takeoutput(const ChildHandle &child);

    // The video's duration in seconds from ffprobe (beside ffmpeg when that
    // is named by a path, else on the search path), or nothing.
    std::optional<double> probeduration(const QString &video);

    // Draws f-final.ass of `workdir` onto the video's frame at `seconds`, as
    // the burn-in would, into the PNG file `png`; returns when ffmpeg ends.
    ChildStatus renderframe(const QString &video, double seconds, const QString &workdir, const QString &png);

private:
    // The child starts in `workdir`, or in our current directory when empty;
    // with `takeOutput` its standard output is a pipe that we read.
    std::shared_ptr<ChildRecord> spawnLocked(const QStringList &arguments, const QString &workdir = {},
                                             bool takeOutput = false, const QString &program = {});
    ChildStatus runtoend(const QString &program, const QStringList &arguments, const QString &workdir,
                         QByteArray *output);
    QString probeprogram() const;
    void pollLocked(ChildRecord &child);
    void unlistLocked(const ChildRecord &child);

    QString m_program;
    QString m_log; // guarded by m_lock
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<ChildRecord>> m_children; // guarded by m_lock
};
