// The real mpv driven over its socket, with its null video output: which
// frame a seek shows, a span played to its end, steps, the subtitle file
// read again, and mpv never outliving its player, its program or a failure
// (a player that shows nothing included).

#include "fixtures.h"
#include "mpvplayer.h"
#include "playererror.h"
#include "playertimes.h"
#include "shownsubtitles.h"
#include "timecode.h"

#include "assdocument.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

// Milliseconds. A wait ends as soon as its condition holds; the full minute passes only when
// something has failed.
constexpr int kPatience = 60000;

// Gone, or ended and waiting for whoever adopted it to reap it.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that has been reaped has no /proc entry, so a stat file that cannot be opened
    // counts as ended.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The program's name stands in parentheses and may itself hold spaces or a ')', so the last
    // ')' is the one to search for. In "1234 (mpv) S 1" it is at index 9 and the state letter at
    // 11, which is close + 2.
    const int close = line.lastIndexOf(')');
    // Z is a zombie: ended but not yet reaped. An empty read gives close = -1 and so "not ended",
    // which a polling caller simply asks again.
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

// One row from 1 s to 3 s holding the text, so a playhead between those times shows it. Two
// documents made here differ only in their text, which is how the reload test tells them apart.
QString documentWith(const QString &text)
{
    SubtitleStyle style;
    style.font = QStringLiteral("DejaVu Sans");
    style.fontsize = QStringLiteral("20");
    style.PrimaryColour = QStringLiteral("&Hffffff");
    style.SecondaryColour = QStringLiteral("&Hffffff");
    style.alignment = QStringLiteral("2");
    style.ifkaraok = QStringLiteral("普通模式");
    return AssDocument::burnindocument(
        style, {{QStringLiteral("00:00:01.00"), QStringLiteral("00:00:03.00"), text}});
}

} // namespace

class MpvPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void seekShowsTheFirstFrameOfARow_data();
    void seekShowsTheFirstFrameOfARow();
    void spanPlaysToItsEndThenPauses();
    void stepsMoveThePlayheadExactly();
    void subtitlesAreReadAgain();
    void killedPlayerSaysSo();
    void missingProgramIsRefused();
    void fileThatDoesNotPlaySaysSo();
    void playerThatShowsNothingIsStopped();
    void stopAndDestructionEndMpv();
    void mpvEndsWithTheProgram();

private:
    // Started and loaded, ready for seeks.
    void startLoaded();

    // Lives as long as the test object, so the video is made once and shared by the tests.
    QTemporaryDir m_fixtures;
    QString m_video; // 320x180, 25 frames a second, four seconds, with sound
    std::unique_ptr<ShownSubtitles> m_subtitles;
    // Declared after the subtitles and so destroyed before them, the same order cleanup() uses.
    std::unique_ptr<MpvPlayer> m_player;
};

void MpvPlayerTest::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    m_video = m_fixtures.filePath(QStringLiteral("时间 色.mp4"));
    QVERIFY(testsupport::makeTimeCodedVideo(m_video, QStringLiteral("320x180"), 25, 4, true));
}

void MpvPlayerTest::init()
{
    // Written before any player starts, because startLoaded() hands mpv the path of this file.
    m_subtitles = std::make_unique<ShownSubtitles>();
    QVERIFY(m_subtitles->write(documentWith(QStringLiteral("第一"))));
    m_player = std::make_unique<MpvPlayer>();
}

void MpvPlayerTest::cleanup()
{
    // The player goes first: its mpv may still be using the subtitle file that the next line
    // removes.
    m_player.reset();
    m_subtitles.reset();
}

