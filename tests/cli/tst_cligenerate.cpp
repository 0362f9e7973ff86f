// generate from the built program: the spoken video goes through the real
// ffmpeg, the real detector and a scripted recognition service on 127.0.0.1
// into the .srt and .ass files the window's job would give, for each video
// of a batch in turn; a broken video or an output in the way fails that
// video alone, and an interrupt stops the run cleanly.

#include "clisandbox.h"
#include "httpstestserver.h"
#include "jobharness.h"
#include "realworld.h"

#include "fixtures.h"
#include "fulldisk.h"
#include "subrip.h"
#include "transcoder.h"
#include "vadsegmenter.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sstream>

using testsupport::HttpsTestServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

namespace {

// The two keys share no long run of text, so keysHidden can search for each by itself; prepare
// joins them with a colon for the settings file.
const QString appKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString secretKey = QStringLiteral("fedcba9876543210fedcba9876543210");

// What the scripted service answers for segment k, and what the subtitles
// show for it.
const QStringList replies = {
    QStringLiteral("大家好。"),
    QStringLiteral("今天我们来聊聊字幕，怎么做。"),
    QStringLiteral("谢谢。"),
};
// Entry k belongs to entry k of replies, with the punctuation gone. The second text is twelve
// characters long, so whole-second rows, which hold ten at most, have to cut it.
const QStringList shown = {
    QStringLiteral("大家好"),
    QStringLiteral("今天我们来聊聊字幕怎么做"),
    QStringLiteral("谢谢"),
};
// With precise times: the comma inside a row a space, each text on a line.
const QStringList shownPrecise = {
    QStringLiteral("大家好"),
    QStringLiteral("今天我们来聊聊字幕 怎么做"),
    QStringLiteral("谢谢"),
};

// The text is spliced into the JSON without escaping, so a reply with a double quote or a
// backslash would make the document invalid.
QByteArray textReply(const QString &text)
{
    return R"({"code":"10000","result":{"content":[{"text":")" + text.toUtf8() + R"(","confidence":0.9}]}})";
}

// The segment times and segment files that the job finds in a video, found
// here by the same ffmpeg and detector in a scratch base of our own.
struct Segments {
    QList<double> times;
    QList<QByteArray> files; // segment k's WAV bytes
};

// Both lists come back empty if the scratch base cannot be made; the count of three segments
// checked in initTestCase then fails, so no test goes on with empty expectations.
Segments segmentsOf(const QString &video)
{
    Segments found;
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir(scratch.path()).mkpath(QStringLiteral("cache"))
        || !QDir(scratch.path()).mkpath(QStringLiteral("wavcache")))
        return found;
    // The base is set through a static call and so holds for the whole process, not only for the
    // objects made below.
    Workspace::setBase(scratch.path());
    // Declared after scratch, so it runs before the scratch folder is deleted, and on every way
    // out; the base never stays pointed at a folder that is gone.
    const auto restore = qScopeGuard([] { Workspace::setBase(QString()); });
    Transcoder transcoder;
    const QString wav = Workspace::wavname(video);
    transcoder.extractwav(video, wav);
    // The detector's trace goes to a stream that nobody reads, which keeps it out of the test's
    // own output.
    std::ostringstream trace;
    VadSegmenter(trace).vadmain(wav);
    // readtxt takes neither a path nor an object, so it can only return what the detector has left
    // behind; it has to follow vadmain.
    const std::vector<double> times = VadSegmenter::readtxt();
    found.times = QList<double>(times.begin(), times.end());
    // The segment files are numbered from 0 without a gap, and the first missing number ends the
    // loop: with three segments, 0.wav to 2.wav are read and the look for 3.wav stops it.
    for (int k = 0; QFileInfo::exists(Workspace::newWavName() + QStringLiteral("/%1.wav").arg(k)); ++k)
        found.files << testsupport::readAll(Workspace::newWavName() + QStringLiteral("/%1.wav").arg(k));
    return found;
}

// For options written as literals; paths known only at run time are put into a QStringList
// directly.
QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list << QString::fromUtf8(word);
    return list;
}

} // namespace

// The fixtures and expected files are made once in initTestCase and only read after that. Qt Test
// calls init and cleanup around each data row too, so each row has a server of its own whose
// request count starts at 0. A test makes its own sandbox, calls prepare if it needs the service,
// runs the program and then compares files, messages and request counts.
class TestCliGenerate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writesTheChosenFiles_data();
    void writesTheChosenFiles();
    void brokenVideoFailsAloneInABatch();
    void existingOutputsAreKept_data();
    void existingOutputsAreKept();
    void interruptDuringRecognition();
    void videosWithoutSpeechGetNoFile_data();
    void videosWithoutSpeechGetNoFile();
    void oneOutputForTwoVideos();
    void outputFolderCheckedFirst();
    void theVideoIsNeverItsOutput();
    void fullDiskFailsTheVideo();
    void theAudioTrackIsSaid_data();
    void theAudioTrackIsSaid();
    void timingChoosesTheRows_data();
    void timingChoosesTheRows();
    void correctionsOfTheTexts_data();
    void correctionsOfTheTexts();
    void badReplaceListStopsBeforeAnyWork();
    void lineLengthCutsThePreciseRows_data();
    void lineLengthCutsThePreciseRows();

