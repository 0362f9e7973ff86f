// scripts/batch-parallel: the README's GNU parallel recipe over a folder of
// videos, with this machine as its worker (--sshlogin :, no SSH server) and
// two videos at once, the built program against a scripted recognition
// service on 127.0.0.1. Every output is written once, the merged report
// tells every video, and a run that was killed is resumed without redoing
// (or paying for) the videos it finished.

#include "clisandbox.h"
#include "httpstestserver.h"
#include "jobharness.h"

#include "fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <unistd.h>

using testsupport::HttpsTestServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

namespace {

const QString credentials = QStringLiteral("0123456789abcdef0123456789abcdef:fedcba9876543210fedcba9876543210");
constexpr int kSegments = 3; // of the talk video, all sent at once by its pool

ScriptedReply textReply()
{
    return ScriptedReply::json(R"({"code":"10000","result":{"content":[{"text":"大家好。","confidence":0.9}]}})");
}

// The script in a process group of its own, so that what is left of a
// failed test can be ended at once.
class BatchProcess : public QProcess {
protected:
    void setupChildProcess() override { ::setpgid(0, 0); }
};

// Holds the service's answers until `atOnce` requests are waiting together:
// only two videos recognised at the same time get there. After that, the
// first `answered` requests in all are answered and the rest held for ever.
class Service {
public:
    Service(int atOnce, int answered)
        : m_atOnce(atOnce)
        , m_answered(answered)
    {
    }
    ScriptedReply reply()
    {
        std::unique_lock lock(m_lock);
        const int number = ++m_arrived;
        if (number > m_answered)
            return ScriptedReply::holdConnection();
        m_wake.notify_all();
        // The safety valve only keeps a broken run from hanging the test.
        if (!m_wake.wait_for(lock, std::chrono::seconds(120), [this] { return m_arrived >= m_atOnce; }))
            m_gaveUp = true;
        return textReply();
    }
    bool gaveUp() const
    {
        const std::lock_guard lock(m_lock);
        return m_gaveUp;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    const int m_atOnce;
    const int m_answered;
    int m_arrived = 0;
    bool m_gaveUp = false;
};

QJsonObject readReport(const QString &path)
{
    return QJsonDocument::fromJson(testsupport::readAll(path)).object();
}

QStringList statesOf(const QJsonObject &report)
{
    QStringList states;
    for (const QJsonValue &video : report.value(QStringLiteral("videos")).toArray())
        states << QFileInfo(video.toObject().value(QStringLiteral("video")).toString()).fileName() + QLatin1Char('=')
                      + video.toObject().value(QStringLiteral("state")).toString();
    return states;
}

} // namespace

class TestBatchParallel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twoAtOnceEveryOutputOnce();
    void killedRunResumes_data();
    void killedRunResumes();

private:
    bool prepare(clitest::Sandbox &box, const QStringList &videos) const;
    void start(BatchProcess &process, const clitest::Sandbox &box) const;
    clitest::RunResult runBatch(const clitest::Sandbox &box) const;

    QTemporaryDir m_fixtures;
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_certificates;
    std::unique_ptr<HttpsTestServer> m_server;
    QString m_talk;
};

