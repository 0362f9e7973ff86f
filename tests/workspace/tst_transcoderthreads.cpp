/*
 * Shares one transcoder between threads and checks that its calls do not block or disturb each
 * other. One test stops an extraction that waits for ffmpeg in another thread; the other runs
 * three extractions, a burn-in and its watcher side by side. Results go into variables of the test
 * that are read only after the threads are joined. The checks also come after the joins, since a
 * failed one returns from the test and a thread must not be left unjoined then.
 */
#include "fixtures.h"
#include "transcoder.h"
#include "transcoderfixtures.h"
#include "workspace.h"

#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace transcodertest;

// The transcoder shared by several job threads at once.
class TestTranscoderThreads : public QObject {
    Q_OBJECT

private slots:
    void stopchildrenEndsAWaitingExtraction();
    void concurrentExtractionsAndBurnin();
};

void TestTranscoderThreads::stopchildrenEndsAWaitingExtraction()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    Workspace::resetworkspace();
    // ffmpeg waits on an empty pipe until it is ended.
    const QString video = dir.filePath(QStringLiteral("stuck video.mp4"));
    QVERIFY(makeFifo(video));
    const QString wav = Workspace::wavname(video);

    Transcoder transcoder;
    // Atomic because the main thread reads it while the job runs. The message needs no such care,
    // as it is read only after the join.
    std::atomic<bool> done = false;
    QString message;
    std::thread job([&] {
        try {
            transcoder.extractwav(video, wav);
        } catch (const TranscoderError &error) {
            message = QString::fromStdString(error.what());
        }
        done = true;
    });

    // Once ffmpeg holds the pipe open, the child is listed, and the job
    // thread waits for it without holding the lock.
    const int writer = openWriterOnceRead(video, [&] { return !done.load(); });
    if (writer >= 0)
        transcoder.stopchildren();
    // If no writer could be opened, the job has already ended by itself, so the join does not hang
    // in that case either.
    job.join();
    if (writer >= 0)
        ::close(writer);

    QVERIFY2(writer >= 0, qPrintable(message));
    QVERIFY2(message.contains(QLatin1Char('"') + video + QLatin1Char('"')), qPrintable(message));
    // SIGKILL is signal 9: the extraction failed because its child was stopped, not because of the
    // unusual input.
    QVERIFY2(message.contains(QStringLiteral("signal 9")), qPrintable(message));
    QVERIFY(!QFileInfo::exists(wav));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

void TestTranscoderThreads::concurrentExtractionsAndBurnin()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    Workspace::resetworkspace();
    QVERIFY(writeWhiteFrameAss(Workspace::styledAssCopyPath()));
    const int count = 3;
    QStringList videos;
    for (int i = 0; i < count; ++i) {
        videos << dir.filePath(QStringLiteral("video %1.mp4").arg(i));
        // The clips last 1, 2 and 3 seconds, so a WAV that got the sound of another job would show
        // by its length.
        QVERIFY(testsupport::makeTestVideo(videos.last(), 1.0 + i, true));
    }

    Transcoder transcoder;
    // Started before the jobs and on the first clip, which is also extracted, so two children read
    // the same file at once.
    const ChildHandle burnin = transcoder.startburnin(videos.first(), transcoder.probemedia(videos.first()),
                                                       Workspace::ffvideopath(videos.first()));
    // Sized beforehand, so that each job writes to its own element and the vector never moves in
    // memory while they run.
    std::vector<QString> failures(count);
    std::vector<std::thread> jobs;
    for (int i = 0; i < count; ++i) {
        // The index is captured by value, because the loop changes its own copy while the jobs are
        // starting.
        jobs.emplace_back([&, i] {
            try {
                transcoder.extractwav(videos.at(i), Workspace::wavname(videos.at(i)));
            } catch (const TranscoderError &error) {
                failures[i] = QString::fromStdString(error.what());
            }
        });
    }
    // Meanwhile another thread watches the burn-in.
    ChildStatus burninStatus;
    std::thread watcher([&] { burninStatus = waitForEnd(transcoder, burnin); });
    for (auto &job : jobs)
        job.join();
    watcher.join();

    for (int i = 0; i < count; ++i) {
        QVERIFY2(failures[i].isEmpty(), qPrintable(failures[i]));
        const WavHeader header = readWavHeader(Workspace::wavname(videos.at(i)));
        QVERIFY2(header.valid, qPrintable(header.problem));
        const double seconds = double(header.dataBytes) / (16000 * 2);
        // The second clip, for example, must give about 2 s, which is 64000 bytes at 32000 bytes a
        // second.
        QVERIFY2(qAbs(seconds - (1.0 + i)) < 0.1, qPrintable(QString::number(seconds)));
    }
    QVERIFY2(burninStatus.succeeded(), qPrintable(burninStatus.message));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

QTEST_GUILESS_MAIN(TestTranscoderThreads)
#include "tst_transcoderthreads.moc"