private:
    // A sandbox whose settings point at the scripted service.
    bool prepare(clitest::Sandbox &box, const QByteArray &moreSettings = {}) const;
    // Copies the talk into the sandbox's media folder under the given name.
    bool addVideo(const clitest::Sandbox &box, const QString &name) const;
    // No key of the settings in anything the program said.
    static bool keysHidden(const clitest::RunResult &result);

    // Keeps the fixture videos on disk until the test object is destroyed; the tests copy from
    // here and never run the program on these files themselves.
    QTemporaryDir m_fixtures;
    // The certificates are made in here, and the settings of each sandbox name the CA file by its
    // path, so the folder has to outlast all runs.
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_certificates;
    std::unique_ptr<HttpsTestServer> m_server;
    QString m_talk;
    QString m_silence;   // three seconds of it
    QString m_lecture;   // speech at -40 dB
    QString m_bilingual; // a silent "chi" track, then a spoken "eng" one flagged default
    // Found once from m_talk; the server recognises requests by its files, and the expected
    // documents are timed by its times.
    Segments m_segments;
    QByteArray m_srt; // the expected files for talk.mp4
    QByteArray m_ass;
    QByteArray m_preciseSrt; // the same, timed to the hundredth
    QByteArray m_preciseAss;
};

// The order matters: the segments need the talk video, and the expected files need the segments.
// If a check fails here, Qt Test runs none of the test functions.
void TestCliGenerate::initTestCase()
{
    QVERIFY(m_fixtures.isValid() && m_pki.isValid());
    m_certificates = testsupport::makeTestCertificates(m_pki.path(), QStringLiteral("Subtitler CLI Test Authority"));
    QVERIFY(m_certificates.isValid());
    const jobtest::SpokenVideo talk = jobtest::makeTalkVideo(m_fixtures.path());
    QVERIFY(talk.ok);
    m_talk = talk.video;
    m_silence = m_fixtures.filePath(QStringLiteral("silence.mp4"));
    QVERIFY(jobtest::makeSilentVideo(m_silence, 3));
    m_lecture = m_fixtures.filePath(QStringLiteral("lecture.mp4"));
    // Loud enough to be found as speech only once the loudness is normalized, which is what
    // videosWithoutSpeechGetNoFile relies on.
    QVERIFY(realworld::makeSpeechVideo(m_lecture, QStringLiteral("Good morning. Today we talk about subtitles."), 1.0,
                                       -40));
    m_bilingual = m_fixtures.filePath(QStringLiteral("bilingual.mp4"));
    QVERIFY(realworld::make(realworld::Kind::TwoTracks, m_bilingual, 4));
    m_segments = segmentsOf(m_talk);
    // One segment for each entry of replies and shown. The request counts in the tests, 3 for one
    // video and 6 for two, rest on this number as well.
    QCOMPARE(m_segments.files.size(), 3);

    // The window's job in its initial style: Arial, spacing 0, karaoke.
    const jobtest::GeneratedDocument expected =
        jobtest::expectedGeneration(m_segments.times, shown, QStringLiteral("Arial"), 0, true);
    m_ass = expected.document.toUtf8();
    // Made from the same rows as the .ass document, so the two expected files cannot disagree
    // about texts or times.
    m_srt = SubRip::document(expected.rows);
    // The first ten characters of the second text stand together in a row: the comma after the
    // ninth is gone without a space, and the row is not cut before the tenth.
    QVERIFY(m_srt.contains("今天我们来聊聊字幕怎"));
    const jobtest::GeneratedDocument precise =
        jobtest::expectedPreciseGeneration(m_segments.times, shownPrecise, QStringLiteral("Arial"), 0, true);
    m_preciseAss = precise.document.toUtf8();
    m_preciseSrt = SubRip::document(precise.rows);
    // If both timings gave the same file, timingChoosesTheRows could not tell which one the
    // program had used.
    QVERIFY(m_preciseSrt != m_srt);
}

// Needs m_certificates and m_segments from initTestCase. Every test starts with the responder set
// here; interruptDuringRecognition puts its own in its place.
void TestCliGenerate::init()
{
    m_server = std::make_unique<HttpsTestServer>(m_certificates);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
    // A copy for the lambda to capture by value, so that the responder holds no reference to the
    // test object.
    const QList<QByteArray> files = m_segments.files;
    m_server->setResponder([files](const RecordedRequest &request) {
        // The body must equal a segment file byte for byte, so a correct answer also proves that
        // the program cut the same segments as segmentsOf. The order of the requests does not
        // matter: the bytes of 1.wav give k = 1 and the second reply whenever they arrive.
        const int k = int(files.indexOf(request.body));
        if (k < 0)
            return ScriptedReply::page(400, "no such segment");
        // value() gives an empty text for an index past the end of replies, where at() would stop
        // the test program.
        return ScriptedReply::json(textReply(replies.value(k)));
    });
}

// Qt Test calls this after a failed test as well, so a server never lives on into the next row.
void TestCliGenerate::cleanup()
{
    m_server.reset();
}

// Stops at the first step that fails and returns false. It reads the address of m_server, so it
// works only between init and cleanup.
bool TestCliGenerate::prepare(clitest::Sandbox &box, const QByteArray &moreSettings) const
{
    return box.isValid()
        && box.writeSettings(m_server->hostAndPort(), appKey + QLatin1Char(':') + secretKey, m_certificates.caFile,
                             moreSettings)
        && addVideo(box, QStringLiteral("talk.mp4"));
}

