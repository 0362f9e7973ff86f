// The generation job end to end: a spoken video made by the test goes through
// the real ffmpeg, the real voice detector and a scripted recognition server
// on 127.0.0.1 whose certificate the client verifies, into 字幕/final.ass and
// the rows for the table.

#include "generationjob.h"
#include "httpstestserver.h"
#include "jobharness.h"

#include "assdocument.h"
#include "fixtures.h"
#include "timeline.h"
#include "transcoder.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>
#include <algorithm>
#include <cmath>

using testsupport::HttpsTestServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

// Needed before ScriptedReply can be a column in failingServiceLeavesTextsEmpty_data, since QtTest
// stores column values in a QVariant.
Q_DECLARE_METATYPE(testsupport::ScriptedReply)

namespace {

// Both keys are 32 lower-case hexadecimal characters. The rows of
// malformedSettingsStopBeforeAnything_data are made by damaging these, and the same test searches
// messages for their first eight characters, so the two keys must keep different beginnings.
const QString appKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString secretKey = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString font = QStringLiteral("WenQuanYi Zen Hei");
// These strings go into the snapshot as they are, and the tests compare the mode with karaokeMode
// to choose the expected form of the document.
const QString karaokeMode = QStringLiteral("卡拉OK模式");
const QString plainMode = QStringLiteral("普通模式");

// What the scripted service answers for segment k, and what the document
// shows for it.
const QStringList replies = {
    QStringLiteral("大家好。"),
    QStringLiteral("今天我们来聊聊字幕，怎么做。"),
    QStringLiteral("谢谢。"),
};
// Index k is the segment's number, so the order must match replies. The marks are gone, inside and
// at the end: the second reply keeps its 12 characters and loses the comma and the full stop.
const QStringList shown = {
    QStringLiteral("大家好"),
    QStringLiteral("今天我们来聊聊字幕怎么做"),
    QStringLiteral("谢谢"),
};
// The same with precise times: the comma inside a row is a space, the marks
// at its end go, and the second text fits on a line of 16.
const QStringList shownPrecise = {
    QStringLiteral("大家好"),
    QStringLiteral("今天我们来聊聊字幕 怎么做"),
    QStringLiteral("谢谢"),
};

QByteArray textReply(const QString &text)
{
    return R"({"code":"10000","result":{"content":[{"text":")" + text.toUtf8() + R"(","confidence":0.9}]}})";
}

// The segment whose file holds exactly these bytes, or -1.
int segmentOf(const QByteArray &body)
{
    // The folder is read at the moment of the call, so this works while the job is running and
    // afterwards, as long as the segment files stay on disk. The number comes from the file name:
    // 2.wav gives 2.
    const QString folder = Workspace::newWavName();
    for (const QString &name : jobtest::folderEntries(folder)) {
        if (testsupport::readAll(folder + QLatin1Char('/') + name) == body)
            return QFileInfo(name).completeBaseName().toInt();
    }
    return -1;
}

// Font, mode and the spacing of 3 are what the tests pass on to the functions that build the
// expected document, so a change here has to be made there too.
ControlSnapshot snapshotFor(const QString &video, const QString &mode)
{
    ControlSnapshot snapshot;
    snapshot.filename = video;
    snapshot.fontx = font;
    snapshot.ifkaraok = mode;
    snapshot.zijianju = 3;
    // Colour, size and position belong to the burn-in; the generated
    // document must not take them.
    snapshot.pricolor0 = QStringLiteral("字幕颜色-红色");
    snapshot.alignment0 = QStringLiteral("字幕位置-上");
    snapshot.zitisize = 40;
    return snapshot;
}

// The progress of a run over n segments: 10, 20, the transcription's
// 20 + 40/n steps (each the whole part of the running sum's whole part plus
// one step), 80, 100.
QStringList progressFor(int n)
{
    // For three segments a step is 13.33. The values are floor(20 + 13.33) = 33, floor(33 + 13.33)
    // = 46 and floor(46 + 13.33) = 59. The running sum itself keeps its fraction; only the copy
    // used for display is cut before the step is added, which is why the last value is 59 and not
    // 60.
    QStringList values{QStringLiteral("10"), QStringLiteral("20")};
    double sum = 20;
    for (int i = 0; i < n; ++i) {
        // Written as 40 times 1/n, not 40/n: the two can differ in the last bit of a double, and
        // floor would turn that into a different whole number.
        const double step = 40.0 * (1.0 / n);
        values << QString::number(int(std::floor(std::floor(sum) + step)));
        sum += step;
    }
    return values << QStringLiteral("80") << QStringLiteral("100");
}

// Turns the outcome into text: empty for success, otherwise the words of the exception. The
// GenerationResult is dropped, so tests that look at it call producttextmain themselves.
QString runJob(GenerationJob &job, const ControlSnapshot &snapshot, const JobOutlet &outlet)
{
    try {
        job.producttextmain(snapshot, outlet);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

// The videos and certificates are made once in initTestCase and only read afterwards. init gives
// each data row a new server, and each test creates its own WorkDir before it touches the
// Workspace folders, so files and request counts do not carry over from one row to the next. The
// expected documents are built from segment times read back from the extracted sound track,
// because the detector's exact edges are not known beforehand.
class TestGenerationJob : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void spokenVideoBecomesDocumentAndRows_data();
    void spokenVideoBecomesDocumentAndRows();
    void preciseRowsFollowTheSegments_data();
    void preciseRowsFollowTheSegments();
    void preciseRowsMeetThePausesInsideASegment_data();
    void preciseRowsMeetThePausesInsideASegment();
    void correctionsApplyToTheRecognisedTexts_data();
    void correctionsApplyToTheRecognisedTexts();
    void badCorrectionsStopBeforeAnything_data();
    void badCorrectionsStopBeforeAnything();
    void malformedSettingsStopBeforeAnything_data();
    void malformedSettingsStopBeforeAnything();
    void withoutCredentialsTimesStayEmpty_data();
    void withoutCredentialsTimesStayEmpty();
    void unreadableVideoStopsAtTen_data();
    void unreadableVideoStopsAtTen();
    void silentVideoFindsNoSpeech();
    void failingServiceLeavesTextsEmpty_data();
    void failingServiceLeavesTextsEmpty();
    void secondVideoShowsOnlyItsOwnTexts();
    void textsAndFontNamesStayData();
    void cancelDuringExtraction();
    void cancelDuringRecognition();

private:
    RecognitionSetup recognition(bool trustTestCa = true) const;

    QTemporaryDir m_fixtures;
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_certificates;
    std::unique_ptr<HttpsTestServer> m_server;
    // Three spoken phrases with gaps between them, which the tests expect to become exactly three
    // segments.
    jobtest::SpokenVideo m_threePhrases;
    jobtest::SpokenVideo m_onePhrase;
    // Two phrases with a pause too short to end the segment, so the detector gives one segment
    // with a pause inside.
    jobtest::SpokenVideo m_pausing;
    // This video has a sound track without speech, while m_soundless has no sound track at all.
    // The first is a normal run that finds nothing, the second an error.
    QString m_silent;
    QString m_soundless;
    // A plain text file whose name ends in .mp4, to show that the content decides and not the
    // name.
    QString m_text;
};

void TestGenerationJob::initTestCase()
{
    // Has to come before the first job, because the proxy settings are read from the environment
    // of this process.
    jobtest::keepClientOnLoopback();

    // When a check in initTestCase fails, QtTest skips the test functions, so none of them runs on
    // an incomplete set of videos.
    QVERIFY(m_fixtures.isValid() && m_pki.isValid());
    m_certificates = testsupport::makeTestCertificates(m_pki.path(), QStringLiteral("Subtitler Job Test Authority"));
    QVERIFY(m_certificates.isValid());

    m_threePhrases = jobtest::makeTalkVideo(m_fixtures.path());
    QVERIFY(m_threePhrases.ok);
    // The name matters: the sound track is named after the video, and
    // secondVideoShowsOnlyItsOwnTexts looks for short.wav.
    m_onePhrase = jobtest::makeSpokenVideo(m_fixtures.path(), QStringLiteral("short.mp4"),
                                           {QStringLiteral("Good morning to you all.")}, 1.0, 1.5);
    QVERIFY(m_onePhrase.ok);
    m_pausing = jobtest::makePausingVideo(m_fixtures.path());
    QVERIFY(m_pausing.ok);
    m_silent = m_fixtures.filePath(QStringLiteral("quiet.mp4"));
    QVERIFY(jobtest::makeSilentVideo(m_silent, 3));
    m_soundless = m_fixtures.filePath(QStringLiteral("soundless.mp4"));
    QVERIFY(testsupport::makeTestVideo(m_soundless, 2, false));
    m_text = m_fixtures.filePath(QStringLiteral("x.mp4"));
    QVERIFY(testsupport::writeAll(m_text, "this is a text file, not a video\n"));
}

void TestGenerationJob::init()
{
    // A new server starts with no requests counted, which the exact counts in the tests depend on.
    // Its address is new as well, so recognition() has to be called after this.
    m_server = std::make_unique<HttpsTestServer>(m_certificates);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
    // The answer is chosen by the bytes received and not by the order of arrival, because segments
    // may reach the service in any order. Tests that need other answers replace this responder
    // before they run the job.
    m_server->setResponder([](const RecordedRequest &request) {
        const int k = segmentOf(request.body);
        if (k < 0)
            return ScriptedReply::page(400, "no such segment");
        // A fourth segment, number 3, would get the text 第3段。, so an unexpected cut shows up as a
        // wrong text in the comparison instead of an index out of range.
        return ScriptedReply::json(textReply(replies.value(k, QStringLiteral("第%1段。").arg(k))));
    });
}

void TestGenerationJob::cleanup()
{
    m_server.reset();
}

// Uses the server of the current row, so it is valid only between init() and cleanup(). Without
// the authority's file the client has no reason to accept the test certificate, and its requests
// never get past the handshake.
RecognitionSetup TestGenerationJob::recognition(bool trustTestCa) const
{
    RecognitionSetup setup;
    setup.asr_host = m_server->hostAndPort();
    setup.asr_credentials = QStringList{appKey + QLatin1Char(':') + secretKey};
    if (trustTestCa)
        setup.asr_ca_file = m_certificates.caFile;
    return setup;
}

void TestGenerationJob::spokenVideoBecomesDocumentAndRows_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("realWaits");

    QTest::newRow("karaoke, waits recorded") << karaokeMode << false;
    // This row really sleeps what the other only records: three waits of 200 ms and two of 1000
    // ms.
    QTest::newRow("plain, waits slept") << plainMode << true;
}

void TestGenerationJob::spokenVideoBecomesDocumentAndRows()
{
    QFETCH(QString, mode);
    QFETCH(bool, realWaits);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    // The wait log writes into the recorder's journal, so waits, progress and rows stand in one
    // list in the order they happened. The check of the last five entries below needs that common
    // order.
    jobtest::WaitLog waits(jobtest::journalInto(recorder, realWaits ? realSleeper() : Sleeper()));
    GenerationJob job(transcoder, recognition(), waits.sleeper());
    const QString failure = runJob(job, snapshotFor(m_threePhrases.video, mode), recorder.outlet());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The sound track is named after the video; the timestamps file is gone.
    const QString wav = Workspace::newDirName() + QStringLiteral("/talk.wav");
    // The folder listing proves two things at once: the sound track has its expected name, and
    // nothing else was left beside it.
    QCOMPARE(jobtest::folderEntries(Workspace::newDirName()), QStringList{QStringLiteral("talk.wav")});
    QVERIFY(!QFileInfo::exists(Workspace::timestampsPath()));

    // One segment per phrase, each where the phrase is spoken.
    const QList<double> times = jobtest::segmentTimes(wav);
    // The list is flat: the start of segment k is at 2k and its end at 2k + 1, so three segments
    // give six numbers.
    QCOMPARE(times.size(), 6);
    for (int k = 0; k < 3; ++k) {
        // The middle of the phrase is compared, because the detector may begin or end a segment a
        // little away from where the speech was placed.
        const double middle = (m_threePhrases.spans.at(k).first + m_threePhrases.spans.at(k).second) / 2;
        QVERIFY2(times.at(2 * k) < middle && middle < times.at(2 * k + 1),
                 qPrintable(QStringLiteral("phrase %1 at %2 s is outside its segment").arg(k).arg(middle)));
    }
    QCOMPARE(jobtest::folderEntries(Workspace::newWavName()),
             (QStringList{QStringLiteral("0.wav"), QStringLiteral("1.wav"), QStringLiteral("2.wav")}));

    // Every segment went to the service once, under the test's trust.
    QCOMPARE(m_server->requestCount(), 3);
    QList<int> asked;
    for (const RecordedRequest &request : m_server->requests())
        asked << segmentOf(request.body);
    // The requests may arrive in any order, so the numbers are sorted before they are compared.
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked, (QList<int>{0, 1, 2}));

