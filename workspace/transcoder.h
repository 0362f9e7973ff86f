#pragma once

#include "childprocesses.h"
#include "mediainfo.h"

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

// How the sound track is taken out of the video.
struct ExtractionOptions {
    int audioStream = -1;           // the file's stream to take ("0:<n>"); -1: ffmpeg's own choice
    bool normalizeLoudness = false; // evens out the loudness (loudnorm) before the WAV is written
};

// How the burn-in's encoder runs beyond its defaults; an empty choice adds
// no argument at all.
struct EncodeChoice {
    std::optional<int> crf;        // constant quality, 0 (best) to 51
    QString preset;                // libx264's preset; empty: its own (medium)
    std::optional<qint64> bitrate; // bits per second aimed at, capped with a buffer of two seconds; over crf

    bool operator==(const EncodeChoice &) const = default;
};

// The argument lists handed to ffmpeg after its name.
QStringList extractwavArguments(const QString &video, const QString &wav, const ExtractionOptions &options = {});
// The burned video is 8-bit 4:2:0 H.264 that plays everywhere: the first
// real video stream (never a cover picture), padded by a pixel to even
// sizes, a still frame repeated until the longest stream ends; every audio
// track in order with its tags, AAC copied and the rest made AAC.
// The encoder's choice follows -c:v libx264.
QStringList burninArguments(const QString &video, const MediaInfo &media, const QString &output,
                            const EncodeChoice &encode = {});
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
    // returns when the child has ended, with the first line in which ffmpeg
    // reported the input as damaged (empty when it did not). Throws
    // TranscoderError naming the video and what ffmpeg said first when the
    // child cannot be started, is killed or exits non-zero; a partial WAV
    // that the child wrote is deleted then. ffmpeg's messages go to a log
    // beside the WAV while it runs.
    // A `stop` requested before the child could be listed ends it at once.
    QString extractwav(const QString &video, const QString &wav, const ExtractionOptions &options = {},
                       const std::stop_token &stop = {});

    // Starts burning f-final.ass of the working folders' base (the current
    // directory unless set otherwise) into a new MP4 video and returns at
    // once, ffmpeg's progress report readable with takeoutput, its messages
    // in `errorLog` when that is given. An older file at the output path is
    // replaced. An output path that is the input video itself is refused:
    // the handle then stands for a child that never started.
    ChildHandle startburnin(const QString &video, const MediaInfo &media, const QString &output,
                            const QString &errorLog = {}, const std::stop_token &stop = {},
                            const EncodeChoice &encode = {});

    // Starts ffmpeg with these arguments (muxArguments) and returns at once,
    // its progress report readable with takeoutput/waitoutput, its messages
    // in `errorLog`.
    ChildHandle startmux(const QStringList &arguments, const QString &errorLog, const std::stop_token &stop = {});

    // What the file holds, from ffprobe (beside ffmpeg when that is named by
    // a path, else on the search path). Throws MediaError in plain words
    // when it cannot be a video: see checkreadable, and a file that ffprobe
    // does not read or that holds neither sound nor picture; TranscoderError
    // when ffprobe cannot be run.
    MediaInfo probemedia(const QString &video, const std::stop_token &stop = {});

    // Draws f-final.ass of `workdir` onto the video's frame at `seconds`, as
    // the burn-in would, into the PNG file `png`; returns when ffmpeg ends.
    // A `stop` requested before the child could be listed ends it at once.
    ChildStatus renderframe(const QString &video, double seconds, const QString &workdir, const QString &png,
                            const std::stop_token &stop = {});

private:
    QString probeprogram() const;

    QString m_program;
};
