// The waveform strip in the 字幕预览 window, through the real window
// offscreen: the sound and speech a generation left are shown, any other
// video's sound is extracted off the GUI thread, the strip spans the video
// (longer than its sound here, as ffmpeg's -shortest leaves it), a drag on a
// span is one step of the table's history, a double-click opens the row's
// text for typing, the spans follow the table, and the strip follows
// 选择视频.

#include "assdocument.h"
#include "screenkeeper.h"
#include "speechrecord.h"
#include "subtitletable.h"
#include "waveformview.h"
#include "windowfixture.h"
#include "workspace.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTableView>
#include "tablecells.h"
#include "windowparts.h"
#include <QtTest>
#include <memory>
#include <optional>

namespace {

constexpr int kPatience = 120000;

// Speech (a tone) from 1 s to 2 s and from 3 s to 4 s of five seconds.
const QString kSignal = QStringLiteral("if(between(t,1,2)+between(t,3,4),0.8*sin(2*PI*440*t),0)");

const SubtitleRows kRows = {
    {QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"), QStringLiteral("第一句")},
    {QStringLiteral("00:00:03.00"), QStringLiteral("00:00:04.00"), QStringLiteral("第二句")},
};

WaveformView *stripOf(MyMainWindow *window)
{
    for (auto *view : window->findChildren<WaveformView *>())
        if (view->accessibleName() == QStringLiteral("波形"))
            return view;
    return nullptr;
}

void moveMouse(QWidget *widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(widget, &event);
}

// The length ffprobe gives the file, in milliseconds.
qint64 lengthOf(const QString &video)
{
    const testsupport::ProgramResult probed = testsupport::runProgram(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                    QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), video});
    return probed.exitCode == 0 ? qRound64(probed.output.trimmed().toDouble() * 1000) : -1;
}

QString cell(MyMainWindow *window, int row, int column)
{
    return tablecells::text(window->tableWidget, row, column);
}

// Whether the strip shows each row of the table as its cells say, and the
// table's current row; why not in `why`.
bool spansAreTheTables(MyMainWindow *window, WaveformView *strip, QString *why)
{
    const int rows = tablecells::rows(window->tableWidget);
    for (int row = 0; row <= rows; ++row) {
        std::optional<SpanTimes> expected;
        if (row < rows) {
            try {
                const SpanTimes times{AssDocument::timemillis(cell(window, row, 0)), AssDocument::timemillis(cell(window, row, 1))};
                if (times.endMs >= times.startMs)
                    expected = times;
            } catch (const std::exception &) {
            }
        }
        if (strip->shownspan(row) != expected) {
            *why = QStringLiteral("row %1: %2 shown").arg(row).arg(strip->shownspan(row) ? strip->shownspan(row)->startMs : -1);
            return false;
        }
    }
    if (strip->currentrow() != tablecells::currentRow(window->tableWidget)) {
        *why = QStringLiteral("current row %1 shown, %2 in the table").arg(strip->currentrow()).arg(tablecells::currentRow(window->tableWidget));
        return false;
    }
    return true;
}

} // namespace

class TestWaveformStrip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void generationSoundAndSpeech();
    void soundExtractedForAnyOtherVideo();
    void dragIsOneStepOfHistory();
    void doubleClickOpensTheText();
    void rowsPastTheSoundAreDrawnAndDragged();
    void videoWithoutSound();
    void followsAnotherVideo();
    void spansFollowEveryChangeOfTheRows();

private:
    // The window with the rows and the video, its 字幕预览 window open and the
    // strip showing the sound.
    std::unique_ptr<MyMainWindow> openStrip(bool withGeneration);

    QTemporaryDir m_fixtures;
    QString m_sound;
    QString m_video;
    qint64 m_videoMs = 0; // longer than the five seconds of its sound
    QString m_silent;     // three seconds of picture, no sound
    apptest::WindowTestFolder m_folder;
};

void TestWaveformStrip::initTestCase()
{
    apptest::keepPlatformScreens();
    QVERIFY(m_fixtures.isValid());
    m_sound = m_fixtures.filePath(QStringLiteral("sound.wav"));
    m_video = m_fixtures.filePath(QStringLiteral("talk.mp4"));
    QVERIFY(testsupport::makeSignalWav(m_sound, kSignal, 5.0));
    QVERIFY(testsupport::makeVideoFromWav(m_video, m_sound));
    m_videoMs = lengthOf(m_video);
    QVERIFY2(m_videoMs > 5500, qPrintable(QString::number(m_videoMs)));
    m_silent = m_fixtures.filePath(QStringLiteral("silent.mp4"));
    QVERIFY(testsupport::makeTestVideo(m_silent, 3, false));
}

void TestWaveformStrip::init()
{
    QVERIFY(m_folder.begin());
}

void TestWaveformStrip::cleanup()
{
    m_folder.end();
}

