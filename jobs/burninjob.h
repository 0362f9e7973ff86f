#pragma once

#include "assdocument.h"
#include "burnquality.h"
#include "controlsnapshot.h"
#include "mediainfo.h"
#include "transcoder.h"
#include "waits.h"

#include <optional>

// The burn-in style: colour and position from the two choice lists, size,
// font, spacing and mode from the snapshot, outline, shadow, box and margin
// from its look (applylook). Throws JobError on a colour or position text
// that the lists do not offer.
SubtitleStyle burninstyle(const ControlSnapshot &snapshot);

// Where ffmpeg writes a burn-in until it has finished: beside the output,
// with the mark of the window that burns it (Workspace::partialMark).
QString partialPath(const QString &output);

// Refuses rows of which none has any text: burning them would only
// re-encode the video. Throws JobError.
void requiretext(const SubtitleRows &rows);

// How the job follows ffmpeg.
enum class BurnInPace {
    // The window's: a settle of half a second, then the output's size every
    // three seconds, half a point of the bar per change.
    Sampled,
    // The command line's: no fixed waits; the bar follows ffmpeg's own
    // report and the job ends as soon as ffmpeg does.
    Prompt,
};

// Burns the table's rows, in the chosen style, into a new copy of the chosen
// video in 新视频, and follows the growth of the output file on the progress
// bar: 0, 20, a slow climb capped at 99, then 100 once ffmpeg has finished.
class BurnInJob {
public:
    // `quality` drives the encoder; its defaults leave ffmpeg's arguments as
    // they have always been.
    explicit BurnInJob(Transcoder &transcoder, Sleeper sleeper = realSleeper(),
                       BurnInPace pace = BurnInPace::Sampled, BurnQuality quality = {});

    // Throws on any failed step; a failed burn-in leaves the earlier video
    // of the same name as it was and no partial file. Before any ffmpeg
    // runs it refuses rows without text and a file that cannot be read or
    // holds no video track. A result that ffmpeg found the input damaged
    // for, or that came out more than a second shorter than the source, is
    // kept and said through the outlet's notice.
    void mergeva(const ControlSnapshot &snapshot, const JobOutlet &outlet);

    // The same steps with the burned video written to `output` instead of
    // 新视频/<stem>.mp4 (the command line names its own).
    void mergeva(const ControlSnapshot &snapshot, const QString &output, const JobOutlet &outlet);

    // Burns the styled document (the copy beside the working folders) into
    // `video`, whose streams `media` tells, written to `output` only once
    // ffmpeg has finished cleanly; the progress goes to `outlet`.
    void burnto(const QString &video, const MediaInfo &media, const QString &output, const JobOutlet &outlet);

private:
    void followburnin(const ChildHandle &child, const QString &output, std::optional<double> duration,
                      const JobOutlet &outlet);
    void followpromptly(const ChildHandle &child, const QString &output, std::optional<double> duration,
                        const JobOutlet &outlet);
    QStringList damagedetails(const QByteArray &said, const MediaInfo &media, const QString &output,
                              const JobOutlet &outlet);
    static void replacewith(const QString &partial, const QString &output);

    Transcoder &m_transcoder;
    Sleeper m_sleeper;
    BurnInPace m_pace;
    BurnQuality m_quality;
};
