// The 字幕预览 window's size and place, kept beside the settings file from
// one session to the next: written whole when it moves, hides or the program
// ends, taken back before the window first shows, the first picture then no
// longer sizing it; a missing or unreadable file is no place at all.
#include "apptesthelpers.h"
#include "jobrunner.h"
#include "subtitletable.h"
#include "tablekeeper.h"
#include "fixtures.h"
#include "fulldisk.h"
#include "previewplacement.h"
#include "previewwindow.h"
#include "screenkeeper.h"
#include "sharedsettings.h"
#include "tablecells.h"
#include "windowfixture.h"

#include <QAction>
#include <QImage>
#include <QtTest>

namespace {

// Upper limit in milliseconds for each wait, two minutes. A wait that succeeds ends as soon as its
// condition holds, so only a failing test takes this long.
constexpr int kPatience = 120000;

// Gives null both when no preview exists yet and when it exists but is hidden, so a QTRY macro can
// poll it until the window is really on screen.
PreviewWindow *shownPreview(QWidget *window)
{
    auto *preview = window->findChild<PreviewWindow *>();
    return preview && preview->isVisible() ? preview : nullptr;
}

} // namespace

// The tests work at two levels: most drive a PreviewPlacement and a PreviewWindow directly, the
// last goes through the whole main window. A session is a scope or a lambda call: its objects are
// destroyed at the end, so only the file in m_work can carry the place into the next one.
class PreviewPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileLiesBesideTheSettings();
    void placeComesBackInTheNextSession();
    void noPlaceKeptSizesToThePicture_data();
    void noPlaceKeptSizesToThePicture();
    void fullDiskKeepsTheEarlierPlace();
    void throughTheWindowBetweenSessions();

private:
    QTemporaryDir m_fixtures;
    QString m_video;
    // Made anew for each test, so no test finds a place that another one kept.
    std::unique_ptr<testsupport::WorkDir> m_work;
};

// Runs once before the tests. If a check fails here, Qt Test runs none of them.
void PreviewPlacementTest::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    m_video = m_fixtures.filePath(QStringLiteral("grey.mp4"));
    QVERIFY(testsupport::makeTestVideo(m_video, 3, false));
}

void PreviewPlacementTest::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
}

void PreviewPlacementTest::cleanup()
{
    m_work.reset();
}

void PreviewPlacementTest::fileLiesBesideTheSettings()
{
    QCOMPARE(PreviewPlacement::filebeside(QStringLiteral("/home/u/.config/OrvendelAI/subtitler.ini")),
             QStringLiteral("/home/u/.config/OrvendelAI/preview-window.geometry"));
    // With no settings file there is no path for the place either.
    QCOMPARE(PreviewPlacement::filebeside(QString()), QString());
}

void PreviewPlacementTest::placeComesBackInTheNextSession()
{
    const QString file = m_work->filePath(QStringLiteral("preview-window.geometry"));
    // Differs in size from both pictures used below, 640x360 and 1280x720, so a match cannot come
    // from sizing to the picture.
    const QRect place(120, 90, 520, 380);
    {
        QWidget main;
        // Declared after main, so it is destroyed first, while the preview that main owns still
        // exists.
        PreviewPlacement placement(file);
        auto *preview = new PreviewWindow(&main);
        placement.track(preview);
        preview->showframe(QImage(640, 360, QImage::Format_RGB32));
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        preview->setGeometry(place);
        // The window system applies a new geometry in its own time, so the test waits for it
        // before closing.
        QTRY_COMPARE_WITH_TIMEOUT(preview->geometry(), place, kPatience);
        preview->close(); // hidden, as the user closes it
        // Checked once, without waiting: the file must be there by the time close() returns.
        QVERIFY(QFileInfo::exists(file));
    }
    QWidget main;
    PreviewPlacement placement(file);
    auto *preview = new PreviewWindow(&main);
    placement.track(preview);
    preview->showvideo(QSize(1280, 720)); // the picture no longer sizes it
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QCOMPARE(preview->geometry(), place);
}