    QCOMPARE(recorder.progress(), (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("33"),
                                               QStringLiteral("46"), QStringLiteral("59"), QStringLiteral("80"),
                                               QStringLiteral("100")}));
    // The list above is written out by hand and confirms progressFor, which other tests use alone
    // for other numbers of segments.
    QCOMPARE(recorder.progress(), progressFor(3));
    QCOMPARE(waits.count(200), 3);
    QCOMPARE(waits.count(1000), 2);
    // One wait of 200 ms per segment and two of one second make five, so the total rules out waits
    // of any other length, such as those between retries.
    QCOMPARE(waits.waits().size(), 5);
    const QStringList journal = recorder.journal();
    // Without five entries the position passed to mid() would be negative, and the comparison
    // below would say little about the cause.
    QVERIFY(journal.size() >= 5);
    QCOMPARE(journal.mid(journal.size() - 5),
             (QStringList{QStringLiteral("wait 1000"), QStringLiteral("progress 80"), QStringLiteral("rows 6"),
                          QStringLiteral("wait 1000"), QStringLiteral("progress 100")}));
    QVERIFY(recorder.notices().isEmpty());

    // The document: the generation style whatever the burn-in controls say,
    // one line per timeline entry, the long text in two timed pieces.
    const SplitLists lists = splitlist(times);
    const Timeline timeline = maketimeline(lists.voicelist, lists.nulllist);
    QCOMPARE(timeline.size(), 5);
    // Five timeline entries become six rows, since the second text is cut in two. The expected
    // document and rows are computed from the measured times, so the whole file can be compared
    // character by character.
    const jobtest::GeneratedDocument expected =
        jobtest::expectedGeneration(times, shown, font, 3, mode == karaokeMode);
    const QString document = QString::fromUtf8(testsupport::readAll(Workspace::finalAssPath()));
    QCOMPARE(document, expected.document);
    QCOMPARE(jobtest::folderEntries(Workspace::newAssName()), QStringList{QStringLiteral("final.ass")});

    // The rows handed to the table are the document's lines, read back.
    QCOMPARE(recorder.rowsSent().size(), 1);
    const SubtitleRows rows = recorder.rowsSent().first();
    // Reading the file back must give the same rows that went to the table. Comparing with the
    // expected rows as well excludes the case where both are wrong in the same way.
    QCOMPARE(rows, AssDocument::readassfile(Workspace::finalAssPath()));
    QCOMPARE(rows, expected.rows);
    // With this timing the first row begins at zero even though the phrase is spoken later in the
    // video.
    QCOMPARE(rows.first().start_time, QStringLiteral("00:00:00.00"));
    QCOMPARE(rows.first().text, QStringLiteral("大家好"));
}

