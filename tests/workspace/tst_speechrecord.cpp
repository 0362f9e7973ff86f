// The record of what the last generation heard: read back only for the video
// it was made of, while its sound track is there and no later generation has
// replaced that track.
#include "fixtures.h"
#include "speechrecord.h"
#include "workspace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

class TestSpeechRecord : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around every test function and every data row, so each case
    // gets a work folder of its own.
    void init();
    void cleanup();
    void readBackForItsVideo();
    void notForAnotherVideo();
    void notOnceTheTrackIsGoneOrNewer();
    void damagedRecordIsNone_data();
    void damagedRecordIsNone();

private:
    QString makeTrack(const QString &video);
    std::unique_ptr<testsupport::WorkDir> m_work;
};

void TestSpeechRecord::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
    // makeTrack writes into the cache folder, where wavname points, so that folder has to exist
    // before a test runs.
    QVERIFY(QDir().mkpath(Workspace::newDirName()));
}

void TestSpeechRecord::cleanup()
{
    m_work.reset();
}

QString TestSpeechRecord::makeTrack(const QString &video)
{
    const QString wav = Workspace::wavname(video);
    // Four bytes are enough, as these tests need a track that exists and has a time, not one that
    // can be played. The null string after a failed write lets the caller notice it.
    return testsupport::writeAll(wav, "RIFF") ? wav : QString();
}

void TestSpeechRecord::readBackForItsVideo()
{
    const QString video = m_work->filePath(QStringLiteral("a/talk.mp4"));
    const QString wav = makeTrack(video);
    QVERIFY(!wav.isEmpty());
    // All four numbers are exact in binary, so they can be compared without a tolerance after the
    // trip through text.
    writespeechrecord({video, wav, {{0.5, 1.25}, {3.0, 4.125}}});
    const std::optional<SpeechRecord> record = readspeechrecord(video);
    QVERIFY(record);
    QCOMPARE(record->wav, QFileInfo(wav).absoluteFilePath());
    const std::vector<std::pair<double, double>> speech{{0.5, 1.25}, {3.0, 4.125}};
    QCOMPARE(record->speech, speech);
}

void TestSpeechRecord::notForAnotherVideo()
{
    // Two videos of one name share the track's name in the working folders.
    const QString video = m_work->filePath(QStringLiteral("a/talk.mp4"));
    const QString wav = makeTrack(video);
    writespeechrecord({video, wav, {{0.5, 1.0}}});
    // The track is there and unchanged, so only the recorded video path can turn this one away.
    QVERIFY(!readspeechrecord(m_work->filePath(QStringLiteral("b/talk.mp4"))));
}

void TestSpeechRecord::notOnceTheTrackIsGoneOrNewer()
{
    const QString video = m_work->filePath(QStringLiteral("talk.mp4"));
    const QString wav = makeTrack(video);
    writespeechrecord({video, wav, {{0.5, 1.0}}});
    // Shows that the record was good, so the refusals below come from what happens to the track.
    QVERIFY(readspeechrecord(video));

    // A later generation has extracted the track again, not yet found its speech.
    QFile track(wav);
    QVERIFY(track.open(QIODevice::ReadWrite));
    // Five seconds ahead puts the track clearly after the record, even where file times are
    // coarse.
    QVERIFY(track.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    track.close();
    QVERIFY(!readspeechrecord(video));

    QVERIFY(QFile::remove(wav));
    QVERIFY(!readspeechrecord(video));
}

void TestSpeechRecord::damagedRecordIsNone_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one number") << QByteArray("1.5\n");
    QTest::newRow("not numbers") << QByteArray("a b\n");
    QTest::newRow("backwards") << QByteArray("2.0 1.0\n");
    QTest::newRow("three numbers") << QByteArray("1 2 3\n");
}

void TestSpeechRecord::damagedRecordIsNone()
{
    QFETCH(QByteArray, tail);
    const QString video = m_work->filePath(QStringLiteral("talk.mp4"));
    const QString wav = makeTrack(video);
    // Both path lines are right for this video and its track, so the record can only be refused
    // for what follows them.
    QByteArray bytes = "video\t" + QFileInfo(video).absoluteFilePath().toUtf8() + "\nwav\t"
        + QFileInfo(wav).absoluteFilePath().toUtf8() + "\n";
    // The empty row stands for a record of zero bytes, not for one with its two path lines and no
    // speech.
    if (tail.isEmpty())
        bytes.clear();
    QVERIFY(testsupport::writeAll(speechRecordPath(), bytes + tail));
    QVERIFY(!readspeechrecord(video));
}

QTEST_GUILESS_MAIN(TestSpeechRecord)
#include "tst_speechrecord.moc"
