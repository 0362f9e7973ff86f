// The waveform strip in the real window over a table of 100,000 rows, the
// 字幕预览 window open on a minute of video with sound (made once into a
// cache folder under the build tree).
//
// A span dragged by its middle (a press, three moves, the release), as a
// mouse would, 200 times over rows in view: each drag's round trip lasts from
// the release until the table shows the row's new times and both the strip
// and the table have repainted. Target: p99 <= 30 ms.
//
// Offscreen the window shows a still frame; on an X display (scripts/bench
// runs it on Xvfb) the player runs too, and is handed each change; the
// autosave falls due within the drags.
// Usage: bench_strip [rows, default 100000] [drags, default 200]

#include "assdocument.h"
#include "benchfigures.h"
#include "benchvideo.h"
#include "benchwindow.h"
#include "mymainwindow.h"
#include "previewplayer.h"
#include "previewsession.h"
#include "previewwindow.h"
#include "subtitletable.h"
#include "waveformview.h"
#include "windowcontext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kTarget = 30;

// A minute of a test pattern with a tone.
QString cachedVideo()
{
    return benchsupport::cachedMedia(
        QStringLiteral("strip-1min.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=s=960x540:r=25:d=60"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=300:duration=60"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")});
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted[watched];
        return false;
    }
    std::map<QObject *, int> painted;
};

void sendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

int main(int argc, char *argv[])
{
    benchsupport::offscreenUnlessSet();
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int drags = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
    const QString video = cachedVideo();
    if (video.isEmpty())
        return 2;

    benchsupport::BenchWindow bench;
    MyMainWindow &window = bench.window();
    window.show();
    window.choosevideo(video);

    // Two seconds a row, the first thirty within the video.
    window.filltable(benchsupport::rowsEveryTwoSeconds(count, 1500, QStringLiteral("第%1行字幕，拖动它的时间")));
    window.previewsubtitles();

    const WindowContext &context = window.context();
    WaveformView *strip = nullptr;
    const bool shown = benchsupport::runUntil([&] {
        PreviewWindow *preview = context.preview->previewwindow();
        strip = preview ? preview->findChild<WaveformView *>() : nullptr;
        return strip && strip->isVisible() && strip->duration() > 0 && strip->height() > 0;
    });
    if (!shown) {
        std::fprintf(stderr, "bench_strip: the strip did not show the video's sound\n");
        return 2;
    }
    const bool player = context.player->active();
    PreviewWindow *preview = context.preview->previewwindow();
    // The player sizes the window to the video once that shows: only then
    // do the strip's pixels stay where they are.
    if (player && !benchsupport::runUntil([&] {
            auto *button = preview->findChild<QWidget *>(QStringLiteral("playPauseButton"));
            return button && button->isEnabled();
        })) {
        std::fprintf(stderr, "bench_strip: the player did not show the video: %s\n", qPrintable(preview->notice()));
        return 2;
    }
    preview->resize(1200, preview->height());
    benchsupport::runUntil([&] { return strip->width() >= 1000; });
    strip->setview(0, 20000);
    std::printf("bench_strip: %d rows, the strip %dx%d px showing 20 s, %s\n", count, strip->width(), strip->height(),
                player ? "the player running" : "a still frame (no player)");

    PaintCounter counter;
    QWidget *viewport = window.tableWidget->viewport();
    strip->installEventFilter(&counter);
    viewport->installEventFilter(&counter);

    std::vector<double> trips;
    SubtitleTable *table = context.table;
    for (int i = 0; i < drags; ++i) {
        const int row = 1 + i % 8;
        const std::optional<SpanTimes> before = strip->shownspan(row);
        const int x = qRound(strip->xat(double(before->startMs + before->endMs) / 2));
        const int dx = (i / 8) % 2 == 0 ? 12 : -12;
        const int y = strip->height() / 2;
        sendMouse(strip, QEvent::MouseButtonPress, {x, y}, Qt::LeftButton);
        for (int step = 1; step <= 3; ++step)
            sendMouse(strip, QEvent::MouseMove, {x + dx * step / 3, y}, Qt::LeftButton);
        QCoreApplication::processEvents(); // the moves drawn
        const int stripPaints = counter.painted[strip];
        const int tablePaints = counter.painted[viewport];
        QElapsedTimer trip;
        trip.start();
        sendMouse(strip, QEvent::MouseButtonRelease, {x + dx, y}, Qt::NoButton);
        const std::optional<SpanTimes> after = strip->shownspan(row);
        const QString startText = AssDocument::centitext(after ? after->startMs : 0);
        const bool done = benchsupport::runUntil([&] {
            return counter.painted[strip] > stripPaints && counter.painted[viewport] > tablePaints
                && table->model()->data(table->model()->index(row, 0)).toString() == startText;
        });
        if (!done || !after || *after == *before) {
            std::fprintf(stderr,
                         "bench_strip: drag %d of row %d did not reach the table (%s; %lld-%lld ms before, %lld-%lld "
                         "after; strip painted %d times, table %d; the table shows %s)\n",
                         i, row, done ? "done" : "not done", static_cast<long long>(before->startMs),
                         static_cast<long long>(before->endMs), static_cast<long long>(after ? after->startMs : -1),
                         static_cast<long long>(after ? after->endMs : -1), counter.painted[strip] - stripPaints,
                         counter.painted[viewport] - tablePaints,
                         qPrintable(table->model()->data(table->model()->index(row, 0)).toString()));
            return 2;
        }
        trips.push_back(benchsupport::millisecondsOf(trip));
    }
    const benchsupport::Spread figures = benchsupport::spread(trips);
    const bool met = figures.p99 <= kTarget;
    std::printf("a span dragged, release -> new times in the table, strip and table repainted (%d drags):\n", drags);
    std::printf("  median %.2f ms, p99 %.2f ms, worst %.2f ms (target p99 <= %.0f ms) %s\n", figures.median, figures.p99,
                figures.worst, kTarget, benchsupport::verdict(met));
    return met ? 0 : 1;
}
