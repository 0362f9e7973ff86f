// 预览字幕效果 through the real window, offscreen, driven by its keys. With
// no X11 display there is no player: the 字幕预览 window shows exactly the
// frame the preview step draws for the current row's middle and says why, a
// second preview replaces its picture, failures say why in the bar and open
// nothing, and a render under way neither holds up the window nor outlives
// it. Stand-ins for ffmpeg, small shell scripts,
// keep a render going for as long as a case needs.

#include "apptesthelpers.h"
#include "burninjob.h"
#include "preview.h"
#include "previewer.h"
#include "previewwindow.h"
#include "screenkeeper.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include "tablecells.h"
#include "windowparts.h"
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

namespace {

constexpr int kPatience = 120000;

const QString font = QStringLiteral("WenQuanYi Zen Hei");

// The second row holds the middle of its span alone: a preview of the first
// row would show another text.
const SubtitleRows twoRows = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("第一")},
    {QStringLiteral("00:00:01.00"), QStringLiteral("00:00:03.00"), QStringLiteral("字幕预览测试")},
};

bool isRed(QRgb p)
{
    return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
}

bool isBlue(QRgb p)
{
    return qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100;
}

bool isBlack(QRgb p)
{
    return qRed(p) < 16 && qGreen(p) < 16 && qBlue(p) < 16;
}

int countIn(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &accepts)
{
    int count = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += accepts(image.pixel(x, y)) ? 1 : 0;
    return count;
}

QRect topHalf(const QImage &image)
{
    return {0, 0, image.width(), image.height() / 2};
}

QRect bottomHalf(const QImage &image)
{
    return {0, image.height() / 2, image.width(), image.height() - image.height() / 2};
}

QList<PreviewWindow *> previewWindows()
{
    QList<PreviewWindow *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *preview = qobject_cast<PreviewWindow *>(widget))
            found << preview;
    return found;
}

PreviewWindow *shownPreview(MyMainWindow *window)
{
    auto *preview = window->findChild<PreviewWindow *>(QStringLiteral("previewWindow"));
    return preview && preview->isVisible() && !preview->frame().isNull() ? preview : nullptr;
}

QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// The offscreen platform gives the focus to every window it shows. While the
// preview window has it, the main window counts as active (the preview is
// its transient child) and activateWindow() does nothing: the focus is asked
// for directly.
void pressOn(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    window->windowHandle()->requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == window->windowHandle(), kPatience);
    QTest::keyClick(window, key, modifiers);
}

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\nfor out in \"$@\"; do :; done\n" + body + "\n") < 0)
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class PreviewWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void actionOnItsKeyAndInTheMenu();
    void showsTheFrameOfTheCurrentRow_data();
    void showsTheFrameOfTheCurrentRow();
    void secondPreviewReplacesThePicture();
    void failuresSayWhyAndOpenNothing_data();
    void failuresSayWhyAndOpenNothing();
    void renderUnderWayNeitherHoldsUpNorOutlivesTheWindow();
    void newestRequestWins();

private:
    std::unique_ptr<MyMainWindow> makeWindow();
    // A stand-in ffmpeg that records its pid and sleeps until it is ended;
    // with `once`, only its first run does, and later runs copy `png`.
    QString sleepyFfmpeg(const QString &folder, bool once, const QString &png = {});
    qint64 sleeperPid() const;

    QTemporaryDir m_fixtures;
    QString m_video; // 640x360, plain grey, four seconds
    std::unique_ptr<testsupport::WorkDir> m_work;
    QByteArray m_savedPath;
};

void PreviewWindowTest::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    m_video = m_fixtures.filePath(QStringLiteral("灰色 画面.mp4"));
    const testsupport::ProgramResult made = testsupport::runProgram(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=gray:size=640x360:rate=25:duration=4"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), m_video});
    QVERIFY2(made.started && made.exitCode == 0, made.output.constData());
}

void PreviewWindowTest::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
    m_savedPath = qgetenv("PATH");
}

void PreviewWindowTest::cleanup()
{
    // A stand-in that a failed case left sleeping goes now, if it is still
    // the one this test started.
    if (const qint64 pid = sleeperPid(); pid > 0) {
        const QByteArray command = testsupport::readAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.startsWith("sleep"))
            ::kill(pid_t(pid), SIGKILL);
    }
    qputenv("PATH", m_savedPath);
    m_work.reset();
}