// A failed QVERIFY in here returns only from this helper, not from the test that called it. Each
// caller must therefore check currentTestFailed() and return, or it would go on with a player that
// is not ready.
void MpvPlayerTest::startLoaded()
{
    PlayerOptions options;
    options.videoOutput = QStringLiteral("null");
    m_player->start(options);
    QVERIFY(m_player->running());
    QVERIFY(m_player->pid() > 0);
    // Both spies exist before load(), so no signal can come before there is something to catch it.
    QSignalSpy loaded(m_player.get(), &MpvPlayer::loaded);
    QSignalSpy failed(m_player.get(), &MpvPlayer::failed);
    m_player->load(m_video, m_subtitles->path());
    // Waiting for either signal ends the wait at once when loading fails, and the next check then
    // reports the player's own reason instead of a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !failed.isEmpty(), kPatience);
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(loaded.at(0).at(0).toSize(), QSize(320, 180));
    QVERIFY(m_player->isloaded());
    // Polled, as the duration need not be known at the moment loaded is emitted.
    QTRY_COMPARE_WITH_TIMEOUT(m_player->duration(), 4.0, kPatience);
    QVERIFY(m_player->paused());
}

void MpvPlayerTest::seekShowsTheFirstFrameOfARow_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("frame");

    // At 25 frames a second a frame starts every 0.04 s. So 1.0 is a frame itself, 1.01 lies
    // between 1.00 and 1.04, and 2.03 between 2.00 and 2.04. Where the start is between two
    // frames, the later one is expected.
    QTest::newRow("on a frame") << 1.0 << 1.0;
    QTest::newRow("between frames: the next") << 1.01 << 1.04;
    QTest::newRow("just before a frame") << 2.03 << 2.04;
    QTest::newRow("the first frame") << 0.0 << 0.0;
}

void MpvPlayerTest::seekShowsTheFirstFrameOfARow()
{
    QFETCH(double, start);
    QFETCH(double, frame);
    startLoaded();
    if (QTest::currentTestFailed())
        return;
    // Somewhere else first, so that the seek moves.
    m_player->seek(3.0);
    // One millisecond of tolerance against frames 40 ms apart: enough for rounding, and far too
    // little to take a neighbouring frame for the right one.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_player->position() - 3.0) < 0.001, kPatience);

    // Made after the first seek has reached 3 s. A settled signal alone does not say which frame
    // is shown, so the position is waited for separately.
    QSignalSpy settled(m_player.get(), &MpvPlayer::framesettled);
    m_player->seek(seektarget(start));
    QTRY_VERIFY_WITH_TIMEOUT(!settled.isEmpty(), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_player->position() - frame) < 0.001, kPatience);
    QVERIFY(m_player->paused());
}

void MpvPlayerTest::spanPlaysToItsEndThenPauses()
{
    startLoaded();
    if (QTest::currentTestFailed())
        return;
    // Listening starts before playspan(), so even a brief spell of playing is recorded.
    QSignalSpy pauses(m_player.get(), &MpvPlayer::pausedchanged);
    m_player->playspan(seektarget(0.5), 1.5);
    // The player is paused to begin with, so the change to false is what proves that it really
    // played before the final pause is looked for.
    QTRY_VERIFY_WITH_TIMEOUT(pauses.contains(QVariantList{false}), kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(m_player->paused() && m_player->position() >= 1.5, kPatience);
    // Stopped at the span's end, not somewhere after it.
    QVERIFY2(m_player->position() < 1.5 + 0.5, qPrintable(QString::number(m_player->position())));
}

void MpvPlayerTest::stepsMoveThePlayheadExactly()
{
    startLoaded();
    if (QTest::currentTestFailed())
        return;
    // A frame starts exactly at 2.0, and one second is 25 whole frames, so each step must land on
    // a frame and the small tolerance holds.
    m_player->seek(seektarget(2.0));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_player->position() - 2.0) < 0.001, kPatience);
    m_player->skip(1.0);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_player->position() - 3.0) < 0.001, kPatience);
    m_player->skip(-1.0);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_player->position() - 2.0) < 0.001, kPatience);
    QVERIFY(m_player->paused());
    // Past the start: the first frame.
    m_player->skip(-5.0);
    // From 2.0 a step of -5 would lead to -3, and the position must stop at zero instead.
    QTRY_VERIFY_WITH_TIMEOUT(m_player->position() < 0.001, kPatience);
}