// QFile::copy does not replace a file, so a name that is already in media/ returns false and fails
// the caller's check.
bool TestCliGenerate::addVideo(const clitest::Sandbox &box, const QString &name) const
{
    return QFile::copy(m_talk, box.path(QStringLiteral("media/") + name));
}

// Looks for each key separately in both output streams, so a message that shows only one of them
// is caught too.
bool TestCliGenerate::keysHidden(const clitest::RunResult &result)
{
    for (const QString &key : {appKey, secretKey})
        if (result.out.contains(key.toUtf8()) || result.err.contains(key.toUtf8()))
            return false;
    return true;
}

// The folder column is relative to the sandbox, but --output-dir is relative to the folder the
// program runs in, one level further down: "../out" on the command line is "out" here.
void TestCliGenerate::writesTheChosenFiles_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("folder"); // where the files go, relative to the sandbox
    QTest::addColumn<bool>("srt");
    QTest::addColumn<bool>("ass");

    QTest::newRow("srt beside the video by default") << QStringList() << QStringLiteral("media") << true << false;
    QTest::newRow("ass") << args({"--format", "ass"}) << QStringLiteral("media") << false << true;
    QTest::newRow("both into a folder that is made")
        << args({"--format", "both", "--output-dir", "../out/subtitles"}) << QStringLiteral("out/subtitles") << true
        << true;
    // Also covers the "--option=value" spelling; the other rows give the value as a word of its
    // own.
    QTest::newRow("srt into a folder, options after the video")
        << args({"--output-dir=../out", "--format=srt"}) << QStringLiteral("out") << true << false;
}

void TestCliGenerate::writesTheChosenFiles()
{
    QFETCH(QStringList, options);
    QFETCH(QString, folder);
    QFETCH(bool, srt);
    QFETCH(bool, ass);
    clitest::Sandbox box;
    QVERIFY(prepare(box));

    QStringList arguments{QStringLiteral("generate")};
    // The row's name decides the order of the arguments, so renaming that row would silently drop
    // the case of options after the video.
    if (QByteArray(QTest::currentDataTag()).contains("after the video"))
        arguments << QStringLiteral("../media/talk.mp4") << options;
    else
        arguments << options << QStringLiteral("../media/talk.mp4");
    const clitest::RunResult result = box.run(arguments);
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QVERIFY(keysHidden(result));
    // One request for each segment, also when both formats are written: the speech is recognised
    // once and the two files share the result.
    QCOMPARE(m_server->requestCount(), 3);

    QStringList written;
    if (srt) {
        QCOMPARE(testsupport::readAll(box.path(folder + QStringLiteral("/talk.srt"))), m_srt);
        written << QStringLiteral("talk.srt");
    }
    if (ass) {
        QCOMPARE(testsupport::readAll(box.path(folder + QStringLiteral("/talk.ass"))), m_ass);
        written << QStringLiteral("talk.ass");
    }
    // Beside the video the listing holds the video too; in a separate output folder only the
    // subtitles may appear.
    if (folder == QStringLiteral("media"))
        written << QStringLiteral("talk.mp4");
    // The whole listing is compared, so the names need one fixed order, and a stray file left in
    // the folder fails the test.
    written.sort();
    QCOMPARE(jobtest::folderEntries(box.path(folder)), written);
    // With an output folder elsewhere, nothing may be added next to the video.
    if (folder != QStringLiteral("media"))
        QCOMPARE(jobtest::folderEntries(box.media()), QStringList{QStringLiteral("talk.mp4")});

    // One plain line per step, and the files written.
    const QStringList lines = clitest::linesOf(result.err);
    // The lines are compared whole, so the percentages and the video's path as it was given on the
    // command line are part of what is tested.
    for (const char *step : {"extracting the sound track (10%)", "finding the speech (10%)",
                             "recognising the speech (20%)", "writing the subtitles (59%)"})
        QVERIFY2(lines.contains(QStringLiteral("../media/talk.mp4: ") + QString::fromUtf8(step)), qPrintable(result.describe()));
    QStringList paths;
    for (const QString &name : written)
        if (name != QStringLiteral("talk.mp4"))
            paths << box.path(folder + QLatin1Char('/') + name);
    // The sorted names put talk.ass before talk.srt, while the program names the .srt first, so
    // the pair is turned round.
    if (paths.size() == 2)
        paths = QStringList{paths.at(1), paths.at(0)}; // .srt first, as the lines say
    QVERIFY2(lines.contains(QStringLiteral("../media/talk.mp4: wrote ") + paths.join(QStringLiteral(" and "))),
             qPrintable(result.describe()));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// talk.mp4, a text file named broken.mp4, other.mp4: the two videos get
// their subtitles, the broken one is named with the reason, exit 1.
void TestCliGenerate::brokenVideoFailsAloneInABatch()
{
    clitest::Sandbox box;
    QVERIFY(prepare(box));
    QVERIFY(addVideo(box, QStringLiteral("other.mp4")));
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("media/broken.mp4")), "this is a text file, not a video\n"));

    // The broken file stands in the middle, so other.mp4 getting its subtitles shows that the run
    // goes on after a failure.
    const clitest::RunResult result =
        box.run(args({"generate", "../media/talk.mp4", "../media/broken.mp4", "../media/other.mp4"}));
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    QVERIFY(keysHidden(result));
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.srt"))), m_srt);
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/other.srt"))), m_srt);
    // The full listing also shows that no broken.srt was made, not even an empty one.
    QCOMPARE(jobtest::folderEntries(box.media()),
             (QStringList{QStringLiteral("broken.mp4"), QStringLiteral("other.mp4"), QStringLiteral("other.srt"),
                          QStringLiteral("talk.mp4"), QStringLiteral("talk.srt")}));
    // Three segments for each of the two good videos; nothing is sent for the broken one.
    QCOMPARE(m_server->requestCount(), 6);

    // Refused before ffmpeg runs, in plain words; ffmpeg's banner stays out.
    const QStringList failures = clitest::linesOf(result.err).filter(QStringLiteral(": failed: "));
    // Exactly one failure in the whole run. The line opens with the path as given and then quotes
    // the full path.
    QCOMPARE(failures, QStringList{QStringLiteral("../media/broken.mp4: failed: \"%1\" is not a video or audio file")
                                       .arg(box.path(QStringLiteral("media/broken.mp4")))});
    QVERIFY2(!result.err.contains("ffmpeg version"), qPrintable(result.describe()));
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliGenerate::existingOutputsAreKept_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("existing"); // in media/, made before the run
    QTest::addColumn<bool>("overwrite");

    QTest::newRow("srt kept") << QStringList() << QStringLiteral("talk.srt") << false;
    // Only the .ass is in the way, yet the .srt must not be written either: one blocked output
    // fails the video as a whole.
    QTest::newRow("ass of both kept") << args({"--format", "both"}) << QStringLiteral("talk.ass") << false;
    QTest::newRow("srt replaced") << args({"--overwrite"}) << QStringLiteral("talk.srt") << true;
    // Only talk.ass exists before the run, so this replaces one file and creates the other.
    QTest::newRow("both replaced") << args({"--format", "both", "--overwrite"}) << QStringLiteral("talk.ass") << true;
}

