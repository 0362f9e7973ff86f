// The waveform strip on an hour of 16 kHz sound with 400 rows.
//
// Peaks: building the pyramid from the WAV file (in the page cache, as it is
// right after the extraction), median of several rounds; its size. Targets:
// <= 1 s and <= 2 MB (the levels' bytes, and the growth of the resident set
// while the pyramid is held).
//
// Painting: the strip 1,600 pixels wide at zooms from 5 s to the whole hour,
// each paint scrolled a pixel from the last so the peaks are read afresh
// (as when the strip follows the playhead). Target: median <= 8 ms each.
//
// Dragging: a thread posts mouse moves to the strip every 4 ms, as a mouse
// would, while a span is dragged; each move's round trip lasts from its
// posting until a zero timer started by its handling fires (after the paint
// the move asked for). Target: p99 <= 30 ms.
//
// Usage: bench_waveform [seconds of sound, default 3600] [paints per zoom, default 200]

#include "benchfigures.h"
#include "benchvideo.h"
#include "peakpyramid.h"
#include "waveformview.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::percentile;
using benchsupport::verdict;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1600;
constexpr int kHeight = 140;
constexpr int kRows = 400;
constexpr int kMoves = 1000;
constexpr auto kMoveEvery = std::chrono::milliseconds(4);

