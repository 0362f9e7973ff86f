#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The media the benchmarks measure on, made with ffmpeg once into a cache
// folder under the build tree and reused by every later run (and by the
// other benchmarks that name the same file), and the programs they run.
namespace benchsupport {

// The cache folder: bench-cache/ of the build tree.
QString cacheFolder();

// Runs a program to its end in `workdir` (the current one when empty), no
// input, its standard output into `output` or thrown away; false, with the
// command and what it said on its standard error printed, when it failed.
bool runToEnd(const QString &program, const QStringList &arguments, const QString &workdir = {},
              QByteArray *output = nullptr);

// The file `name` of the cache folder, made first when missing by
// `ffmpeg -hide_banner -nostdin -loglevel error -y <arguments> <file>`; a
// half-made file never takes the name. Empty, with the reason printed, when
// ffmpeg failed.
QString cachedMedia(const QString &name, const QStringList &arguments);

// Ten minutes of 1080p H.264 without sound (lavfi testsrc2, 1920x1080, 25
// frames a second, libx264's superfast preset with the encoder's default
// keyframe interval): the long video of 预览字幕效果 and 封装字幕.
constexpr int tenMinuteSeconds = 10 * 60;
QString tenMinuteVideo();

} // namespace benchsupport
