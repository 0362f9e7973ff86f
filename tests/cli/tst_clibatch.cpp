// generate for batches, from the built program: --report FILE tells what
// became of each video as JSON, --skip-existing leaves a video whose
// subtitles are newer than it alone, and a run stopped by Ctrl+C is resumed
// without redoing (or paying for) the videos it finished.

#include "clisandbox.h"
#include "httpstestserver.h"
#include "jobharness.h"

#include "fixtures.h"
#include "subrip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <memory>

using testsupport::HttpsTestServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

namespace {

const QString credentials = QStringLiteral("0123456789abcdef0123456789abcdef:fedcba9876543210fedcba9876543210");

ScriptedReply textReply()
{
    return ScriptedReply::json(R"({"code":"10000","result":{"content":[{"text":"大家好。","confidence":0.9}]}})");
}

QJsonObject readReport(const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(testsupport::readAll(path), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("%s: %s", qPrintable(path), qPrintable(error.errorString()));
    return document.object();
}

// Each video's state, in the report's order.
QStringList statesOf(const QJsonObject &report)
{
    QStringList states;
    for (const QJsonValue &video : report.value(QStringLiteral("videos")).toArray())
        states << video.toObject().value(QStringLiteral("video")).toString() + QLatin1Char('=')
                      + video.toObject().value(QStringLiteral("state")).toString();
    return states;
}

int total(const QJsonObject &report, const char *name)
{
    return report.value(QStringLiteral("totals")).toObject().value(QString::fromLatin1(name)).toInt(-1);
}

// ffprobe: how long the first audio stream lasts, or -1.
double soundSeconds(const QString &video)
{
    const testsupport::ProgramResult probe = testsupport::runProgram(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                    QStringLiteral("a:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=duration"),
                                    QStringLiteral("-of"), QStringLiteral("csv=p=0"), video});
    bool ok = false;
    const double seconds = QString::fromUtf8(probe.output).trimmed().toDouble(&ok);
    return probe.exitCode == 0 && ok ? seconds : -1;
}

bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class TestCliBatch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reportTellsEachVideo();
    void skipExisting_data();
    void skipExisting();
    void interruptedRunResumes();
    void reportThatCannotBeWritten_data();
    void reportThatCannotBeWritten();

private:
    bool prepare(clitest::Sandbox &box, const QStringList &videos) const;

    QTemporaryDir m_fixtures;
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_certificates;
    std::unique_ptr<HttpsTestServer> m_server;
    QString m_talk;
    QString m_silence;
};

void TestCliBatch::initTestCase()
{
    QVERIFY(m_fixtures.isValid() && m_pki.isValid());
    m_certificates = testsupport::makeTestCertificates(m_pki.path(), QStringLiteral("Subtitler Batch Test Authority"));
    QVERIFY(m_certificates.isValid());
    const jobtest::SpokenVideo talk = jobtest::makeTalkVideo(m_fixtures.path());
    QVERIFY(talk.ok);
    m_talk = talk.video;
    m_silence = m_fixtures.filePath(QStringLiteral("silence.mp4"));
    QVERIFY(jobtest::makeSilentVideo(m_silence, 3));
}

void TestCliBatch::init()
{
    m_server = std::make_unique<HttpsTestServer>(m_certificates);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
    m_server->setResponder([](const RecordedRequest &) { return textReply(); });
}

void TestCliBatch::cleanup()
{
    m_server.reset();
}

// The talk video under each name (silence.mp4 and broken.mp4 excepted).
bool TestCliBatch::prepare(clitest::Sandbox &box, const QStringList &videos) const
{
    if (!box.isValid() || !box.writeSettings(m_server->hostAndPort(), credentials, m_certificates.caFile))
        return false;
    for (const QString &name : videos) {
        const QString path = box.path(QStringLiteral("media/") + name);
        const bool made = name == QStringLiteral("broken.mp4") ? testsupport::writeAll(path, "not a video\n")
                          : name == QStringLiteral("silence.mp4") ? QFile::copy(m_silence, path)
                                                                  : QFile::copy(m_talk, path);
        if (!made)
            return false;
    }
    return true;
}

