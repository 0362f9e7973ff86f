// 封装字幕 through the real window, with the program's own job bodies: the
// action in the table's context menu takes the rows and the style controls
// as 转换视频 does and writes 新视频/<video name>.mkv over the real ffmpeg,
// with the bar's progress, one job at a time, and a cancel that keeps the
// earlier file.

#include "../app/screenkeeper.h"
#include "jobharness.h"
#include "jobwiring.h"
#include "mymainwindow.h"
#include "realworld.h"

#include "fixtures.h"
#include "burninjob.h"
#include "muxjob.h"
#include "settings.h"
#include "workspace.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Milliseconds, so two minutes. The waits poll and go on as soon as their condition holds, so only
// a failing run takes this long.
constexpr int kPatience = 120000;

// The second row starts exactly where the first ends. The same rows fill the table and are later
// compared with the job's snapshot, so times and text must come through the table unchanged.
const SubtitleRows rows = {
    {QStringLiteral("00:00:00.50"), QStringLiteral("00:00:02.00"), QStringLiteral("封装 one")},
    {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:03.00"), QStringLiteral("封装 two")},
};

// Found by object name among the window's children, at any depth. The result is null when there is
// no such action, so a test that has not yet proved it exists must check before using it.
QAction *muxAction(MyMainWindow &window)
{
    return window.findChild<QAction *>(QStringLiteral("actionMux"));
}

} // namespace

class TestWindowMux : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theActionIsInTheTablesMenu();
    void muxIntoTheVideoFolder();
    void cancelKeepsTheEarlierFile();

private:
    // Every test gets its own window, shown, with the video chosen and the rows filled in. Only
    // the settings and the job bodies differ.
    std::unique_ptr<MyMainWindow> makeWindow(const AppSettings &settings, const JobBodies &bodies);

    QTemporaryDir m_fixtures;
    QString m_video;
    // Made anew for each test and dropped after it, so output written by one test cannot be found
    // by the next.
    std::unique_ptr<testsupport::WorkDir> m_work;
};

void TestWindowMux::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    m_video = m_fixtures.filePath(QStringLiteral("two tracks.mp4"));
    QVERIFY(realworld::make(realworld::Kind::TwoTracks, m_video, 3));
}

void TestWindowMux::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
}

void TestWindowMux::cleanup()
{
    m_work.reset();
}

std::unique_ptr<MyMainWindow> TestWindowMux::makeWindow(const AppSettings &settings, const JobBodies &bodies)
{
    auto window = std::make_unique<MyMainWindow>(settings, bodies.generation, bodies.burnin, bodies.mux);
    // The launcher is replaced before the window is used, so no URL handed to it opens anything on
    // the machine running the tests; it only answers true.
    window->launcher = [](const QUrl &) { return true; };
    window->show();
    window->choosevideo(m_video);
    window->filltable(rows);
    return window;
}

void TestWindowMux::theActionIsInTheTablesMenu()
{
    AppSettings settings = Settings::defaults();
    // No job is started here: the mux body does nothing and the other two are left empty.
    const std::unique_ptr<MyMainWindow> window =
        makeWindow(settings, JobBodies{{}, {}, [](const ControlSnapshot &, const JobOutlet &) {}});
    QAction *mux = muxAction(*window);
    QVERIFY(mux);
    QCOMPARE(mux->text(), QStringLiteral("封装字幕"));
    QVERIFY(window->actions().contains(mux));
    // The signal is emitted by hand in place of a right click. The menu is then looked for as a
    // child of the table, with a polled wait because it may not be there at once.
    emit window->tableWidget->customContextMenuRequested(QPoint(5, 5));
    QMenu *menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = window->tableWidget->findChild<QMenu *>()) != nullptr, kPatience);
    QVERIFY(menu->actions().contains(mux));
    menu->close();
}

