// The 字幕预览 window as a player, on an X server of its own (Xvfb) with the
// real mpv drawing into it: a picked row shows the frame at its start with
// its subtitle where the burn-in draws it (pixels compared with ffmpeg's
// rendering of that frame), an edit or a style change shows within moments,
// each key works in both windows, a killed player leaves the window with the
// still frame and comes back at the next Ctrl+P, a missing mpv is said with
// how to fix it, and no mpv outlives either window.

#include "apptesthelpers.h"
#include "playerscreen.h"
#include "assdocument.h"
#include "burninjob.h"
#include "playertimes.h"
#include "preview.h"
#include "previewplayer.h"
#include "previewwindow.h"
#include "screenkeeper.h"
#include "timecode.h"
#include "waveformview.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include "tablecells.h"
#include "subtitletable.h"
#include "windowparts.h"
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace playertest;

class PlayerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void actionsOnTheirKeysAndInTheMenu();
    void pickedRowShowsItsFrameAsTheBurnInDrawsIt_data();
    void pickedRowShowsItsFrameAsTheBurnInDrawsIt();
    void rowPickedWhileTheVideoLoadsIsShown();
    void editsAndStyleShowWithinMoments();
    void transportKeysWorkInBothWindows();
    void rowsFollowThePlayhead();
    void stripSeeksAndFollowsThePlayhead();
    void killedPlayerFallsBackAndComesBack();
    void missingMpvIsSaidWithHowToFixIt();
    void closingEitherWindowEndsThePlayer();

private:
    std::unique_ptr<MyMainWindow> makeWindow() { return makePlayerWindow(*m_work, m_video); }
    QImage burned(MyMainWindow *window, double seconds) { return playertest::burned(window, m_video, seconds); }

    QTemporaryDir m_fixtures;
    QString m_video; // 640x360, 25 frames a second, four seconds, time-coded, with sound
    std::unique_ptr<testsupport::WorkDir> m_work;
    QByteArray m_savedPath;
};

void PlayerWindowTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(m_fixtures.isValid());
    m_video = m_fixtures.filePath(QStringLiteral("时间 色.mp4"));
    QVERIFY(testsupport::makeTimeCodedVideo(m_video, QStringLiteral("640x360"), kRate, 4, true));
}

void PlayerWindowTest::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
    m_savedPath = qgetenv("PATH");
}

void PlayerWindowTest::cleanup()
{
    qputenv("PATH", m_savedPath);
    m_work.reset();
    QTRY_VERIFY_WITH_TIMEOUT(mpvChildren().isEmpty(), kPatience);
}

void PlayerWindowTest::actionsOnTheirKeysAndInTheMenu()
{
    auto window = makeWindow();
    const std::pair<QAction *, const char *> expected[] = {
        {windowparts::action(*window, "actionPlayPause"), "播放/暂停|F5"},   {windowparts::action(*window, "actionPlayRow"), "播放当前行|Ctrl+R"},
        {windowparts::action(*window, "actionBack"), "后退 1 秒|Alt+Left"}, {windowparts::action(*window, "actionForward"), "前进 1 秒|Alt+Right"},
        {windowparts::action(*window, "actionSetStart"), "设为开始时间|Ctrl+["}, {windowparts::action(*window, "actionSetEnd"), "设为结束时间|Ctrl+]"},
    };
    for (const auto &[action, wanted] : expected) {
        QVERIFY(action);
        QCOMPARE(action->text() + QLatin1Char('|') + action->shortcut().toString(QKeySequence::PortableText),
                 QString::fromUtf8(wanted));
        QVERIFY(window->actions().contains(action));
    }

    emit window->tableWidget->customContextMenuRequested(QPoint(5, 5));
    QMenu *menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = window->tableWidget->findChild<QMenu *>()) != nullptr, kPatience);
    QList<QAction *> shown = menu->actions();
    const qsizetype at = shown.indexOf(windowparts::action(*window, "actionPlayPause"));
    QVERIFY(at > 0);
    QCOMPARE(shown.mid(at, 6), (QList<QAction *>{windowparts::action(*window, "actionPlayPause"), windowparts::action(*window, "actionPlayRow"), windowparts::action(*window, "actionBack"),
                                                 windowparts::action(*window, "actionForward"), windowparts::action(*window, "actionSetStart"), windowparts::action(*window, "actionSetEnd")}));
    menu->close();

    // The same actions in the 字幕预览 window, its buttons named by them.
    PreviewWindow *preview = openPlayer(window.get(), 0);
    QVERIFY(preview);
    for (const auto &[action, wanted] : expected)
        QVERIFY2(preview->actions().contains(action), wanted);
    QVERIFY(preview->actions().contains(windowparts::action(*window, "actionPreview")));
    auto *playPause = preview->findChild<QPushButton *>(QStringLiteral("playPauseButton"));
    QVERIFY(playPause);
    QCOMPARE(playPause->text(), QStringLiteral("播放/暂停"));
    QCOMPARE(preview->findChild<QPushButton *>(QStringLiteral("backButton"))->text(), QStringLiteral("后退 1 秒"));
    QCOMPARE(preview->findChild<QPushButton *>(QStringLiteral("forwardButton"))->text(), QStringLiteral("前进 1 秒"));
    auto *label = preview->findChild<QLabel *>(QStringLiteral("positionLabel"));
    QVERIFY(label);
    QCOMPARE(label->accessibleName(), QStringLiteral("播放位置"));
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("00:00:00.00 / 00:00:04.00"), kPatience);
    QCOMPARE(preview->windowTitle(), QStringLiteral("字幕预览"));
    QCOMPARE(preview->videosurface()->size(), QSize(640, 360));
}

