// Jobs one after another over the same working folders and one transcoder,
// as the window runs them: what each job's reset removes and what it keeps.

#include "burninjob.h"
#include "generationjob.h"
#include "jobharness.h"

#include "fixtures.h"
#include "transcoder.h"
#include "workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString font = QStringLiteral("WenQuanYi Zen Hei");

const SubtitleRows rows = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("第一行")},
    {QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"), QStringLiteral("第二行")},
};

ControlSnapshot snapshotFor(const QString &video)
{
    return jobtest::goldSnapshot(video, rows, font, 30);
}

struct Run {
    QString failure;
    QStringList progress;
};

Run burnin(Transcoder &transcoder, const QString &video)
{
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::briefPauseOnPoll());
    BurnInJob job(transcoder, waits.sleeper());
    Run run;
    try {
        job.mergeva(snapshotFor(video), recorder.outlet());
    } catch (const std::exception &error) {
        run.failure = QString::fromUtf8(error.what());
    }
    run.progress = recorder.progress();
    return run;
}

// Recognition is left unconfigured: these runs are about the folders.
Run generation(Transcoder &transcoder, const QString &video)
{
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits;
    GenerationJob job(transcoder, RecognitionSetup{}, waits.sleeper());
    Run run;
    try {
        job.producttextmain(snapshotFor(video), recorder.outlet());
    } catch (const std::exception &error) {
        run.failure = QString::fromUtf8(error.what());
    }
    run.progress = recorder.progress();
    return run;
}

} // namespace

class TestJobSequence : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void generationKeepsTheBurnedVideo();
    void burnInKeepsOtherVideosAndReplacesItsOwn();
    void jobsStopAtFoldersOfTheUsers_data();
    void jobsStopAtFoldersOfTheUsers();

private:
    QTemporaryDir m_fixtures;
    QString m_talk;
    QString m_clip;
};

void TestJobSequence::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    // Two dots: only the last suffix is dropped from the working names.
    m_talk = m_fixtures.filePath(QStringLiteral("talk.final.mp4"));
    QVERIFY(jobtest::makeSilentVideo(m_talk, 2));
    m_clip = m_fixtures.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(testsupport::makeTestVideo(m_clip, 2, true));
}

void TestJobSequence::generationKeepsTheBurnedVideo()
{
    testsupport::WorkDir dir;
    Transcoder transcoder;

    const Run burned = burnin(transcoder, m_talk);
    QVERIFY2(burned.failure.isEmpty(), qPrintable(burned.failure));
    const QString video = Workspace::newVideoName() + QStringLiteral("/talk.final.mp4");
    QCOMPARE(Workspace::ffvideopath(m_talk), video);
    const QByteArray burnedBytes = testsupport::readAll(video);
    QVERIFY(!burnedBytes.isEmpty());

    const Run generated = generation(transcoder, m_clip);
    QVERIFY2(generated.failure.isEmpty(), qPrintable(generated.failure));
    QCOMPARE(generated.progress.last(), QStringLiteral("100"));

    // The burned video is the user's result and stays; the rest is new.
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QStringLiteral("talk.final.mp4")});
    QCOMPARE(testsupport::readAll(video), burnedBytes);
    QCOMPARE(jobtest::folderEntries(Workspace::newAssName()), QStringList{QStringLiteral("final.ass")});
    QCOMPARE(jobtest::folderEntries(Workspace::newDirName()), QStringList{QStringLiteral("clip.wav")});

    // And the other way round: the sound track keeps the inner dot.
    const Run again = generation(transcoder, m_talk);
    QVERIFY2(again.failure.isEmpty(), qPrintable(again.failure));
    QCOMPARE(jobtest::folderEntries(Workspace::newDirName()), QStringList{QStringLiteral("talk.final.wav")});
    QCOMPARE(testsupport::readAll(video), burnedBytes);
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