void TestBatchParallel::initTestCase()
{
    for (const char *tool : {"parallel", "jq", "bash"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is not installed; scripts/setup installs it").arg(QString::fromLatin1(tool))));
    QVERIFY(m_fixtures.isValid() && m_pki.isValid());
    m_certificates = testsupport::makeTestCertificates(m_pki.path(), QStringLiteral("Subtitler Parallel Test Authority"));
    QVERIFY(m_certificates.isValid());
    const jobtest::SpokenVideo talk = jobtest::makeTalkVideo(m_fixtures.path());
    QVERIFY(talk.ok);
    m_talk = talk.video;
}

void TestBatchParallel::init()
{
    m_server = std::make_unique<HttpsTestServer>(m_certificates);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
}

void TestBatchParallel::cleanup()
{
    m_server.reset();
}

bool TestBatchParallel::prepare(clitest::Sandbox &box, const QStringList &videos) const
{
    if (!box.isValid() || !box.writeSettings(m_server->hostAndPort(), credentials, m_certificates.caFile)
        || !QDir().mkpath(box.path(QStringLiteral("home"))))
        return false;
    for (const QString &name : videos)
        if (!QFile::copy(m_talk, box.path(QStringLiteral("media/") + name)))
            return false;
    return true;
}

void TestBatchParallel::start(BatchProcess &process, const clitest::Sandbox &box) const
{
    QProcessEnvironment environment = box.environment();
    environment.insert(QStringLiteral("HOME"), box.path(QStringLiteral("home"))); // parallel's ~/.parallel
    process.setProgram(QStringLiteral("bash"));
    process.setArguments({QStringLiteral(BATCH_PARALLEL_SCRIPT), QStringLiteral("--program"), clitest::program(),
                          QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--sshlogin"),
                          QStringLiteral(":"), QStringLiteral("../media")});
    process.setWorkingDirectory(box.cwd());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
}

clitest::RunResult TestBatchParallel::runBatch(const clitest::Sandbox &box) const
{
    BatchProcess process;
    start(process, box);
    if (!process.waitForStarted())
        return {};
    return clitest::finishRun(process, 10 * 60 * 1000);
}

// Four videos, two at a time: the service answers only once both runs wait
// on it. Each video is recognised and written once; a second run finds
// everything done and asks the service nothing.
void TestBatchParallel::twoAtOnceEveryOutputOnce()
{
    clitest::Sandbox box;
    const QStringList names{QStringLiteral("week1.mp4"), QStringLiteral("week2.mp4"), QStringLiteral("week 3.mp4"),
                            QStringLiteral("week4.MP4")};
    QVERIFY(prepare(box, names));
    auto service = std::make_shared<Service>(2 * kSegments, 1000);
    m_server->setResponder([service](const RecordedRequest &) { return service->reply(); });

    const clitest::RunResult result = runBatch(box);
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(result.describe()));
    QVERIFY2(!service->gaveUp(), "the two runs were never recognised at the same time");
    QCOMPARE(m_server->requestCount(), int(names.size()) * kSegments);

    const QString out = box.path(QStringLiteral("media/subtitles"));
    const QStringList lines = clitest::linesOf(result.err);
    QByteArray first;
    for (const QString &name : names) {
        const QString stem = QFileInfo(name).completeBaseName();
        const QString srt = out + QLatin1Char('/') + stem + QStringLiteral(".srt");
        QCOMPARE(lines.filter(QStringLiteral("../media/%1: wrote %2").arg(name, srt)).size(), 1);
        const QByteArray bytes = testsupport::readAll(srt);
        QVERIFY(bytes.contains("大家好"));
        if (first.isEmpty())
            first = bytes;
        QCOMPARE(bytes, first); // the same video under four names
    }

    const QJsonObject report = readReport(out + QStringLiteral("/report.json"));
    QCOMPARE(statesOf(report), (QStringList{QStringLiteral("week 3.mp4=done"), QStringLiteral("week1.mp4=done"),
                                            QStringLiteral("week2.mp4=done"), QStringLiteral("week4.MP4=done")}));
    QCOMPARE(report.value(QStringLiteral("finished")).toBool(), true);
    const QJsonObject totals = report.value(QStringLiteral("totals")).toObject();
    QCOMPARE(totals.value(QStringLiteral("videos")).toInt(), 4);
    QCOMPARE(totals.value(QStringLiteral("done")).toInt(), 4);
    int rows = 0;
    for (const QJsonValue &video : report.value(QStringLiteral("videos")).toArray()) {
        QVERIFY(video.toObject().value(QStringLiteral("rows")).toInt() >= kSegments);
        QVERIFY(video.toObject().value(QStringLiteral("duration")).toDouble() > 5);
        rows += video.toObject().value(QStringLiteral("rows")).toInt();
    }
    QCOMPARE(totals.value(QStringLiteral("rows")).toInt(), rows);

    const clitest::RunResult again = runBatch(box);
    QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.describe()));
    QCOMPARE(m_server->requestCount(), int(names.size()) * kSegments);
    QCOMPARE(statesOf(readReport(out + QStringLiteral("/report.json"))),
             (QStringList{QStringLiteral("week 3.mp4=skipped"), QStringLiteral("week1.mp4=skipped"),
                          QStringLiteral("week2.mp4=skipped"), QStringLiteral("week4.MP4=skipped")}));
    QVERIFY2(again.err.contains("4 videos in ../media, 4 done already, 0 to do"), qPrintable(again.describe()));
}

void TestBatchParallel::killedRunResumes_data()
{
    QTest::addColumn<bool>("wholeGroup"); // SIGKILL to every process of the batch, as when its machine goes down; else SIGTERM to the script

    QTest::newRow("every process killed") << true;
    QTest::newRow("the script stopped") << false;
}