void TestGenerationJob::preciseRowsFollowTheSegments_data()
{
    QTest::addColumn<QString>("mode");

    QTest::newRow("karaoke") << karaokeMode;
    QTest::newRow("plain") << plainMode;
}

void TestGenerationJob::preciseRowsFollowTheSegments()
{
    QFETCH(QString, mode);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits;
    // Differs from the test above by the precise timing, so the same video gives three rows here
    // where the other test gets six.
    GenerationJob job(transcoder, recognition(), waits.sleeper(), SoundChoice{}, SubtitleTiming::Precise);
    GenerationResult result;
    // producttextmain is called directly, not through runJob, because the result is examined
    // below. QFAIL returns from the function, so nothing after it sees an empty result.
    try {
        result = job.producttextmain(snapshotFor(m_threePhrases.video, mode), recorder.outlet());
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    QCOMPARE(recorder.progress(), progressFor(3));
    QCOMPARE(m_server->requestCount(), 3);

    // The segments read back from the same sound track: each at least 0.3 s
    // long and far from the next, so the rounding alone sets the times.
    const QList<double> times = jobtest::segmentTimes(Workspace::newDirName() + QStringLiteral("/talk.wav"));
    QCOMPARE(times.size(), 6);
    // These are conditions on the test video, not on the job. If the detector ever cut it
    // differently, the test fails here, where the cause is plain, and not in the comparison of
    // times. For k = 0 there is no earlier segment, so the second check is skipped before it could
    // read index -1.
    for (int k = 0; k < 3; ++k) {
        QVERIFY(times.at(2 * k + 1) - times.at(2 * k) >= 0.3);
        QVERIFY(k == 0 || times.at(2 * k) - times.at(2 * k - 1) > 0.5);
    }
    // The same speech handed back with the track, for the waveform.
    QCOMPARE(result.wav, Workspace::newDirName() + QStringLiteral("/talk.wav"));
    QCOMPARE(int(result.heard.size()), 3);
    // The pairs are compared exactly: the job and segmentTimes work on the same file, so even the
    // last digits have to agree.
    for (int k = 0; k < 3; ++k)
        QCOMPARE(result.heard[std::size_t(k)], std::make_pair(times.at(2 * k), times.at(2 * k + 1)));

    // One row per segment, each text fitting on a line; no gap rows.
    QCOMPARE(recorder.rowsSent().size(), 1);
    const SubtitleRows rows = recorder.rowsSent().first();
    QCOMPARE(rows.size(), 3);
    QVERIFY(result.rows == rows); // the command line writes them from the result
    // The flag of centisOf is false for starts and true for ends, here and in
    // preciseRowsMeetThePausesInsideASegment. Exchanging the two would move an edge to the
    // neighbouring hundredth of a second.
    const auto down = [&times](int i) { return jobtest::centiText(jobtest::centisOf(times.at(i), false)); };
    const auto up = [&times](int i) { return jobtest::centiText(jobtest::centisOf(times.at(i), true)); };
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(rows.at(k).start_time, down(2 * k));
        QCOMPARE(rows.at(k).end_time, up(2 * k + 1));
    }

    const jobtest::GeneratedDocument expected =
        jobtest::expectedPreciseGeneration(times, shownPrecise, font, 3, mode == karaokeMode);
    // The second text has 9 characters, a space and 3 more, 13 in all, which is within 16. It
    // therefore stays on one row, where the other timing cuts it.
    QCOMPARE(rows, expected.rows);
    QCOMPARE(QString::fromUtf8(testsupport::readAll(Workspace::finalAssPath())), expected.document);
    QCOMPARE(rows, AssDocument::readassfile(Workspace::finalAssPath()));
}