std::unique_ptr<MyMainWindow> PreviewWindowTest::makeWindow()
{
    auto window = std::make_unique<MyMainWindow>(apptest::quietSettings(*m_work), apptest::idleBody(),
                                                 apptest::idleBody());
    // The font list comes from a folder without fonts; the name is what the
    // burn-in hands to libass, which finds the installed font by it.
    apptest::chooseRedStyle(*window, font);
    apptest::showActive(*window);
    return window;
}

QString PreviewWindowTest::sleepyFfmpeg(const QString &folder, bool once, const QString &png)
{
    const QString pidFile = m_work->filePath(QStringLiteral("sleeper.pid"));
    QByteArray body = QStringLiteral("echo $$ > '%1.tmp' && mv '%1.tmp' '%1' && exec sleep 600").arg(pidFile).toUtf8();
    if (once)
        body = QStringLiteral("if [ ! -e '%1' ]; then %2; fi\ncp '%3' \"$out\"")
                   .arg(pidFile, QString::fromUtf8(body), png)
                   .toUtf8();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/ffmpeg");
    return writeScript(path, body) ? path : QString();
}

qint64 PreviewWindowTest::sleeperPid() const
{
    if (!m_work)
        return 0;
    return testsupport::readAll(m_work->filePath(QStringLiteral("sleeper.pid"))).trimmed().toLongLong();
}

void PreviewWindowTest::actionOnItsKeyAndInTheMenu()
{
    auto window = makeWindow();
    QVERIFY(windowparts::action(*window, "actionPreview"));
    QCOMPARE(windowparts::action(*window, "actionPreview")->text(), QStringLiteral("预览字幕效果"));
    QCOMPARE(windowparts::action(*window, "actionPreview")->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+P"));
    QVERIFY(window->actions().contains(windowparts::action(*window, "actionPreview")));

    emit window->tableWidget->customContextMenuRequested(QPoint(5, 5));
    QMenu *menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = window->tableWidget->findChild<QMenu *>()) != nullptr, kPatience);
    const QList<QAction *> shown = menu->actions();
    const qsizetype at = shown.indexOf(windowparts::action(*window, "actionPreview"));
    QVERIFY(at > 0);
    QCOMPARE(shown.at(at - 1), windowparts::action(*window, "actionDeleteRow"));
    menu->close();
}

void PreviewWindowTest::showsTheFrameOfTheCurrentRow_data()
{
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("moment");

    QTest::newRow("the current row") << twoRows << 1 << 2.0;
    QTest::newRow("no current row: the first") << twoRows << -1 << 0.5;
    QTest::newRow("empty table: the bare frame") << SubtitleRows{} << -1 << 0.0;
}

// What the window shows is exactly what the preview step draws for the
// burn-in's document at the middle of the row.
void PreviewWindowTest::showsTheFrameOfTheCurrentRow()
{
    QFETCH(SubtitleRows, rows);
    QFETCH(int, current);
    QFETCH(double, moment);

    auto window = makeWindow();
    window->filename = m_video;
    window->filltable(rows);
    tablecells::setCurrent(window->tableWidget, current, current < 0 ? -1 : 0);
    QCOMPARE(tablecells::currentRow(window->tableWidget), current);

    pressOn(window.get(), Qt::Key_P);
    PreviewWindow *preview = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((preview = shownPreview(window.get())) != nullptr, kPatience);
    QCOMPARE(preview->windowTitle(), QStringLiteral("字幕预览"));
    QVERIFY(preview->isWindow());
    QCOMPARE(preview->parentWidget(), window.get());
    QCOMPARE(preview->frame().size(), QSize(640, 360));
    QCOMPARE(previewWindows().size(), 1);
    // No player offscreen: the still frame, and why.
    QVERIFY(!preview->showingvideo());
    QVERIFY2(preview->notice().contains(QStringLiteral("X11")), qPrintable(preview->notice()));

    Transcoder transcoder;
    const SubtitleStyle style = burninstyle(window->snapshot(true));
    const QImage expected =
        rgb(QImage::fromData(renderpreview(transcoder, {m_video, previewdocument(style, rows), moment}), "PNG"));
    QCOMPARE(rgb(preview->frame()), expected);
    if (rows.isEmpty()) {
        QCOMPARE(countIn(expected, expected.rect(), isRed), 0);
    } else {
        QVERIFY(countIn(expected, bottomHalf(expected), isRed) > 100);
        QCOMPARE(countIn(expected, topHalf(expected), isRed), 0);
    }
}