// a.mp4 and b.mp4 are answered, c.mp4 and d.mp4 held until the batch is
// stopped. Run again, a and b are left alone and only c and d are sent.
void TestBatchParallel::killedRunResumes()
{
    QFETCH(bool, wholeGroup);
    clitest::Sandbox box;
    QVERIFY(prepare(box, {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4"),
                          QStringLiteral("d.mp4")}));
    auto service = std::make_shared<Service>(2 * kSegments, 2 * kSegments);
    m_server->setResponder([service](const RecordedRequest &) { return service->reply(); });
    const QString out = box.path(QStringLiteral("media/subtitles"));
    const QStringList done{out + QStringLiteral("/a.srt"), out + QStringLiteral("/b.srt")};

    BatchProcess batch;
    start(batch, box);
    QVERIFY(batch.waitForStarted());
    const qint64 group = batch.processId();
    const auto stopBatch = qScopeGuard([&] {
        if (batch.state() != QProcess::NotRunning)
            ::kill(pid_t(-group), SIGKILL);
        batch.waitForFinished();
        clitest::killLeftovers(box.root().toUtf8());
    });
    // c and d wait on the service: a and b are written, with their reports.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount() >= 4 * kSegments || batch.state() == QProcess::NotRunning, 300000);
    QVERIFY2(batch.state() == QProcess::Running, qPrintable(QString::fromUtf8(batch.readAllStandardError())));
    for (const QString &srt : done)
        QVERIFY(QFileInfo::exists(srt));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/c.srt")));

    if (wholeGroup) {
        // parallel puts each run in a group of its own: every process that
        // carries the sandbox in its environment is one of the batch's.
        clitest::killLeftovers(box.root().toUtf8());
    } else {
        QCOMPARE(::kill(pid_t(group), SIGTERM), 0);
    }
    const clitest::RunResult stopped = clitest::finishRun(batch, 300000);
    QVERIFY(stopped.finished);
    if (!wholeGroup) {
        QVERIFY2(stopped.exitCode == 130, qPrintable(stopped.describe()));
        const QJsonObject report = readReport(out + QStringLiteral("/report.json"));
        QCOMPARE(statesOf(report), (QStringList{QStringLiteral("a.mp4=done"), QStringLiteral("b.mp4=done"),
                                                QStringLiteral("c.mp4=cancelled"), QStringLiteral("d.mp4=cancelled")}));
        QCOMPARE(report.value(QStringLiteral("finished")).toBool(true), false);
    }
    // Nothing of the batch runs on.
    QTRY_COMPARE_WITH_TIMEOUT(clitest::processesMentioning(box.root().toUtf8()), QList<qint64>(), 60000);
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/c.srt")));
    QList<QByteArray> bytes;
    QList<QDateTime> written;
    for (const QString &srt : done) {
        bytes << testsupport::readAll(srt);
        written << QFileInfo(srt).lastModified();
    }

    m_server->setResponder([](const RecordedRequest &) { return textReply(); });
    const int before = m_server->requestCount();
    const clitest::RunResult resumed = runBatch(box);
    QVERIFY2(resumed.finished && resumed.exitCode == 0, qPrintable(resumed.describe()));
    QCOMPARE(m_server->requestCount() - before, 2 * kSegments); // c's and d's alone
    for (int i = 0; i < done.size(); ++i) {
        QCOMPARE(testsupport::readAll(done.at(i)), bytes.at(i));
        QCOMPARE(QFileInfo(done.at(i)).lastModified(), written.at(i));
    }
    QCOMPARE(testsupport::readAll(out + QStringLiteral("/c.srt")), bytes.first());
    const QJsonObject report = readReport(out + QStringLiteral("/report.json"));
    QCOMPARE(statesOf(report), (QStringList{QStringLiteral("a.mp4=skipped"), QStringLiteral("b.mp4=skipped"),
                                            QStringLiteral("c.mp4=done"), QStringLiteral("d.mp4=done")}));
    QCOMPARE(report.value(QStringLiteral("finished")).toBool(), true);
    QCOMPARE(report.value(QStringLiteral("totals")).toObject().value(QStringLiteral("videos")).toInt(), 4);
}

QTEST_GUILESS_MAIN(TestBatchParallel)
#include "tst_batchparallel.moc"