void TestGenerationJob::correctionsApplyToTheRecognisedTexts_data()
{
    QTest::addColumn<QByteArray>("list"); // none: no list
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("replacements"); // -1: none said

    // The third rule matches only because the first has run: 大家好 becomes 各位好 and then 各位晚上好. With
    // one hit for 字幕, put back by \1 inside the brackets, and one for 谢谢, the count is 4. The line
    // beginning with # is not a rule.
    QTest::newRow("a replace list, rules in order, a reference")
        << QByteArray("# 识别常错的词\n大家=>各位\nre:(字幕)=>【\\1】\n各位好=>各位晚上好\n谢谢=>多谢\n") << QString()
        << QStringList{QStringLiteral("各位晚上好"), QStringLiteral("今天我们来聊聊【字幕】怎么做"), QStringLiteral("多谢")} << 4;
    // A list without a hit reports 0 and leaves the texts alone. That differs from having no list,
    // for which nothing is reported and the column holds -1.
    QTest::newRow("a list that finds nothing") << QByteArray("京动=>京东\n") << QString() << shown << 0;
    QTest::newRow("to Traditional") << QByteArray() << QStringLiteral("s2t")
                                    << QStringList{QStringLiteral("大家好"), QStringLiteral("今天我們來聊聊字幕怎麼做"), QStringLiteral("謝謝")}
                                    << -1;
    // The rules are written for what the service recognises.
    QTest::newRow("a list, then Taiwan's script")
        << QByteArray("谢谢=>多谢\n") << QStringLiteral("s2twp")
        << QStringList{QStringLiteral("大家好"), QStringLiteral("今天我們來聊聊字幕怎麼做"), QStringLiteral("多謝")} << 1;
}

// The list's rules go over the recognised texts before the document is
// written, so that the document, its long lines' pieces and the rows agree.
void TestGenerationJob::correctionsApplyToTheRecognisedTexts()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, script);
    QFETCH(QStringList, texts);
    QFETCH(int, replacements);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    TextCorrections corrections;
    corrections.output_script = script;
    // A null QByteArray means that no list is configured; an empty but non-null one would still be
    // written to disk and used.
    if (!list.isNull()) {
        corrections.replace_list = dir.filePath(QStringLiteral("替换表.txt"));
        QVERIFY(testsupport::writeAll(corrections.replace_list, list));
    }

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits;
    // The list goes first and the script conversion second. In the last row the rule is written
    // with 谢谢; after a conversion the text would read 謝謝 and the rule would find nothing, so 多謝
    // and a count of 1 prove the order.
    GenerationJob job(transcoder, recognition(), waits.sleeper(), SoundChoice{}, SubtitleTiming::Seconds, corrections);
    GenerationResult result;
    try {
        result = job.producttextmain(snapshotFor(m_threePhrases.video, karaokeMode), recorder.outlet());
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    // The number is optional in the result. It is absent when no list was given, and value_or
    // turns that into the -1 of the data rows.
    QCOMPARE(result.replacements.value_or(-1), replacements);
    // The expected document is built from the corrected texts, so a correction made only in the
    // rows, or only after the long line was cut, would show as a difference.
    const jobtest::GeneratedDocument expected = jobtest::expectedGeneration(
        jobtest::segmentTimes(Workspace::newDirName() + QStringLiteral("/talk.wav")), texts, font, 3, true);
    QCOMPARE(QString::fromUtf8(testsupport::readAll(Workspace::finalAssPath())), expected.document);
    QCOMPARE(recorder.rowsSent().size(), 1);
    QCOMPARE(recorder.rowsSent().first(), expected.rows);
    // The result carries the bytes of the document as well, and they must be the same as in the
    // file.
    QCOMPARE(QString::fromUtf8(result.document), expected.document);
    // The notice is given the full path of the list but shows only the file name.
    if (replacements >= 0)
        QCOMPARE(replacementsnotice(corrections.replace_list, replacements),
                 QStringLiteral("替换表 替换表.txt：替换了 %1 处").arg(replacements));
}

// The path of the list is not known until the test has made its folder, so %1 holds its place. The
// test also uses the presence of %1 to tell whether the list or the conversion is at fault.
void TestGenerationJob::badCorrectionsStopBeforeAnything_data()
{
    QTest::addColumn<QByteArray>("list"); // none: a list that is not there
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("failure"); // %1: the list's path

    QTest::newRow("a rule without =>") << QByteArray("大家=>各位\n谢谢 多谢\n") << QString()
                                       << QStringLiteral("%1, line 2: no \"=>\" in \"谢谢 多谢\": write a rule as 错词=>正词");
    // The expression is what stands between re: and =>, here the three characters [a-. Character 4
    // is the place just after them, where the closing bracket was still missing.
    QTest::newRow("an invalid regular expression")
        << QByteArray("re:[a-=>b\n") << QString()
        << QStringLiteral("%1, line 1: the regular expression \"[a-\" is invalid: missing terminating ] for character class (at "
                          "character 4)");
    QTest::newRow("no such list") << QByteArray() << QString() << QStringLiteral("cannot read %1: No such file or directory");
    QTest::newRow("no such conversion") << QByteArray() << QStringLiteral("s2x")
                                        << QStringLiteral("unknown conversion \"s2x\": choose one of s2t, t2s, s2tw, tw2s, s2hk, hk2s, "
                                                          "s2twp, tw2sp");
}

// A list or conversion that cannot be used fails the job before it touches
// the working folders or the service.
void TestGenerationJob::badCorrectionsStopBeforeAnything()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, script);
    QFETCH(QString, failure);
    testsupport::WorkDir dir;
    // Creates the working folders and puts a document in place as an earlier job would have left
    // it. It must be unchanged at the end, which shows that the corrections are read before the
    // folders are emptied.
    Workspace::resetworkspace();
    QVERIFY(testsupport::writeAll(Workspace::finalAssPath(), "[Script Info]\n"));
    TextCorrections corrections;
    corrections.output_script = script;
    // Three cases are separated here: a bad conversion with no list at all, a list with bad
    // content, and a path to a list that is never written. Only the last two set replace_list.
    if (!failure.contains(QLatin1String("%1")) && list.isNull()) {
        // the conversion alone is at fault
    } else {
        corrections.replace_list = dir.filePath(QStringLiteral("fixes.txt"));
        if (!list.isNull())
            QVERIFY(testsupport::writeAll(corrections.replace_list, list));
    }

    Transcoder transcoder;
    jobtest::WaitLog waits;
    GenerationJob job(transcoder, recognition(), waits.sleeper(), SoundChoice{}, SubtitleTiming::Seconds, corrections);
    jobtest::OutletRecorder recorder;
    const QString said = runJob(job, snapshotFor(m_threePhrases.video, karaokeMode), recorder.outlet());
    QCOMPARE(said, failure.contains(QLatin1String("%1")) ? failure.arg(corrections.replace_list) : failure);
    // Not even the first step of the progress may appear, so the failure has to come before the
    // job reports anything.
    QVERIFY(recorder.journal().isEmpty());
    QVERIFY(waits.waits().isEmpty());
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(testsupport::readAll(Workspace::finalAssPath()), QByteArray("[Script Info]\n"));
}

