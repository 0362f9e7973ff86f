#pragma once

// What the jobs that run ffmpeg to its end share: probing the source,
// following ffmpeg's report on the bar and the status line, saying why it
// failed, and putting the finished file in place.

#include "controlsnapshot.h"
#include "transcoder.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stop_token>

// The source video probed; a cancel ends ffprobe at once and the job with
// JobCancelled. Throws what the probe throws, and when it holds no video.
MediaInfo probevideo(Transcoder &transcoder, const QString &video, const std::stop_token &cancel);

// Reads ffmpeg's report as it comes and returns once ffmpeg has ended or
// the job was cancelled (the caller tells which): the bar follows the time
// done against `duration` from `from` to 99 (99 when the report ends), the
// status line what ffmpeg reports as `doing` (encodetext), cleared at the end.
void followreport(Transcoder &transcoder, const ChildHandle &child, std::optional<double> duration,
                  const JobOutlet &outlet, const QString &doing, int from = 20);

// Why ffmpeg, ended with `status` after writing `said` to its log, made no
// output: its first error, the partial file it wrote to named as the
// `output` the user knows; otherwise how it ended.
QString ffmpegfailure(const ChildStatus &status, const QByteArray &said, const QString &partial, const QString &output);

// Renames the finished `partial` over `output` in one step: the result is
// either the old file or the new one, never a mix. On failure the partial
// file goes and JobError names `what` ("the burned video") and the output.
void putinplace(const QString &partial, const QString &output, const QString &what);