void PlayerWindowTest::pickedRowShowsItsFrameAsTheBurnInDrawsIt_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("frame");

    QTest::newRow("a row starting on a frame") << 1 << 25;
    QTest::newRow("a row starting between frames: the next one") << 2 << 51;
}

void PlayerWindowTest::pickedRowShowsItsFrameAsTheBurnInDrawsIt()
{
    QFETCH(int, row);
    QFETCH(int, frame);
    auto window = makeWindow();
    PreviewWindow *preview = openPlayer(window.get(), 0);
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(frameNumber(onScreen(preview)), 0, kPatience);

    // Picked with the arrow keys, as a user does.
    window->tableWidget->setFocus();
    for (int i = 0; i < row; ++i)
        QTest::keyClick(window->tableWidget, Qt::Key_Down);
    QCOMPARE(tablecells::currentRow(window->tableWidget), row);

    const double seconds = double(frame) / kRate;
    auto *label = preview->findChild<QLabel *>(QStringLiteral("positionLabel"));
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), positiontext(seconds, 4.0), kPatience);
    // A screen reader hears the time too, not only the label's name.
    QCOMPARE(label->accessibleDescription(), positiontext(seconds, 4.0));
    const QImage expected = burned(window.get(), seconds);
    QCOMPARE(frameNumber(expected), frame);
    QVERIFY(maskBounds(subtitleMask(expected)).top() > 180); // at the bottom
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(sameDrawing(onScreen(preview), expected, &why), qPrintable(why), kPatience);
    QVERIFY(!preview->isActiveWindow()); // the keys stayed with the table
}

// A click on a row at once after Ctrl+P is not lost while mpv still opens
// the video.
void PlayerWindowTest::rowPickedWhileTheVideoLoadsIsShown()
{
    auto window = makeWindow();
    tablecells::setCurrent(window->tableWidget, 0, 0);
    pressOn(window.get(), Qt::Key_P);
    tablecells::setCurrent(window->tableWidget, 2, 0);
    PreviewWindow *preview = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((preview = window->findChild<PreviewWindow *>()) && preview->showingvideo(), kPatience);
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(sameDrawing(onScreen(preview), burned(window.get(), 2.04), &why), qPrintable(why),
                              kPatience);
}

void PlayerWindowTest::editsAndStyleShowWithinMoments()
{
    auto window = makeWindow();
    PreviewWindow *preview = openPlayer(window.get(), 1);
    QVERIFY(preview);
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(sameDrawing(onScreen(preview), burned(window.get(), 1.0), &why), qPrintable(why), kPatience);
    const QRect before = maskBounds(subtitleMask(onScreen(preview)));

    // A shorter text: a narrower subtitle, as the burn-in would draw it.
    tablecells::settext(window->tableWidget, 1, 2, QStringLiteral("改"));
    const QImage edited = burned(window.get(), 1.0);
    QVERIFY(maskBounds(subtitleMask(edited)).width() < before.width() / 2);
    QTRY_VERIFY2_WITH_TIMEOUT(sameDrawing(onScreen(preview), edited, &why), qPrintable(why), kPatience);

    // The position control: at the top now.
    window->comboBox_4->setCurrentText(QStringLiteral("字幕位置-上"));
    const QImage top = burned(window.get(), 1.0);
    QVERIFY(maskBounds(subtitleMask(top)).bottom() < 180);
    QTRY_VERIFY2_WITH_TIMEOUT(sameDrawing(onScreen(preview), top, &why), qPrintable(why), kPatience);

    // Rows the burn-in would refuse: the last document stays, and the window says why.
    tablecells::settext(window->tableWidget, 3, 1, QStringLiteral("00:00:02.50"));
    QTRY_VERIFY_WITH_TIMEOUT(preview->notice().contains(QStringLiteral("row 4")), kPatience);
    QVERIFY(sameDrawing(onScreen(preview), top, &why));
    tablecells::settext(window->tableWidget, 3, 1, QStringLiteral("00:00:04.00"));
    QTRY_COMPARE_WITH_TIMEOUT(preview->notice(), QString(), kPatience);
}