// talk.mp4 has an output in the way, other.mp4 has none: without
// --overwrite talk.mp4 fails before any work and other.mp4 goes on.
void TestCliGenerate::existingOutputsAreKept()
{
    QFETCH(QStringList, options);
    QFETCH(QString, existing);
    QFETCH(bool, overwrite);
    clitest::Sandbox box;
    QVERIFY(prepare(box));
    QVERIFY(addVideo(box, QStringLiteral("other.mp4")));
    // Only has to differ from what the program writes; the same bytes serve as the earlier
    // talk.ass, where their format does not matter.
    const QByteArray earlier = "1\n00:00:00,000 --> 00:00:01,000\nmy own work\n\n";
    const QString path = box.path(QStringLiteral("media/") + existing);
    QVERIFY(testsupport::writeAll(path, earlier));

    const clitest::RunResult result =
        box.run(QStringList{QStringLiteral("generate")} + options
                + QStringList{QStringLiteral("../media/talk.mp4"), QStringLiteral("../media/other.mp4")});
    QVERIFY(keysHidden(result));
    const bool both = options.contains(QStringLiteral("both"));
    // Every row's format includes .srt, so other.srt is expected whether talk.mp4 was refused or
    // not.
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/other.srt"))), m_srt);
    if (overwrite) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
        QCOMPARE(testsupport::readAll(path), existing.endsWith(QStringLiteral(".ass")) ? m_ass : m_srt);
        QCOMPARE(m_server->requestCount(), 6);
    } else {
        QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
        QCOMPARE(testsupport::readAll(path), earlier);
        // Nothing of talk.mp4 was done: no request for it, no other file.
        QCOMPARE(m_server->requestCount(), 3);
        // In the "srt kept" row talk.srt is there because the test put it there; in the "ass of
        // both kept" row it must be absent.
        QCOMPARE(QFileInfo::exists(box.path(QStringLiteral("media/talk.srt"))), existing == QStringLiteral("talk.srt"));
        const QStringList failures = clitest::linesOf(result.err).filter(QStringLiteral(": failed: "));
        // The reason has to contain the full path of the file in the way, so the user can tell
        // which output blocked the video.
        QVERIFY2(failures.size() == 1 && failures.first().startsWith(QStringLiteral("../media/talk.mp4: failed: "))
                     && failures.first().contains(path),
                 qPrintable(result.describe()));
    }
    // other.mp4 gets an .ass only when both formats were asked for, so the refusal of talk.mp4
    // does not change the formats of the next video.
    QCOMPARE(QFileInfo::exists(box.path(QStringLiteral("media/other.ass"))), both);
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// The service holds every request; Ctrl+C abandons them, and the run ends
// with 130, no subtitles and no working folder.
void TestCliGenerate::interruptDuringRecognition()
{
    clitest::Sandbox box;
    QVERIFY(prepare(box));
    // Set before the program starts, so that even the first request gets no answer and the run is
    // sure to be waiting when the signal comes.
    m_server->setResponder([](const RecordedRequest &) { return ScriptedReply::holdConnection(); });

    // The test drives the process itself here, because the signal has to be sent while the program
    // is still running.
    QProcess child;
    box.prepare(child, args({"generate", "--format", "both", "../media/talk.mp4"}));
    child.start();
    QVERIFY(child.waitForStarted());
    // A failed check returns from the function at once; this guard then ends the program, which
    // could otherwise wait on the held requests. Being declared after child, it runs before the
    // QProcess is destroyed.
    const auto stopChild = qScopeGuard([&child] {
        // A process id of 0 or below would make kill() signal a whole group of processes, so it is
        // checked first.
        if (child.state() != QProcess::NotRunning && child.processId() > 0) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        }
    });
    // Also stops waiting when the program has ended, so an early exit is reported at once and not
    // after the full 300000 ms, five minutes.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount() > 0 || child.state() == QProcess::NotRunning, 300000);
    // The wait above ends in two ways; this tells them apart, so the signal is sent only to a
    // program that is still running.
    QVERIFY2(child.state() == QProcess::Running, "the program ended before the test could interrupt it");
    QVERIFY(child.processId() > 0);

    QCOMPARE(::kill(pid_t(child.processId()), SIGINT), 0);
    const clitest::RunResult result = clitest::finishRun(child, 300000);
    // 130 is the shell's convention for a run ended by Ctrl+C: 128 plus 2, the number of SIGINT.
    QVERIFY2(result.finished && result.exitCode == 130, qPrintable(result.describe()));
    QVERIFY(keysHidden(result));
    // Both formats were asked for, so a partly written file of either kind would show up here.
    QCOMPARE(jobtest::folderEntries(box.media()), QStringList{QStringLiteral("talk.mp4")});
    QCOMPARE(box.leftInTmp(), QStringList());
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    // The newline in the pattern means that nothing may follow the word on that line, such as a
    // reason.
    QVERIFY2(result.err.contains("talk.mp4: interrupted\n"), qPrintable(result.describe()));
}

