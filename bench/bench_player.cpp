// How fast the 字幕预览 window's player answers, on a 720p H.264 video of a
// minute (lavfi testsrc2 at 30 frames a second, a keyframe every two
// seconds, a black band at the bottom for the subtitles and a small box in
// the top left corner whose colour tells the frame's number, as the tests'
// time-coded videos do), made once into a cache folder under the build tree:
//
// 1. A row picked in the real window's table until its first frame, with
//    its subtitle, is on screen: the X window mpv draws into is grabbed
//    until it shows that frame's colour and subtitle pixels in the band.
//    Target: median <= 150 ms, 95th percentile <= 300 ms.
// 2. Twenty seconds played by the player: frames dropped by the decoder and
//    the video output, as mpv counts them, at most 1 % of those played; and
//    meanwhile the GUI thread's event round trip (an event posted every
//    20 ms until it is handled), 99th percentile <= 50 ms.
// 3. A subtitle's text edited in the table, and a style control changed,
//    until the new drawing is on screen. Target: each <= 500 ms.
// 4. While the video plays, the text of the row being shown edited in the
//    table, ten rows one after another, until mpv shows the new text.
//    Target: each <= 150 ms.
//
// The table holds 100,000 rows: the video's, then rows past its end, so
// that every change of one row goes into a document of 100,000 lines.
//
// Needs an X display (scripts/bench runs it on Xvfb twice: with mpv's x11
// output, and with the program's own choice of output).
// Usage: bench_player [picks, default 40] [rows, default 100000]

#include "assdocument.h"
#include "benchfigures.h"
#include "benchvideo.h"
#include "benchwindow.h"
#include "mpvplayer.h"
#include "mymainwindow.h"
#include "playertimes.h"
#include "previewwindow.h"
#include "settings.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScreen>
#include <QTableView>
#include "tablecells.h"
#include "windowparts.h"
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 30;
constexpr int kVideoSeconds = 60;
constexpr double kRowEvery = 1.5;
constexpr double kPickMedianTarget = 150;
constexpr double kPickP95Target = 300;
constexpr double kDropTarget = 0.01;
constexpr double kRoundTripTarget = 50;
constexpr double kEditTarget = 500;
constexpr double kPlayingEditTarget = 150;
constexpr qint64 kGiveUpMs = 5000;