std::unique_ptr<MyMainWindow> TestWaveformStrip::openStrip(bool withGeneration)
{
    if (withGeneration) {
        // What a generation of the video leaves in the working folders.
        const QString wav = Workspace::wavname(m_video);
        if (!QDir().mkpath(QFileInfo(wav).absolutePath()) || !QFile::copy(m_sound, wav))
            return nullptr;
        writespeechrecord({m_video, wav, {{1.0, 2.0}, {3.0, 4.0}}});
    }
    auto window = m_folder.makeWindow();
    window->filename = m_video;
    window->filltable(kRows);
    tablecells::setCurrent(window->tableWidget, 0, 2);
    windowparts::action(*window, "actionPreview")->trigger();
    return window;
}

void TestWaveformStrip::generationSoundAndSpeech()
{
    auto window = openStrip(true);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(window.get()) && stripOf(window.get())->duration() > 0, kPatience);
    WaveformView *strip = stripOf(window.get());
    QCOMPARE(strip->duration(), m_videoMs);
    const std::vector<SpeechStretch> heard{{1000, 2000}, {3000, 4000}};
    QCOMPARE(strip->speech(), heard);
    QCOMPARE(strip->shownspan(1), std::optional<SpanTimes>(SpanTimes{3000, 4000}));
    QCOMPARE(strip->currentrow(), 0);

    // The spans and the current row follow the table.
    tablecells::settext(window->tableWidget, 1, 1, QStringLiteral("00:00:04.37"));
    QTRY_COMPARE(strip->shownspan(1), std::optional<SpanTimes>(SpanTimes{3000, 4370}));
    tablecells::setCurrent(window->tableWidget, 1, 0);
    QCOMPARE(strip->currentrow(), 1);
}

void TestWaveformStrip::soundExtractedForAnyOtherVideo()
{
    // An imported table, or a video never generated: no track of its own.
    auto window = openStrip(false);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(window.get()) && stripOf(window.get())->duration() > 0, kPatience);
    WaveformView *strip = stripOf(window.get());
    QCOMPARE(strip->duration(), m_videoMs);
    QVERIFY(strip->speech().empty());
    // The bar said so while it lasted, and says nothing of it after.
    QTRY_VERIFY_WITH_TIMEOUT(!window->progressBar->format().contains(QStringLiteral("波形")), kPatience);
    // The working folders are the generation's alone.
    QVERIFY(!QFileInfo::exists(Workspace::wavname(m_video)));
}

void TestWaveformStrip::dragIsOneStepOfHistory()
{
    auto window = openStrip(true);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(window.get()) && stripOf(window.get())->duration() > 0
                                 && stripOf(window.get())->isVisible(),
                             kPatience);
    WaveformView *strip = stripOf(window.get());
    strip->setview(0, 5000);
    const int y = strip->height() / 2;
    const QPoint from(qRound(strip->xat(2000)), y);
    const QPoint to(qRound(strip->xat(2500)), y);
    // Shift: no snapping to the speech's end at 2 s.
    QTest::mousePress(strip, Qt::LeftButton, Qt::ShiftModifier, from);
    moveMouse(strip, (from + to) / 2, Qt::ShiftModifier);
    moveMouse(strip, to, Qt::ShiftModifier);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::ShiftModifier, to);

    const QString moved = cell(window.get(), 0, 1);
    const qint64 end = AssDocument::timemillis(moved);
    QVERIFY2(end >= 2400 && end <= 2600 && end % 10 == 0, qPrintable(moved));
    QCOMPARE(cell(window.get(), 0, 0), QStringLiteral("00:00:01.00"));
    QCOMPARE(strip->shownspan(0), std::optional<SpanTimes>(SpanTimes{1000, end}));

    windowparts::action(*window, "actionUndo")->trigger();
    QCOMPARE(cell(window.get(), 0, 1), QStringLiteral("00:00:02.00"));
    QCOMPARE(strip->shownspan(0), std::optional<SpanTimes>(SpanTimes{1000, 2000}));
    windowparts::action(*window, "actionRedo")->trigger();
    QCOMPARE(cell(window.get(), 0, 1), moved);
}

void TestWaveformStrip::doubleClickOpensTheText()
{
    auto window = openStrip(true);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(window.get()) && stripOf(window.get())->isVisible(), kPatience);
    WaveformView *strip = stripOf(window.get());
    strip->setview(0, 5000);
    const QPoint middle(qRound(strip->xat(3500)), strip->height() / 2);
    QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(tablecells::currentRow(window->tableWidget), 1);
    QCOMPARE(window->tableWidget->currentIndex().column(), 2);
    QTRY_VERIFY(window->tableWidget->indexWidget(window->tableWidget->currentIndex()) != nullptr);
    QCOMPARE(cell(window.get(), 1, 2), QStringLiteral("第二句"));
}

