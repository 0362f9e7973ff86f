// How much the command line's burn-in costs beyond ffmpeg itself: the wall
// time of `orvendel-subtitler burn` on a 28-second 360p clip with fourteen
// subtitles, against the very ffmpeg command it runs (the same arguments,
// the same styled document), run alone in the same process, rounds taken in
// turn so that both see the same machine. Target: the median of the command
// line at most 1.1 times the median of ffmpeg alone. CPU time is shown for
// reference.
//
// The clip (lavfi testsrc2 640x360 at 25 frames a second, a sine tone as
// AAC) is made once into a cache folder under the build tree and reused.
//
// Usage: bench_burn [rounds, default 3]

#include "benchfigures.h"
#include "benchvideo.h"
#include "burninjob.h"
#include "preview.h"
#include "transcoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

using benchsupport::median;
using Clock = std::chrono::steady_clock;

constexpr double kTarget = 1.1;    // command line / ffmpeg alone, wall time
constexpr int kClipSeconds = 28;

QString cachedClip()
{
    return benchsupport::cachedMedia(
        QStringLiteral("testsrc2-360p-28s.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=640x360:rate=25:duration=%1").arg(kClipSeconds), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(kClipSeconds), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
         QStringLiteral("aac")});
}

// Fourteen two-second rows over the clip, as SubRip and as the table holds them.
SubtitleRows tableRows()
{
    SubtitleRows rows;
    for (int second = 0; second + 2 <= kClipSeconds; second += 2)
        rows.append({AssDocument::centitext(qint64(second) * 1000), AssDocument::centitext(qint64(second + 2) * 1000),
                     QStringLiteral("第%1行字幕 burned in").arg(second / 2 + 1)});
    return rows;
}

QByteArray subrip(const SubtitleRows &rows)
{
    QByteArray text;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto stamp = [](qint64 seconds) {
            return QStringLiteral("00:00:%1,000").arg(seconds, 2, 10, QLatin1Char('0')).toUtf8();
        };
        text += QByteArray::number(i + 1) + '\n' + stamp(2 * i) + " --> " + stamp(2 * i + 2) + '\n'
            + rows.at(i).text.toUtf8() + "\n\n";
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: bench_burn [rounds >= 1]\n");
        return 2;
    }
    const QString clip = cachedClip();
    QTemporaryDir work;
    if (clip.isEmpty() || !work.isValid())
        return 1;

    // The command line's defaults: Arial 15, black, bottom, karaoke.
    const SubtitleRows rows = tableRows();
    ControlSnapshot controls;
    controls.fontx = QStringLiteral("Arial");
    controls.zitisize = 15;
    controls.pricolor0 = QStringLiteral("字幕颜色-黑色");
    controls.alignment0 = QStringLiteral("字幕位置-下");
    controls.ifkaraok = QStringLiteral("卡拉OK模式");
    const QString subtitles = work.filePath(QStringLiteral("talk.srt"));
    QFile srt(subtitles);
    QFile ass(work.filePath(QStringLiteral("f-final.ass")));
    const QByteArray document = previewdocument(burninstyle(controls), rows).toUtf8();
    if (!srt.open(QIODevice::WriteOnly) || srt.write(subrip(rows)) < 0 || !srt.flush()
        || !ass.open(QIODevice::WriteOnly) || ass.write(document) != document.size() || !ass.flush())
        return 1;

    Transcoder transcoder;
    MediaInfo media;
    try {
        media = transcoder.probemedia(clip);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_burn: %s\n", error.what());
        return 1;
    }
    const QStringList alone = burninArguments(clip, media, work.filePath(QStringLiteral("alone.mp4")));
    const QStringList command = {QStringLiteral("burn"), QStringLiteral("--subtitles"), subtitles, QStringLiteral("--output"),
                                 work.filePath(QStringLiteral("cli.mp4")), QStringLiteral("--overwrite"), clip};

    std::vector<double> cliWall, aloneWall, cliCpu, aloneCpu;
    for (int round = 0; round < rounds; ++round) {
        for (const bool viaCli : {true, false}) {
            const double cpuBefore = benchsupport::cpuSeconds(RUSAGE_CHILDREN);
            const auto started = Clock::now();
            const bool ok = viaCli ? benchsupport::runToEnd(QStringLiteral(BENCH_PROGRAM_PATH), command, work.path())
                                   : benchsupport::runToEnd(QStringLiteral("ffmpeg"), alone, work.path());
            if (!ok)
                return 1;
            (viaCli ? cliWall : aloneWall).push_back(std::chrono::duration<double>(Clock::now() - started).count());
            (viaCli ? cliCpu : aloneCpu).push_back(benchsupport::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
        }
    }

    const double ratio = median(cliWall) / median(aloneWall);
    std::printf("burn-in of a %d s 640x360 clip with %lld subtitles, %d rounds each:\n", kClipSeconds,
                static_cast<long long>(rows.size()), rounds);
    std::printf("  ffmpeg alone:      wall median %.2f s, CPU median %.2f s\n", median(aloneWall), median(aloneCpu));
    std::printf("  orvendel-subtitler burn: wall median %.2f s, CPU median %.2f s\n", median(cliWall), median(cliCpu));
    std::printf("  wall ratio %.3f (target: <= %.1f) %s\n", ratio, kTarget, benchsupport::verdict(ratio <= kTarget));
    return ratio <= kTarget ? 0 : 1;
}
