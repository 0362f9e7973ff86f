// What the burn-in's speed setting and 封装字幕 cost, side by side in one run:
//
// 1. The same one-minute 720p clip burned in with encoder_speed=medium and
//    with veryfast (the job's own run, CPU time of its ffmpeg children).
//    Target: medium takes at least 2 times the CPU time of veryfast.
// 2. The clip burned at its own bitrate (video_quality=source, --match-source).
//    Target: the burned file within 25 % of the source's size.
// 3. 封装字幕 of the ten-minute 1080p video of bench_preview (made once into
//    the same cache folder) into a Matroska file, the whole job (ffprobe
//    twice, ffmpeg copying the streams, the checks). Targets: at most 3 s of
//    wall time, and at most 3 % of the CPU time of a medium burn-in of the
//    same video. That burn-in would take the best part of an hour on a small
//    machine, so its CPU time is estimated from a timed slice: the first
//    40 s of the video, cut without re-encoding and burned in, scaled up by
//    the lengths.
//
// The clip (lavfi testsrc2 1280x720 at 25 frames a second with a light
// temporal grain, as a camera leaves it, under a sine tone; libx264
// veryfast, about 3 Mb/s, AAC) is made once into a cache folder under the
// build tree and reused. (On the bare test pattern, flat colours without
// any grain, medium costs only about 1.8 times veryfast: the decoding and
// drawing both share weigh more there.)
//
// Usage: bench_encode [rounds, default 1]

#include "benchfigures.h"
#include "benchvideo.h"
#include "burninjob.h"
#include "muxjob.h"
#include "transcoder.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::verdict;
using Clock = std::chrono::steady_clock;

constexpr double kSpeedTarget = 2.0;   // medium CPU / veryfast CPU, at least
constexpr double kSizeTolerance = 0.25; // the source's size, give or take
constexpr double kMuxWallTarget = 3.0;  // seconds
constexpr double kMuxCpuShare = 0.03;   // of a medium burn-in's CPU time
constexpr int kClipSeconds = 60;
constexpr int kLongSeconds = benchsupport::tenMinuteSeconds;
constexpr int kSliceSeconds = 40;

