// The player following what changes around it, on an X server of its own
// (Xvfb) with the real mpv: its document, kept row by row, is after every
// kind of change the burn-in's document of the table and the controls; a
// long table goes to mpv around the playhead; 选择视频 moves the player and
// the strip to the new video at once.

#include "assdocument.h"
#include "playerscreen.h"
#include "playertimes.h"
#include "previewplayer.h"
#include "screenkeeper.h"
#include "subtitletable.h"
#include "waveformview.h"

#include <QComboBox>
#include <QSlider>
#include <functional>
#include <utility>

using namespace playertest;

class PlayerFollowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void documentFollowsEveryChange();
    void anotherVideoReplacesThePlayersAndTheStrips();
    void longTableGoesToThePlayerAroundThePlayhead();

private:
    std::unique_ptr<MyMainWindow> makeWindow() { return makePlayerWindow(*m_work, m_video); }
    QImage burned(MyMainWindow *window, double seconds) { return playertest::burned(window, m_video, seconds); }

    QTemporaryDir m_fixtures;
    QString m_video;   // 640x360, 25 frames a second, four seconds, time-coded, with sound
    QString m_shorter; // the same, three seconds
    std::unique_ptr<testsupport::WorkDir> m_work;
};

void PlayerFollowsTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(m_fixtures.isValid());
    m_video = m_fixtures.filePath(QStringLiteral("时间 色.mp4"));
    QVERIFY(testsupport::makeTimeCodedVideo(m_video, QStringLiteral("640x360"), kRate, 4, true));
    m_shorter = m_fixtures.filePath(QStringLiteral("短.mp4"));
    QVERIFY(testsupport::makeTimeCodedVideo(m_shorter, QStringLiteral("640x360"), kRate, 3, true));
}

void PlayerFollowsTest::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
}

void PlayerFollowsTest::cleanup()
{
    m_work.reset();
    QTRY_VERIFY_WITH_TIMEOUT(mpvChildren().isEmpty(), kPatience);
}

// The player's document, kept row by row, is after each kind of change the
// burn-in's document of the table and the controls as they stand.
void PlayerFollowsTest::documentFollowsEveryChange()
{
    auto window = makeWindow();
    QVERIFY(openPlayer(window.get(), 1));
    PreviewPlayer *player = window->context().player;
    SubtitleTable *table = window->context().table;
    const auto expected = [&] {
        const ControlSnapshot controls = window->snapshot(true);
        return previewdocument(burninstyle(controls), controls.rowlist);
    };
    QTRY_COMPARE_WITH_TIMEOUT(player->document(), expected(), kPatience);

    const std::pair<const char *, std::function<void()>> changes[] = {
        {"typed", [&] { tablecells::settext(window->tableWidget, 2, 2, QStringLiteral("改 {注} C:\\new")); }},
        {"inserted", [&] { table->insertrow(); }},
        {"deleted", [&] {
             window->tableWidget->selectRow(0);
             table->deleterows();
         }},
        {"undone", [&] { table->undo(); }},
        {"undone again", [&] { table->undo(); }},
        {"karaoke", [&] { window->comboBox_2->setCurrentText(QStringLiteral("卡拉OK模式")); }},
        {"dragged", [&] { table->settimes(1, 1230, 1870); }},
        {"spacing", [&] { window->horizontalSlider->setValue(3); }},
        {"filled", [&] { window->filltable({fourRows.at(3), fourRows.at(0)}); }},
    };
    for (const auto &[what, change] : changes) {
        change();
        QTRY_VERIFY2_WITH_TIMEOUT(player->document() == expected(), what, kPatience);
    }
}

// 选择视频 while the player shows a video: the player and the strip take the
// new one at once, at the current row.
void PlayerFollowsTest::anotherVideoReplacesThePlayersAndTheStrips()
{
    auto window = makeWindow();
    PreviewWindow *preview = openPlayer(window.get(), 1);
    QVERIFY(preview);
    WaveformView *strip = preview->findChild<WaveformView *>();
    QVERIFY(strip);
    // The strip spans what ffprobe measures: the sound's coding pads it a little.
    QTRY_VERIFY_WITH_TIMEOUT(strip->duration() >= 4000 && strip->duration() < 4100, kPatience);
    QTRY_COMPARE_WITH_TIMEOUT(preview->positiontext(), positiontext(1.0, 4.0), kPatience);
    tablecells::setCurrent(window->tableWidget, 2, 0);
    QTRY_COMPARE_WITH_TIMEOUT(preview->positiontext(), positiontext(2.04, 4.0), kPatience);

    window->choosevideo(m_shorter);
    QTRY_COMPARE_WITH_TIMEOUT(preview->positiontext(), positiontext(2.04, 3.0), kPatience);
    QTRY_COMPARE_WITH_TIMEOUT(frameNumber(onScreen(preview)), 51, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(strip->duration() >= 3000 && strip->duration() < 3100, kPatience);
    QCOMPARE(mpvChildren().size(), 1);
    QCOMPARE(window->findChildren<PreviewWindow *>().size(), 1);
}

// A table of thousands of rows: mpv is given the rows within minutes of the
// playhead (it reads its whole file again at every change), exactly as the
// burn-in writes them, and shows them as the burn-in draws them.
void PlayerFollowsTest::longTableGoesToThePlayerAroundThePlayhead()
{
    auto window = makeWindow();
    SubtitleRows rows = fourRows;
    for (int i = 0; i < 2100; ++i) { // past the 2,000 rows mpv is given whole
        const qint64 start = 20 * 60 * 1000 + qint64(i) * 2000; // from 20 minutes on
        rows.append({AssDocument::centitext(start), AssDocument::centitext(start + 1500), QStringLiteral("后面 %1").arg(i)});
    }
    window->filltable(rows);
    PreviewWindow *preview = openPlayer(window.get(), 1);
    QVERIFY(preview);
    PreviewPlayer *player = window->context().player;
    const auto near = [&] {
        const ControlSnapshot controls = window->snapshot(true);
        return previewdocument(burninstyle(controls), controls.rowlist.mid(0, 4));
    };
    const QString shown = near();
    QTRY_COMPARE_WITH_TIMEOUT(player->document(), shown, kPatience);
    QString why;
    const QImage before = burned(window.get(), 1.0);
    QTRY_VERIFY2_WITH_TIMEOUT(sameDrawing(onScreen(preview), before, &why), qPrintable(why), kPatience);

    // A row far from the playhead changed: nothing new for mpv; one near it:
    // the stretch as the burn-in writes it.
    tablecells::settext(window->tableWidget, 2000, 2, QStringLiteral("远处改过"));
    tablecells::settext(window->tableWidget, 1, 2, QStringLiteral("改"));
    const QString edited = near();
    QTRY_COMPARE_WITH_TIMEOUT(player->document(), edited, kPatience);
    QVERIFY(!player->document().contains(QStringLiteral("远处改过")));
    const QImage after = burned(window.get(), 1.0);
    QTRY_VERIFY2_WITH_TIMEOUT(sameDrawing(onScreen(preview), after, &why), qPrintable(why), kPatience);
}

APPTEST_MAIN(PlayerFollowsTest)
#include "tst_playerfollows.moc"
