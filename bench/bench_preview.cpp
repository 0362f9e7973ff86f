// How long 预览字幕效果 takes to show a frame late in a long video: from the
// call that starts the render (writing the document into its folder, running
// ffmpeg with the burn-in's filter, reading the PNG) to a decoded QImage, at
// 9:00 of a ten-minute 1080p H.264 video with a table of three hundred rows.
//
// The video (lavfi testsrc2, 1920x1080, 25 frames a second, libx264's
// superfast preset with the encoder's default keyframe interval) is made once
// into a cache folder under the build tree and reused. One render first
// fills the file cache; then the best and the median of several renders.
// Target: median <= 1.5 s. The same figures just before the keyframe after
// 9:00, where ffmpeg decodes the most frames past its seek, are shown for
// reference.
//
// Usage: bench_preview [renders, default 7]

#include "benchfigures.h"
#include "benchvideo.h"
#include "burninjob.h"
#include "preview.h"
#include "transcoder.h"

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTarget = 1.5;        // seconds, median
constexpr double kMoment = 9 * 60;     // where the preview looks
constexpr int kVideoSeconds = benchsupport::tenMinuteSeconds;

// The keyframes between two moments: ffmpeg decodes from the last one
// before its seek.
std::vector<double> keyframes(const QString &video, double from, double to)
{
    QByteArray output;
    std::vector<double> times;
    const QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                QStringLiteral("v:0"), QStringLiteral("-skip_frame"), QStringLiteral("nokey"),
                                QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"), QStringLiteral("-of"),
                                QStringLiteral("csv=p=0"), QStringLiteral("-read_intervals"),
                                QStringLiteral("%1%%2").arg(from).arg(to), video};
    if (!benchsupport::runToEnd(QStringLiteral("ffprobe"), arguments, {}, &output))
        return times;
    for (const QByteArray &line : output.split('\n')) {
        bool ok = false;
        const double time = line.trimmed().toDouble(&ok);
        if (ok && time >= from && time <= to)
            times.push_back(time);
    }
    std::sort(times.begin(), times.end());
    return times;
}

struct Figures {
    double best = 0;
    double median = 0;
};

// One render first, which fills the file cache; then `renders` timed ones.
// Throws what renderpreview throws.
Figures measure(const PreviewRequest &request, int renders)
{
    Transcoder transcoder;
    std::vector<double> times;
    for (int i = 0; i <= renders; ++i) {
        const auto started = Clock::now();
        const QImage frame = QImage::fromData(renderpreview(transcoder, request), "PNG");
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (frame.size() != QSize(1920, 1080))
            throw std::runtime_error(QStringLiteral("the frame at %1 s is %2x%3, not 1920x1080")
                                         .arg(request.seconds)
                                         .arg(frame.width())
                                         .arg(frame.height())
                                         .toStdString());
        if (i > 0)
            times.push_back(seconds);
    }
    return {benchsupport::percentile(times, 0), benchsupport::median(times)};
}

// A table as 生成字幕 leaves it: one row every two seconds, one of them
// spanning the moment (8:59 to 9:01).
SubtitleRows tableRows(int *current)
{
    SubtitleRows rows;
    for (int second = 1; second + 2 <= kVideoSeconds; second += 2) {
        const QString text = second == int(kMoment) - 1 ? QStringLiteral("字幕预览 九分整") : QStringLiteral("第%1行字幕").arg(second / 2 + 1);
        if (second == int(kMoment) - 1)
            *current = int(rows.size());
        rows.append({AssDocument::centitext(qint64(second) * 1000), AssDocument::centitext(qint64(second + 2) * 1000),
                     text});
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int renders = argc > 1 ? std::atoi(argv[1]) : 7;
    if (renders < 1) {
        std::fprintf(stderr, "usage: bench_preview [renders >= 1]\n");
        return 2;
    }

    const QString video = benchsupport::tenMinuteVideo();
    if (video.isEmpty())
        return 1;

    ControlSnapshot controls;
    controls.filename = video;
    controls.fontx = QStringLiteral("WenQuanYi Zen Hei");
    controls.ifkaraok = QStringLiteral("普通模式");
    controls.pricolor0 = QStringLiteral("字幕颜色-金黄色");
    controls.alignment0 = QStringLiteral("字幕位置-下");
    controls.zitisize = 30;
    int current = -1;
    controls.rowlist = tableRows(&current);
    // The window starts each preview so; the document and the moment are
    // made on the GUI thread before the render.
    PreviewRequest request;
    request.video = video;
    request.document = previewdocument(burninstyle(controls), controls.rowlist);
    request.seconds = previewseconds(controls.rowlist, current);
    if (request.seconds < kMoment - 0.01 || request.seconds > kMoment + 0.01) {
        std::fprintf(stderr, "bench_preview: the row spans %.3f s, not %.0f s\n", request.seconds, kMoment);
        return 1;
    }

    // For reference, not judged: the same table just before the next
    // keyframe, where ffmpeg decodes the most frames after its seek.
    const std::vector<double> before = keyframes(video, kMoment - 30, kMoment + 0.01);
    const std::vector<double> after = keyframes(video, kMoment + 0.05, kMoment + 30);
    PreviewRequest latest = request;
    latest.seconds = after.empty() ? kMoment : after.front() - 0.2;

    Figures atMoment;
    Figures atLatest;
    try {
        atMoment = measure(request, renders);
        atLatest = measure(latest, renders);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_preview: %s\n", error.what());
        return 1;
    }

    std::printf("preview of a 1080p H.264 video with %lld rows, %d renders each:\n",
                static_cast<long long>(controls.rowlist.size()), renders);
    std::printf("  at 9:00 (last keyframe %.2f s): best %.3f s, median %.3f s (target: median <= %.1f s) %s\n",
                before.empty() ? -1.0 : before.back(), atMoment.best, atMoment.median, kTarget,
                benchsupport::verdict(atMoment.median <= kTarget));
    std::printf("  at %.2f s, just before the next keyframe: best %.3f s, median %.3f s (for reference)\n",
                latest.seconds, atLatest.best, atLatest.median);
    return atMoment.median <= kTarget ? 0 : 1;
}