// A minute of bursts of tone, louder and softer, with pauses; looped.
bool makeTrack(const QString &dir, const QString &track, int seconds)
{
    const QString unit = dir + QStringLiteral("/unit.wav");
    const QStringList quiet{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-y")};
    QStringList args = quiet;
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("aevalsrc=exprs=gt(sin(2*PI*0.13*t)\\,-0.3)*(0.4+0.35*sin(2*PI*0.7*t))"
                           "*sin(2*PI*(180+40*sin(2*PI*2*t))*t):s=16000:d=60")
         << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << unit;
    if (!benchsupport::runToEnd(QStringLiteral("ffmpeg"), args))
        return false;
    args = quiet;
    args << QStringLiteral("-stream_loop") << QStringLiteral("-1") << QStringLiteral("-i") << unit
         << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le")
         << track;
    return benchsupport::runToEnd(QStringLiteral("ffmpeg"), args);
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 400 rows spread over the track, each with two stretches of speech.
void fillStrip(WaveformView &view, qint64 trackMs)
{
    std::vector<WaveSpan> rows;
    std::vector<SpeechStretch> speech;
    const qint64 every = trackMs / kRows;
    for (int i = 0; i < kRows; ++i) {
        const qint64 start = i * every + every / 10;
        const qint64 end = start + every / 2;
        rows.push_back({SpanTimes{start, end}, QStringLiteral("第%1行：这是一段比较长的字幕文本，用来画在波形上").arg(i + 1)});
        speech.push_back({start + 30, start + every / 5});
        speech.push_back({start + every / 4, end - 40});
    }
    view.setspans(std::move(rows));
    view.setspeech(std::move(speech));
    view.setcurrentrow(kRows / 2);
    view.setplayhead(trackMs / 2);
}

// Posts moves from its own thread, as the window system would deliver them.
struct MoveFeeder {
    std::vector<Clock::time_point> posted = std::vector<Clock::time_point>(kMoves);
    std::vector<Clock::time_point> answered = std::vector<Clock::time_point>(kMoves);
    std::mutex lock;
    std::atomic<int> done{0};

    void feed(QWidget *view, int fromX, int toX)
    {
        auto next = Clock::now();
        for (int i = 0; i < kMoves; ++i) {
            next += kMoveEvery;
            std::this_thread::sleep_until(next);
            // Back and forth across the strip.
            const int phase = i % 200;
            const int x = fromX + (toX - fromX) * (phase < 100 ? phase : 200 - phase) / 100;
            auto *event = new QMouseEvent(QEvent::MouseMove, QPointF(x, 70), QPointF(x, 70), Qt::NoButton,
                                          Qt::LeftButton, Qt::NoModifier);
            event->setTimestamp(ulong(i));
            {
                std::lock_guard guard(lock);
                posted[std::size_t(i)] = Clock::now();
            }
            QCoreApplication::postEvent(view, event);
        }
    }
};

// Notes each move's handling and starts its zero timer.
class MoveWatcher : public QObject {
public:
    explicit MoveWatcher(MoveFeeder &feeder)
        : m_feeder(feeder)
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const auto i = std::size_t(static_cast<QMouseEvent *>(event)->timestamp());
            QTimer::singleShot(0, this, [this, i] {
                std::lock_guard guard(m_feeder.lock);
                m_feeder.answered[i] = Clock::now();
                if (++m_feeder.done == kMoves)
                    QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    MoveFeeder &m_feeder;
};

// The round trips of a drag of row `row`'s middle at the view shown, in ms.
std::vector<double> dragRoundTrips(WaveformView &view, int row)
{
    const std::optional<SpanTimes> times = view.shownspan(row);
    const int x = int((view.xat(double(times->startMs)) + view.xat(double(times->endMs))) / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 70), QPointF(x, 70), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &press);

    MoveFeeder feeder;
    MoveWatcher watcher(feeder);
    view.installEventFilter(&watcher);
    std::thread thread([&] { feeder.feed(&view, 200, kWidth - 200); });
    QApplication::exec();
    thread.join();
    view.removeEventFilter(&watcher);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, 70), QPointF(x, 70), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    std::vector<double> trips;
    for (int i = 0; i < kMoves; ++i)
        trips.push_back(
            std::chrono::duration<double, std::milli>(feeder.answered[std::size_t(i)] - feeder.posted[std::size_t(i)])
                .count());
    return trips;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 3600;
    const int paints = argc > 2 ? std::atoi(argv[2]) : 200;
    if (argc > 3 || seconds < 60 || paints < 1) {
        std::fprintf(stderr, "usage: bench_waveform [seconds >= 60] [paints per zoom >= 1]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString track = dir.filePath(QStringLiteral("track.wav"));
    std::printf("bench_waveform: making %d s of 16 kHz mono sound (ffmpeg)...\n", seconds);
    if (!dir.isValid() || !makeTrack(dir.path(), track, seconds))
        return 1;
    {
        // Into the page cache, where the extraction leaves it.
        QFile file(track);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        while (!file.read(1 << 20).isEmpty()) {
        }
    }
    bool met = true;

    std::vector<double> builds;
    qint64 grown = 0;
    std::shared_ptr<const PeakPyramid> peaks;
    for (int round = 0; round < 5; ++round) {
        peaks.reset();
        const qint64 before = benchsupport::residentKilobytes();
        const auto started = Clock::now();
        peaks = PeakPyramid::build(track);
        builds.push_back(msSince(started));
        grown = std::max(grown, benchsupport::residentKilobytes() - before);
    }
    const double buildMs = median(builds);
    const double mb = double(peaks->memoryBytes()) / 1e6;
    const bool buildMet = buildMs <= 1000 && peaks->memoryBytes() <= 2000000 && grown * 1024 <= 2000000;
    met = met && buildMet;
    std::printf("  peak pyramid of %lld samples: median %.0f ms to build (target <= 1000 ms); %.2f MB in %d levels, "
                "resident set grown by at most %.2f MB (target <= 2 MB): %s\n",
                peaks->sampleCount(), buildMs, mb, peaks->levelCount(), double(grown) * 1024 / 1e6,
                verdict(buildMet));

    WaveformView view;
    view.resize(kWidth, kHeight);
    view.setpeaks(peaks);
    fillStrip(view, peaks->durationMs());
    view.show();
    QApplication::processEvents();

    const double trackMs = double(peaks->durationMs());
    const struct {
        const char *name;
        double length;
    } zooms[] = {{"5 s", 5000},          {"20 s (samples)", 20000}, {"40 s (finest level)", 40000},
                 {"2 min", 120000},      {"10 min", 600000},        {"the whole track", trackMs}};
    std::printf("  painting %d columns with %d rows, %d paints a zoom (target: median <= 8 ms):\n", kWidth, kRows,
                paints);
    for (const auto &zoom : zooms) {
        std::vector<double> times;
        const double perPixel = zoom.length / kWidth;
        const double from = std::max(0.0, trackMs / 2 - zoom.length / 2 - paints * perPixel);
        for (int i = 0; i < paints; ++i) {
            view.setview(from + i * perPixel, zoom.length);
            const auto started = Clock::now();
            view.repaint();
            times.push_back(msSince(started));
        }
        const bool zoomMet = median(times) <= 8;
        met = met && zoomMet;
        std::printf("    %-22s median %.2f ms, p90 %.2f ms, worst %.2f ms: %s\n", zoom.name, median(times),
                    percentile(times, 0.9), *std::max_element(times.begin(), times.end()), verdict(zoomMet));
    }

    std::printf("  dragging a row's middle, a move posted every %lld ms, %d moves (target: p99 <= 30 ms):\n",
                qint64(kMoveEvery.count()), kMoves);
    for (const auto &zoom : {zooms[3], zooms[5]}) {
        view.setview(trackMs / 2 - zoom.length / 2, zoom.length);
        const std::vector<double> trips = dragRoundTrips(view, kRows / 2);
        const double p99 = percentile(trips, 0.99);
        const bool dragMet = p99 <= 30;
        met = met && dragMet;
        std::printf("    %-22s median %.2f ms, p99 %.2f ms, worst %.2f ms: %s\n", zoom.name, median(trips), p99,
                    *std::max_element(trips.begin(), trips.end()), verdict(dragMet));
    }
    return met ? 0 : 1;
}