// A spoken video, a broken one and a silent one: one record each, in the
// order given, named as given, and totals that add them up.
void TestCliBatch::reportTellsEachVideo()
{
    clitest::Sandbox box;
    QVERIFY(prepare(box, {QStringLiteral("talk.mp4"), QStringLiteral("broken.mp4"), QStringLiteral("silence.mp4")}));

    const clitest::RunResult result =
        box.run({QStringLiteral("generate"), QStringLiteral("--format"), QStringLiteral("both"), QStringLiteral("--report"),
                 QStringLiteral("../reports/run.json"), QStringLiteral("../media/talk.mp4"),
                 QStringLiteral("../media/broken.mp4"), QStringLiteral("../media/silence.mp4")});
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe())); // exit codes as without a report
    // The report's folder is made, as --output-dir is.
    const QJsonObject report = readReport(box.path(QStringLiteral("reports/run.json")));
    QCOMPARE(statesOf(report), (QStringList{QStringLiteral("../media/talk.mp4=done"),
                                            QStringLiteral("../media/broken.mp4=failed"),
                                            QStringLiteral("../media/silence.mp4=no-speech")}));
    QCOMPARE(report.value(QStringLiteral("finished")).toBool(), true);
    QVERIFY(report.value(QStringLiteral("error")).isNull());
    const QJsonArray videos = report.value(QStringLiteral("videos")).toArray();

    const QJsonObject talk = videos.at(0).toObject();
    const QString srt = box.path(QStringLiteral("media/talk.srt"));
    QCOMPARE(talk.value(QStringLiteral("output")).toString(), srt);
    QCOMPARE(talk.value(QStringLiteral("outputs")).toArray(),
             (QJsonArray{srt, box.path(QStringLiteral("media/talk.ass"))}));
    QCOMPARE(talk.value(QStringLiteral("rows")).toInt(), int(SubRip::readfile(srt).size()));
    QVERIFY(talk.value(QStringLiteral("rows")).toInt() >= 3);
    QVERIFY(talk.value(QStringLiteral("error")).isNull());
    const double length = soundSeconds(box.path(QStringLiteral("media/talk.mp4")));
    QVERIFY(length > 5);
    QVERIFY2(qAbs(talk.value(QStringLiteral("duration")).toDouble() - length) < 0.1,
             qPrintable(QString::number(talk.value(QStringLiteral("duration")).toDouble())));

    const QJsonObject broken = videos.at(1).toObject();
    QCOMPARE(broken.value(QStringLiteral("error")).toString(),
             QStringLiteral("\"%1\" is not a video or audio file").arg(box.path(QStringLiteral("media/broken.mp4"))));
    QCOMPARE(broken.value(QStringLiteral("rows")).toInt(), 0);
    QVERIFY(broken.value(QStringLiteral("duration")).isNull());

    const QJsonObject silence = videos.at(2).toObject();
    QCOMPARE(silence.value(QStringLiteral("rows")).toInt(), 0);
    QVERIFY2(qAbs(silence.value(QStringLiteral("duration")).toDouble() - 3) < 0.1,
             qPrintable(QString::number(silence.value(QStringLiteral("duration")).toDouble())));
    QVERIFY(!QFileInfo::exists(silence.value(QStringLiteral("output")).toString()));

    double seconds = 0;
    for (const QJsonValue &video : videos) {
        QVERIFY(video.toObject().value(QStringLiteral("seconds")).isDouble());
        QVERIFY(video.toObject().value(QStringLiteral("seconds")).toDouble() >= 0);
        seconds += video.toObject().value(QStringLiteral("seconds")).toDouble();
    }
    QCOMPARE(total(report, "videos"), 3);
    QCOMPARE(total(report, "done"), 1);
    QCOMPARE(total(report, "failed"), 1);
    QCOMPARE(total(report, "no-speech"), 1);
    QCOMPARE(total(report, "skipped"), 0);
    QCOMPARE(total(report, "cancelled"), 0);
    QCOMPARE(total(report, "rows"), talk.value(QStringLiteral("rows")).toInt());
    QVERIFY(qAbs(report.value(QStringLiteral("totals")).toObject().value(QStringLiteral("seconds")).toDouble() - seconds)
            < 0.01);
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliBatch::skipExisting_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("existing"); // made in media/ before the run, newer than the video
    QTest::addColumn<bool>("older");           // ... or older than it
    QTest::addColumn<QString>("state");        // talk.mp4's in the report
    QTest::addColumn<int>("exitCode");

    const QStringList skip{QStringLiteral("--skip-existing")};
    const QStringList srt{QStringLiteral("talk.srt")};
    QTest::newRow("newer: skipped") << skip << srt << false << QStringLiteral("skipped") << 0;
    QTest::newRow("newer, both formats: skipped")
        << skip + QStringList{QStringLiteral("--format"), QStringLiteral("both")}
        << QStringList{QStringLiteral("talk.srt"), QStringLiteral("talk.ass")} << false << QStringLiteral("skipped") << 0;
    QTest::newRow("one of both formats missing: kept, failed")
        << skip + QStringList{QStringLiteral("--format=both")} << srt << false << QStringLiteral("failed") << 1;
    QTest::newRow("older than the video: kept, failed") << skip << srt << true << QStringLiteral("failed") << 1;
    QTest::newRow("older than the video, --overwrite: redone")
        << skip + QStringList{QStringLiteral("--overwrite")} << srt << true << QStringLiteral("done") << 0;
    QTest::newRow("newer, --overwrite: still skipped")
        << skip + QStringList{QStringLiteral("--overwrite")} << srt << false << QStringLiteral("skipped") << 0;
    QTest::newRow("without --skip-existing: kept, failed") << QStringList() << srt << false << QStringLiteral("failed") << 1;
}