void TestJobSequence::burnInKeepsOtherVideosAndReplacesItsOwn()
{
    testsupport::WorkDir dir;
    Transcoder transcoder;

    // What a generation job and earlier burn-ins left behind.
    const Run generated = generation(transcoder, m_talk);
    QVERIFY2(generated.failure.isEmpty(), qPrintable(generated.failure));
    const QString older = Workspace::newVideoName() + QStringLiteral("/older.mp4");
    const QString own = Workspace::ffvideopath(m_clip);
    QVERIFY(testsupport::writeAll(older, "an older result"));
    QVERIFY(testsupport::writeAll(own, "a stale result of the same name"));
    // What a burn-in killed with the program leaves: cleaned up by the next one.
    QVERIFY(testsupport::writeAll(own + QStringLiteral(".part"), "half a video"));

    // A burn-in that fails leaves the earlier result of the same name as it
    // was; one refused before ffmpeg runs writes no document at all.
    const Run failedOwn = burnin(transcoder, m_fixtures.filePath(QStringLiteral("clip.mp4.missing/clip.mp4")));
    QVERIFY(!failedOwn.failure.isEmpty());
    QCOMPARE(testsupport::readAll(own), QByteArray("a stale result of the same name"));
    const Run failed = burnin(transcoder, m_fixtures.filePath(QStringLiteral("gone.mp4")));
    QVERIFY(!failed.failure.isEmpty());
    QCOMPARE(failed.progress, (QStringList{QStringLiteral("0"), QStringLiteral("20")}));
    QVERIFY(!QFileInfo::exists(Workspace::styledAssCopyPath()));
    // What a burn-in killed with the program would leave beside the folders.
    QVERIFY(testsupport::writeAll(Workspace::styledAssCopyPath(), "left by the failed run"));

    const Run first = burnin(transcoder, m_clip);
    QVERIFY2(first.failure.isEmpty(), qPrintable(first.failure));
    QVERIFY2(jobtest::changedSamplesIn(first.progress) >= 1, qPrintable(first.progress.join(QLatin1Char(' '))));
    QCOMPARE(testsupport::readAll(older), QByteArray("an older result"));
    QCOMPARE(jobtest::decodeProblems(own), QString());
    QVERIFY(!QFileInfo::exists(own + QStringLiteral(".part")));
    QVERIFY(jobtest::videoStreamDuration(own) > 1.5);
    QVERIFY(!QFileInfo::exists(Workspace::styledAssCopyPath()));
    QVERIFY(jobtest::folderEntries(Workspace::newDirName()).isEmpty());
    QVERIFY(jobtest::folderEntries(Workspace::newWavName()).isEmpty());
    QCOMPARE(jobtest::folderEntries(Workspace::newAssName()), QStringList{QStringLiteral("f-final.ass")});
    QVERIFY(testsupport::readAll(Workspace::styledAssPath()).endsWith(
        QStringLiteral("Dialogue: 0,00:00:01.00,00:00:02.00,ok,,0,0,0,,第二行\n").toUtf8()));

    // A second burn-in needs no new generation and climbs the same way.
    const Run second = burnin(transcoder, m_clip);
    QVERIFY2(second.failure.isEmpty(), qPrintable(second.failure));
    QVERIFY2(jobtest::changedSamplesIn(second.progress) >= 1, qPrintable(second.progress.join(QLatin1Char(' '))));
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()),
             (QStringList{QStringLiteral("clip.mp4"), QStringLiteral("older.mp4")}));
    QCOMPARE(jobtest::decodeProblems(own), QString());
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

void TestJobSequence::jobsStopAtFoldersOfTheUsers_data()
{
    QTest::addColumn<bool>("burn");
    QTest::newRow("generation") << false;
    QTest::newRow("burn-in") << true;
}

// Started where the user keeps folders named like the working ones, a job
// touches nothing; started in a folder of its own, it works.
void TestJobSequence::jobsStopAtFoldersOfTheUsers()
{
    QFETCH(bool, burn);
    testsupport::WorkDir dir;
    QVERIFY(QDir().mkpath(QStringLiteral("字幕")) && QDir().mkpath(QStringLiteral("cache")));
    QVERIFY(testsupport::writeAll(QStringLiteral("字幕/notes.txt"), "我的笔记\n"));
    QVERIFY(testsupport::writeAll(QStringLiteral("cache/x"), "x"));
    Transcoder transcoder;

    const Run refused = burn ? burnin(transcoder, m_clip) : generation(transcoder, m_clip);
    QVERIFY2(refused.failure.contains(QStringLiteral("was not made by this program")), qPrintable(refused.failure));
    QVERIFY2(refused.failure.contains(Workspace::ospath() + QStringLiteral("/cache")), qPrintable(refused.failure));
    QCOMPARE(testsupport::readAll(QStringLiteral("字幕/notes.txt")), QByteArray("我的笔记\n"));
    QCOMPARE(testsupport::readAll(QStringLiteral("cache/x")), QByteArray("x"));
    QCOMPARE(jobtest::folderEntries(QStringLiteral("字幕")), QStringList{QStringLiteral("notes.txt")});
    QCOMPARE(jobtest::folderEntries(QStringLiteral("cache")), QStringList{QStringLiteral("x")});
    QVERIFY(!QFileInfo::exists(QStringLiteral("wavcache")));

    const QString own = dir.filePath(QStringLiteral("程序"));
    QVERIFY(QDir().mkpath(own) && QDir::setCurrent(own));
    const Run works = burn ? burnin(transcoder, m_clip) : generation(transcoder, m_clip);
    QVERIFY2(works.failure.isEmpty(), qPrintable(works.failure));
    QCOMPARE(works.progress.last(), QStringLiteral("100"));
}

QTEST_GUILESS_MAIN(TestJobSequence)
#include "tst_jobsequence.moc"