void TestCliGenerate::videosWithoutSpeechGetNoFile_data()
{
    QTest::addColumn<bool>("silent");      // else speech at -40 dB
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("settings"); // more lines of the settings file
    QTest::addColumn<bool>("speech");

    QTest::newRow("silence") << true << QStringList() << QByteArray() << false;
    // Normalizing must not raise silence to something that the detector takes for speech.
    QTest::newRow("silence, normalized") << true << args({"--normalize-loudness"}) << QByteArray() << false;
    QTest::newRow("quiet speech") << false << QStringList() << QByteArray() << false;
    // The same video as in the row above, so the option alone makes the difference; the next row
    // gets the same result from the settings file.
    QTest::newRow("quiet speech, --normalize-loudness") << false << args({"--normalize-loudness"}) << QByteArray()
                                                        << true;
    QTest::newRow("quiet speech, normalize_loudness=true") << false << QStringList()
                                                           << QByteArray("normalize_loudness=true\n") << true;
}

// Without keys the speech is still found (the rows keep empty texts); a
// video where none is found gets no file and counts as done.
void TestCliGenerate::videosWithoutSpeechGetNoFile()
{
    QFETCH(bool, silent);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, settings);
    QFETCH(bool, speech);
    clitest::Sandbox box;
    // The address, the keys and the CA file are left empty, so these runs have no service to ask;
    // only extraction and detection are tested.
    QVERIFY(box.isValid() && box.writeSettings(QString(), QString(), QString(), settings));
    const QString name = silent ? QStringLiteral("silence.mp4") : QStringLiteral("lecture.mp4");
    QVERIFY(QFile::copy(silent ? m_silence : m_lecture, box.path(QStringLiteral("media/") + name)));

    const clitest::RunResult result =
        box.run(QStringList{QStringLiteral("generate")} + options + QStringList{QStringLiteral("../media/") + name});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    const QStringList lines = clitest::linesOf(result.err);
    const QString srt = box.path(QStringLiteral("media/") + Workspace::stem(name) + QStringLiteral(".srt"));
    if (speech) {
        QVERIFY2(lines.contains(QStringLiteral("../media/") + name + QStringLiteral(": wrote ") + srt), qPrintable(result.describe()));
        // The rows have times but no recognised text, so the test asks only that the file is not
        // empty.
        QVERIFY(QFileInfo(srt).size() > 0);
    } else {
        QVERIFY2(lines.contains(QStringLiteral("../media/") + name + QStringLiteral(": 未检测到语音 (no speech found); nothing written")),
                 qPrintable(result.describe()));
        QVERIFY(!QFileInfo::exists(srt));
        // The missing speech is the video's result and is said once; it must not appear a second
        // time as a warning.
        QVERIFY2(!result.err.contains("warning: 未检测到语音"), qPrintable(result.describe()));
    }
    QCOMPARE(box.cwdListing(), box.cwdAtStart());
    QCOMPARE(box.leftInTmp(), QStringList());
}

