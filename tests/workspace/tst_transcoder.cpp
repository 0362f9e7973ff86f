/*
 * Drives the transcoder with real ffmpeg processes, each test in a temporary folder of its own.
 * Extracting sound blocks until the WAV is there and throws TranscoderError on failure; burning in
 * subtitles returns a handle while ffmpeg still runs, and its end is read through hasexited and
 * status, which waitForEnd does for the tests. A burn-in finds its subtitles as f-final.ass in the
 * current folder, so that file has to be written before the start. Children that have ended must
 * also be gone from the transcoder's list, which is why many tests finish with a look at
 * listedchildren.
 */
#include "fixtures.h"
#include "transcoder.h"
#include "transcoderfixtures.h"
#include "workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace transcodertest;

class TestTranscoder : public QObject {
    Q_OBJECT

private slots:
    void extractionGivesMono16kWav();
    void extractionFailures_data();
    void extractionFailures();
    void extractionKeepsAnOlderFile();
    void oddPathsReachFfmpegUnchanged();
    void burninWritesVideoWithSubtitles();
    void burninReplacesOlderOutput();
    void burninFailures_data();
    void burninFailures();
    void burninThatCannotStart();
    void burninRefusesToOverwriteItsInput();
    void stopchildrenEndsOnlyOwnChildren();
};

void TestTranscoder::extractionGivesMono16kWav()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QString video = dir.filePath(QStringLiteral("talk.final.mp4"));
    QVERIFY(testsupport::makeTestVideo(video, 2.0, true));
    // Makes the cache folder that wavname points into. The video lies beside the working folders,
    // not in one that the reset empties.
    Workspace::resetworkspace();

    Transcoder transcoder;
    const QString wav = Workspace::wavname(video);
    transcoder.extractwav(video, wav);

    // Only the last suffix is replaced, so talk.final.mp4 must not shrink to talk.wav.
    QCOMPARE(QFileInfo(wav).fileName(), QStringLiteral("talk.final.wav"));
    const WavHeader header = readWavHeader(wav);
    QVERIFY2(header.valid, qPrintable(header.problem));
    // Format 1 in a WAV header is plain PCM, so the length can be worked out from the byte count
    // below.
    QCOMPARE(header.format, 1);
    QCOMPARE(header.channels, 1);
    QCOMPARE(header.sampleRate, 16000);
    QCOMPARE(header.bitsPerSample, 16);
    // One channel of 16-bit samples takes 16000 * 2 = 32000 bytes a second, so two seconds are
    // 64000 bytes. The tolerance of 0.1 s allows 3200 bytes either way.
    const double seconds = double(header.dataBytes) / (16000 * 2);
    QVERIFY2(qAbs(seconds - 2.0) < 0.1, qPrintable(QString::number(seconds)));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

void TestTranscoder::extractionFailures_data()
{
    QTest::addColumn<QString>("input");   // what the video path names
    QTest::addColumn<QString>("program"); // the transcoder program

    const QString ffmpeg = QStringLiteral("ffmpeg");
    QTest::newRow("video without sound") << QStringLiteral("silent") << ffmpeg;
    QTest::newRow("text file") << QStringLiteral("text") << ffmpeg;
    QTest::newRow("empty file") << QStringLiteral("empty") << ffmpeg;
    QTest::newRow("missing file") << QStringLiteral("missing") << ffmpeg;
    QTest::newRow("empty path") << QStringLiteral("nopath") << ffmpeg;
    // Two ways of failing before ffmpeg can run at all: a path with nothing there, and a path that
    // exists but cannot be executed.
    QTest::newRow("program missing") << QStringLiteral("silent") << QStringLiteral("/nonexistent/ffmpeg");
    QTest::newRow("program not runnable") << QStringLiteral("silent") << QStringLiteral("/dev/null");
}

