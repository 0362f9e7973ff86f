// Cancelling through the window, with the program's own job bodies: during
// the extraction, during the recognition (a service that holds its replies)
// and during a burn-in; Esc without a job; and closing the window of a child
// process during a burn-in. ffmpeg is a stand-in on the search path where a
// job must be caught in the middle of its work.
#include "../app/apptesthelpers.h"
#include "../app/screenkeeper.h"
#include "../app/windowfixture.h"
#include "fixtures.h"
#include "httpstestserver.h"
#include "jobharness.h"
#include "jobwiring.h"
#include "mymainwindow.h"
#include "workspace.h"

#include <QAction>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include "tablecells.h"
#include "subtitletable.h"
#include <QtTest>
#include <unistd.h>

using testsupport::HttpsTestServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

namespace {

// Upper limit in milliseconds for each wait. The QTRY macros go on as soon as their condition
// holds, so only a failing run takes this long.
constexpr int kPatience = 60000;
const QString appKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString secretKey = QStringLiteral("fedcba9876543210fedcba9876543210");

// Processes whose parent is this one, with their command lines.
QStringList ourChildren()
{
    QStringList children;
    const QString self = QString::number(::getpid());
    // The listing also holds entries that are no process. "." leads to /proc/stat, which has no
    // ')' and is skipped below, and "self" shows this process, whose parent is another one.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QByteArray stat = testsupport::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        // The command name stands in parentheses and may itself hold spaces or ')', so fields are
        // counted from the last ')'. From "123 (a b) S 77 ...", mid(close + 2) leaves "S 77 ...":
        // field 0 is the state, field 1 the parent's pid.
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && QString::fromLatin1(fields.at(1)) == self) {
            // A child that has ended but was not yet waited for still has its stat entry, with an
            // empty command line. It adds an empty string here, so comparing with an empty list
            // also demands that children were reaped.
            QByteArray command = testsupport::readAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
            children << QString::fromLocal8Bit(command.replace('\0', ' '));
        }
    }
    return children;
}

// Any process still running whose command line holds `mark`.
QStringList processesHolding(const QString &mark)
{
    // The parent is not looked at, unlike in ourChildren(), so a process that outlived the one
    // that started it is found too.
    QStringList found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QByteArray command = testsupport::readAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.replace('\0', ' ').contains(mark.toLocal8Bit()))
            found << pid;
    }
    return found;
}

// The window turns both job buttons off while a job runs, so the tests wait for this to learn that
// a cancelled job has really ended.
bool buttonsEnabled(const MyMainWindow &window)
{
    return window.pushButton_3->isEnabled() && window.pushButton_4->isEnabled();
}

// Takes zero-width spaces out of a copy of the bar's text, so that expected strings can be written
// plainly. The bar itself is not changed.
QString visibleText(const QProgressBar *bar)
{
    return bar->text().remove(QChar(0x200B));
}

} // namespace

class TestWindowCancel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelDuringExtraction();
    void cancelDuringRecognition();
    void cancelDuringBurnIn();
    void escWithoutAJobDoesNothing();
    void closeDuringBurnInEndsTheProcess();

private:
    std::unique_ptr<MyMainWindow> makeWindow(const AppSettings &settings);
    void press(MyMainWindow &window, Qt::Key key);
    // A stand-in ffmpeg first on the search path: it marks that it started
    // (extract or burn), writes a little to its output when burning, and waits.
    void useStandIn();

    QTemporaryDir m_fixtures;
    QTemporaryDir m_pki;
    testsupport::TestCertificates m_certificates;
    jobtest::SpokenVideo m_talk;
    QString m_clip;
    QString m_standIns;
    // The search path as it was before a test changed it.
    QByteArray m_path;
    std::unique_ptr<testsupport::WorkDir> m_work;
};