// talk.mp4 with subtitles of its own already, other.mp4 without: other.mp4 is
// always done; talk.mp4 is skipped, kept or redone.
void TestCliBatch::skipExisting()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, existing);
    QFETCH(bool, older);
    QFETCH(QString, state);
    QFETCH(int, exitCode);
    clitest::Sandbox box;
    QVERIFY(prepare(box, {QStringLiteral("talk.mp4"), QStringLiteral("other.mp4")}));
    const QByteArray mine = "1\n00:00:00,000 --> 00:00:01,000\nmy own work\n\n";
    const QDateTime video = QFileInfo(box.path(QStringLiteral("media/talk.mp4"))).lastModified();
    for (const QString &name : existing) {
        const QString path = box.path(QStringLiteral("media/") + name);
        QVERIFY(testsupport::writeAll(path, mine));
        QVERIFY(setModified(path, video.addSecs(older ? -60 : 60)));
    }

    const clitest::RunResult result = box.run(
        QStringList{QStringLiteral("generate")} + options
        + QStringList{QStringLiteral("--report"), QStringLiteral("run.json"), QStringLiteral("../media/talk.mp4"),
                      QStringLiteral("../media/other.mp4")});
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.describe()));
    QCOMPARE(statesOf(readReport(box.path(QStringLiteral("cwd/run.json")))),
             (QStringList{QStringLiteral("../media/talk.mp4=") + state, QStringLiteral("../media/other.mp4=done")}));
    QVERIFY(!testsupport::readAll(box.path(QStringLiteral("media/other.srt"))).isEmpty());
    const QStringList lines = clitest::linesOf(result.err);
    if (state == QStringLiteral("skipped")) {
        QStringList paths;
        for (const QString &name : existing)
            paths << box.path(QStringLiteral("media/") + name);
        QVERIFY2(lines.contains(QStringLiteral("../media/talk.mp4: skipped: %1 newer than the video")
                                    .arg(paths.join(QStringLiteral(" and ")) + (paths.size() == 1 ? " is" : " are"))),
                 qPrintable(result.describe()));
        QVERIFY2(!result.err.contains("talk.mp4: extracting"), qPrintable(result.describe()));
        QCOMPARE(m_server->requestCount(), 3); // other.mp4's alone
    }
    for (const QString &name : existing) {
        const QByteArray now = testsupport::readAll(box.path(QStringLiteral("media/") + name));
        QCOMPARE(now == mine, state != QStringLiteral("done"));
    }
    // The record of an output in the way says which.
    if (state == QStringLiteral("failed"))
        QVERIFY2(lines.filter(QStringLiteral("../media/talk.mp4: failed: ")).value(0).contains(QStringLiteral("exists already")),
                 qPrintable(result.describe()));
    QCOMPARE(box.leftInTmp(), QStringList());
}