void PreviewWindowTest::secondPreviewReplacesThePicture()
{
    auto window = makeWindow();
    window->filename = m_video;
    window->filltable(twoRows);
    tablecells::setCurrent(window->tableWidget, 1, 2);

    pressOn(window.get(), Qt::Key_P);
    PreviewWindow *preview = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((preview = shownPreview(window.get())) != nullptr, kPatience);
    const QImage first = rgb(preview->frame());
    QVERIFY(countIn(first, bottomHalf(first), isRed) > 500);

    window->comboBox_3->setCurrentText(QStringLiteral("字幕颜色-蓝色"));
    window->comboBox_4->setCurrentText(QStringLiteral("字幕位置-上"));
    pressOn(window.get(), Qt::Key_P);
    QTRY_VERIFY_WITH_TIMEOUT(countIn(rgb(preview->frame()), topHalf(first), isBlue) > 500, kPatience);
    const QImage second = rgb(preview->frame());
    QCOMPARE(countIn(second, second.rect(), isRed), 0);
    QCOMPARE(countIn(second, bottomHalf(second), isBlue), 0);
    QCOMPARE(previewWindows().size(), 1);
    QCOMPARE(window->findChildren<PreviewWindow *>().size(), 1);
    QVERIFY(!window->progressBar->toolTip().startsWith(QStringLiteral("预览失败")));

    // The picture alone, wider than the frame: it keeps its shape, centred
    // between black bands, its subtitle still in the upper half.
    StillFrameView view(nullptr);
    view.setframe(preview->frame());
    view.resize(1200, 360);
    const QImage painted = rgb(view.grab().toImage());
    QCOMPARE(painted.size(), QSize(1200, 360));
    QCOMPARE(countIn(painted, QRect(0, 0, 280, 360), isBlack), 280 * 360);
    QCOMPARE(countIn(painted, QRect(920, 0, 280, 360), isBlack), 280 * 360);
    QCOMPARE(countIn(painted, QRect(300, 0, 600, 360), isBlack), 0);
    QVERIFY(countIn(painted, QRect(300, 0, 600, 180), isBlue) > 500);

    // Narrower: the whole frame, a third of its size, between bands above and below.
    view.resize(320, 540);
    const QImage narrow = rgb(view.grab().toImage());
    QCOMPARE(countIn(narrow, QRect(0, 0, 320, 180), isBlack), 320 * 180);
    QCOMPARE(countIn(narrow, QRect(0, 360, 320, 180), isBlack), 320 * 180);
    QVERIFY(countIn(narrow, QRect(0, 180, 320, 90), isBlue) > 100);

    // In the window, the still frame fills the picture area.
    QVERIFY(!preview->showingvideo());
    QCOMPARE(rgb(preview->stillview()->grab().toImage()).size(), preview->stillview()->size());

    // Ctrl+P in the preview window previews again, with the main window's controls.
    window->comboBox_4->setCurrentText(QStringLiteral("字幕位置-下"));
    pressOn(preview, Qt::Key_P);
    QTRY_VERIFY_WITH_TIMEOUT(countIn(rgb(preview->frame()), bottomHalf(first), isBlue) > 500, kPatience);
    QCOMPARE(countIn(rgb(preview->frame()), topHalf(first), isBlue), 0);
    QCOMPARE(previewWindows().size(), 1);
}

void PreviewWindowTest::failuresSayWhyAndOpenNothing_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("said");

    QTest::newRow("no video chosen") << QString() << QStringLiteral("00:00:01.00")
                                     << QStringLiteral("预览失败：请先选择视频") << QStringLiteral("no video chosen");
    QTest::newRow("a time that does not read") << QStringLiteral("grey") << QStringLiteral("00:00:O1.00")
                                               << QStringLiteral("预览失败：row 1 of the table: invalid time text")
                                               << QStringLiteral("\"00:00:O1.00\"");
    QTest::newRow("not a video") << QStringLiteral("notes.mp4") << QStringLiteral("00:00:01.00")
                                 << QStringLiteral("预览失败：ffmpeg could not draw the frame at 2.000 s")
                                 << QStringLiteral("notes.mp4");
}