// A row after the sound's end (5 s) but inside the video is drawn, and its
// end can be dragged up to the video's end.
void TestWaveformStrip::rowsPastTheSoundAreDrawnAndDragged()
{
    auto window = openStrip(true);
    QVERIFY(window);
    SubtitleRows rows = kRows;
    rows.append({QStringLiteral("00:00:05.20"), QStringLiteral("00:00:05.40"), QStringLiteral("声音之后")});
    window->filltable(rows);
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(window.get()) && stripOf(window.get())->duration() > 0
                                 && stripOf(window.get())->isVisible(),
                             kPatience);
    WaveformView *strip = stripOf(window.get());
    QCOMPARE(strip->shownspan(2), std::optional<SpanTimes>(SpanTimes{5200, 5400}));
    strip->setview(0, double(m_videoMs));
    const int y = strip->height() / 2;
    const QPoint from(qRound(strip->xat(5400)), y);
    const QPoint to(qRound(strip->xat(double(m_videoMs) + 2000)), y);
    QTest::mousePress(strip, Qt::LeftButton, Qt::ShiftModifier, from);
    moveMouse(strip, to, Qt::ShiftModifier);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::ShiftModifier, to);
    const qint64 end = AssDocument::timemillis(cell(window.get(), 2, 1));
    QVERIFY2(end > 5500 && end <= m_videoMs && m_videoMs - end < 20, qPrintable(cell(window.get(), 2, 1)));
    QCOMPARE(cell(window.get(), 2, 0), QStringLiteral("00:00:05.20"));
}

// No sound track: the strip spans the video, empty, and the bar says why in
// plain words.
void TestWaveformStrip::videoWithoutSound()
{
    auto window = m_folder.makeWindow();
    window->filename = m_silent;
    window->filltable(kRows);
    windowparts::action(*window, "actionPreview")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(window.get()) && stripOf(window.get())->duration() > 0, kPatience);
    WaveformView *strip = stripOf(window.get());
    QCOMPARE(strip->duration(), lengthOf(m_silent));
    QCOMPARE(strip->shownspan(1), std::optional<SpanTimes>(SpanTimes{3000, 4000}));
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->toolTip().contains(QStringLiteral("没有声音")), kPatience);
    QVERIFY2(!window->progressBar->toolTip().contains(QStringLiteral("ffmpeg")), qPrintable(window->progressBar->toolTip()));
}

// 选择视频 with the 字幕预览 window open: the strip takes the new video's
// sound and length at once.
void TestWaveformStrip::followsAnotherVideo()
{
    auto window = openStrip(false);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(window.get()) && stripOf(window.get())->duration() == m_videoMs, kPatience);
    window->choosevideo(m_silent);
    WaveformView *strip = stripOf(window.get());
    QTRY_COMPARE_WITH_TIMEOUT(strip->duration(), lengthOf(m_silent), kPatience);
}

// Each kind of change of the rows reaches the strip as the change of the
// rows it touched: what it shows is the table as it stands.
void TestWaveformStrip::spansFollowEveryChangeOfTheRows()
{
    auto window = openStrip(true);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(stripOf(window.get()) && stripOf(window.get())->duration() > 0, kPatience);
    WaveformView *strip = stripOf(window.get());
    SubtitleTable *table = window->context().table;
    QString why;
    QVERIFY2(spansAreTheTables(window.get(), strip, &why), qPrintable(why));

    tablecells::setCurrent(window->tableWidget, 1, 0);
    table->insertrow(); // after row 1, from its end
    QVERIFY2(spansAreTheTables(window.get(), strip, &why), qPrintable(QStringLiteral("inserted: ") + why));
    tablecells::setCurrent(window->tableWidget, 1, 0);
    tablecells::settext(window->tableWidget, 0, 0, QStringLiteral("00:00:00,5"));
    QVERIFY2(spansAreTheTables(window.get(), strip, &why), qPrintable(QStringLiteral("typed: ") + why));
    tablecells::settext(window->tableWidget, 2, 1, QStringLiteral("不是时间"));
    QVERIFY2(spansAreTheTables(window.get(), strip, &why), qPrintable(QStringLiteral("unread: ") + why));
    window->tableWidget->selectRow(0);
    table->deleterows(); // before the current row
    QVERIFY2(spansAreTheTables(window.get(), strip, &why), qPrintable(QStringLiteral("deleted: ") + why));
    for (int step = 0; step < 4; ++step) {
        table->undo();
        QVERIFY2(spansAreTheTables(window.get(), strip, &why), qPrintable(QStringLiteral("undone %1: ").arg(step) + why));
    }
    table->redo();
    table->redo();
    QVERIFY2(spansAreTheTables(window.get(), strip, &why), qPrintable(QStringLiteral("redone: ") + why));
    window->filltable({kRows.at(1)});
    QVERIFY2(spansAreTheTables(window.get(), strip, &why), qPrintable(QStringLiteral("filled: ") + why));
}

QTEST_MAIN(TestWaveformStrip)
#include "tst_waveformstrip.moc"