void PreviewPlacementTest::noPlaceKeptSizesToThePicture_data()
{
    QTest::addColumn<QByteArray>("kept"); // the file's content; "-" for no file at all
    QTest::newRow("no file") << QByteArray("-");
    QTest::newRow("not a place") << QByteArray("bm90IGEgZ2VvbWV0cnk=\n");
    QTest::newRow("not base64") << QByteArray("\x01\x02 what?");
}

void PreviewPlacementTest::noPlaceKeptSizesToThePicture()
{
    QFETCH(QByteArray, kept);
    const QString file = m_work->filePath(QStringLiteral("preview-window.geometry"));
    // The file has to be in place before the PreviewPlacement is made; for "-" nothing is written
    // and the path stays missing.
    if (kept != "-")
        QVERIFY(testsupport::writeAll(file, kept));
    QWidget main;
    PreviewPlacement placement(file);
    auto *preview = new PreviewWindow(&main);
    placement.track(preview);
    preview->showframe(QImage(480, 270, QImage::Format_RGB32));
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // Compares the still view, which holds the picture, rather than the whole window around it.
    QCOMPARE(preview->stillview()->size(), QSize(480, 270));
}

void PreviewPlacementTest::fullDiskKeepsTheEarlierPlace()
{
    // Declared first, so it outlives everything that uses a file on it.
    testsupport::FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    const QString file = disk.filePath(QStringLiteral("preview-window.geometry"));
    QWidget main;
    PreviewPlacement placement(file);
    auto *preview = new PreviewWindow(&main);
    placement.track(preview);
    preview->showframe(QImage(640, 360, QImage::Format_RGB32));
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // This save, with room on the disk, makes the earlier place that the failing one must leave
    // alone.
    QVERIFY(placement.save());
    const QByteArray earlier = testsupport::readAll(file);
    QVERIFY(disk.fill());
    // Moved once the disk is full, so the place to save differs from the one in the file.
    preview->setGeometry(30, 40, 300, 200);
    apptest::StderrCapture errors;
    QVERIFY(!placement.save());
    QVERIFY(errors.text().contains(QStringLiteral("place was not kept")));
    // Byte for byte the same: a failed save neither empties nor cuts short the earlier file.
    QCOMPARE(testsupport::readAll(file), earlier);
    disk.release();
    // Deleting the preview also takes it out of main's children, so main does not delete it again.
    delete preview; // before the disk goes
}

void PreviewPlacementTest::throughTheWindowBetweenSessions()
{
    const QString settingsFile = m_work->filePath(QStringLiteral("subtitler.ini"));
    QVERIFY(QDir().mkpath(m_work->filePath(QStringLiteral("fonts"))));
    QVERIFY(testsupport::writeAll(settingsFile, "font_directory=fonts\n"));
    const QRect place(200, 150, 600, 420);
    const auto session = [&](bool move) {
        // Settings are loaded from disk in each session, so nothing is handed over in memory.
        auto store = std::make_shared<SharedSettings>(Settings::load(settingsFile));
        auto window = std::make_unique<MyMainWindow>(store, apptest::idleBody(), apptest::idleBody(), apptest::idleBody());
        window->show();
        window->choosevideo(m_video);
        window->filltable({{QStringLiteral("00:00:00.50"), QStringLiteral("00:00:02.00"), QStringLiteral("一行")}});
        tablecells::setCurrent(window->tableWidget, 0, 2);
        window->findChild<QAction *>(QStringLiteral("actionPreview"))->trigger();
        PreviewWindow *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = shownPreview(window.get())) != nullptr, kPatience);
        // Without the move, in the second session, the preview can reach this geometry only
        // through the kept file.
        if (move)
            preview->setGeometry(place);
        QTRY_COMPARE_WITH_TIMEOUT(preview->geometry(), place, kPatience);
        window.reset(); // the program ends with the preview still open
    };
    session(true);
    QVERIFY(QFileInfo::exists(m_work->filePath(QStringLiteral("preview-window.geometry"))));
    // A failing QTRY macro inside the lambda returns from the lambda alone, so the test has to
    // stop itself here.
    if (QTest::currentTestFailed())
        return;
    session(false);
}

APPTEST_MAIN(PreviewPlacementTest)
#include "tst_previewplacement.moc"