void MpvPlayerTest::subtitlesAreReadAgain()
{
    startLoaded();
    if (QTest::currentTestFailed())
        return;
    m_player->seek(seektarget(1.5));
    // 1.5 s is 37.5 frames, so the first frame from there on is number 38, at 38 × 0.04 = 1.52. It
    // lies inside the row that runs from 1 s to 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_player->position() - 1.52) < 0.001, kPatience);
    // The reply comes later through the callback, so the lambda runs the event loop until it is
    // there. On a timeout it returns a fixed text that matches neither subtitle, and the
    // comparison then shows what went wrong.
    const auto shownText = [this] {
        QString text;
        bool answered = false;
        m_player->command({QStringLiteral("get_property"), QStringLiteral("sub-text")}, [&](const MpvMessage &reply) {
            text = reply.data.toString();
            answered = true;
        });
        if (!QTest::qWaitFor([&] { return answered; }, kPatience))
            return QStringLiteral("(no answer)");
        return text;
    };
    QCOMPARE(shownText(), QStringLiteral("第一"));

    // The new document goes to the same path, and mpv is then told to read it again; the reload
    // command itself carries no text.
    QVERIFY(m_subtitles->write(documentWith(QStringLiteral("第二"))));
    QSignalSpy reloaded(m_player.get(), &MpvPlayer::subtitlesreloaded);
    m_player->reloadsubtitles();
    QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), kPatience);
    // Each poll asks mpv anew, so the text may change a little after the reload has been reported.
    QTRY_COMPARE_WITH_TIMEOUT(shownText(), QStringLiteral("第二"), kPatience);
}

void MpvPlayerTest::killedPlayerSaysSo()
{
    startLoaded();
    if (QTest::currentTestFailed())
        return;
    // Kept now, because the player answers 0 once its process has ended.
    const qint64 pid = m_player->pid();
    QSignalSpy failed(m_player.get(), &MpvPlayer::failed);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // Exactly one failure is expected for one death, with its reason as the first argument.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kPatience);
    const QString why = failed.at(0).at(0).toString();
    QVERIFY2(why.contains(QStringLiteral("the player (mpv) ended by signal 9")), qPrintable(why));
    QVERIFY(!m_player->running());
    QVERIFY(!m_player->isloaded());
    QCOMPARE(m_player->pid(), 0);
    // Reaped by the player: nothing is left of it.
    QVERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)));

    // It starts again.
    startLoaded();
    if (QTest::currentTestFailed())
        return;
}

void MpvPlayerTest::missingProgramIsRefused()
{
    PlayerOptions options;
    // Nothing creates this folder, so starting the program must fail with the system's "No such
    // file".
    options.program = m_fixtures.filePath(QStringLiteral("no-such-folder/mpv"));
    try {
        // The refusal comes as an exception from start() itself, not through the failed signal.
        // QFAIL records a failure and returns, so the catch below cannot hide it.
        m_player->start(options);
        QFAIL("a missing program was started");
    } catch (const PlayerError &error) {
        const QString why = QString::fromUtf8(error.what());
        QVERIFY2(why.contains(QStringLiteral("cannot start")) && why.contains(QStringLiteral("No such file")),
                 qPrintable(why));
    }
    QVERIFY(!m_player->running());
}

void MpvPlayerTest::fileThatDoesNotPlaySaysSo()
{
    PlayerOptions options;
    options.videoOutput = QStringLiteral("null");
    m_player->start(options);
    // The name looks like a video but the content is plain text, so the real mpv starts and then
    // refuses the file.
    const QString notes = m_fixtures.filePath(QStringLiteral("notes.mp4"));
    QVERIFY(testsupport::writeAll(notes, "not a video\n"));
    QSignalSpy failed(m_player.get(), &MpvPlayer::failed);
    m_player->load(notes, m_subtitles->path());
    // Unlike a missing program, this is reported by the signal, after load() has returned.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kPatience);
    const QString why = failed.at(0).at(0).toString();
    QVERIFY2(why.startsWith(QStringLiteral("mpv cannot play \"%1\"").arg(notes)), qPrintable(why));
    // A file that cannot be played ends the whole player, so it has to be started again before
    // another load.
    QVERIFY(!m_player->running());
}