// Five characters before the pause and fourteen after it make nineteen, more than a line of 16
// holds, so the text has to be cut. Both pieces then fit.
void TestGenerationJob::preciseRowsMeetThePausesInsideASegment_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("texts");

    // The pause falls after about five of the nineteen characters.
    QTest::newRow("no punctuation: cut where the speech pauses")
        << QStringLiteral("各位大家好今天我们一起来聊聊怎么做字幕")
        << QStringList{QStringLiteral("各位大家好"), QStringLiteral("今天我们一起来聊聊怎么做字幕")};
    // The comma stands exactly at the cut and is dropped with it, as is the full stop, so the
    // pieces equal those of the row above.
    QTest::newRow("a comma near the pause: cut there, timed by the pause")
        << QStringLiteral("各位大家好，今天我们一起来聊聊怎么做字幕。")
        << QStringList{QStringLiteral("各位大家好"), QStringLiteral("今天我们一起来聊聊怎么做字幕")};
}

// One segment with a pause inside it, as the detector heard it: the text is
// cut into two rows that meet where the second phrase begins.
void TestGenerationJob::preciseRowsMeetThePausesInsideASegment()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, texts);
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    // The answer does not depend on the request, since this video has a single segment. The text
    // is captured by value and so belongs to the responder.
    m_server->setResponder([reply](const RecordedRequest &) { return ScriptedReply::json(textReply(reply)); });

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits;
    // The line rules are written out, so the limit of 16 that forces the cut does not depend on a
    // default.
    GenerationJob job(transcoder, recognition(), waits.sleeper(), SoundChoice{}, SubtitleTiming::Precise,
                      TextCorrections{}, LineRules{16, Punctuation::Spaces});
    GenerationResult result;
    try {
        result = job.producttextmain(snapshotFor(m_pausing.video, karaokeMode), recorder.outlet());
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }

    // The detector's frames of the same sound track: one segment, one pause
    // of at least 0.15 s inside it; the job saw the same.
    const QString wav = Workspace::newDirName() + QStringLiteral("/pausing.wav");
    const QList<double> times = jobtest::segmentTimes(wav);
    QCOMPARE(times.size(), 2);
    const DetectorFrames frames = jobtest::detectorFrames(wav);
    // The job's frames must equal the ones computed here. Otherwise the pause found below could
    // differ from the one the job used to cut the text.
    QCOMPARE(result.frames.speech, frames.speech);
    const std::vector<SilenceSpan> pauses = internalpauses(frames, times.at(0), times.at(1));
    QCOMPARE(int(pauses.size()), 1);
    // The ends of the pause are multiples of the frame length, which a double cannot always hold
    // exactly; the small tolerance keeps a pause of just 0.15 s from failing.
    QVERIFY(pauses.front().end - pauses.front().start >= 0.15 - 1e-9);
    // Seconds are turned back into frame numbers, rounded because the division can land slightly
    // below a whole number. The end is excluded: with frames of 0.01 s, a pause from 1.20 to 1.40
    // would cover frames 120 to 139.
    for (std::size_t i = std::size_t(std::llround(pauses.front().start / frames.frameSeconds));
         i < std::size_t(std::llround(pauses.front().end / frames.frameSeconds)); ++i)
        QVERIFY(!frames.speech[i]);

    QCOMPARE(recorder.rowsSent().size(), 1);
    const SubtitleRows rows = recorder.rowsSent().first();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).text, texts.at(0));
    QCOMPARE(rows.at(1).text, texts.at(1));
    QCOMPARE(rows.at(0).start_time, jobtest::centiText(jobtest::centisOf(times.at(0), false)));
    QCOMPARE(rows.at(1).end_time, jobtest::centiText(jobtest::centisOf(times.at(1), true)));
    // No gap, no overlap: the second row begins where its speech does.
    QCOMPARE(rows.at(0).end_time, rows.at(1).start_time);
    // The inner boundary is rounded to the nearest hundredth, unlike the outer edges with their
    // fixed direction: a pause ending at 1.284 s gives 128. Both rows use this one number, so
    // rounding cannot open a gap between them.
    QCOMPARE(rows.at(1).start_time, jobtest::centiText(int(std::llround(pauses.front().end * 100))));
    QCOMPARE(rows, AssDocument::readassfile(Workspace::finalAssPath()));
}

// An empty host or caFile leaves the valid value of recognition() in place, so each row has one
// fault. The last column names the setting that the message has to mention.
void TestGenerationJob::malformedSettingsStopBeforeAnything_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("credentials");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("setting");

    const QString pair = appKey + QLatin1Char(':') + secretKey;
    // The length is right and only the case is wrong, so this row fails unless the check insists
    // on lower-case digits.
    QTest::newRow("secret key in capitals")
        << QString() << QStringList{appKey + QLatin1Char(':') + secretKey.toUpper()} << QString()
        << QStringLiteral("asr_credentials");
    QTest::newRow("short app key") << QString() << QStringList{appKey.left(31) + QLatin1Char(':') + secretKey}
                                   << QString() << QStringLiteral("asr_credentials");
    QTest::newRow("keys without a colon") << QString() << QStringList{appKey + secretKey} << QString()
                                          << QStringLiteral("asr_credentials");
    // A good first pair does not excuse a broken second one. The secret key stands where the app
    // key belongs, so a message that quoted this entry as an app key would give the secret away.
    QTest::newRow("second entry broken") << QString() << QStringList{pair, secretKey + QLatin1Char(':')} << QString()
                                         << QStringLiteral("asr_credentials");
    QTest::newRow("host with a path") << QStringLiteral("127.0.0.1:1/elsewhere?x=") << QStringList{pair}
                                      << QString() << QStringLiteral("asr_host");
    QTest::newRow("host with a user") << QStringLiteral("someone@127.0.0.1") << QStringList{pair} << QString()
                                      << QStringLiteral("asr_host");
    // The name is resolved inside the test's own folder, where no such file is ever made.
    QTest::newRow("trust file missing") << QString() << QStringList{pair} << QStringLiteral("missing-ca.pem")
                                        << QStringLiteral("asr_ca_file");
}