void TestWindowCancel::initTestCase()
{
    jobtest::keepClientOnLoopback();
    QVERIFY(m_fixtures.isValid() && m_pki.isValid());
    m_certificates = testsupport::makeTestCertificates(m_pki.path(), QStringLiteral("Cancel Test Authority"));
    QVERIFY(m_certificates.isValid());
    m_talk = jobtest::makeTalkVideo(m_fixtures.path());
    QVERIFY(m_talk.ok);
    m_clip = m_fixtures.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(testsupport::makeTestVideo(m_clip, 3, true));

    m_standIns = m_fixtures.filePath(QStringLiteral("stand-ins"));
    QVERIFY(QDir().mkpath(m_standIns));
    const QString marks = m_fixtures.path();
    // The spaces around $* let ' -vn ' match the first or last argument too. When burning, the
    // partial output is written before the mark, so whoever sees the mark can count on the output
    // being there. exec puts sleep in the shell's own process, so ending that one process leaves
    // no sleep behind, and 600 s outlasts kPatience, so the job cannot finish by itself.
    QVERIFY(jobtest::writeFakeFfmpeg(m_standIns + QStringLiteral("/ffmpeg"),
                                     "case \" $* \" in\n"
                                     "  *' -vn '*) : > '" + marks.toUtf8() + "/extracting' ;;\n"
                                     "  *) printf partial > \"$out\"; : > '" + marks.toUtf8() + "/burning' ;;\n"
                                     "esac\n"
                                     "exec sleep 600"));
    m_path = qgetenv("PATH");
}

void TestWindowCancel::init()
{
    m_work = std::make_unique<testsupport::WorkDir>();
    QVERIFY(m_work->isValid());
    // The marks lie in the shared folder. One left by an earlier test would end the wait for
    // ffmpeg before this test's ffmpeg had started.
    QFile::remove(m_fixtures.filePath(QStringLiteral("extracting")));
    QFile::remove(m_fixtures.filePath(QStringLiteral("burning")));
}

void TestWindowCancel::cleanup()
{
    // Qt Test calls this after a failed test as well. The test's window is local to its function
    // and is gone before the work folder is.
    qputenv("PATH", m_path);
    m_work.reset();
}

void TestWindowCancel::useStandIn()
{
    // Built from the saved path, not the current one, so repeated calls do not pile up entries.
    qputenv("PATH", QFile::encodeName(m_standIns) + ':' + m_path);
}

std::unique_ptr<MyMainWindow> TestWindowCancel::makeWindow(const AppSettings &settings)
{
    const JobBodies bodies = wireJobs(settings);
    auto window = std::make_unique<MyMainWindow>(settings, bodies.generation, bodies.burnin);
    window->show();
    return window;
}

void TestWindowCancel::press(MyMainWindow &window, Qt::Key key)
{
    window.activateWindow();
    // The key needs an active window. A failure here returns from press() alone: the test is
    // marked failed, but its function runs on.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, key);
}

void TestWindowCancel::cancelDuringExtraction()
{
    useStandIn();
    auto window = makeWindow(apptest::quietSettings(*m_work));
    window->choosevideo(m_clip);
    window->filltable({{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("之前的")}});
    const SubtitleRows before = window->context().table->rows();

    apptest::StderrCapture errors;
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixtures.filePath(QStringLiteral("extracting"))), kPatience);
    QCOMPARE(ourChildren().size(), 1);
    press(*window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);

    QCOMPARE(errors.text(), QStringLiteral("generation job cancelled\n"));
    QCOMPARE(ourChildren(), QStringList());
    // A full run goes to 20 after this step, so 10 shows that the job stopped within the
    // extraction.
    QCOMPARE(window->progressBar->value(), 10);
    QCOMPARE(visibleText(window->progressBar), QStringLiteral("10%  已取消"));
    QCOMPARE(window->context().table->rows(), before);
}