QString cachedVideo()
{
    const QString duration = QString::number(kVideoSeconds);
    return benchsupport::cachedMedia(
        QStringLiteral("player-720p-1min.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=s=1280x720:r=%1:d=%2").arg(kRate).arg(duration), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=black:s=64x64:r=%1:d=%2,geq=r='mod(N\\,5)*60':g='mod(floor(N/5)\\,5)*60'"
                        ":b='mod(floor(N/25)\\,5)*60'")
             .arg(kRate)
             .arg(duration),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=%1").arg(duration), QStringLiteral("-filter_complex"),
         QStringLiteral("[0]drawbox=x=0:y=ih-170:w=iw:h=170:color=black:t=fill[v];[v][1]overlay=0:0"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
         QStringLiteral("-g"), QString::number(2 * kRate), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")});
}

// The rows of the video, then rows past its end up to `count` in all.
SubtitleRows benchRows(int count, int *inVideo)
{
    SubtitleRows rows;
    for (int i = 0; (i + 1) * kRowEvery < kVideoSeconds; ++i) {
        const qint64 start = qint64(std::llround((i * kRowEvery + 0.37) * 1000));
        rows.append({AssDocument::centitext(start), AssDocument::centitext(start + 1200),
                     QStringLiteral("第%1行字幕").arg(i + 1)});
    }
    *inVideo = int(rows.size());
    for (int i = int(rows.size()); i < count; ++i) {
        const qint64 start = qint64(kVideoSeconds) * 1000 + qint64(i) * 2000;
        rows.append({AssDocument::centitext(start), AssDocument::centitext(start + 1500),
                     QStringLiteral("视频之后的第%1行").arg(i + 1)});
    }
    return rows;
}

QImage onScreen(QWidget *surface)
{
    return surface->screen()->grabWindow(surface->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The frame number the top left box tells (modulo 125), or -1.
int frameShown(const QImage &image, const QSize &video)
{
    // The picture is scaled into the surface, its aspect kept.
    const QSize shown = video.scaled(image.size(), Qt::KeepAspectRatio);
    const QPoint origin((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2);
    const double scale = double(shown.width()) / video.width();
    const QRgb p = image.pixel(origin + QPoint(int(32 * scale), int(32 * scale)));
    int digits[3];
    const int channels[3] = {qRed(p), qGreen(p), qBlue(p)};
    for (int i = 0; i < 3; ++i) {
        digits[i] = (channels[i] + 30) / 60;
        if (digits[i] > 4 || std::abs(channels[i] - digits[i] * 60) > 29)
            return -1;
    }
    return digits[0] + digits[1] * 5 + digits[2] * 25;
}

// The bright pixels of the subtitle band, as a picture to compare.
QImage subtitleBand(const QImage &image)
{
    // The lowest fifth lies inside the black band under the test pattern.
    const QImage band = image.copy(0, image.height() * 4 / 5, image.width(), image.height() / 5);
    QImage mask(band.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            mask.setPixel(x, y, qGray(band.pixel(x, y)) > 100 ? 255 : 0);
    return mask;
}

int count(const QImage &mask)
{
    int n = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            n += qGray(mask.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

// Runs events and grabs the surface until `done` says yes; the milliseconds.
template <typename Done>
double until(QWidget *surface, Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kGiveUpMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (done(onScreen(surface)))
            return benchsupport::millisecondsOf(clock);
    }
    return double(kGiveUpMs);
}

bool report(const char *what, double value, double target, const char *unit)
{
    const bool met = value <= target;
    std::printf("  %-52s %8.1f %s (target <= %.0f %s) %s\n", what, value, unit, target, unit, met ? "ok" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int picks = argc > 1 ? std::max(5, std::atoi(argv[1])) : 40;
    const int rowCount = argc > 2 ? std::max(100, std::atoi(argv[2])) : 100000;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_player: needs an X display (QT_QPA_PLATFORM=xcb); scripts/bench gives it one\n");
        return 2;
    }
    const QString video = cachedVideo();
    if (video.isEmpty())
        return 2;
    bool met = true;

    benchsupport::BenchWindow bench;
    MyMainWindow &window = bench.window();
    window.comboBox_1->addItem(QStringLiteral("WenQuanYi Zen Hei"));
    window.comboBox_1->setCurrentText(QStringLiteral("WenQuanYi Zen Hei"));
    window.comboBox_2->setCurrentText(QStringLiteral("普通模式"));
    window.horizontalSlider_1->setValue(30);
    window.choosevideo(video);
    int inVideo = 0;
    const SubtitleRows rows = benchRows(rowCount, &inVideo);
    window.filltable(rows);
    window.show();
    tablecells::setCurrent(window.tableWidget, 0, 0);
    window.previewsubtitles();
    PreviewWindow *preview = nullptr;
    // Loaded once its transport works.
    const bool loadedInTime = benchsupport::runUntil(
        [&] {
            preview = window.findChild<PreviewWindow *>();
            auto *button = preview ? preview->findChild<QWidget *>(QStringLiteral("playPauseButton")) : nullptr;
            return button && button->isEnabled();
        },
        30000);
    if (!loadedInTime) {
        std::fprintf(stderr, "bench_player: the player did not start: %s\n",
                     preview ? qPrintable(preview->notice()) : "no window");
        return 2;
    }
    QWidget *surface = preview->videosurface();
    const QSize size(1280, 720);
    std::printf("bench_player: %s, %d rows (%d in the video), the picture %dx%d, video output %s\n",
                qPrintable(QFileInfo(video).fileName()), int(rows.size()), inVideo, surface->width(), surface->height(),
                qPrintable(playervideooutput()));

    // 1. Rows picked.
    std::vector<double> pickMs;
    QRandomGenerator random(42);
    int previous = 0;
    for (int i = 0; i < picks; ++i) {
        int row = previous;
        while (row == previous)
            row = int(random.bounded(inVideo));
        previous = row;
        const double start = double(AssDocument::timemillis(rows.at(row).start_time)) / 1000;
        const int frame = int(std::ceil(start * kRate - 1e-6)) % 125;
        tablecells::setCurrent(window.tableWidget, row, 0);
        pickMs.push_back(until(surface, [&](const QImage &image) {
            return frameShown(image, size) == frame && count(subtitleBand(image)) > 200;
        }));
        if (pickMs.back() >= kGiveUpMs && qEnvironmentVariableIsSet("BENCH_PLAYER_DUMP")) {
            const QImage image = onScreen(surface);
            image.save(QStringLiteral("%1/pick-%2.png").arg(qEnvironmentVariable("BENCH_PLAYER_DUMP")).arg(i));
            std::printf("pick %d: row %d, frame %d wanted, %d shown, band %d\n", i, row, frame, frameShown(image, size),
                        count(subtitleBand(image)));
        }
    }
    std::printf("row picked -> its frame with its subtitle on screen (%d picks):\n", picks);
    met &= report("median", benchsupport::median(pickMs), kPickMedianTarget, "ms");
    met &= report("95th percentile", benchsupport::percentile(pickMs, 0.95), kPickP95Target, "ms");

    // 3. Edits (while paused on a row).
    tablecells::setCurrent(window.tableWidget, 4, 0);
    until(surface, [&](const QImage &image) { return count(subtitleBand(image)) > 200; });
    QImage before = subtitleBand(onScreen(surface));
    QElapsedTimer edit;
    edit.start();
    tablecells::settext(window.tableWidget, 4, 2, QStringLiteral("改"));
    // Not a frame drawn while mpv reads the file again (no subtitle at all).
    until(surface, [&](const QImage &image) {
        const int now = count(subtitleBand(image));
        return now > 20 && now < count(before) / 2;
    });
    std::printf("edit -> shown:\n");
    met &= report("a row's text edited in the table", benchsupport::millisecondsOf(edit), kEditTarget, "ms");
    before = subtitleBand(onScreen(surface));
    edit.start();
    window.comboBox_4->setCurrentText(QStringLiteral("字幕位置-上"));
    until(surface, [&](const QImage &image) { return count(subtitleBand(image)) < 20; });
    met &= report("the position control changed", benchsupport::millisecondsOf(edit), kEditTarget, "ms");
    window.comboBox_4->setCurrentText(QStringLiteral("字幕位置-下"));

    // 4. Edits while playing: each row's text as soon as it shows.
    tablecells::setCurrent(window.tableWidget, 5, 0);
    until(surface, [&](const QImage &image) { return count(subtitleBand(image)) > 200; });
    windowparts::action(window, "actionPlayPause")->trigger();
    std::vector<double> playingEdits;
    for (int row = 6; row < 16; ++row) {
        // Shown once the follower has made it current and its text is there.
        until(surface, [&](const QImage &image) {
            return tablecells::currentRow(window.tableWidget) == row && count(subtitleBand(image)) > 200;
        });
        const int shownBefore = count(subtitleBand(onScreen(surface)));
        edit.start();
        tablecells::settext(window.tableWidget, row, 2, QStringLiteral("改"));
        playingEdits.push_back(until(surface, [&](const QImage &image) {
            const int now = count(subtitleBand(image));
            return now > 20 && now < shownBefore / 2;
        }));
    }
    windowparts::action(window, "actionPlayPause")->trigger();
    std::printf("edit while playing -> shown (%d rows, each as it shows):\n", int(playingEdits.size()));
    met &= report("median", benchsupport::median(playingEdits), kPlayingEditTarget, "ms");
    met &= report("slowest", benchsupport::percentile(playingEdits, 1.0), kPlayingEditTarget, "ms");
    preview->close(); // ends the window's player

    // 2. Playback, with the player alone in a window of its own.
    QWidget box;
    box.setAttribute(Qt::WA_NativeWindow);
    box.resize(surface->size());
    box.show();
    MpvPlayer player;
    player.start(PlayerOptions{QStringLiteral("mpv"), quint64(box.winId()), playervideooutput()});
    bool loaded = false;
    QObject::connect(&player, &MpvPlayer::loaded, [&] { loaded = true; });
    player.load(video, QString());
    player.seek(5.0);
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto counter = [&](const char *name) {
        double value = -1;
        player.command({QStringLiteral("get_property"), QString::fromLatin1(name)},
                       [&](const MpvMessage &reply) { value = reply.data.toDouble(); });
        while (value < 0 && player.running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return value;
    };
    const double decoderBefore = counter("frame-drop-count");
    const double outputBefore = counter("vo-drop-frame-count");
    std::vector<double> roundTrips;
    QElapsedTimer posted;
    QTimer poster;
    poster.setInterval(20);
    QObject::connect(&poster, &QTimer::timeout, [&] {
        posted.start();
        QMetaObject::invokeMethod(&poster, [&] { roundTrips.push_back(benchsupport::millisecondsOf(posted)); },
                                  Qt::QueuedConnection);
    });
    const double from = player.position();
    player.play();
    poster.start();
    QElapsedTimer playing;
    playing.start();
    while (playing.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    poster.stop();
    player.pause();
    const double to = player.position();
    const double played = 20.0 * kRate;
    const double dropped = counter("frame-drop-count") - decoderBefore + counter("vo-drop-frame-count") - outputBefore;
    std::printf("20 s played at %d frames a second (from %.1f s to %.1f s of the video):\n", kRate, from, to);
    met &= report("frames dropped, in % of those played", 100.0 * dropped / played, 100.0 * kDropTarget, "%");
    met &= report("GUI event round trip, 99th percentile", benchsupport::percentile(roundTrips, 0.99), kRoundTripTarget,
                  "ms");
    return met ? 0 : 1;
}
