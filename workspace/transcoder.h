#pragma once

#include "childprocesses.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <stop_token>

// An ffmpeg run that could not do its work; the message names the input.
class TranscoderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The argument lists handed to ffmpeg after its name.
QStringList extractwavArguments(const QString &video, const QString &wav);
QStringList burninArguments(const QString &video, const QString &output);
QStringList renderframeArguments(const QString &video, double seconds, const QString &png);

// The ffmpeg runs of the program (extraction, burn-in, probe, frame render)
// over the child-process control, whose children it lists and can stop. One
// object is shared by all jobs; it must outlive every call made on it.
class Transcoder : public ChildProcesses {
public:
    // The program is looked up through the executable search path unless the
    // name holds a slash.
    explicit Transcoder(QString program = QStringLiteral("ffmpeg"));

    const QString &program() const { return m_program; }

    // Writes the sound track of the video as 16 kHz mono 16-bit WAV and
    // returns when the child has ended. Throws TranscoderError naming the
    // video when the child cannot be started, is killed or exits non-zero;
    // a partial WAV that the child wrote is deleted then.
    // A `stop` requested before the child could be listed ends it at once.
    void extractwav(const QString &video, const QString &wav, const std::stop_token &stop = {});

    // Starts burning f-final.ass of the working folders' base (the current
    // directory unless set otherwise) into a new MP4 video and returns at
    // once, ffmpeg's progress report readable with takeoutput. An older file
    // at the output path is replaced. An output path that is the input video
    // itself is refused: the handle then stands for a child that never started.
    ChildHandle startburnin(const QString &video, const QString &output, const std::stop_token &stop = {});

    // The video's duration in seconds from ffprobe (beside ffmpeg when that
    // is named by a path, else on the search path), or nothing.
    std::optional<double> probeduration(const QString &video);

    // Draws f-final.ass of `workdir` onto the video's frame at `seconds`, as
    // the burn-in would, into the PNG file `png`; returns when ffmpeg ends.
    ChildStatus renderframe(const QString &video, double seconds, const QString &workdir, const QString &png);

private:
    QString probeprogram() const;

    QString m_program;
};
