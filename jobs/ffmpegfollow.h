#pragma once

// What the jobs that run ffmpeg to its end share: following its report on
// the bar and the status line, and putting the finished file in place.

#include "controlsnapshot.h"
#include "transcoder.h"

#include <QString>
#include <optional>

// Reads ffmpeg's report as it comes and returns once ffmpeg has ended or
// the job was cancelled (the caller tells which): the bar follows the time
// done against `duration` from `from` to 99 (99 when the report ends), the
// status line what ffmpeg reports, cleared at the end.
void followreport(Transcoder &transcoder, const ChildHandle &child, std::optional<double> duration,
                  const JobOutlet &outlet, int from = 20);

// Renames the finished `partial` over `output` in one step: the result is
// either the old file or the new one, never a mix. On failure the partial
// file goes and JobError names `what` ("the burned video") and the output.
void putinplace(const QString &partial, const QString &output, const QString &what);