void TestTranscoder::extractionFailures()
{
    QFETCH(QString, input);
    QFETCH(QString, program);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    Workspace::resetworkspace();

    // The row "missing" has no branch below: the path is kept and no file is made for it.
    QString video = dir.filePath(QStringLiteral("clip.mp4"));
    if (input == QLatin1String("silent"))
        QVERIFY(testsupport::makeTestVideo(video, 1.0, false));
    if (input == QLatin1String("text"))
        QVERIFY(testsupport::writeAll(video, "this is no video\n"));
    if (input == QLatin1String("empty"))
        QVERIFY(testsupport::writeAll(video, QByteArray()));
    if (input == QLatin1String("nopath"))
        video.clear();

    Transcoder transcoder(program);
    // With the empty path the stem is empty too, so this names cache/.wav, and the check for a
    // leftover file still has a definite place to look.
    const QString wav = Workspace::wavname(video);
    QString message;
    try {
        transcoder.extractwav(video, wav);
    } catch (const TranscoderError &error) {
        message = QString::fromStdString(error.what());
    }

    // The message stays empty when nothing was thrown, so a failure that passes silently is caught
    // here.
    QVERIFY2(!message.isEmpty(), "the failed extraction was not reported");
    // The path has to appear in quotes. For the empty path this looks for a bare pair of quotes.
    QVERIFY2(message.contains(QLatin1Char('"') + video + QLatin1Char('"')), qPrintable(message));
    // A failed extraction must not leave a partial WAV behind that could be taken for a finished
    // one.
    QVERIFY2(!QFileInfo::exists(wav), qPrintable(wav));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

// Extraction refuses to write over a file that is already there, unlike a burn-in, which replaces
// its older output. The bytes are compared as well, since an exception alone would not show that
// the file was left as it was.
void TestTranscoder::extractionKeepsAnOlderFile()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(testsupport::makeTestVideo(video, 1.0, true));
    const QString wav = dir.filePath(QStringLiteral("older.wav"));
    QVERIFY(testsupport::writeAll(wav, "someone else's file"));

    Transcoder transcoder;
    QVERIFY_EXCEPTION_THROWN(transcoder.extractwav(video, wav), TranscoderError);
    QCOMPARE(testsupport::readAll(wav), QByteArray("someone else's file"));
}

void TestTranscoder::oddPathsReachFfmpegUnchanged()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // Quotes, ampersands, blanks, a dollar name and characters outside ASCII: each would be
    // changed or split if the path went through a shell instead of being handed over as one
    // argument.
    const QString folder = dir.filePath(QStringLiteral("my \"videos\" & 资料 $HOME"));
    QVERIFY(QDir().mkpath(folder));
    // A shell that expanded this name would run touch and leave a file named pwned or pwned2,
    // which the end of the test looks for.
    const QString video = folder + QStringLiteral("/a \"clip\" & 视频 $(touch pwned) `touch pwned2`; 'x'.mp4");
    QVERIFY(testsupport::makeTestVideo(video, 1.0, true));
    // The work folder is the child's current folder, so the subtitles go there under their bare
    // name. The WAV and the new video get explicit paths, so no reset of the working folders is
    // needed.
    QVERIFY(writeWhiteFrameAss(dir.filePath(QStringLiteral("f-final.ass"))));

    Transcoder transcoder;
    const QString wav = folder + QStringLiteral("/out \"x\" & 音轨 |y.wav");
    transcoder.extractwav(video, wav);
    const WavHeader header = readWavHeader(wav);
    QVERIFY2(header.valid, qPrintable(header.problem));
    QCOMPARE(header.sampleRate, 16000);

    const QString output = folder + QStringLiteral("/新 \"视频\" & out.mp4");
    const ChildStatus status = waitForEnd(transcoder, transcoder.startburnin(video, transcoder.probemedia(video), output));
    QVERIFY2(status.succeeded(), qPrintable(status.message));
    QVERIFY(QFileInfo(output).size() > 0);

    // A path cut at a blank or a quote would leave a file under another name, and the count would
    // no longer be three.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3); // the video, the WAV and the new video
    // Looks in the current folder, where a touch without a path would have written; the count
    // above covers the folder of the videos.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pwned2"))));
}

void TestTranscoder::burninWritesVideoWithSubtitles()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QString video = dir.filePath(QStringLiteral("talk.mp4"));
    QVERIFY(testsupport::makeTestVideo(video, 2.0, true));
    Workspace::resetworkspace();
    // The filter reads the bare name from the child's working directory.
    QVERIFY(writeWhiteFrameAss(Workspace::styledAssCopyPath()));

    Transcoder transcoder;
    const QString output = Workspace::ffvideopath(video);
    const ChildHandle child = transcoder.startburnin(video, transcoder.probemedia(video), output);
    QVERIFY(!child.isNull());
    // waitForEnd notes the output's size here again and again while ffmpeg writes.
    QList<qint64> sizes;
    const ChildStatus status = waitForEnd(transcoder, child, output, &sizes);

    QVERIFY2(status.succeeded(), qPrintable(status.message));
    QVERIFY(!sizes.isEmpty());
    // The size may stand still between two looks but never fall, so a caller can follow it as a
    // sign of progress.
    for (int i = 1; i < sizes.size(); ++i)
        QVERIFY2(sizes.at(i) >= sizes.at(i - 1), "the output shrank");
    const qint64 finalSize = QFileInfo(output).size();
    QVERIFY(finalSize > 0);
    // The last size noted has to be the final one, so the file was looked at once more after its
    // last growth.
    QCOMPARE(sizes.last(), finalSize);
    // Asking again after the end gives the same answer and leaves the output alone.
    QVERIFY(transcoder.hasexited(child));
    QCOMPARE(QFileInfo(output).size(), finalSize);
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));

    const double duration = probeDuration(output);
    // The burnt video must be as long as its source; 0.2 s is left for rounding to whole frames
    // and for the sound track.
    QVERIFY2(qAbs(duration - 2.0) < 0.2, qPrintable(QString::number(duration)));
    // testsrc is far from white; the subtitle paints the whole frame white.
    QVERIFY(meanBrightness(video, 1.0) < 200);
    // Measured in the middle of the two-second clip. The source was found darker than 200 at the
    // same moment, so a value above 230 can only come from the subtitle.
    const int burned = meanBrightness(output, 1.0);
    QVERIFY2(burned > 230, qPrintable(QString::number(burned)));
}