void TestWindowMux::muxIntoTheVideoFolder()
{
    AppSettings settings = Settings::defaults();
    // Set before the bodies and the window are made, as both are built from these settings.
    settings.font_directory = QStringLiteral("/usr/share/fonts/truetype/dejavu");
    const JobBodies bodies = wireJobs(settings);
    // The job's snapshot, seen on its way to the program's own mux.
    QList<ControlSnapshot> taken;
    // The wrapper records the snapshot and then runs the real mux, so the job itself is unchanged.
    // The list is captured by reference and is declared before the window, so it is destroyed
    // after it.
    JobBody watched = [&taken, mux = bodies.mux](const ControlSnapshot &snapshot, const JobOutlet &outlet) {
        taken << snapshot;
        mux(snapshot, outlet);
    };
    const std::unique_ptr<MyMainWindow> window = makeWindow(settings, JobBodies{bodies.generation, bodies.burnin, watched});
    // Choices made in the window must reach the job: the colour and the position are checked again
    // in the snapshot below.
    window->comboBox_1->setCurrentText(QStringLiteral("DejaVuSans"));
    window->comboBox_3->setCurrentText(QStringLiteral("字幕颜色-红色"));
    window->comboBox_4->setCurrentText(QStringLiteral("字幕位置-上"));
    QAction *mux = muxAction(*window);
    QVERIFY(mux && mux->isEnabled());

    // The disabled state is checked right after this, before control returns to the test's waiting
    // loop. A disabled QAction ignores trigger(), so the second one must start nothing; the single
    // snapshot counted below proves it.
    mux->trigger();
    // One job at a time: the job buttons and the action wait for it.
    QVERIFY(!mux->isEnabled() && !window->pushButton_3->isEnabled());
    mux->trigger();
    window->starting();
    // The action being enabled again is the sign that the job has ended. Only then are the bar,
    // the snapshots and the output read.
    QTRY_VERIFY_WITH_TIMEOUT(mux->isEnabled(), kPatience);
    QCOMPARE(window->progressBar->value(), 100);
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken.first().rowlist, rows);
    QCOMPARE(taken.first().pricolor0, QStringLiteral("字幕颜色-红色"));
    QCOMPARE(taken.first().alignment0, QStringLiteral("字幕位置-上"));

    // The video's suffix is replaced, not added to: "two tracks.mp4" gives "two tracks.mkv".
    const QString output = Workspace::newVideoName() + QStringLiteral("/two tracks.mkv");
    QCOMPARE(muxvideopath(m_video), output);
    // Exactly one entry, so a finished job leaves no partial file beside its output.
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QStringLiteral("two tracks.mkv")});
    // The video and both audio tracks are kept, with the second still the default, and the
    // subtitle and its font are added after them.
    QCOMPARE(realworld::describe(realworld::streamsOf(output)),
             QStringLiteral("video h264 yuv420p 160x120 | audio aac chi | audio mp3 eng default | subtitle ass chi | attachment ttf"));
    // Equal packet hashes show that the second audio track was copied and not encoded again.
    QCOMPARE(realworld::packetHash(output, QStringLiteral("0:a:1")), realworld::packetHash(m_video, QStringLiteral("0:a:1")));
}

void TestWindowMux::cancelKeepsTheEarlierFile()
{
    AppSettings settings = Settings::defaults();
    const QString program = m_work->filePath(QStringLiteral("fake-ffmpeg"));
    QVERIFY(jobtest::writeFakeFfmpeg(program, "printf partial > \"$out\"\nexec sleep 600"));
    // Shared with the job body, so that the test can still ask for its children after the job has
    // ended.
    auto transcoder = std::make_shared<Transcoder>(program);
    const JobBodies bodies{{}, {}, muxbody(settings, transcoder)};
    const std::unique_ptr<MyMainWindow> window = makeWindow(settings, bodies);
    QVERIFY(QDir().mkpath(Workspace::newVideoName()));
    const QString output = muxvideopath(m_video);
    QVERIFY(testsupport::writeAll(output, "earlier"));

    muxAction(*window)->trigger();
    // A partial file with bytes in it proves that the program is running and writing, so the
    // cancel comes in the middle of the job and not before it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partialPath(output)).size() > 0, kPatience);
    window->findChild<QAction *>(QStringLiteral("actionCancel"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(muxAction(*window)->isEnabled(), kPatience);
    // The earlier content survives because the job wrote to the partial path, which must be gone
    // as well.
    QCOMPARE(testsupport::readAll(output), QByteArray("earlier"));
    QVERIFY(!QFileInfo::exists(partialPath(output)));
    QCOMPARE(transcoder->listedchildren(), std::size_t(0));
}

APPTEST_MAIN(TestWindowMux)
#include "tst_windowmux.moc"