QString clip()
{
    return benchsupport::cachedMedia(
        QStringLiteral("testsrc2-grain-720p-60s-veryfast.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=1280x720:rate=25:duration=%1").arg(kClipSeconds), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(kClipSeconds), QStringLiteral("-vf"),
         QStringLiteral("noise=alls=6:allf=t"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
         QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac")});
}

// CPU time of this process and of the children it has waited for.
double cpuNow()
{
    return benchsupport::cpuSeconds(RUSAGE_SELF) + benchsupport::cpuSeconds(RUSAGE_CHILDREN);
}

struct Cost {
    bool ok = false;
    double wall = 0;
    double cpu = 0;
    qint64 size = 0;
};

ControlSnapshot snapshotFor(const QString &video, int seconds)
{
    ControlSnapshot controls;
    controls.filename = video;
    controls.fontx = QStringLiteral("DejaVuSans");
    controls.zitisize = 15;
    controls.pricolor0 = QStringLiteral("字幕颜色-金黄色");
    controls.alignment0 = QStringLiteral("字幕位置-下");
    controls.ifkaraok = QStringLiteral("普通模式");
    for (int second = 0; second + 2 <= seconds; second += 2)
        controls.rowlist.append({AssDocument::centitext(qint64(second) * 1000),
                                 AssDocument::centitext(qint64(second + 2) * 1000),
                                 QStringLiteral("第%1行字幕 benchmark").arg(second / 2 + 1)});
    return controls;
}

JobOutlet quietOutlet()
{
    JobOutlet outlet;
    outlet.signal1 = [](const QString &) {};
    outlet.rowsready = [](const SubtitleRows &) {};
    outlet.notice = [](const QString &) {};
    return outlet;
}

template <typename Work>
Cost measure(const QString &output, Work work)
{
    Cost cost;
    QFile::remove(output);
    const double cpu = cpuNow();
    const auto started = Clock::now();
    try {
        work();
        cost.ok = true;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_encode: %s\n", error.what());
    }
    cost.wall = std::chrono::duration<double>(Clock::now() - started).count();
    cost.cpu = cpuNow() - cpu;
    cost.size = QFileInfo(output).size();
    return cost;
}

Cost burn(Transcoder &transcoder, const QString &video, int seconds, const BurnQuality &quality, const QString &output)
{
    return measure(output, [&] {
        BurnInJob(transcoder, realSleeper(), BurnInPace::Prompt, quality).mergeva(snapshotFor(video, seconds), output,
                                                                                 quietOutlet());
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: bench_encode [rounds >= 1]\n");
        return 2;
    }
    const QString source = clip();
    const QString tenMinutes = benchsupport::tenMinuteVideo();
    QTemporaryDir work;
    if (source.isEmpty() || tenMinutes.isEmpty() || !work.isValid())
        return 1;
    Workspace::setBase(work.path());
    Transcoder transcoder;

    // 1 and 2: the one-minute clip, the rounds taken in turn.
    std::vector<double> mediumCpu, veryfastCpu, mediumWall, veryfastWall;
    Cost matched;
    for (int round = 0; round < rounds; ++round) {
        for (const char *speed : {"medium", "veryfast"}) {
            const Cost cost = burn(transcoder, source, kClipSeconds, BurnQuality{23, false, QString::fromLatin1(speed)},
                                   work.filePath(QStringLiteral("speed.mp4")));
            if (!cost.ok)
                return 1;
            const bool medium = qstrcmp(speed, "medium") == 0;
            (medium ? mediumCpu : veryfastCpu).push_back(cost.cpu);
            (medium ? mediumWall : veryfastWall).push_back(cost.wall);
        }
    }
    matched = burn(transcoder, source, kClipSeconds, BurnQuality{23, true, QStringLiteral("medium")},
                   work.filePath(QStringLiteral("matched.mp4")));
    if (!matched.ok)
        return 1;
    const double speedRatio = median(mediumCpu) / median(veryfastCpu);
    const qint64 sourceSize = QFileInfo(source).size();
    const double sizeRatio = double(matched.size) / double(sourceSize);

    // 3: the ten-minute video, muxed whole; the burn-in of a slice of it.
    const QString slice = work.filePath(QStringLiteral("slice.mp4"));
    const QStringList cut{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                          tenMinutes, QStringLiteral("-t"), QString::number(kSliceSeconds), QStringLiteral("-c"),
                          QStringLiteral("copy"), slice};
    if (!benchsupport::runToEnd(QStringLiteral("ffmpeg"), cut))
        return 1;
    const double sliceLength = transcoder.probemedia(slice).duration.value_or(kSliceSeconds);
    const double wholeLength = transcoder.probemedia(tenMinutes).duration.value_or(kLongSeconds);
    const Cost sliceBurn = burn(transcoder, slice, kSliceSeconds, BurnQuality{}, work.filePath(QStringLiteral("slice-burned.mp4")));
    if (!sliceBurn.ok)
        return 1;
    const double burnCpuEstimate = sliceBurn.cpu * wholeLength / sliceLength;

    const QString muxed = work.filePath(QStringLiteral("muxed.mkv"));
    const MuxSetup setup{QStringLiteral("/usr/share/fonts/truetype/dejavu"), QStringLiteral("chi")};
    std::vector<double> muxWall, muxCpu;
    for (int round = 0; round < std::max(rounds, 3); ++round) {
        const Cost cost = measure(muxed, [&] {
            MuxJob(transcoder, setup).mux(snapshotFor(tenMinutes, kLongSeconds), muxed, quietOutlet());
        });
        if (!cost.ok)
            return 1;
        muxWall.push_back(cost.wall);
        muxCpu.push_back(cost.cpu);
    }
    const double muxShare = median(muxCpu) / burnCpuEstimate;

    const bool speedMet = speedRatio >= kSpeedTarget;
    const bool sizeMet = std::abs(sizeRatio - 1) <= kSizeTolerance;
    const bool wallMet = median(muxWall) <= kMuxWallTarget;
    const bool shareMet = muxShare <= kMuxCpuShare;
    std::printf("burn-in of a %d s 1280x720 clip (%lld bytes), %d round(s) each:\n", kClipSeconds,
                static_cast<long long>(sourceSize), rounds);
    std::printf("  encoder_speed=medium:   CPU median %.1f s, wall median %.1f s\n", median(mediumCpu), median(mediumWall));
    std::printf("  encoder_speed=veryfast: CPU median %.1f s, wall median %.1f s\n", median(veryfastCpu),
                median(veryfastWall));
    std::printf("  medium / veryfast CPU %.2f (target: >= %.1f) %s\n", speedRatio, kSpeedTarget, verdict(speedMet));
    std::printf("  video_quality=source: %lld bytes, %.2f of the source's size (target: %.2f to %.2f) %s\n",
                static_cast<long long>(matched.size), sizeRatio, 1 - kSizeTolerance, 1 + kSizeTolerance, verdict(sizeMet));
    std::printf("封装字幕 of the %.0f s 1920x1080 video into Matroska, %zu rounds:\n", wholeLength, muxWall.size());
    std::printf("  wall median %.2f s (target: <= %.1f s) %s\n", median(muxWall), kMuxWallTarget, verdict(wallMet));
    std::printf("  CPU median %.2f s; a medium burn-in of it: about %.0f s of CPU, estimated from the first %.0f s "
                "(%.1f s of CPU, %.1f s wall)\n",
                median(muxCpu), burnCpuEstimate, sliceLength, sliceBurn.cpu, sliceBurn.wall);
    std::printf("  mux / burn-in CPU %.2f %% (target: <= %.0f %%) %s\n", 100 * muxShare, 100 * kMuxCpuShare,
                verdict(shareMet));
    return speedMet && sizeMet && wallMet && shareMet ? 0 : 1;
}
