// Two windows in one working folder, as the installed program has them: each
// generates its own video and gets its own rows, each burns its own video,
// and each keeps its own recovery file. Both are real window processes with
// the program's own job bodies.
#include "fixtures.h"
#include "jobharness.h"
#include "recoveryfile.h"
#include "assdocument.h"
#include "workspace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <memory>
#include <vector>

namespace {

constexpr int kPatience = 600000; // the detector on a loaded machine; nothing depends on speed

// One window process and the standard output read from it so far. QProcess can't be copied or
// moved, so it is held by pointer, which lets a Window be moved into a vector.
struct Window {
    std::unique_ptr<QProcess> process;
    QByteArray said;
};

// What one window reported. A line that never came leaves -1 or an empty string, so a missing
// report can't pass for a slot or a row count of 0.
struct Outcome {
    int slot = -1;
    int bar = -1;
    QString tooltip;
    int rows = -1;
    QString lastEnd;
    QString recovery;
};

// Reads the report line by line and picks each value by the word the line starts with. Other lines
// are ignored, and if a line comes twice the last one wins.
Outcome outcomeOf(const QByteArray &said)
{
    Outcome outcome;
    for (const QString &line : QString::fromUtf8(said).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("slot ")))
            outcome.slot = line.mid(5).toInt();
        else if (line.startsWith(QStringLiteral("bar "))) {
            outcome.bar = line.section(QLatin1Char(' '), 1, 1).toInt();
            // From field 2 to the end, so a tooltip with spaces stays whole. "bar 100" alone gives
            // 100 and an empty tooltip.
            outcome.tooltip = line.section(QLatin1Char(' '), 2);
        } else if (line.startsWith(QStringLiteral("rows "))) {
            outcome.rows = line.section(QLatin1Char(' '), 1, 1).toInt();
            // Field 0 is the word "rows", field 1 the count; field 2 is passed over, and
            // everything from field 3 on is kept as the end time.
            outcome.lastEnd = line.section(QLatin1Char(' '), 3);
        } else if (line.startsWith(QStringLiteral("recovery ")))
            outcome.recovery = line.mid(9);
    }
    return outcome;
}

} // namespace

class TestTwoWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void generateAndBurnAtOnce();

private:
    QList<Outcome> runBoth(const QString &folder, const QStringList &videos, const char *action);

    QTemporaryDir m_fixtures;
    jobtest::SpokenVideo m_long;  // a/talk.mp4: four phrases
    jobtest::SpokenVideo m_short; // b/talk.mp4: one
};

void TestTwoWindows::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    // Separate folders allow both videos to be called talk.mp4, the name clash that the burn-in
    // step needs.
    QVERIFY(QDir(m_fixtures.path()).mkpath(QStringLiteral("a")) && QDir(m_fixtures.path()).mkpath(QStringLiteral("b")));
    m_long = jobtest::makeSpokenVideo(m_fixtures.filePath(QStringLiteral("a")), QStringLiteral("talk.mp4"),
                                      {QStringLiteral("Hello everyone."), QStringLiteral("Today we talk about subtitles."),
                                       QStringLiteral("They help people follow a video."), QStringLiteral("Thank you.")},
                                      1.0, 1.5);
    m_short = jobtest::makeSpokenVideo(m_fixtures.filePath(QStringLiteral("b")), QStringLiteral("talk.mp4"),
                                       {QStringLiteral("Hello.")}, 0.5, 0.5);
    QVERIFY(m_long.ok && m_short.ok);
    // No recognition service: the rows come with empty texts.
    const QString settings = m_fixtures.filePath(QStringLiteral("settings.ini"));
    QVERIFY(testsupport::writeAll(settings, "[General]\nfont_directory=" + m_fixtures.path().toUtf8() + "\n"));
    // Set in this process before any window starts: runBoth copies the current environment for
    // each child, so both windows read these settings.
    qputenv("ORVENDEL_SETTINGS", QFile::encodeName(settings));
}