void PlayerWindowTest::transportKeysWorkInBothWindows()
{
    auto window = makeWindow();
    PreviewWindow *preview = openPlayer(window.get(), 1);
    QVERIFY(preview);
    auto *label = preview->findChild<QLabel *>(QStringLiteral("positionLabel"));
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), positiontext(1.0, 4.0), kPatience);

    // Alt+Right and Alt+Left: a second on and back, exactly, still paused.
    pressOn(window.get(), Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), positiontext(2.0, 4.0), kPatience);
    pressOn(preview, Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), positiontext(1.0, 4.0), kPatience);

    // Ctrl+] in the preview: the current row (1) ends at the playhead.
    pressOn(window.get(), Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), positiontext(2.0, 4.0), kPatience);
    pressOn(preview, Qt::Key_BracketRight);
    QCOMPARE(tablecells::text(window->tableWidget, 1, 1), QStringLiteral("00:00:02.00"));
    // Ctrl+[ in the main window: it starts there; an edit like typing.
    QVERIFY(!window->context().table->edited());
    pressOn(window.get(), Qt::Key_BracketLeft);
    QCOMPARE(tablecells::text(window->tableWidget, 1, 0), QStringLiteral("00:00:02.00"));
    QVERIFY(window->context().table->edited());
    tablecells::settext(window->tableWidget, 1, 0, QStringLiteral("00:00:01.00"));

    // F5 plays and pauses, in either window; the button shows which.
    auto *playPause = preview->findChild<QPushButton *>(QStringLiteral("playPauseButton"));
    QVERIFY(!playPause->isChecked());
    pressOn(window.get(), Qt::Key_F5, Qt::NoModifier);
    QTRY_VERIFY_WITH_TIMEOUT(playPause->isChecked(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(label->text() != positiontext(2.0, 4.0), kPatience);
    pressOn(preview, Qt::Key_F5, Qt::NoModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!playPause->isChecked(), kPatience);

    // Ctrl+R plays the current row from its start to its end, then pauses
    // on the first frame past it.
    tablecells::setCurrent(window->tableWidget, 0, 0);
    tablecells::setCurrent(window->tableWidget, 2, 0);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), positiontext(2.04, 4.0), kPatience);
    pressOn(window.get(), Qt::Key_R);
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("00:00:03.")) && !playPause->isChecked(),
                             kPatience);
    // Paused within a few frames of its end (the pause is asked for when
    // mpv reports the frame, and a busy machine answers late).
    QVERIFY2(label->text().left(11) < QStringLiteral("00:00:03.50"), qPrintable(label->text()));
    QCOMPARE(tablecells::currentRow(window->tableWidget), 2);
}

void PlayerWindowTest::rowsFollowThePlayhead()
{
    auto window = makeWindow();
    PreviewWindow *preview = openPlayer(window.get(), 0);
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(frameNumber(onScreen(preview)), 0, kPatience);
    QSignalSpy moves(window->tableWidget->selectionModel(), &QItemSelectionModel::currentRowChanged);
    pressOn(window.get(), Qt::Key_F5, Qt::NoModifier);
    QTRY_COMPARE_WITH_TIMEOUT(tablecells::currentRow(window->tableWidget), 3, kPatience);
    QList<int> rows;
    for (const QList<QVariant> &move : moves)
        rows << move.at(0).toModelIndex().row();
    QCOMPARE(rows, (QList<int>{1, 2, 3}));
    QVERIFY(!preview->isActiveWindow());
}

void PlayerWindowTest::stripSeeksAndFollowsThePlayhead()
{
    auto window = makeWindow();
    PreviewWindow *preview = openPlayer(window.get(), 0);
    QVERIFY(preview);
    WaveformView *strip = nullptr;
    for (auto *view : preview->findChildren<WaveformView *>())
        if (view->accessibleName() == QStringLiteral("波形"))
            strip = view;
    QVERIFY(strip);
    QTRY_VERIFY_WITH_TIMEOUT(strip->isVisible() && strip->duration() > 0, kPatience);
    QTRY_COMPARE_WITH_TIMEOUT(frameNumber(onScreen(preview)), 0, kPatience);

    // A click shows the frame at the time under the mouse, paused.
    strip->setview(0, 4000);
    const int x = qRound(strip->xat(2600));
    const double clicked = strip->timeat(x);
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(x, strip->height() / 2));
    const int frame = int(std::ceil(std::llround(clicked) / 40.0));
    const bool shown = QTest::qWaitFor([&] { return qAbs(frameNumber(onScreen(preview)) - frame) <= 1; }, kPatience);
    QVERIFY2(shown, qPrintable(QStringLiteral("frame %1 shown, %2 clicked (%3 ms), label %4")
                                   .arg(frameNumber(onScreen(preview)))
                                   .arg(frame)
                                   .arg(clicked)
                                   .arg(preview->positiontext() + QStringLiteral(" notice ") + preview->notice())));
    QTRY_COMPARE_WITH_TIMEOUT(tablecells::currentRow(window->tableWidget), 2, kPatience);

    // Playing, the strip goes along with the playhead; paused, it stays.
    pressOn(window.get(), Qt::Key_F5, Qt::NoModifier);
    QTRY_VERIFY_WITH_TIMEOUT(strip->following(), kPatience);
    pressOn(window.get(), Qt::Key_F5, Qt::NoModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!strip->following(), kPatience);
}