// Two videos of one name in different folders would write one file: the
// later one fails before any work, named as given, whatever --overwrite says.
void TestCliGenerate::oneOutputForTwoVideos()
{
    clitest::Sandbox box;
    QVERIFY(prepare(box));
    QVERIFY(QDir().mkpath(box.path(QStringLiteral("media/b"))));
    QVERIFY(QFile::copy(m_talk, box.path(QStringLiteral("media/b/talk.mp4"))));

    // The output folder is the same for both videos and each is named talk.mp4, so both lead to
    // out/talk.srt. With --overwrite given, the refusal cannot come from the rule about existing
    // files.
    const clitest::RunResult result = box.run(
        args({"generate", "--overwrite", "--output-dir", "../out", "../media/talk.mp4", "../media/b/talk.mp4"}));
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    const QString srt = box.path(QStringLiteral("out/talk.srt"));
    // The first video keeps its output: the refusal of the second neither removes nor changes it.
    QCOMPARE(testsupport::readAll(srt), m_srt);
    QCOMPARE(m_server->requestCount(), 3); // the first video's segments alone
    const QStringList lines = clitest::linesOf(result.err);
    QVERIFY2(lines.contains(QStringLiteral("../media/talk.mp4: wrote ") + srt), qPrintable(result.describe()));
    QVERIFY2(lines.contains(QStringLiteral("../media/b/talk.mp4: failed: %1 would be written by ../media/b/talk.mp4 "
                                           "too, after ../media/talk.mp4 in this run; give them different names or "
                                           "output folders")
                                .arg(srt)),
             qPrintable(result.describe()));
    // No progress line for the second video, which together with the request count shows that its
    // work never began.
    QVERIFY2(!result.err.contains("../media/b/talk.mp4: extracting"), qPrintable(result.describe()));
    QCOMPARE(box.leftInTmp(), QStringList());
}

// An output folder that cannot be made fails the run at once, before any
// video is extracted or sent to the service.
void TestCliGenerate::outputFolderCheckedFirst()
{
    clitest::Sandbox box;
    QVERIFY(prepare(box));
    // talk.mp4 is a file, so no folder can be made below it, whatever rights the user running the
    // test has.
    const QString folder = box.path(QStringLiteral("media/talk.mp4/out"));
    const clitest::RunResult result =
        box.run(args({"generate", "--output-dir", "../media/talk.mp4/out", "../media/talk.mp4"}));
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    // The empty last entry is what follows the final newline, so the list as a whole says that
    // this one line is everything in the error output: no video got as far as a progress line.
    QCOMPARE(clitest::linesOf(result.err),
             (QStringList{QStringLiteral("orvendel-subtitler: cannot create the output folder %1").arg(folder), QString()}));
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(jobtest::folderEntries(box.media()), QStringList{QStringLiteral("talk.mp4")});
    QCOMPARE(box.leftInTmp(), QStringList());
}

// A video whose name ends as an output's would: never written over,
// whatever --overwrite says, and no work is done for it.
void TestCliGenerate::theVideoIsNeverItsOutput()
{
    clitest::Sandbox box;
    QVERIFY(prepare(box));
    // The content is the talk, a real video; only the name ends like a subtitle file, so the
    // refusal must come from the path and not from what is in it.
    QVERIFY(addVideo(box, QStringLiteral("talk.ass")));
    const QByteArray video = testsupport::readAll(box.path(QStringLiteral("media/talk.ass")));
    // With both formats only talk.ass collides with the video, and talk.srt would be free; the
    // listing below shows that it is not written either.
    const clitest::RunResult result =
        box.run(args({"generate", "--format", "both", "--overwrite", "../media/talk.ass"}));
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    const QStringList failures = clitest::linesOf(result.err).filter(QStringLiteral(": failed: "));
    QVERIFY2(failures == QStringList{QStringLiteral("../media/talk.ass: failed: %1 is the video; it is never written over")
                                         .arg(box.path(QStringLiteral("media/talk.ass")))},
             qPrintable(result.describe()));
    // Compared with the bytes read before the run, since a file that merely still exists could
    // have been rewritten.
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.ass"))), video);
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(jobtest::folderEntries(box.media()), (QStringList{QStringLiteral("talk.ass"), QStringLiteral("talk.mp4")}));
    QCOMPARE(box.leftInTmp(), QStringList());
}

// Both outputs onto a full disk: the video fails with the reason, nothing is
// left at 0 bytes, and the run exits 1.
void TestCliGenerate::fullDiskFailsTheVideo()
{
    testsupport::FullDisk disk;
    // A full disk cannot be set up on every machine; the test is then skipped with the reason and
    // does not count as failed.
    if (!disk.isValid())
        QSKIP(qPrintable(disk.whyNot()));
    clitest::Sandbox box;
    QVERIFY(prepare(box));
    const QString out = disk.filePath(QStringLiteral("out"));
    // Made while there is still room: on a full disk making the folder could fail by itself, and
    // the run would then end on that and never reach the writing.
    QVERIFY(QDir().mkpath(out));
    QVERIFY(disk.fill());

    const clitest::RunResult result =
        box.run({QStringLiteral("generate"), QStringLiteral("--format"), QStringLiteral("both"),
                 QStringLiteral("--output-dir"), out, QStringLiteral("../media/talk.mp4")});
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    // Both files were asked for, but the reason names the .srt, the first of the two.
    QVERIFY2(clitest::linesOf(result.err)
                 .contains(QStringLiteral("../media/talk.mp4: failed: cannot write %1/talk.srt: No space left on device")
                               .arg(out)),
             qPrintable(result.describe()));
    // Hidden entries are listed too, so a temporary file with a leading dot would also be found.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliGenerate::theAudioTrackIsSaid_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line"); // %1: the .srt file

    // The silent Chinese track comes first, the spoken English one is flagged.
    QTest::newRow("the default-flagged track") << QStringList() << 0
                                               << QStringLiteral("../media/bilingual.mp4: wrote %1 from audio track 2 of 2 (eng)");
    // Exit code 0: a chosen track without speech counts as done, just like a silent video.
    QTest::newRow("--audio-track 1") << args({"--audio-track", "1"}) << 0
                                     << QStringLiteral("../media/bilingual.mp4: 未检测到语音 (no speech found in audio track 1 "
                                                       "of 2 (chi)); nothing written");
    // A track number past the last one is a failure of the video, so the exit code is 1, unlike a
    // track that exists but is silent.
    QTest::newRow("--audio-track 3") << args({"--audio-track=3"}) << 1
                                     << QStringLiteral("../media/bilingual.mp4: failed: no audio track 3: the video has 2 audio "
                                                       "tracks");
}