// Starts one process for each video before waiting for any, so that their work overlaps. The
// outcomes come back in the order of `videos`, whichever window ends first.
QList<Outcome> TestTwoWindows::runBoth(const QString &folder, const QStringList &videos, const char *action)
{
    std::vector<Window> windows;
    for (const QString &video : videos) {
        Window window;
        window.process = std::make_unique<QProcess>();
        window.process->setProgram(QStringLiteral(WINDOW_PROBE_PATH));
        window.process->setArguments({folder, video, QString::fromLatin1(action)});
        // Errors go straight to the test's own stderr, so `said` holds standard output only and
        // the parser never meets log lines.
        window.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window.process->setProcessEnvironment(environment);
        window.process->start();
        windows.push_back(std::move(window));
    }
    // One deadline for all windows together: 600000 ms is ten minutes for the whole call, not for
    // each process.
    QDeadlineTimer patience(kPatience);
    for (Window &window : windows) {
        while (!window.said.contains("done\n") && !patience.hasExpired()) {
            // A process that has ended may still have unread output, so the loop gives up only
            // when it has stopped and nothing is left to read.
            if (window.process->state() == QProcess::NotRunning && window.process->bytesAvailable() == 0)
                break;
            // Returns as soon as output arrives, or after 200 ms, so that the deadline and the
            // process state are looked at again even when a window is silent.
            window.process->waitForReadyRead(200);
            window.said += window.process->readAllStandardOutput();
        }
    }
    QList<Outcome> outcomes;
    for (Window &window : windows) {
        // Reached only after the wait above is over for every window, so no window is killed while
        // another is still being waited for. A window that said "done" but still runs is killed
        // too: nothing it does after that line can be relied on.
        if (window.process->state() != QProcess::NotRunning) {
            ::kill(pid_t(window.process->processId()), SIGKILL);
            window.process->waitForFinished();
        }
        window.said += window.process->readAllStandardOutput();
        // Only a warning here. The outcome is still added, with its defaults for whatever was not
        // said, and the caller's comparisons decide.
        if (!window.said.contains("done\n"))
            qWarning("a window said: %s", window.said.constData());
        outcomes.append(outcomeOf(window.said));
    }
    return outcomes;
}

void TestTwoWindows::generateAndBurnAtOnce()
{
    QTemporaryDir shared;
    QVERIFY(shared.isValid());

    // Generation: each window its own slot, its own job files, its own rows.
    const QList<Outcome> generated = runBoth(shared.path(), {m_long.video, m_short.video}, "generate");
    QCOMPARE(generated.size(), 2);
    const Outcome &a = generated.at(0);
    const Outcome &b = generated.at(1);
    // Compared as sets because either window may be the first to take slot 0. If both had the same
    // slot, the set would have one member and fail.
    QCOMPARE(QSet<int>({a.slot, b.slot}), QSet<int>({0, 1}));
    QCOMPARE(a.bar, 100);
    QCOMPARE(b.bar, 100);
    for (const Outcome &outcome : generated)
        QVERIFY2(!outcome.tooltip.startsWith(QStringLiteral("任务失败")), qPrintable(outcome.tooltip));
    QVERIFY2(a.rows >= 4, qPrintable(QString::number(a.rows)));
    QCOMPARE(b.rows, 1);
    // The end of the last phrase in milliseconds, less one second of tolerance: a phrase ending at
    // 7.5 s asks for at least 6500. With the upper limit of 3000 for the short video, this shows
    // that each window got the rows of its own video.
    QVERIFY2(AssDocument::timemillis(a.lastEnd) >= qint64(m_long.spans.last().second * 1000) - 1000, qPrintable(a.lastEnd));
    QVERIFY2(AssDocument::timemillis(b.lastEnd) <= 3000, qPrintable(b.lastEnd));

    // Both recovery files kept, apart, each with its own window's edit.
    QVERIFY(!a.recovery.isEmpty() && !b.recovery.isEmpty() && a.recovery != b.recovery);
    // A failed comparison leaves the test here, and the row counts were checked above, so first()
    // is never called on an empty list.
    QCOMPARE(RecoveryFile::load(a.recovery).size(), a.rows);
    QCOMPARE(RecoveryFile::load(a.recovery).first().text, QStringLiteral("改过 a"));
    QCOMPARE(RecoveryFile::load(b.recovery).size(), b.rows);
    QCOMPARE(RecoveryFile::load(b.recovery).first().text, QStringLiteral("改过 b"));

    // Burn-in of two videos of one name into the shared 新视频: both finish,
    // neither removes what the other writes, no partial file stays.
    const QList<Outcome> burned = runBoth(shared.path(), {m_long.video, m_short.video}, "burn");
    QCOMPARE(burned.size(), 2);
    for (const Outcome &outcome : burned) {
        QCOMPARE(outcome.bar, 100);
        QVERIFY2(outcome.tooltip.isEmpty(), qPrintable(outcome.tooltip));
    }
    const QString videos = shared.filePath(QStringLiteral("新视频"));
    // Both results have the same name, so one file is left, and any leftover beside it would
    // lengthen the list.
    QCOMPARE(jobtest::folderEntries(videos), QStringList{QStringLiteral("talk.mp4")});
    const double seconds = jobtest::videoStreamDuration(videos + QStringLiteral("/talk.mp4"));
    // Which burn-in finishes last is not fixed, so the length may match either source within 0.2
    // s.
    QVERIFY2(qAbs(seconds - jobtest::videoStreamDuration(m_long.video)) < 0.2 || qAbs(seconds - jobtest::videoStreamDuration(m_short.video)) < 0.2,
             qPrintable(QString::number(seconds)));
    // Checked again after the second pair of windows has worked in the same folder: a burn-in must
    // not take away the recovery files of the generation run.
    QVERIFY(QFileInfo::exists(a.recovery) && QFileInfo::exists(b.recovery));
}

// A QCoreApplication is enough, since the windows live in the child processes.
QTEST_GUILESS_MAIN(TestTwoWindows)
#include "tst_twowindows.moc"