void TestTranscoder::burninReplacesOlderOutput()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QString video = dir.filePath(QStringLiteral("talk.mp4"));
    // No sound track here, so this also shows that a burn-in does not need one.
    QVERIFY(testsupport::makeTestVideo(video, 1.0, false));
    Workspace::resetworkspace();
    QVERIFY(writeWhiteFrameAss(Workspace::styledAssCopyPath()));
    const QString output = Workspace::ffvideopath(video);
    QVERIFY(testsupport::writeAll(output, "an older result"));

    Transcoder transcoder;
    const ChildStatus status = waitForEnd(transcoder, transcoder.startburnin(video, transcoder.probemedia(video), output));
    QVERIFY2(status.succeeded(), qPrintable(status.message));
    // The older file was plain text and has no duration, so more than half a second proves that a
    // real video took its place.
    QVERIFY(probeDuration(output) > 0.5);
}

void TestTranscoder::burninFailures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("withAss");
    // Says whether the test insists that no output exists afterwards. In the last row the video
    // itself can be opened and only the subtitles cannot be found, so the test leaves open whether
    // ffmpeg has already created the file.
    QTest::addColumn<bool>("outputAbsent");

    QTest::newRow("missing video") << QStringLiteral("missing") << true << true;
    QTest::newRow("text file") << QStringLiteral("text") << true << true;
    QTest::newRow("empty path") << QStringLiteral("nopath") << true << true;
    QTest::newRow("no f-final.ass in the current directory") << QStringLiteral("video") << false << false;
}

void TestTranscoder::burninFailures()
{
    QFETCH(QString, input);
    QFETCH(bool, withAss);
    QFETCH(bool, outputAbsent);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    Workspace::resetworkspace();
    QString video = dir.filePath(QStringLiteral("clip.mp4"));
    if (input == QLatin1String("video"))
        QVERIFY(testsupport::makeTestVideo(video, 1.0, true));
    if (input == QLatin1String("text"))
        QVERIFY(testsupport::writeAll(video, "this is no video\n"));
    if (input == QLatin1String("nopath"))
        video.clear();
    if (withAss)
        QVERIFY(writeWhiteFrameAss(Workspace::styledAssCopyPath()));
    else
        QVERIFY(writeWhiteFrameAss(Workspace::styledAssPath())); // only the one in 字幕

    Transcoder transcoder;
    const QString output = Workspace::ffvideopath(video);
    // What nothing could be learnt about is burnt with the generic mapping.
    const ChildStatus status = waitForEnd(transcoder, transcoder.startburnin(video, MediaInfo(), output));

    // Together these tell ffmpeg's own refusal from the two other bad ends: it did start, it was
    // not ended by a signal, and it returned a code other than zero.
    QVERIFY(status.started);
    QVERIFY(status.exited);
    QVERIFY(status.normalExit);
    QVERIFY2(status.exitCode != 0, qPrintable(status.message));
    QVERIFY(!status.succeeded());
    if (outputAbsent)
        QVERIFY(!QFileInfo::exists(output));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

void TestTranscoder::burninThatCannotStart()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    Workspace::resetworkspace();
    const QString video = dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(testsupport::makeTestVideo(video, 1.0, true));

    Transcoder transcoder(QStringLiteral("no-such-transcoder-program"));
    const QString output = Workspace::ffvideopath(video);
    // A program that cannot be started does not throw here, as it does for extraction. The caller
    // gets a handle as usual and learns of the failure from its status.
    const ChildHandle child = transcoder.startburnin(video, MediaInfo(), output);

    // True without any waiting, so a loop that polls until the child has exited ends at once.
    QVERIFY(transcoder.hasexited(child));
    const ChildStatus status = transcoder.status(child);
    QVERIFY(!status.started);
    QVERIFY(!status.succeeded());
    QVERIFY2(status.message.contains(QStringLiteral("no-such-transcoder-program")), qPrintable(status.message));
    QVERIFY(!QFileInfo::exists(output));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
    transcoder.stopchildren(); // nothing to do, nothing to trip over

    // A null handle counts as exited too, so polling it cannot go on forever.
    QVERIFY(transcoder.hasexited(ChildHandle()));
}