void TestCliGenerate::theAudioTrackIsSaid()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    clitest::Sandbox box;
    // prepare is not called, so there are no settings and no keys; the choice of the track and the
    // writing of the file do not depend on the service.
    QVERIFY(box.isValid());
    QVERIFY(QFile::copy(m_bilingual, box.path(QStringLiteral("media/bilingual.mp4"))));

    const clitest::RunResult result = box.run(QStringList{QStringLiteral("generate")} + options
                                              + QStringList{QStringLiteral("../media/bilingual.mp4")});
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.describe()));
    const QString srt = box.path(QStringLiteral("media/bilingual.srt"));
    // Two of the lines have no %1; arg() then returns the text unchanged and only logs a warning.
    QVERIFY2(clitest::linesOf(result.err).contains(line.arg(srt)), qPrintable(result.describe()));
    // The expected line doubles as the flag for the file: only a line with "wrote" in it goes with
    // an .srt on disk.
    QCOMPARE(QFileInfo::exists(srt), line.contains(QStringLiteral("wrote")));
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliGenerate::timingChoosesTheRows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("settings"); // more lines of the settings file
    QTest::addColumn<bool>("precise");

    QTest::newRow("whole seconds by default") << QStringList() << QByteArray() << false;
    QTest::newRow("--timing precise") << args({"--timing", "precise"}) << QByteArray() << true;
    QTest::newRow("subtitle_timing=precise") << QStringList() << QByteArray("subtitle_timing=precise\n") << true;
    QTest::newRow("--timing seconds over subtitle_timing=precise")
        << args({"--timing=seconds"}) << QByteArray("subtitle_timing=precise\n") << false;
    // The setting is spelled with a capital letter here, and the option still decides.
    QTest::newRow("--timing precise over subtitle_timing=seconds")
        << args({"--timing=precise"}) << QByteArray("subtitle_timing=Seconds\n") << true;
}

// The rows of precise timing are the segments' times to the hundredth, in
// both files; whole seconds give the files of the window's job unchanged.
void TestCliGenerate::timingChoosesTheRows()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, settings);
    QFETCH(bool, precise);
    clitest::Sandbox box;
    QVERIFY(prepare(box, settings));

    const clitest::RunResult result = box.run(QStringList{QStringLiteral("generate"), QStringLiteral("--format"),
                                                          QStringLiteral("both")}
                                              + options + QStringList{QStringLiteral("../media/talk.mp4")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // The two expected files differ, as initTestCase made sure, so a run that ignored the option
    // or the setting fails here.
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.srt"))), precise ? m_preciseSrt : m_srt);
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.ass"))), precise ? m_preciseAss : m_ass);
}

void TestCliGenerate::correctionsOfTheTexts_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("settings"); // more lines of the settings file
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("said"); // what ends the video's line after the files

    // The list's rules are for what the service recognises; the script
    // comes after them.
    QTest::newRow("replace_list, from the settings file's folder, then output_script")
        << QStringList() << QByteArray("replace_list=lists/fixes.txt\noutput_script=s2t\n")
        << QStringList{QStringLiteral("各位好"), QStringLiteral("今天我們來聊聊【字幕】怎麼做"), QStringLiteral("謝謝")}
        << QStringLiteral("; 2 replacements from fixes.txt");
    // Both settings are overridden: 大家 stays, as fixes.txt is not used. The third text shows the
    // order of the steps: 谢谢 becomes 多谢 by the list and then 多謝 by the script. With the script
    // first it would be 謝謝, which the rule does not match.
    QTest::newRow("--replace-list and --script over the settings")
        << args({"--replace-list=../lists/other.txt", "--script", "s2hk"})
        << QByteArray("replace_list=lists/fixes.txt\noutput_script=t2s\n")
        << QStringList{QStringLiteral("大家好"), QStringLiteral("今天我們來聊聊字幕怎麼做"), QStringLiteral("多謝")}
        << QStringLiteral("; 1 replacement from other.txt");
}

