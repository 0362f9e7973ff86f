#pragma once

// What the player's tests share: the real mpv on an X server of their own
// (Xvfb), what it shows grabbed from the server and compared with ffmpeg's
// rendering of the same frame, and the window set up as they have it.

#include "apptesthelpers.h"
#include "burninjob.h"
#include "fixtures.h"
#include "preview.h"
#include "previewwindow.h"
#include "tablecells.h"
#include "timecode.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace playertest {

constexpr int kPatience = 60000;
constexpr int kRate = 25;

inline const QString font = QStringLiteral("WenQuanYi Zen Hei");

inline const SubtitleRows fourRows = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("第一")},
    {QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"), QStringLiteral("字幕预览测试")},
    {QStringLiteral("00:00:02.02"), QStringLiteral("00:00:03.00"), QStringLiteral("第三行字幕")},
    {QStringLiteral("00:00:03.00"), QStringLiteral("00:00:04.00"), QStringLiteral("最后")},
};

// The mpv processes that are children of this test.
inline QList<qint64> mpvChildren()
{
    QList<qint64> found;
    const QString self = QString::number(::getpid());
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.fileName().toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = testsupport::readAll(entry.filePath() + QStringLiteral("/stat"));
        const int open = stat.indexOf('(');
        const int close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (stat.mid(open + 1, close - open - 1) == "mpv" && rest.size() > 1 && rest.at(1) == self.toLatin1()
            && rest.at(0) != "Z")
            found << pid;
    }
    return found;
}

// What the player's window shows on the X server, mpv's drawing included.
inline QImage onScreen(PreviewWindow *preview)
{
    QWidget *surface = preview->videosurface();
    return surface->screen()->grabWindow(surface->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

inline int frameNumber(const QImage &image)
{
    const QRgb p = image.pixel(8, 8);
    return testsupport::timeCodedFrame(qRed(p), qGreen(p), qBlue(p));
}

// The pixels that stand out from the frame's own flat colour: the subtitle.
inline QImage subtitleMask(const QImage &image)
{
    const QRgb ground = image.pixel(8, 8);
    QImage mask(image.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int distance = qAbs(qRed(p) - qRed(ground)) + qAbs(qGreen(p) - qGreen(ground))
                                 + qAbs(qBlue(p) - qBlue(ground));
            if (distance > 150)
                mask.setPixel(x, y, 255);
        }
    return mask;
}

inline QRect maskBounds(const QImage &mask, int *count = nullptr)
{
    QRect bounds;
    int n = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (qGray(mask.pixel(x, y)) > 0) {
                bounds |= QRect(x, y, 1, 1);
                ++n;
            }
    if (count)
        *count = n;
    return bounds;
}

// Whether two renderings of one frame draw the same subtitle in the same
// place: the same frame, the subtitles' outlines within a few pixels of
// each other, and most of their pixels shared (scaling and antialiasing
// differ a little between mpv's x11 output and ffmpeg's 4:2:0 frame).
inline bool sameDrawing(const QImage &shown, const QImage &burned, QString *why)
{
    if (shown.size() != burned.size()) {
        *why = QStringLiteral("sizes differ");
        return false;
    }
    if (frameNumber(shown) != frameNumber(burned)) {
        *why = QStringLiteral("frame %1 shown, %2 burned").arg(frameNumber(shown)).arg(frameNumber(burned));
        return false;
    }
    const QImage a = subtitleMask(shown);
    const QImage b = subtitleMask(burned);
    int countA = 0;
    int countB = 0;
    const QRect boundsA = maskBounds(a, &countA);
    const QRect boundsB = maskBounds(b, &countB);
    int shared = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            shared += qGray(a.pixel(x, y)) > 0 && qGray(b.pixel(x, y)) > 0 ? 1 : 0;
    const int either = countA + countB - shared;
    const auto near = [](const QRect &p, const QRect &q) {
        return qAbs(p.left() - q.left()) <= 3 && qAbs(p.right() - q.right()) <= 3 && qAbs(p.top() - q.top()) <= 3
               && qAbs(p.bottom() - q.bottom()) <= 3;
    };
    *why = QStringLiteral("subtitle at (%1,%2 %3x%4) of %5 px shown, (%6,%7 %8x%9) of %10 px burned, %11 shared")
               .arg(boundsA.x()).arg(boundsA.y()).arg(boundsA.width()).arg(boundsA.height()).arg(countA)
               .arg(boundsB.x()).arg(boundsB.y()).arg(boundsB.width()).arg(boundsB.height()).arg(countB).arg(shared);
    return countB > 0 && near(boundsA, boundsB) && shared >= either * 0.6;
}

inline void pressOn(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    window->activateWindow();
    window->windowHandle()->requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == window->windowHandle(), kPatience);
    QTest::keyClick(window, key, modifiers);
}


// The window as the player's tests have it: a style the burn-in draws red at
// the bottom, `video` chosen, the four rows; shown and active.
inline std::unique_ptr<MyMainWindow> makePlayerWindow(testsupport::WorkDir &work, const QString &video)
{
    auto window = std::make_unique<MyMainWindow>(apptest::quietSettings(work), apptest::idleBody(), apptest::idleBody());
    apptest::chooseRedStyle(*window, font);
    window->filename = video;
    window->filltable(fourRows);
    apptest::showActive(*window);
    return window;
}

// Ctrl+P at `row` until the player shows the video there.
inline PreviewWindow *openPlayer(MyMainWindow *window, int row)
{
    tablecells::setCurrent(window->tableWidget, row, 0);
    pressOn(window, Qt::Key_P);
    PreviewWindow *preview = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            preview = window->findChild<PreviewWindow *>(QStringLiteral("previewWindow"));
            return preview && preview->isVisible() && preview->showingvideo();
        },
        kPatience);
    if (!shown) {
        qWarning("the player did not show the video; notice: %s", preview ? qPrintable(preview->notice()) : "none");
        return nullptr;
    }
    return preview;
}

// The frame at `seconds` of `video` as the burn-in draws it with the
// window's rows and controls.
inline QImage burned(MyMainWindow *window, const QString &video, double seconds)
{
    Transcoder transcoder;
    const ControlSnapshot controls = window->snapshot(true);
    const QByteArray png =
        renderpreview(transcoder, {video, previewdocument(burninstyle(controls), controls.rowlist), seconds});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

} // namespace playertest