void TestGenerationJob::malformedSettingsStopBeforeAnything()
{
    QFETCH(QString, host);
    QFETCH(QStringList, credentials);
    QFETCH(QString, caFile);
    QFETCH(QString, setting);
    testsupport::WorkDir dir;

    // What an earlier job left must still be there afterwards.
    Workspace::resetworkspace(); // the working folders of an earlier job
    // Together with final.ass below, this file shows whether the folders were emptied. Settings
    // have to be checked before that happens, or a typing error would cost the user the previous
    // result.
    QVERIFY(testsupport::writeAll(Workspace::newDirName() + QStringLiteral("/earlier.wav"), "RIFF"));
    QVERIFY(testsupport::writeAll(Workspace::finalAssPath(), "[Script Info]\n"));

    RecognitionSetup setup = recognition();
    if (!host.isEmpty())
        setup.asr_host = host;
    setup.asr_credentials = credentials;
    if (!caFile.isEmpty())
        setup.asr_ca_file = dir.filePath(caFile);
    Transcoder transcoder;
    jobtest::WaitLog waits;
    GenerationJob job(transcoder, setup, waits.sleeper());
    jobtest::OutletRecorder recorder;
    const QString failure = runJob(job, snapshotFor(m_threePhrases.video, karaokeMode), recorder.outlet());

    QVERIFY2(failure.contains(setting), qPrintable(failure));
    // The keys are secrets: no part of them may reach a message.
    QVERIFY2(!failure.contains(secretKey, Qt::CaseInsensitive), qPrintable(failure));
    QVERIFY2(!failure.contains(secretKey.left(8), Qt::CaseInsensitive), qPrintable(failure));
    QVERIFY2(!failure.contains(appKey.left(8)), qPrintable(failure));
    QVERIFY(recorder.journal().isEmpty());
    QVERIFY(waits.waits().isEmpty());
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(testsupport::readAll(Workspace::finalAssPath()), QByteArray("[Script Info]\n"));
    QCOMPARE(jobtest::folderEntries(Workspace::newDirName()), QStringList{QStringLiteral("earlier.wav")});
    // The folder for the segments must still exist, so it was not removed either.
    QVERIFY(QFileInfo::exists(Workspace::newWavName()));
}

void TestGenerationJob::withoutCredentialsTimesStayEmpty_data()
{
    QTest::addColumn<QStringList>("credentials");

    QTest::newRow("no entry") << QStringList{};
    // An entry of blanks counts as no entry, not as a malformed one: the job runs on and gives the
    // notice instead of failing.
    QTest::newRow("blank entry") << QStringList{QStringLiteral("  ")};
}

void TestGenerationJob::withoutCredentialsTimesStayEmpty()
{
    QFETCH(QStringList, credentials);
    testsupport::WorkDir dir;

    // The server stays reachable and trusted, so the count of zero below is due to the missing
    // keys alone.
    RecognitionSetup setup = recognition();
    setup.asr_credentials = credentials;
    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::journalInto(recorder));
    GenerationJob job(transcoder, setup, waits.sleeper());
    const QString failure = runJob(job, snapshotFor(m_threePhrases.video, plainMode), recorder.outlet());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(recorder.notices().size(), 1);
    QVERIFY(recorder.notices().first().contains(QStringLiteral("语音识别")));
    // There are no steps between 20 and 80, because these belong to the transcription, which does
    // not take place. For the same reason the waits of 200 ms are missing below.
    QCOMPARE(recorder.progress(),
             (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("80"), QStringLiteral("100")}));
    QCOMPARE(waits.waits(), (QList<qint64>{1000, 1000}));

    // The timed rows are there for the user to fill in: voices empty, gaps blank.
    QCOMPARE(recorder.rowsSent().size(), 1);
    const SubtitleRows rows = recorder.rowsSent().first();
    QCOMPARE(rows, AssDocument::readassfile(Workspace::finalAssPath()));
    QStringList texts;
    for (const SubtitleRow &row : rows)
        texts << row.text;
    // Three voices and two gaps in turn. An empty string marks a voice still to be filled in, a
    // single blank marks a gap, and the difference must survive the way through the file. An empty
    // text is not cut, so there are five rows and not six.
    QCOMPARE(texts, (QStringList{QString(), QStringLiteral(" "), QString(), QStringLiteral(" "), QString()}));
    // The sound is cut into its segments even when nobody is going to transcribe them.
    QCOMPARE(jobtest::folderEntries(Workspace::newWavName()).size(), 3);
}

// The messages are compared in full, since each tells the user a different thing to do. They carry
// the path in quotes where there is one to name.
void TestGenerationJob::unreadableVideoStopsAtTen_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("message");

    const auto quoted = [](const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); };
    QTest::newRow("no video chosen") << QString() << QStringLiteral("no video chosen");
    QTest::newRow("cancelled dialog") << QStringLiteral(".")
                                      << QStringLiteral("\".\" is a folder, not a video file");
    QTest::newRow("text named x.mp4") << m_text << quoted(m_text) + QStringLiteral(" is not a video or audio file");
    QTest::newRow("video without sound") << m_soundless
                                         << QStringLiteral("no sound track: nothing to make subtitles from");
    // This path lies in the folder of the test videos but is never created.
    const QString gone = m_fixtures.filePath(QStringLiteral("gone.mp4"));
    QTest::newRow("missing file") << gone << quoted(gone) + QStringLiteral(" does not exist");
}

void TestGenerationJob::unreadableVideoStopsAtTen()
{
    QFETCH(QString, video);
    QFETCH(QString, message);
    testsupport::WorkDir dir;

    // A burned video of an earlier job stays; everything else is emptied.
    Workspace::resetworkspace(); // the working folders of an earlier job
    // The two files meet opposite ends: this one has to survive the reset of the folders, the
    // document written next has to be gone.
    QVERIFY(testsupport::writeAll(Workspace::newVideoName() + QStringLiteral("/earlier.mp4"), "kept"));
    QVERIFY(testsupport::writeAll(Workspace::finalAssPath(), "[Script Info]\n"));

    Transcoder transcoder;
    jobtest::WaitLog waits;
    GenerationJob job(transcoder, recognition(), waits.sleeper());
    jobtest::OutletRecorder recorder;
    const QString failure = runJob(job, snapshotFor(video, karaokeMode), recorder.outlet());

    QCOMPARE(failure, message);
    // The single entry places the failure after the first step and before the end of the
    // extraction.
    QCOMPARE(recorder.journal(), QStringList{QStringLiteral("progress 10")});
    QVERIFY(waits.waits().isEmpty());
    QCOMPARE(m_server->requestCount(), 0);
    // No child process may remain in the transcoder's list after the failure.
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
    QVERIFY(jobtest::folderEntries(Workspace::newDirName()).isEmpty());
    QVERIFY(jobtest::folderEntries(Workspace::newWavName()).isEmpty());
    QVERIFY(jobtest::folderEntries(Workspace::newAssName()).isEmpty());
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QStringLiteral("earlier.mp4")});
    QCOMPARE(testsupport::readAll(Workspace::newVideoName() + QStringLiteral("/earlier.mp4")), QByteArray("kept"));
}