// The recognised texts are corrected before both files are written, and the
// video's line says how many replacements were made.
void TestCliGenerate::correctionsOfTheTexts()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, texts);
    QFETCH(QString, said);
    clitest::Sandbox box;
    QVERIFY(prepare(box, settings));
    QVERIFY(QDir().mkpath(box.path(QStringLiteral("lists"))));
    // The file holds \1, the text caught by the parentheses, so 字幕 becomes 【字幕】. Each rule matches
    // once in the talk, 大家 in the first text and 字幕 in the second, which gives the "2
    // replacements" of the message.
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("lists/fixes.txt")), "大家=>各位\nre:(字幕)=>【\\1】\n"));
    // Opens with a comment line, which must be passed over and not be taken for a rule.
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("lists/other.txt")), "# 另一个表\n谢谢=>多谢\n"));

    const clitest::RunResult result = box.run(QStringList{QStringLiteral("generate"), QStringLiteral("--format"),
                                                          QStringLiteral("both")}
                                              + options + QStringList{QStringLiteral("../media/talk.mp4")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // Built from the corrected texts with the unchanged segment times, so the rows are cut and
    // timed by the text after its correction, not by what the service sent.
    const jobtest::GeneratedDocument expected =
        jobtest::expectedGeneration(m_segments.times, texts, QStringLiteral("Arial"), 0, true);
    QCOMPARE(QString::fromUtf8(testsupport::readAll(box.path(QStringLiteral("media/talk.ass")))), expected.document);
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/talk.srt"))), SubRip::document(expected.rows));
    const QString written = QStringLiteral("../media/talk.mp4: wrote %1 and %2")
                                .arg(box.path(QStringLiteral("media/talk.srt")), box.path(QStringLiteral("media/talk.ass")));
    // The whole line has to match, so the count and the list's name must follow directly after the
    // two paths.
    QVERIFY2(clitest::linesOf(result.err).contains(written + said), qPrintable(result.describe()));
}

// A bad rule is said with its file and line before any video is worked on.
void TestCliGenerate::badReplaceListStopsBeforeAnyWork()
{
    clitest::Sandbox box;
    QVERIFY(prepare(box, "replace_list=fixes.txt\n"));
    QVERIFY(testsupport::writeAll(box.path(QStringLiteral("fixes.txt")), "大家=>各位\nre:(字幕=>x\n"));
    const clitest::RunResult result = box.run(args({"generate", "../media/talk.mp4"}));
    QCOMPARE(result.exitCode, 1);
    // The pattern is what follows "re:", that is (字幕 with three characters, so character 4 is the
    // place just past its end. The message carries no video's path, and the empty last entry shows
    // that nothing else was said.
    QCOMPARE(clitest::linesOf(result.err),
             (QStringList{QStringLiteral("orvendel-subtitler: %1, line 2: the regular expression \"(字幕\" is invalid: missing "
                                         "closing parenthesis (at character 4)")
                              .arg(box.path(QStringLiteral("fixes.txt"))),
                          QString()}));
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(jobtest::folderEntries(box.media()), QStringList{QStringLiteral("talk.mp4")});
}

void TestCliGenerate::lineLengthCutsThePreciseRows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("cut");

    QTest::newRow("--max-line-characters 8") << args({"--timing", "precise", "--max-line-characters", "8"}) << QByteArray()
                                             << true;
    QTest::newRow("max_line_characters=8") << args({"--timing", "precise"}) << QByteArray("max_line_characters=8\n")
                                           << true;
    // 40 is more than the longest text of the talk, so the result is the plain precise file; had
    // the 8 of the setting won, the second text would be cut.
    QTest::newRow("the option over the setting")
        << args({"--timing", "precise", "--max-line-characters=40"}) << QByteArray("max_line_characters=8\n") << false;
    // Without precise timing the option must change nothing: the rows stay those of m_srt, cut
    // after ten characters.
    QTest::newRow("whole seconds keep their ten characters")
        << args({"--max-line-characters", "8"}) << QByteArray() << false;
}

// A line of eight characters cuts the second text of the talk into two
// rows that share its segment; whole seconds cut as they always did.
void TestCliGenerate::lineLengthCutsThePreciseRows()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, settings);
    QFETCH(bool, cut);
    clitest::Sandbox box;
    QVERIFY(prepare(box, settings));

    const clitest::RunResult result =
        box.run(QStringList{QStringLiteral("generate")} + options + QStringList{QStringLiteral("../media/talk.mp4")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    const QByteArray written = testsupport::readAll(box.path(QStringLiteral("media/talk.srt")));
    if (!cut) {
        // Looks for "precise" as a word of its own among the options; a row that spelled it
        // --timing=precise would not be recognised here.
        QCOMPARE(written, options.contains(QStringLiteral("precise")) ? m_preciseSrt : m_srt);
        return;
    }
    const SubtitleRows rows = SubRip::parse(written, QStringLiteral("talk.srt"));
    // The first and third texts fit on one row each and the second takes two: 1 + 2 + 1.
    QCOMPARE(rows.size(), 4);
    QString joined;
    for (const SubtitleRow &row : rows) {
        // size() counts UTF-16 units, and each of the characters in these texts takes one, so it
        // equals the number of characters.
        QVERIFY2(row.text.size() <= 8, qPrintable(row.text));
        joined += row.text;
    }
    // The space that stands for the comma may fall away where the row is cut, so spaces are left
    // out on both sides; apart from them no character may be lost, doubled or moved.
    QCOMPARE(joined.remove(QLatin1Char(' ')), shownPrecise.join(QString()).remove(QLatin1Char(' ')));
    const SubtitleRows whole = SubRip::parse(m_preciseSrt, QStringLiteral("talk.srt"));
    // Row 1 of the uncut file became rows 1 and 2 here. The first part starts where the whole row
    // started, the second ends where it ended, and they meet without a gap or an overlap.
    QCOMPARE(rows.at(1).start_time, whole.at(1).start_time);
    QCOMPARE(rows.at(1).end_time, rows.at(2).start_time);
    QCOMPARE(rows.at(2).end_time, whole.at(1).end_time);
}

// Runs on a QCoreApplication, so the test needs no display; the program under test is a separate
// process.
QTEST_GUILESS_MAIN(TestCliGenerate)
#include "tst_cligenerate.moc"