void PlayerWindowTest::killedPlayerFallsBackAndComesBack()
{
    auto window = makeWindow();
    PreviewWindow *preview = openPlayer(window.get(), 1);
    QVERIFY(preview);
    const QList<qint64> players = mpvChildren();
    QCOMPARE(players.size(), 1);
    const QSize size = preview->size();

    QCOMPARE(::kill(pid_t(players.first()), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->showingvideo() && !preview->frame().isNull(), kPatience);
    QVERIFY(preview->isVisible());
    QVERIFY2(preview->notice().contains(QStringLiteral("播放器已停止")), qPrintable(preview->notice()));
    QVERIFY2(preview->notice().contains(QStringLiteral("Ctrl+P")), qPrintable(preview->notice()));
    QCOMPARE(preview->frame(), burned(window.get(), 1.5).convertToFormat(preview->frame().format()));
    QCOMPARE(window->context().table->rows(), fourRows);
    QVERIFY(!window->context().table->edited());
    QTRY_VERIFY_WITH_TIMEOUT(mpvChildren().isEmpty(), kPatience);

    // The next Ctrl+P starts it again, in the same window.
    QCOMPARE(openPlayer(window.get(), 2), preview);
    QCOMPARE(mpvChildren().size(), 1);
    QCOMPARE(preview->notice(), QString());
    QCOMPARE(preview->size(), size);
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(sameDrawing(onScreen(preview), burned(window.get(), 2.04), &why), qPrintable(why), kPatience);
}

void PlayerWindowTest::missingMpvIsSaidWithHowToFixIt()
{
    // A search path with ffmpeg but no mpv.
    const QString bin = m_work->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")), bin + QStringLiteral("/ffmpeg")));
    qputenv("PATH", QFile::encodeName(bin));

    auto window = makeWindow();
    tablecells::setCurrent(window->tableWidget, 1, 0);
    pressOn(window.get(), Qt::Key_P);
    PreviewWindow *preview = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((preview = window->findChild<PreviewWindow *>()) && preview->isVisible()
                                 && !preview->frame().isNull(),
                             kPatience);
    QVERIFY(!preview->showingvideo());
    QVERIFY2(preview->notice().contains(QStringLiteral("sudo apt install mpv")), qPrintable(preview->notice()));
    QCOMPARE(preview->frame(), burned(window.get(), 1.5).convertToFormat(preview->frame().format()));
    QVERIFY(mpvChildren().isEmpty());
    // F5 with no player does no harm.
    pressOn(window.get(), Qt::Key_F5, Qt::NoModifier);
    QCOMPARE(window->context().table->rows(), fourRows);

    // Installed meanwhile: the next Ctrl+P plays.
    qputenv("PATH", m_savedPath);
    QCOMPARE(openPlayer(window.get(), 1), preview);
    QCOMPARE(preview->notice(), QString());
}

void PlayerWindowTest::closingEitherWindowEndsThePlayer()
{
    auto window = makeWindow();
    PreviewWindow *preview = openPlayer(window.get(), 0);
    QVERIFY(preview);
    QCOMPARE(mpvChildren().size(), 1);
    preview->move(preview->pos() + QPoint(30, 20));
    preview->resize(preview->size() + QSize(40, 20));
    QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible(), kPatience);
    const QRect placed = preview->geometry();

    QVERIFY(preview->close());
    QVERIFY(!preview->isVisible());
    QVERIFY(mpvChildren().isEmpty());

    // Opened again: the same window, where it was.
    QCOMPARE(openPlayer(window.get(), 0), preview);
    QCOMPARE(preview->geometry().size(), placed.size());
    QCOMPARE(mpvChildren().size(), 1);

    window.reset();
    QVERIFY(mpvChildren().isEmpty());
}

APPTEST_MAIN(PlayerWindowTest)
#include "tst_playerwindow.moc"