void PreviewWindowTest::failuresSayWhyAndOpenNothing()
{
    QFETCH(QString, video);
    QFETCH(QString, start);
    QFETCH(QString, shown);
    QFETCH(QString, said);

    auto window = makeWindow();
    if (video == QLatin1String("grey"))
        window->filename = m_video;
    else if (!video.isEmpty()) {
        window->filename = m_work->filePath(video);
        QVERIFY(testsupport::writeAll(window->filename, "not a video\n"));
    }
    window->filltable({{start, QStringLiteral("00:00:03.00"), QStringLiteral("字幕预览测试")}});

    apptest::StderrCapture stderrText;
    pressOn(window.get(), Qt::Key_P);
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().startsWith(QStringLiteral("预览失败")), kPatience);
    const QString tip = window->progressBar->toolTip();
    QVERIFY2(tip.startsWith(shown), qPrintable(tip));
    const QString errors = stderrText.text();
    QVERIFY2(errors.contains(QStringLiteral("preview failed: ")), qPrintable(errors));
    QVERIFY2(errors.contains(said), qPrintable(errors));
    QVERIFY(window->findChild<PreviewWindow *>() == nullptr);
    QCOMPARE(previewWindows().size(), 0);
}

// While ffmpeg draws, the window goes on taking keys; closing it ends that
// ffmpeg and returns.
void PreviewWindowTest::renderUnderWayNeitherHoldsUpNorOutlivesTheWindow()
{
    const QString bin = m_work->filePath(QStringLiteral("bin"));
    QVERIFY(!sleepyFfmpeg(bin, false).isEmpty());
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_savedPath);

    auto window = makeWindow();
    window->filename = m_video;
    window->filltable(twoRows);
    pressOn(window.get(), Qt::Key_P);
    QTRY_VERIFY_WITH_TIMEOUT(sleeperPid() > 0, kPatience);
    const pid_t sleeper = pid_t(sleeperPid());
    QCOMPARE(::kill(sleeper, 0), 0);

    tablecells::setCurrent(window->tableWidget, 1, 0);
    pressOn(window.get(), Qt::Key_Insert);
    QCOMPARE(tablecells::rows(window->tableWidget), 3);
    QVERIFY(window->findChild<PreviewWindow *>() == nullptr);

    window.reset();
    QCOMPARE(::kill(sleeper, 0), -1);
    QCOMPARE(errno, ESRCH);
    QFile::remove(m_work->filePath(QStringLiteral("sleeper.pid")));
}

// A request that comes while an older one draws ends the older ffmpeg; only
// the newer frame arrives, and no failure.
void PreviewWindowTest::newestRequestWins()
{
    const QString png = m_work->filePath(QStringLiteral("newer.png"));
    QImage newer(32, 18, QImage::Format_RGB32);
    newer.fill(QColor(0, 200, 0));
    QVERIFY(newer.save(png, "PNG"));
    const QString fake = sleepyFfmpeg(m_work->filePath(QStringLiteral("bin")), true, png);
    QVERIFY(!fake.isEmpty());

    auto previewer = std::make_unique<Previewer>(fake);
    QSignalSpy rendered(previewer.get(), &Previewer::rendered);
    QSignalSpy failed(previewer.get(), &Previewer::failed);
    const QString document = previewdocument(burninstyle([] {
                                                 ControlSnapshot controls;
                                                 controls.fontx = font;
                                                 controls.pricolor0 = QStringLiteral("字幕颜色-红色");
                                                 controls.alignment0 = QStringLiteral("字幕位置-下");
                                                 return controls;
                                             }()),
                                             twoRows);
    previewer->render({m_video, document, 0.5});
    QTRY_VERIFY_WITH_TIMEOUT(sleeperPid() > 0, kPatience);
    const pid_t older = pid_t(sleeperPid());

    previewer->render({m_video, document, 2.0});
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, kPatience);
    QCOMPARE(rgb(rendered.at(0).at(0).value<QImage>()), newer);
    QCOMPARE(failed.size(), 0);
    // The older ffmpeg was ended and reaped before the newer one ran.
    QCOMPARE(::kill(older, 0), -1);
    QFile::remove(m_work->filePath(QStringLiteral("sleeper.pid")));

    previewer.reset();
    QCOMPARE(rendered.size(), 1);
}

APPTEST_MAIN(PreviewWindowTest)
#include "tst_previewwindow.moc"