void TestWindowCancel::cancelDuringRecognition()
{
    HttpsTestServer server(m_certificates);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    ScriptedReply held = ScriptedReply::json(R"({"result":{"content":[{"text":"太晚了"}]}})");
    // Keeps the request open while Esc is pressed. The text must not reach the table, which is
    // checked to be empty below.
    held.delay = std::chrono::seconds(30);
    server.setResponder([held](const RecordedRequest &) { return held; });
    AppSettings settings = apptest::quietSettings(*m_work);
    settings.asr_host = server.hostAndPort();
    settings.asr_credentials = QStringList{appKey + QLatin1Char(':') + secretKey};
    settings.asr_ca_file = m_certificates.caFile;
    auto window = makeWindow(settings);
    window->choosevideo(m_talk.video);

    apptest::StderrCapture errors;
    QTest::mouseClick(window->pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() >= 1, kPatience);
    press(*window, Qt::Key_Escape);
    QElapsedTimer stopping;
    stopping.start();
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);
    qDebug("the job ended %lld ms after Esc", stopping.elapsed());

    const QString trace = errors.text(); // ffmpeg's banner comes first
    QVERIFY2(trace.endsWith(QStringLiteral("\ngeneration job cancelled\n")), qPrintable(trace));
    QVERIFY2(!trace.contains(QStringLiteral("attempt 2")), qPrintable(trace));
    QCOMPARE(tablecells::rows(window->tableWidget), 0);
    // For this video a full run goes 10, 20, 33, 46, 59, 80, 100. Staying at 20 means that no
    // segment's text was counted.
    QCOMPARE(window->progressBar->value(), 20);
    QVERIFY(visibleText(window->progressBar).endsWith(QStringLiteral("已取消")));
    // Nothing was tried again, and nothing more arrives.
    const int asked = server.requestCount();
    // The talk has three segments, each sent once in an undisturbed run, so more than three
    // requests would mean a retry.
    QVERIFY2(asked <= 3, qPrintable(QString::number(asked)));
    QTest::qWait(1000);
    QCOMPARE(server.requestCount(), asked);
}

void TestWindowCancel::cancelDuringBurnIn()
{
    useStandIn();
    auto window = makeWindow(apptest::quietSettings(*m_work));
    window->choosevideo(m_clip);
    window->filltable({{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("字幕")}});
    Workspace::resetworkspace();
    const QString earlier = Workspace::ffvideopath(m_clip);
    QVERIFY(testsupport::writeAll(earlier, "an earlier burned video"));

    apptest::StderrCapture errors;
    QTest::mouseClick(window->pushButton_3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_fixtures.filePath(QStringLiteral("burning"))), kPatience);
    // The mark comes from the other process and may appear before the window has taken the
    // progress value. Waiting for 20 fixes the percentage that the cancelled text must show.
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar->value() == 20, kPatience);
    press(*window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(buttonsEnabled(*window), kPatience);

    QCOMPARE(errors.text(), QStringLiteral("burn-in job cancelled\n"));
    QCOMPARE(ourChildren(), QStringList());
    // The single entry is the earlier video, so the partial output was removed.
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QStringLiteral("clip.mp4")});
    QCOMPARE(testsupport::readAll(earlier), QByteArray("an earlier burned video"));
    QCOMPARE(window->progressBar->value(), 20);
    QCOMPARE(visibleText(window->progressBar), QStringLiteral("20%  已取消"));
}

void TestWindowCancel::escWithoutAJobDoesNothing()
{
    auto window = makeWindow(apptest::quietSettings(*m_work));
    window->filltable({{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:02.00"), QStringLiteral("字幕")}});
    // A value set by hand, so that a reset or an added cancel note would show in the text.
    window->progressBar->setValue(40);
    apptest::StderrCapture errors;
    press(*window, Qt::Key_Escape);
    QTest::qWait(100);
    QCOMPARE(errors.text(), QString());
    QCOMPARE(window->progressBar->text(), QStringLiteral("40%"));
    QCOMPARE(tablecells::rows(window->tableWidget), 1);
    QVERIFY(window->isVisible());
}

// A child process runs the window and a burn-in, closes the window and
// answers yes: it ends, and no stand-in ffmpeg is left anywhere.
void TestWindowCancel::closeDuringBurnInEndsTheProcess()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), m_standIns + QLatin1Char(':') + QString::fromLocal8Bit(m_path));
    child.setProcessEnvironment(environment);
    // The child's output folders are looked up under this folder at the end.
    child.setWorkingDirectory(m_work->path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(CANCEL_PROBE_PATH), {m_clip, m_fixtures.filePath(QStringLiteral("burning"))});
    QVERIFY(child.waitForStarted());
    const bool ended = child.waitForFinished(kPatience);
    // Read before the checks, so that each failure message can show what the child printed, errors
    // included through the merged channels.
    const QString said = QString::fromUtf8(child.readAll());
    QVERIFY2(ended, qPrintable(said));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("probe: asked")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("burn-in job cancelled")), qPrintable(said));
    QCOMPARE(processesHolding(m_standIns), QStringList());
    QVERIFY(!QFileInfo::exists(m_work->filePath(QStringLiteral("新视频/clip.mp4.part"))));
}

APPTEST_MAIN(TestWindowCancel)
#include "tst_windowcancel.moc"