// No speech is no result: nothing reaches the table or the service, no
// document is written, and the bar says 未检测到语音.
void TestGenerationJob::silentVideoFindsNoSpeech()
{
    testsupport::WorkDir dir;

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::journalInto(recorder));
    GenerationJob job(transcoder, recognition(), waits.sleeper());
    // Kept outside the try block, because the speech flag is what tells an empty success from an
    // ordinary one.
    GenerationResult result;
    QString failure;
    try {
        result = job.producttextmain(snapshotFor(m_silent, karaokeMode), recorder.outlet());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QVERIFY(!result.speech);
    // The journal would also contain waits, so this list shows that the job goes from 20 to the
    // notice and on to 100 without pausing.
    QCOMPARE(recorder.journal(), (QStringList{QStringLiteral("progress 10"), QStringLiteral("progress 20"),
                                              QStringLiteral("notice"), QStringLiteral("progress 100")}));
    QCOMPARE(recorder.notices(), QStringList{QStringLiteral("未检测到语音")});
    QVERIFY(recorder.rowsSent().isEmpty());
    QVERIFY(jobtest::folderEntries(Workspace::newAssName()).isEmpty());
    QVERIFY(jobtest::folderEntries(Workspace::newWavName()).isEmpty());
    // The extracted sound track stays, although no segment was cut from it.
    QCOMPARE(jobtest::folderEntries(Workspace::newDirName()), QStringList{QStringLiteral("quiet.wav")});
    QCOMPARE(m_server->requestCount(), 0);
}

void TestGenerationJob::failingServiceLeavesTextsEmpty_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("reply is not JSON") << ScriptedReply::page(200, "<html>busy</html>") << true;
    QTest::newRow("server error") << ScriptedReply::page(503, "unavailable", "text/plain") << true;
    QTest::newRow("JSON without a text") << ScriptedReply::json(R"({"code":"10001","result":{}})") << true;
    QTest::newRow("connection closed") << ScriptedReply::closeConnection() << true;
    // The reply holds a proper text on purpose: if the certificate were not verified, it would
    // appear in the rows and fail the test.
    QTest::newRow("certificate not trusted") << ScriptedReply::json(textReply(QStringLiteral("不该收到"))) << false;
}

void TestGenerationJob::failingServiceLeavesTextsEmpty()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, trusted);
    testsupport::WorkDir dir;
    m_server->setResponder([reply](const RecordedRequest &) { return reply; });

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::journalInto(recorder));
    GenerationJob job(transcoder, recognition(trusted), waits.sleeper());
    const QString failure = runJob(job, snapshotFor(m_onePhrase.video, karaokeMode), recorder.outlet());
    // A failing service is no failure of the job: it completes and hands over timed rows with
    // empty texts.
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The number of segments is counted instead of assumed, because the detector may cut the
    // phrase into more than one. The expectations below are all multiples of it.
    const int n = int(jobtest::folderEntries(Workspace::newWavName()).size());
    QVERIFY(n >= 1);
    // The first attempt and ten retries per segment, 0.3 s after each retry.
    if (trusted) {
        // For one segment this is 11 requests and 10 waits of 300 ms, three seconds that the wait
        // log records.
        QCOMPARE(m_server->requestCount(), 11 * n);
    } else {
        // A refused handshake never becomes a request, so the server counts none, while the waits
        // below show that the client still made its retries.
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(m_server->failedHandshakes() >= 1);
    }
    QCOMPARE(waits.count(300), 10 * n);
    QCOMPARE(waits.count(200), n);
    QCOMPARE(waits.count(1000), 2);
    QCOMPARE(recorder.progress(), progressFor(n));

    QCOMPARE(recorder.rowsSent().size(), 1);
    const SubtitleRows rows = recorder.rowsSent().first();
    QCOMPARE(rows, AssDocument::readassfile(Workspace::finalAssPath()));
    // Voice lines empty, gap lines a single blank.
    int empty = 0;
    for (const SubtitleRow &row : rows) {
        QVERIFY2(row.text.isEmpty() || row.text == QStringLiteral(" "), qPrintable(row.text));
        empty += row.text.isEmpty() ? 1 : 0;
    }
    // Each segment contributes exactly one empty row, so no voice was lost and none was taken for
    // a gap.
    QCOMPARE(empty, n);
}

void TestGenerationJob::secondVideoShowsOnlyItsOwnTexts()
{
    testsupport::WorkDir dir;
    Transcoder transcoder;
    jobtest::WaitLog waits;
    // One job object serves both runs, which is the point of the test: texts it might have kept
    // from the first video must not appear in the second.
    GenerationJob job(transcoder, recognition(), waits.sleeper());

    jobtest::OutletRecorder first;
    QString failure = runJob(job, snapshotFor(m_threePhrases.video, karaokeMode), first.outlet());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // value(0) gives empty rows if none were sent, so the comparison fails instead of reading
    // beyond the list.
    QCOMPARE(first.rowsSent().value(0).size(), 6);

    const QString answer = QStringLiteral("第二个视频。");
    // Replaced between the runs, so the second video is answered with a text that the first never
    // had.
    m_server->setResponder([answer](const RecordedRequest &) { return ScriptedReply::json(textReply(answer)); });
    // The server is the same for both runs, so only the difference belongs to the second.
    const int requestsBefore = m_server->requestCount();
    jobtest::OutletRecorder second;
    failure = runJob(job, snapshotFor(m_onePhrase.video, plainMode), second.outlet());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const int n = int(jobtest::folderEntries(Workspace::newWavName()).size());
    QVERIFY(n >= 1);
    QCOMPARE(m_server->requestCount() - requestsBefore, n);
    QCOMPARE(second.progress(), progressFor(n));
    // talk.wav is gone: the second run emptied the folder before it extracted its own sound track.
    QCOMPARE(jobtest::folderEntries(Workspace::newDirName()), QStringList{QStringLiteral("short.wav")});
    QCOMPARE(second.rowsSent().size(), 1);
    const SubtitleRows rows = second.rowsSent().first();
    QCOMPARE(rows, AssDocument::readassfile(Workspace::finalAssPath()));
    int voices = 0;
    for (const SubtitleRow &row : rows) {
        QVERIFY2(row.text == QStringLiteral("第二个视频") || row.text == QStringLiteral(" "), qPrintable(row.text));
        voices += row.text == QStringLiteral(" ") ? 0 : 1;
    }
    QCOMPARE(voices, n);
    const QString document = QString::fromUtf8(testsupport::readAll(Workspace::finalAssPath()));
    // The whole file is searched for the earlier texts, so leftovers outside the event lines would
    // be found too.
    for (const QString &earlier : shown)
        QVERIFY2(!document.contains(earlier), qPrintable(earlier));
}