// Three videos; the service answers the first one's segments and holds the
// second's, and Ctrl+C stops the run there. Run again with --skip-existing,
// the first video is skipped without a request and the other two are done.
void TestCliBatch::interruptedRunResumes()
{
    clitest::Sandbox box;
    QVERIFY(prepare(box, {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")}));
    auto answered = std::make_shared<std::atomic<int>>(0);
    m_server->setResponder([answered](const RecordedRequest &) {
        return ++*answered <= 3 ? textReply() : ScriptedReply::holdConnection();
    });
    const QStringList arguments{QStringLiteral("generate"),        QStringLiteral("--skip-existing"),
                                QStringLiteral("--report"),        QStringLiteral("run.json"),
                                QStringLiteral("../media/a.mp4"), QStringLiteral("../media/b.mp4"),
                                QStringLiteral("../media/c.mp4")};

    QProcess child;
    box.prepare(child, arguments);
    child.start();
    QVERIFY(child.waitForStarted());
    const auto stopChild = qScopeGuard([&child] {
        if (child.state() != QProcess::NotRunning && child.processId() > 0) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        }
    });
    // b.mp4 has been sent: a.mp4 is written and its report record with it.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount() > 3 || child.state() == QProcess::NotRunning, 300000);
    QVERIFY2(child.state() == QProcess::Running, "the program ended before the test could interrupt it");
    const QString aSrt = box.path(QStringLiteral("media/a.srt"));
    QVERIFY(QFileInfo::exists(aSrt));
    QCOMPARE(statesOf(readReport(box.path(QStringLiteral("cwd/run.json")))),
             QStringList{QStringLiteral("../media/a.mp4=done")});
    QCOMPARE(::kill(pid_t(child.processId()), SIGINT), 0);
    const clitest::RunResult stopped = clitest::finishRun(child, 300000);
    QVERIFY2(stopped.finished && stopped.exitCode == 130, qPrintable(stopped.describe()));

    const QJsonObject first = readReport(box.path(QStringLiteral("cwd/run.json")));
    QCOMPARE(statesOf(first), (QStringList{QStringLiteral("../media/a.mp4=done"), QStringLiteral("../media/b.mp4=cancelled")}));
    QCOMPARE(first.value(QStringLiteral("finished")).toBool(true), false);
    QVERIFY(first.value(QStringLiteral("videos")).toArray().at(1).toObject().value(QStringLiteral("error")).isNull());
    QCOMPARE(total(first, "cancelled"), 1);
    QCOMPARE(jobtest::folderEntries(box.media()),
             (QStringList{QStringLiteral("a.mp4"), QStringLiteral("a.srt"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")}));
    const QByteArray aBytes = testsupport::readAll(aSrt);
    const QDateTime aWritten = QFileInfo(aSrt).lastModified();

    m_server->setResponder([](const RecordedRequest &) { return textReply(); });
    const int before = m_server->requestCount();
    const clitest::RunResult resumed = box.run(arguments);
    QVERIFY2(resumed.exitCode == 0, qPrintable(resumed.describe()));
    QCOMPARE(m_server->requestCount() - before, 6); // b.mp4's and c.mp4's segments, none of a.mp4's
    QCOMPARE(testsupport::readAll(aSrt), aBytes);
    QCOMPARE(QFileInfo(aSrt).lastModified(), aWritten);
    const QJsonObject second = readReport(box.path(QStringLiteral("cwd/run.json")));
    QCOMPARE(statesOf(second), (QStringList{QStringLiteral("../media/a.mp4=skipped"), QStringLiteral("../media/b.mp4=done"),
                                            QStringLiteral("../media/c.mp4=done")}));
    QCOMPARE(second.value(QStringLiteral("finished")).toBool(), true);
    QCOMPARE(total(second, "done") + total(second, "skipped"), 3);
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/b.srt"))), aBytes);
    QCOMPARE(testsupport::readAll(box.path(QStringLiteral("media/c.srt"))), aBytes);
    QCOMPARE(box.leftInTmp(), QStringList());
}

void TestCliBatch::reportThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("report"); // relative to the child's current directory
    QTest::addColumn<QString>("said");   // what its line says

    QTest::newRow("in a folder that cannot be made") << QStringLiteral("../media/talk.mp4/run.json")
                                                     << QStringLiteral("cannot create the folder");
    QTest::newRow("a folder") << QStringLiteral("../media") << QStringLiteral("cannot write");
    QTest::newRow("the video itself") << QStringLiteral("../media/talk.mp4") << QStringLiteral("is the video");
    QTest::newRow("the video's subtitles") << QStringLiteral("../media/talk.srt")
                                           << QStringLiteral("is a subtitle file of ../media/talk.mp4");
}

// Found before any work: nothing is sent to the service, nothing written.
void TestCliBatch::reportThatCannotBeWritten()
{
    QFETCH(QString, report);
    QFETCH(QString, said);
    clitest::Sandbox box;
    QVERIFY(prepare(box, {QStringLiteral("talk.mp4")}));
    const clitest::RunResult result =
        box.run({QStringLiteral("generate"), QStringLiteral("--report"), report, QStringLiteral("../media/talk.mp4")});
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    const QStringList lines = clitest::linesOf(result.err);
    QVERIFY2(lines.size() == 2 && lines.first().startsWith(QStringLiteral("orvendel-subtitler: --report"))
                 && lines.first().contains(said),
             qPrintable(result.describe()));
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(jobtest::folderEntries(box.media()), QStringList{QStringLiteral("talk.mp4")});
    QCOMPARE(box.leftInTmp(), QStringList());
}

QTEST_GUILESS_MAIN(TestCliBatch)
#include "tst_clibatch.moc"