// A player that hangs before its first frame (as mpv does on a sound
// output that never answers) is ended and said to have failed.
void MpvPlayerTest::playerThatShowsNothingIsStopped()
{
    const QString silent = m_fixtures.filePath(QStringLiteral("silent-mpv"));
    // With exec the sleep keeps the process number that start() got, so the check at the end looks
    // at the process that was really hanging.
    QVERIFY(testsupport::writeAll(silent, "#!/bin/sh\nexec sleep 600\n"));
    // A newly written file is not executable, and the script could not be started without this.
    QVERIFY(QFile::setPermissions(silent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    PlayerOptions options;
    options.program = silent;
    // Shortens the test, and is the "1 s" in the expected message.
    options.firstFrameSeconds = 1;
    m_player->start(options);
    const qint64 pid = m_player->pid();
    QVERIFY(pid > 0);
    // The spy is set after start() but before load(), as the message names the video that was
    // never shown.
    QSignalSpy failed(m_player.get(), &MpvPlayer::failed);
    m_player->load(m_video, m_subtitles->path());
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kPatience);
    const QString why = failed.at(0).at(0).toString();
    QVERIFY2(why == QStringLiteral("the player (%1) showed nothing of \"%2\" within 1 s and was stopped").arg(silent, m_video),
             qPrintable(why));
    QVERIFY(!m_player->running());
    QVERIFY(processEnded(pid));
}

void MpvPlayerTest::stopAndDestructionEndMpv()
{
    startLoaded();
    if (QTest::currentTestFailed())
        return;
    qint64 pid = m_player->pid();
    QSignalSpy failed(m_player.get(), &MpvPlayer::failed);
    m_player->stop();
    // Looked at without waiting: stop() must return only when mpv has ended and been reaped, since
    // a zombie would still have its /proc entry.
    QVERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    // Gives queued signals a chance to arrive, so that a late failed would be counted. A stop that
    // was asked for is no failure.
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 0);

    startLoaded();
    if (QTest::currentTestFailed())
        return;
    pid = m_player->pid();
    // Destroying a running player must do the same as stop(), again before it returns.
    m_player.reset();
    QVERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
}

// The program killed outright runs no destructor: mpv sees its socket close
// and quits by itself.
void MpvPlayerTest::mpvEndsWithTheProgram()
{
    QProcess probe;
    // Error output goes straight through, so that standard output holds only the line with the
    // process number.
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(PLAYER_PROBE_PATH), QStringList());
    QVERIFY(probe.waitForStarted(kPatience));
    // The wait also ends when the probe dies early; the check of the line then fails at once and
    // not after a minute.
    QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine() || probe.state() != QProcess::Running, kPatience);
    const QByteArray line = probe.readLine().trimmed();
    QVERIFY2(line.startsWith("mpv "), line.constData());
    // The line reads like "mpv 1234", and the number starts at index 4.
    const qint64 mpv = line.mid(4).toLongLong();
    QVERIFY(mpv > 0);
    // Without this, an mpv that had died by itself would pass the last check.
    QVERIFY(!processEnded(mpv));

    QCOMPARE(::kill(pid_t(probe.processId()), SIGKILL), 0);
    QVERIFY(probe.waitForFinished(kPatience));
    // The killed probe cannot reap mpv, so it may stay a zombie until its new parent does. That is
    // why processEnded() is used here and not the absence of the /proc entry.
    QTRY_VERIFY_WITH_TIMEOUT(processEnded(mpv), kPatience);
}

// Runs with a QCoreApplication, so the test needs no display of its own.
QTEST_GUILESS_MAIN(MpvPlayerTest)
#include "tst_mpvplayer.moc"