// A service that answers with control characters (a NUL among them) and a
// font whose name holds "Dialogue": every row still reaches the table, with
// the texts cleaned, and no style line is taken for an event.
void TestGenerationJob::textsAndFontNamesStayData()
{
    testsupport::WorkDir dir;
    QVERIFY(dir.isValid());
    const QStringList dirty = {
        QStringLiteral("前\\u0000后。"),
        QStringLiteral("今天\\u0007我们来聊聊字幕，怎么做\\u001f。\\u007f"),
        QStringLiteral("谢谢\\u0001。"),
    };
    m_server->setResponder([dirty](const RecordedRequest &request) {
        const int k = segmentOf(request.body);
        return k < 0 ? ScriptedReply::page(400, "no such segment") : ScriptedReply::json(textReply(dirty.value(k)));
    });

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    // The sleeper does nothing, so the waits take no time; this test does not look at them.
    GenerationJob job(transcoder, recognition(), Sleeper([](std::chrono::milliseconds) {}));
    ControlSnapshot snapshot = snapshotFor(m_threePhrases.video, karaokeMode);
    // Event lines begin with the word Dialogue, and this name brings it into the style line. A
    // reader that searched for the word anywhere would count one row too many.
    snapshot.fontx = QStringLiteral("Dialogue Sans");
    const QString failure = runJob(job, snapshot, recorder.outlet());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QList<double> times = jobtest::segmentTimes(Workspace::newDirName() + QStringLiteral("/talk.wav"));
    // Only the first expected text is new, 前 and 后 joined where the NUL was. The other two equal
    // the usual ones, so removing control characters changes nothing else.
    const jobtest::GeneratedDocument expected = jobtest::expectedGeneration(
        times, {QStringLiteral("前后"), shown.at(1), shown.at(2)}, QStringLiteral("Dialogue Sans"), 3, true);
    const QByteArray document = testsupport::readAll(Workspace::finalAssPath());
    QCOMPARE(QString::fromUtf8(document), expected.document);
    QVERIFY(!document.contains('\0'));
    QCOMPARE(recorder.rowsSent().size(), 1);
    QCOMPARE(recorder.rowsSent().first(), expected.rows);
    QCOMPARE(recorder.progress().last(), QStringLiteral("100"));
}

// Cancelled while ffmpeg extracts: ffmpeg ends at once and no later step runs.
void TestGenerationJob::cancelDuringExtraction()
{
    testsupport::WorkDir dir;
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    // The script leaves a file as a sign that it is running and then becomes sleep through exec.
    // There is no shell left above the sleeping process, so ending the one child ends everything.
    QVERIFY(jobtest::writeFakeFfmpeg(program, ": > extracting\nexec sleep 600"));
    Transcoder transcoder(program);
    jobtest::OutletRecorder recorder;
    // producttextmain blocks this thread, so the cancellation has to come from another. The thread
    // waits for the script's file, which makes sure that the extraction has begun.
    std::thread user([&recorder] {
        while (!QFileInfo::exists(QStringLiteral("extracting")))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        recorder.cancel();
    });
    GenerationJob job(transcoder, recognition(), stoppableSleeper(recorder.outlet().cancel));
    const QString failure = runJob(job, snapshotFor(m_threePhrases.video, karaokeMode), recorder.outlet());
    // Joined before the first check, because a failed QCOMPARE returns at once and destroying a
    // std::thread that is still joinable ends the program.
    user.join();

    QCOMPARE(failure, QStringLiteral("cancelled"));
    // The step to 20 is missing, so the job did not take the interrupted extraction for a finished
    // one.
    QCOMPARE(recorder.journal(), QStringList{QStringLiteral("progress 10")});
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(jobtest::folderEntries(Workspace::newWavName()).isEmpty());
}

// Cancelled while the service holds every reply: the attempts in flight are
// abandoned, no worker starts another, and nothing reaches the table.
void TestGenerationJob::cancelDuringRecognition()
{
    testsupport::WorkDir dir;
    ScriptedReply slow = ScriptedReply::json(textReply(QStringLiteral("太晚了")));
    // Far longer than the test needs, so no reply can arrive before the cancellation.
    slow.delay = std::chrono::seconds(30);
    m_server->setResponder([slow](const RecordedRequest &) { return slow; });

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    // The lambda receives a plain pointer to the server; this is valid because the thread is
    // joined before cleanup() destroys it.
    HttpsTestServer *server = m_server.get();
    std::thread user([&recorder, server] {
        // Cancelling before the first request would test a different case, so the thread waits
        // until one attempt is in flight.
        while (server->requestCount() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        recorder.cancel();
    });
    GenerationJob job(transcoder, recognition(), stoppableSleeper(recorder.outlet().cancel));
    const QString failure = runJob(job, snapshotFor(m_threePhrases.video, karaokeMode), recorder.outlet());
    user.join();

    QCOMPARE(failure, QStringLiteral("cancelled"));
    QVERIFY(recorder.rowsSent().isEmpty());
    // The transcription had begun but no segment was finished, so there is no step after 20.
    QCOMPARE(recorder.progress(), (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    // One attempt per segment at most: nothing was tried again.
    const int asked = m_server->requestCount();
    QVERIFY2(asked >= 1 && asked <= 3, qPrintable(QString::number(asked)));
    // A retry would follow a failed attempt after 300 ms. One second is enough for it to show up
    // in the count, which must stand still.
    QTest::qWait(1000);
    QCOMPARE(m_server->requestCount(), asked);
}

// Runs the tests with a QCoreApplication, so they need no display. The moc output is included
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestGenerationJob)
#include "tst_generationjob.moc"