void TestTranscoder::burninRefusesToOverwriteItsInput()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    Workspace::resetworkspace();
    const QString video = Workspace::newVideoName() + QStringLiteral("/talk.mp4");
    QVERIFY(testsupport::makeTestVideo(video, 1.0, true));
    const QByteArray before = testsupport::readAll(video);
    // With the subtitles in place, the clash of input and output is the only reason left for not
    // starting.
    QVERIFY(writeWhiteFrameAss(Workspace::styledAssCopyPath()));

    Transcoder transcoder;
    // The same file under another spelling of its path.
    const QString sameFile = dir.filePath(QStringLiteral("新视频/../新视频/talk.mp4"));
    // The two paths differ as text, so the refusal has to rest on which file they lead to. ffmpeg
    // would otherwise empty the video while still reading it.
    const ChildHandle child = transcoder.startburnin(video, MediaInfo(), sameFile);

    QVERIFY(transcoder.hasexited(child));
    QVERIFY(!transcoder.status(child).started);
    QCOMPARE(testsupport::readAll(video), before);
}

void TestTranscoder::stopchildrenEndsOnlyOwnChildren()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    Workspace::resetworkspace();
    QVERIFY(writeWhiteFrameAss(Workspace::styledAssCopyPath()));
    // ffmpeg waits on an empty pipe until it is ended: running for certain.
    const QString ownInput = dir.filePath(QStringLiteral("own.mp4"));
    const QString foreignInput = dir.filePath(QStringLiteral("foreign.mp4"));
    QVERIFY(makeFifo(ownInput));
    QVERIFY(makeFifo(foreignInput));

    // A second ffmpeg that the transcoder did not start. Ending children by program name would hit
    // this one as well.
    QProcess foreign;
    // ffmpeg takes key commands from its standard input; the null device keeps it from waiting
    // there or reacting to anything.
    foreign.setStandardInputFile(QProcess::nullDevice());
    foreign.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), foreignInput,
                                             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    QVERIFY(foreign.waitForStarted());
    // A pipe can be opened for writing without blocking only once someone reads it, so success
    // means that ffmpeg has reached its input. The callback lets the wait be given up if the
    // process has ended.
    const int foreignWriter = openWriterOnceRead(foreignInput, [&] { return foreign.state() == QProcess::Running; });
    QVERIFY(foreignWriter >= 0);

    Transcoder transcoder;
    const QString output = Workspace::ffvideopath(ownInput);
    const ChildHandle child = transcoder.startburnin(ownInput, MediaInfo(), output);
    const int ownWriter = openWriterOnceRead(ownInput, [&] { return !transcoder.hasexited(child); });
    QVERIFY(ownWriter >= 0);
    // Still running and still listed just before the stop, so what is seen afterwards is the work
    // of stopchildren.
    QVERIFY(!transcoder.hasexited(child));
    QCOMPARE(transcoder.listedchildren(), std::size_t(1));

    transcoder.stopchildren();

    // Checked straight after the call and without waiting: stopchildren returns only when its
    // children have ended and left the list.
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
    QVERIFY(transcoder.hasexited(child));
    // The status can still be read through the handle after the child has left the list.
    const ChildStatus status = transcoder.status(child);
    QVERIFY(status.started);
    QVERIFY(!status.normalExit);
    QCOMPARE(status.signal, SIGKILL);
    ::close(ownWriter);

    // The other ffmpeg was left alone: closing its pipe lets it end by
    // itself, and it was not killed before.
    ::close(foreignWriter);
    // Waits without a time limit. Only the way of ending is compared, not the exit code, because
    // ffmpeg reports an error for a pipe that closed without any data.
    QVERIFY(foreign.waitForFinished(-1));
    QCOMPARE(foreign.exitStatus(), QProcess::NormalExit);
}

QTEST_GUILESS_MAIN(TestTranscoder)
#include "tst_transcoder.moc"
