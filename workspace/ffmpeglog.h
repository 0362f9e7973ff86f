#pragma once

// What ffmpeg wrote on its standard error, read for the one line that tells
// the user what went wrong.

#include <QByteArray>
#include <QString>

namespace FfmpegLog {

// The first line that says what went wrong: the banner, the stream listing
// and the statistics are skipped, and the "[mov,mp4 @ 0x55d1...] " in front
// of a line is dropped. Empty when there is none.
QString firsterror(const QByteArray &log);

// The first line that reports the input as damaged (a partial file, data
// that does not decode), prefix dropped; empty when there is none.
QString firstdamage(const QByteArray &log);

// The start of a log file (the first 256 KiB: the first lines are the ones
// read); empty when there is none.
QByteArray readlog(const QString &path);

} // namespace FfmpegLog
