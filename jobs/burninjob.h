#pragma once

#include "assdocument.h"
#include "controlsnapshot.h"
#include "transcoder.h"
#include "waits.h"

#include <optional>

// The burn-in style: colour and position from the two choice lists, size,
// font, spacing and mode from the snapshot. Throws JobError on a colour or
// position text that the lists do not offer.
SubtitleStyle burninstyle(const ControlSnapshot &snapshot);

// Where ffmpeg writes a burn-in until it has finished: beside the output,
// with the mark of the window that burns it (Workspace::partialMark).
QString partialPath(const QString &output);

// Burns the table's rows, in the chosen style, into a new copy of the chosen
// video in 新视频, and follows the growth of the output file on the progress
// bar: 0, 20, a slow climb capped at 99, then 100 once ffmpeg has finished.
class BurnInJob {
public:
    explicit BurnInJob(Transcoder &transcoder, Sleeper sleeper = realSleeper());

    // Throws on any failed step; a failed burn-in leaves the earlier video
    // of the same name as it was and no partial file.
    void mergeva(const ControlSnapshot &snapshot, const JobOutlet &outlet);

    // The same steps with the burned video written to `output` instead of
    // 新视频/<stem>.mp4 (the command line names its own).
    void mergeva(const ControlSnapshot &snapshot, const QString &output, const JobOutlet &outlet);

    // Burns the styled document (the copy beside the working folders) into
    // `video`, written to `output` only once ffmpeg has finished cleanly; the
    // progress of the poll goes to `outlet`.
    void burnto(const QString &video, const QString &output, const JobOutlet &outlet);

private:
    void followburnin(const ChildHandle &child, const QString &output, std::optional<double> duration,
                      const JobOutlet &outlet);
    static void replacewith(const QString &partial, const QString &output);

    Transcoder &m_transcoder;
    Sleeper m_sleeper;
};
