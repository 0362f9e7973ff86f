// The burn-in job end to end: edited rows and a test video go through the
// real ffmpeg and libass into a new video in 新视频, with the progress that the
// poll of the output file drives. Stand-ins for ffmpeg, small shell scripts,
// make the output grow step by step or fail half way.

#include "burninjob.h"
#include "jobharness.h"

#include "assdocument.h"
#include "fixtures.h"
#include "joberror.h"
#include "transcoder.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace std::chrono_literals;

const QString font = QStringLiteral("WenQuanYi Zen Hei");
const QString karaokeMode = QStringLiteral("卡拉OK模式");
const QString plainMode = QStringLiteral("普通模式");
const QString red = QStringLiteral("字幕颜色-红色");
const QString blue = QStringLiteral("字幕颜色-蓝色");
const QString gold = QStringLiteral("字幕颜色-金黄色");
const QString black = QStringLiteral("字幕颜色-黑色");
const QString top = QStringLiteral("字幕位置-上");
const QString bottom = QStringLiteral("字幕位置-下");

// Rows as a user leaves them after editing: a time without its fraction
// (written whole into the document), a half second, text with commas and
// braces (drawn as typed).
const SubtitleRows editedRows = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:03.00"), QStringLiteral("字幕测试")},
    {QStringLiteral("00:00:03"), QStringLiteral("00:00:04.50"), QStringLiteral("好, {不}")},
};

enum class Hue { Red, Blue, Gold, Black };

bool hasHue(QRgb pixel, Hue hue)
{
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    switch (hue) {
    case Hue::Red:
        return r > 150 && g < 100 && b < 100;
    case Hue::Blue:
        return b > 150 && r < 100 && g < 100;
    case Hue::Gold:
        return r > 170 && g > 130 && b < 100;
    case Hue::Black:
        return r < 60 && g < 60 && b < 60;
    }
    return false;
}

ControlSnapshot snapshotFor(const QString &video, const QString &colour, const QString &position,
                            const QString &mode, const SubtitleRows &rows = editedRows)
{
    ControlSnapshot snapshot;
    snapshot.filename = video;
    snapshot.fontx = font;
    snapshot.ifkaraok = mode;
    snapshot.pricolor0 = colour;
    snapshot.alignment0 = position;
    snapshot.zijianju = 2;
    snapshot.zitisize = 50;
    snapshot.rowlist = rows;
    return snapshot;
}

QString runJob(BurnInJob &job, const ControlSnapshot &snapshot, const JobOutlet &outlet)
{
    try {
        job.mergeva(snapshot, outlet);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QString styledHeader(const QString &primary, const QString &alignment)
{
    return jobtest::documentHeader(font, QStringLiteral("50"), primary, QStringLiteral("&Hffffff"), 2, alignment);
}

QString editedLines(bool karaoke)
{
    return jobtest::dialogueLine(QStringLiteral("00:00:00.00"), QStringLiteral("00:00:03.00"), 3,
                                 QStringLiteral("字幕测试"), karaoke)
        + jobtest::dialogueLineCentis(QStringLiteral("00:00:03.00"), QStringLiteral("00:00:04.50"), 150,
                                      QStringLiteral("好, \\{不\\}"), karaoke);
}

// Drives a stand-in for ffmpeg from the job's poll: each wait of the poll
// first lets the output exist, then keeps it the same for `idle` waits, makes
// it grow on `grow` waits, keeps it again for `hold` waits, and only then
// lets the stand-in end.
class GrowthDriver {
public:
    GrowthDriver(jobtest::OutletRecorder &recorder, QString output, int idle, int grow, int hold)
        : m_recorder(recorder)
        , m_output(std::move(output))
        , m_idle(idle)
        , m_grow(grow)
        , m_hold(hold)
    {
    }

    jobtest::WaitLog::Hook hook()
    {
        return [this](std::chrono::milliseconds duration) {
            if (duration != 3s)
                return;
            if (!QFileInfo::exists(m_output)) {
                QThread::msleep(5); // the stand-in has not created it yet
            } else if (m_idled < m_idle) {
                ++m_idled;
            } else if (m_grown < m_grow) {
                QFile file(m_output);
                QVERIFY(file.open(QIODevice::Append));
                QCOMPARE(file.write(QByteArray(100, 'x')), qint64(100));
                ++m_grown;
            } else if (m_held < m_hold) {
                ++m_held;
            } else {
                if (!QFileInfo::exists(QStringLiteral("finish"))) {
                    QVERIFY(testsupport::writeAll(QStringLiteral("finish"), {}));
                    m_recorder.note(QStringLiteral("finish"));
                }
                QThread::msleep(5); // the stand-in sees it and ends
            }
        };
    }

private:
    jobtest::OutletRecorder &m_recorder;
    QString m_output;
    int m_idle, m_grow, m_hold;
    int m_idled = 0, m_grown = 0, m_held = 0;
};

// Creates the output empty, then waits for the test's word to end.
const QByteArray holdingFfmpeg = ": > \"$out\"\n"
                                 "while [ ! -e finish ]; do sleep 0.01; done\n"
                                 "exit 0";

} // namespace

class TestBurnInJob : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void styleFromChoices_data();
    void styleFromChoices();
    void burnsStyledRowsIntoNewVideo_data();
    void burnsStyledRowsIntoNewVideo();
    void burnsWithRealWaits();
    void pollFollowsOutputGrowth_data();
    void pollFollowsOutputGrowth();
    void failures_data();
    void failures();
    void earlierResultChosenAsVideoIsKept_data();
    void earlierResultChosenAsVideoIsKept();
    void encoderReportBecomesStatusLines();
    void cancelStopsFfmpegAndKeepsTheEarlierVideo();
    void promptPaceFollowsTheReport();
    void promptPaceCancel();

private:
    QTemporaryDir m_fixtures;
    QString m_clip;
    QString m_short;
    QString m_twentyMinutes;
};

void TestBurnInJob::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    m_clip = m_fixtures.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(testsupport::makeTestVideo(m_clip, 5, true));
    m_short = m_fixtures.filePath(QStringLiteral("short.final.mp4"));
    QVERIFY(testsupport::makeTestVideo(m_short, 2, true));
    // Twenty minutes of a tiny picture: cheap to make, and ffprobe's duration
    // is exact.
    m_twentyMinutes = m_fixtures.filePath(QStringLiteral("lecture.mp4"));
    const testsupport::ProgramResult made = testsupport::runProgram(
        QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                   QStringLiteral("-i"), QStringLiteral("color=c=gray:s=16x16:r=1:d=1200"),
                                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                   QStringLiteral("ultrafast"), m_twentyMinutes});
    QVERIFY2(made.started && made.exitCode == 0, made.output.constData());
}

void TestBurnInJob::styleFromChoices_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("alignment");

    QTest::newRow("red top") << red << top << 15 << 0 << QStringLiteral("&H0000FF") << QStringLiteral("8");
    QTest::newRow("blue bottom") << blue << bottom << 1 << 0 << QStringLiteral("&HFF0000") << QStringLiteral("2");
    QTest::newRow("gold, largest") << gold << bottom << 50 << 10 << QStringLiteral("&H00D7FF") << QStringLiteral("2");
    QTest::newRow("black top") << black << top << 22 << 5 << QStringLiteral("&H0") << QStringLiteral("8");
    // Texts the lists do not offer name themselves in the failure.
    QTest::newRow("unknown colour") << QStringLiteral("字幕颜色-绿色") << top << 15 << 0 << QString() << QString();
    QTest::newRow("unknown position") << red << QStringLiteral("字幕位置-中") << 15 << 0 << QString() << QString();
}

void TestBurnInJob::styleFromChoices()
{
    QFETCH(QString, colour);
    QFETCH(QString, position);
    QFETCH(int, size);
    QFETCH(int, spacing);
    QFETCH(QString, primary);
    QFETCH(QString, alignment);

    ControlSnapshot snapshot = snapshotFor(m_clip, colour, position, karaokeMode);
    snapshot.zitisize = size;
    snapshot.zijianju = spacing;
    if (primary.isEmpty()) {
        try {
            ::burninstyle(snapshot);
            QFAIL("an unknown choice was accepted");
        } catch (const JobError &error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(colour.endsWith(QStringLiteral("绿色")) ? colour : position), qPrintable(message));
        }
        return;
    }
    const SubtitleStyle style = ::burninstyle(snapshot);
    QCOMPARE(style.PrimaryColour, primary);
    QCOMPARE(style.SecondaryColour, QStringLiteral("&Hffffff"));
    QCOMPARE(style.alignment, alignment);
    QCOMPARE(style.fontsize, QString::number(size));
    QCOMPARE(style.fontspace, spacing);
    QCOMPARE(style.font, font);
    QCOMPARE(style.ifkaraok, karaokeMode);
}

void TestBurnInJob::burnsStyledRowsIntoNewVideo_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("alignment");
    QTest::addColumn<int>("hue");
    QTest::addColumn<double>("inside");

    QTest::newRow("red on top") << red << top << plainMode << QStringLiteral("&H0000FF") << QStringLiteral("8")
                                << int(Hue::Red) << 1.5;
    QTest::newRow("blue at the bottom") << blue << bottom << plainMode << QStringLiteral("&HFF0000")
                                        << QStringLiteral("2") << int(Hue::Blue) << 1.5;
    // A karaoke line fills with its colour over its span: look near its end.
    QTest::newRow("gold karaoke on top") << gold << top << karaokeMode << QStringLiteral("&H00D7FF")
                                         << QStringLiteral("8") << int(Hue::Gold) << 2.8;
    QTest::newRow("black at the bottom") << black << bottom << plainMode << QStringLiteral("&H0")
                                         << QStringLiteral("2") << int(Hue::Black) << 1.5;
}

void TestBurnInJob::burnsStyledRowsIntoNewVideo()
{
    QFETCH(QString, colour);
    QFETCH(QString, position);
    QFETCH(QString, mode);
    QFETCH(QString, primary);
    QFETCH(QString, alignment);
    QFETCH(int, hue);
    QFETCH(double, inside);
    testsupport::WorkDir dir;

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::journalInto(recorder, jobtest::briefPauseOnPoll()));
    BurnInJob job(transcoder, waits.sleeper());
    const QString failure = runJob(job, snapshotFor(m_clip, colour, position, mode), recorder.outlet());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The styled document, the rows exactly as they stood in the table.
    QCOMPARE(QString::fromUtf8(testsupport::readAll(Workspace::styledAssPath())),
             styledHeader(primary, alignment) + editedLines(mode == karaokeMode));
    QCOMPARE(jobtest::folderEntries(Workspace::newAssName()), QStringList{QStringLiteral("f-final.ass")});
    QVERIFY(!QFileInfo::exists(Workspace::styledAssCopyPath()));
    QVERIFY(jobtest::folderEntries(Workspace::newDirName()).isEmpty());
    QVERIFY(jobtest::folderEntries(Workspace::newWavName()).isEmpty());

    // A new video named after the source, whole and as long as it.
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QStringLiteral("clip.mp4")});
    const QString output = Workspace::ffvideopath(m_clip);
    QCOMPARE(jobtest::decodeProblems(output), QString());
    const double sourceLength = jobtest::videoStreamDuration(m_clip);
    const double outputLength = jobtest::videoStreamDuration(output);
    QVERIFY(sourceLength > 4.5);
    QVERIFY2(std::abs(outputLength - sourceLength) < 0.1,
             qPrintable(QStringLiteral("%1 s against %2 s").arg(outputLength).arg(sourceLength)));

    // Inside the first row's span the text is drawn, in its colour and at
    // its place; after the last row the frame is the source's again.
    const QImage sourceInside = jobtest::frameAt(m_clip, inside, dir.filePath(QStringLiteral("a.png")));
    const QImage burnedInside = jobtest::frameAt(output, inside, dir.filePath(QStringLiteral("b.png")));
    const QImage sourceAfter = jobtest::frameAt(m_clip, 4.7, dir.filePath(QStringLiteral("c.png")));
    const QImage burnedAfter = jobtest::frameAt(output, 4.7, dir.filePath(QStringLiteral("d.png")));
    QVERIFY(!sourceInside.isNull() && !burnedInside.isNull() && !sourceAfter.isNull() && !burnedAfter.isNull());
    // Counted per hue: the row's own colour must stand out from the others,
    // which a mix-up of the colour's byte order would not give.
    QList<jobtest::FrameDifference> drawnByHue;
    for (int h = int(Hue::Red); h <= int(Hue::Black); ++h)
        drawnByHue << jobtest::compareFrames(sourceInside, burnedInside,
                                             [h](QRgb pixel) { return hasHue(pixel, Hue(h)); });
    const jobtest::FrameDifference drawn = drawnByHue.at(hue);
    const jobtest::FrameDifference clean = jobtest::compareFrames(sourceAfter, burnedAfter);
    QString figures = QStringLiteral("inside: %1 changed (%2 top, %3 bottom; by hue").arg(drawn.changed)
                          .arg(drawn.changedTop)
                          .arg(drawn.changedBottom);
    for (const jobtest::FrameDifference &byHue : drawnByHue)
        figures += QStringLiteral(" %1").arg(byHue.matching);
    figures += QStringLiteral("); after: %1 changed").arg(clean.changed);
    QVERIFY2(drawn.changed >= 500, qPrintable(figures));
    QVERIFY2(clean.changed * 10 < drawn.changed, qPrintable(figures));
    const bool onTop = alignment == QStringLiteral("8");
    QVERIFY2(onTop ? drawn.changedTop > 10 * drawn.changedBottom : drawn.changedBottom > 10 * drawn.changedTop,
             qPrintable(figures));
    QVERIFY2(drawn.matching >= 300, qPrintable(figures));
    for (int h = 0; h < drawnByHue.size(); ++h)
        QVERIFY2(h == hue || drawnByHue.at(h).matching * 4 < drawn.matching, qPrintable(figures));
    qDebug("%s", qPrintable(figures));

    // Progress: 0, 20, the poll's half points, 100; the fixed waits.
    QVERIFY2(jobtest::changedSamplesIn(recorder.progress()) >= 1, qPrintable(recorder.progress().join(QLatin1Char(' '))));
    const QList<qint64> recorded = waits.waits();
    QVERIFY(recorded.size() >= 2);
    QCOMPARE(recorded.first(), qint64(500));
    QCOMPARE(int(recorded.count(3000)), int(recorded.size()) - 1);
    QCOMPARE(recorder.journal().mid(0, 3), (QStringList{QStringLiteral("progress 0"), QStringLiteral("wait 500"),
                                                       QStringLiteral("progress 20")}));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

void TestBurnInJob::burnsWithRealWaits()
{
    testsupport::WorkDir dir;

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::journalInto(recorder, realSleeper()));
    BurnInJob job(transcoder, waits.sleeper());
    const QString failure = runJob(job, snapshotFor(m_short, red, bottom, karaokeMode), recorder.outlet());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The output is named after the stem, the last suffix only dropped.
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QStringLiteral("short.final.mp4")});
    QCOMPARE(jobtest::decodeProblems(Workspace::ffvideopath(m_short)), QString());
    QVERIFY(std::abs(jobtest::videoStreamDuration(Workspace::ffvideopath(m_short))
                     - jobtest::videoStreamDuration(m_short))
            < 0.1);
    QVERIFY2(jobtest::changedSamplesIn(recorder.progress()) >= 1, qPrintable(recorder.progress().join(QLatin1Char(' '))));
    QCOMPARE(waits.waits().first(), qint64(500));
    QVERIFY(!QFileInfo::exists(Workspace::styledAssCopyPath()));
}

void TestBurnInJob::pollFollowsOutputGrowth_data()
{
    QTest::addColumn<int>("idle");
    QTest::addColumn<int>("grow");
    QTest::addColumn<int>("hold");
    QTest::addColumn<QStringList>("expected");

    // Done before the second sample: 0, 20, 20, 100.
    QTest::newRow("one growth") << 0 << 1 << 0
                                << QStringList{QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("20"),
                                               QStringLiteral("100")};
    QTest::newRow("twenty growths") << 0 << 20 << 0
                                    << QString("0 20 20 20 21 21 22 22 23 23 24 24 25 25 26 26 27 27 28 28 29 29 100")
                                           .split(QLatin1Char(' '));
    // An empty output counts as unchanged; so does one that stops growing
    // while the transcoder works on.
    QTest::newRow("empty at first, then still") << 4 << 3 << 5
                                                << QStringList{QStringLiteral("0"), QStringLiteral("20"),
                                                               QStringLiteral("20"), QStringLiteral("20"),
                                                               QStringLiteral("21"), QStringLiteral("100")};
    QTest::newRow("never grows") << 3 << 0 << 0 << QStringList{QStringLiteral("0"), QStringLiteral("20"),
                                                               QStringLiteral("100")};
    // The first 99 comes with the 159th change and holds until the end.
    QTest::newRow("long encode") << 0 << 170 << 2 << jobtest::burninProgress(170);
}

void TestBurnInJob::pollFollowsOutputGrowth()
{
    QFETCH(int, idle);
    QFETCH(int, grow);
    QFETCH(int, hold);
    QFETCH(QStringList, expected);
    testsupport::WorkDir dir;
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    QVERIFY(jobtest::writeFakeFfmpeg(program, holdingFfmpeg));

    Transcoder transcoder(program);
    const auto stopStandIn = qScopeGuard([&transcoder] { transcoder.stopchildren(); }); // even when a check fails
    jobtest::OutletRecorder recorder;
    // ffmpeg writes beside the result until it has finished.
    GrowthDriver driver(recorder, partialPath(Workspace::ffvideopath(m_clip)), idle, grow, hold);
    jobtest::WaitLog waits(jobtest::journalInto(recorder, driver.hook()));
    BurnInJob job(transcoder, waits.sleeper());
    const QString failure = runJob(job, snapshotFor(m_clip, gold, bottom, plainMode), recorder.outlet());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QCOMPARE(recorder.progress(), expected);
    if (grow >= 159) {
        QCOMPARE(recorder.progress().at(2 + 157), QStringLiteral("98"));
        QCOMPARE(recorder.progress().at(2 + 158), QStringLiteral("99"));
    }
    // 100 only once the stand-in was let go, and the copy removed after it.
    const QStringList journal = recorder.journal();
    QVERIFY(journal.contains(QStringLiteral("finish")));
    QVERIFY(journal.indexOf(QStringLiteral("finish")) < journal.indexOf(QStringLiteral("progress 100")));
    QCOMPARE(journal.last(), QStringLiteral("progress 100"));
    QVERIFY(!QFileInfo::exists(Workspace::styledAssCopyPath()));
    QCOMPARE(QFileInfo(Workspace::ffvideopath(m_clip)).size(), qint64(100) * grow);
    QCOMPARE(waits.waits().first(), qint64(500));
    QCOMPARE(waits.count(3000), int(waits.waits().size()) - 1);
}

void TestBurnInJob::failures_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<QByteArray>("standIn"); // empty: the real ffmpeg
    QTest::addColumn<QString>("named");      // what the failure names
    QTest::addColumn<bool>("copyLeft");      // f-final.ass stays beside the folders

    const SubtitleRows badTime = {
        {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("好")},
        {QStringLiteral("00:00:01.00"), QStringLiteral("00:aa:05"), QStringLiteral("坏")},
    };
    const QByteArray marksStart = "touch started\nexec ffmpeg \"$@\"";
    QTest::newRow("invalid time in a row") << m_clip << badTime << marksStart << QStringLiteral("00:aa:05") << false;
    // Typed into a time cell, this would push fields into the event line.
    const QString injected = QStringLiteral("00:00:01.5,99:00:00.00,x,,0,0,0,,injected");
    QTest::newRow("a time with fields of its own")
        << m_clip << SubtitleRows{{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("好")},
                                  {injected, QStringLiteral("00:00:02.00"), QStringLiteral("坏")}}
        << marksStart << QStringLiteral("row 2 of the table: invalid time text \"%1\"").arg(injected) << false;
    // Refused before the document is written (tst_realworld has every such message).
    QTest::newRow("no video chosen") << QString() << editedRows << QByteArray() << QStringLiteral("no video chosen")
                                     << false;
    QTest::newRow("video missing") << m_fixtures.filePath(QStringLiteral("gone.mp4")) << editedRows << QByteArray()
                                   << QStringLiteral("gone.mp4\" does not exist") << false;
    QTest::newRow("ffmpeg fails half way") << m_clip << editedRows << QByteArray("printf partial > \"$out\"\nexit 1")
                                           << QStringLiteral("status 1") << true;
    QTest::newRow("ffmpeg killed half way") << m_clip << editedRows
                                            << QByteArray("printf partial > \"$out\"\nkill -9 $$")
                                            << QStringLiteral("signal 9") << true;
    QTest::newRow("ffmpeg missing") << m_clip << editedRows << QByteArray("missing") << QStringLiteral("cannot start")
                                    << true;
}

void TestBurnInJob::failures()
{
    QFETCH(QString, video);
    QFETCH(SubtitleRows, rows);
    QFETCH(QByteArray, standIn);
    QFETCH(QString, named);
    QFETCH(bool, copyLeft);
    testsupport::WorkDir dir;

    QString program = QStringLiteral("ffmpeg");
    if (standIn == "missing") {
        program = dir.filePath(QStringLiteral("no-such-ffmpeg"));
    } else if (!standIn.isEmpty()) {
        program = dir.filePath(QStringLiteral("fake-ffmpeg"));
        QVERIFY(jobtest::writeFakeFfmpeg(program, standIn));
    }
    // An earlier result of the same name, which a failed burn-in must keep.
    const QString earlier = Workspace::ffvideopath(video);
    QVERIFY(QDir().mkpath(Workspace::newVideoName()));
    QVERIFY(testsupport::writeAll(earlier, "an earlier burned video"));
    Transcoder transcoder(program);
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::journalInto(recorder, jobtest::briefPauseOnPoll()));
    BurnInJob job(transcoder, waits.sleeper());
    const QString failure = runJob(job, snapshotFor(video, red, top, karaokeMode, rows), recorder.outlet());

    QVERIFY2(failure.contains(named), qPrintable(failure));
    QCOMPARE(testsupport::readAll(earlier), QByteArray("an earlier burned video"));
    const QStringList progress = recorder.progress();
    QVERIFY2(progress.size() >= 2 && progress.mid(0, 2) == (QStringList{QStringLiteral("0"), QStringLiteral("20")}),
             qPrintable(progress.join(QLatin1Char(' '))));
    QVERIFY2(!progress.contains(QStringLiteral("100")), qPrintable(progress.join(QLatin1Char(' '))));
    QVERIFY2(jobtest::changedSamplesIn(progress + QStringList{QStringLiteral("100")}) >= 0,
             qPrintable(progress.join(QLatin1Char(' '))));
    // Nothing unfinished is left as a result.
    QVERIFY(!testsupport::readAll(Workspace::styledAssPath()).contains("injected"));
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QFileInfo(earlier).fileName()});
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
    QVERIFY(!QFileInfo::exists(QStringLiteral("started")));
    QCOMPARE(QFileInfo::exists(Workspace::styledAssCopyPath()), copyLeft);
}

void TestBurnInJob::earlierResultChosenAsVideoIsKept_data()
{
    QTest::addColumn<bool>("throughLink");

    QTest::newRow("the burned video itself") << false;
    QTest::newRow("a link to it from elsewhere") << true;
}

void TestBurnInJob::earlierResultChosenAsVideoIsKept()
{
    QFETCH(bool, throughLink);
    testsupport::WorkDir dir;
    // The user picked a burned video of an earlier run: its output path is
    // the video itself.
    QVERIFY(QDir().mkpath(Workspace::newVideoName()));
    const QString burned = Workspace::newVideoName() + QStringLiteral("/clip.mp4");
    QVERIFY(QFile::copy(m_clip, burned));
    const QByteArray before = testsupport::readAll(burned);
    QString chosen = burned;
    if (throughLink) {
        QVERIFY(QDir().mkpath(QStringLiteral("picked")));
        chosen = dir.filePath(QStringLiteral("picked/clip.mp4"));
        QVERIFY(QFile::link(burned, chosen));
    }

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::briefPauseOnPoll());
    BurnInJob job(transcoder, waits.sleeper());
    const QString failure = runJob(job, snapshotFor(chosen, red, top, plainMode), recorder.outlet());

    QVERIFY2(failure.contains(chosen), qPrintable(failure));
    QCOMPARE(recorder.progress(), (QStringList{QStringLiteral("0"), QStringLiteral("20")}));
    QCOMPARE(testsupport::readAll(burned), before);
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

// A stand-in ffmpeg writes a scripted progress report, block by block as the
// test lets it; the job turns each block into a status line beside the
// poll's values, from the report and ffprobe's duration of the real video.
void TestBurnInJob::encoderReportBecomesStatusLines()
{
    testsupport::WorkDir dir;
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    QVERIFY(jobtest::writeFakeFfmpeg(program, "printf 'frame=6000\\nout_time_us=250000000\\nspeed=4.634x\\nprogress=continue\\n'\n"
                                              "printf x > \"$out\"\n"
                                              "while [ ! -e second ]; do sleep 0.01; done\n"
                                              "printf 'out_time=00:10:00.000000\\nspeed=2x\\nprogress=continue\\n'\n"
                                              "printf y >> \"$out\"\n"
                                              "while [ ! -e finish ]; do sleep 0.01; done\n"
                                              "printf 'out_time_us=1200000000\\nspeed=2x\\nprogress=end\\n'\n"
                                              "exit 0"));
    Transcoder transcoder(program);
    const auto stopStandIn = qScopeGuard([&transcoder] { transcoder.stopchildren(); });
    jobtest::OutletRecorder recorder;
    // The stand-in goes on once the job has shown the line of its last block
    // and counted the byte written after it. The report and the byte are two
    // steps of the stand-in, and a busy machine may let the job read the one
    // without the other: releasing on the line alone would let both bytes
    // land between two samples, and count them as one growth.
    jobtest::WaitLog waits([&recorder](std::chrono::milliseconds duration) {
        if (duration != 3s)
            return;
        const QString shown = recorder.statuses().value(recorder.statuses().size() - 1);
        const qsizetype growths = recorder.progress().size() - 2; // after 0 and 20
        if (shown.startsWith(QStringLiteral("编码 04:10")) && growths >= 1)
            testsupport::writeAll(QStringLiteral("second"), {});
        else if (shown.startsWith(QStringLiteral("编码 10:00")) && growths >= 2)
            testsupport::writeAll(QStringLiteral("finish"), {});
        QThread::msleep(5);
    });
    BurnInJob job(transcoder, waits.sleeper());
    const QString failure = runJob(job, snapshotFor(m_twentyMinutes, red, bottom, plainMode), recorder.outlet());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QCOMPARE(recorder.statuses(), (QStringList{QStringLiteral("编码 04:10 / 20:00，剩余约 03:25"),
                                               QStringLiteral("编码 10:00 / 20:00，剩余约 05:00"), QString()}));
    // The bar's values are the poll's alone: two growths, then the end.
    QCOMPARE(recorder.progress(), (QStringList{QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("20"),
                                               QStringLiteral("20"), QStringLiteral("100")}));
    QCOMPARE(testsupport::readAll(Workspace::ffvideopath(m_twentyMinutes)), QByteArray("xy"));
}

// Cancelled while ffmpeg writes: ffmpeg ends at once, its partial file goes,
// the earlier video of the same name stays, and no later step runs.
void TestBurnInJob::cancelStopsFfmpegAndKeepsTheEarlierVideo()
{
    testsupport::WorkDir dir;
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    QVERIFY(jobtest::writeFakeFfmpeg(program, "printf partial > \"$out\"\nexec sleep 600"));
    Workspace::resetworkspace();
    const QString earlier = Workspace::ffvideopath(m_clip);
    QVERIFY(testsupport::writeAll(earlier, "an earlier burned video"));

    Transcoder transcoder(program);
    const auto stopStandIn = qScopeGuard([&transcoder] { transcoder.stopchildren(); });
    jobtest::OutletRecorder recorder;
    const QString partial = partialPath(earlier);
    jobtest::WaitLog waits([&recorder, partial](std::chrono::milliseconds duration) {
        if (duration == 3s && QFileInfo(partial).size() > 0)
            recorder.cancel(); // the user presses Esc while ffmpeg writes
        QThread::msleep(5);
    });
    BurnInJob job(transcoder, waits.sleeper());
    const QString failure = runJob(job, snapshotFor(m_clip, red, bottom, plainMode), recorder.outlet());

    QCOMPARE(failure, QStringLiteral("cancelled"));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
    QVERIFY(!QFileInfo::exists(partial));
    QCOMPARE(testsupport::readAll(earlier), QByteArray("an earlier burned video"));
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QFileInfo(earlier).fileName()});
    QVERIFY(!recorder.progress().contains(QStringLiteral("100")));
}

// The command line's pace: no fixed wait at all, the bar follows ffmpeg's
// encoded time, and the job ends with ffmpeg.
void TestBurnInJob::promptPaceFollowsTheReport()
{
    testsupport::WorkDir dir;
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    QVERIFY(jobtest::writeFakeFfmpeg(program, "printf 'out_time_us=2500000\\nspeed=2x\\nprogress=continue\\n'\n"
                                              "printf x > \"$out\"\n"
                                              "while [ ! -e second ]; do sleep 0.01; done\n"
                                              "printf 'out_time_us=5000000\\nspeed=2x\\nprogress=end\\n'\n"
                                              "exit 0"));
    Transcoder transcoder(program);
    const auto stopStandIn = qScopeGuard([&transcoder] { transcoder.stopchildren(); });
    jobtest::OutletRecorder recorder;
    // The second block comes once the first has been shown.
    std::atomic<bool> done = false;
    std::thread user([&] {
        while (!done && !recorder.statuses().value(0).startsWith(QStringLiteral("编码 00:02")))
            QThread::msleep(5);
        testsupport::writeAll(dir.filePath(QStringLiteral("second")), {});
    });
    jobtest::WaitLog waits;
    BurnInJob job(transcoder, waits.sleeper(), BurnInPace::Prompt);
    const QString failure = runJob(job, snapshotFor(m_clip, red, bottom, plainMode), recorder.outlet());
    done = true;
    user.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QCOMPARE(waits.waits(), QList<qint64>());
    QCOMPARE(recorder.progress(), (QStringList{QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("59"),
                                               QStringLiteral("99"), QStringLiteral("100")}));
    QCOMPARE(recorder.statuses(), (QStringList{QStringLiteral("编码 00:02 / 00:05，剩余约 00:01"), QString()}));
    QCOMPARE(testsupport::readAll(Workspace::ffvideopath(m_clip)), QByteArray("x"));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

void TestBurnInJob::promptPaceCancel()
{
    testsupport::WorkDir dir;
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    QVERIFY(jobtest::writeFakeFfmpeg(program, "printf partial > \"$out\"\nexec sleep 600"));
    Transcoder transcoder(program);
    const auto stopStandIn = qScopeGuard([&transcoder] { transcoder.stopchildren(); });
    jobtest::OutletRecorder recorder;
    const QString partial = partialPath(Workspace::ffvideopath(m_clip));
    std::atomic<bool> done = false;
    std::thread user([&] {
        while (!done && QFileInfo(partial).size() == 0)
            QThread::msleep(5);
        recorder.cancel(); // Ctrl+C while ffmpeg writes
    });
    jobtest::WaitLog waits;
    BurnInJob job(transcoder, waits.sleeper(), BurnInPace::Prompt);
    const QString failure = runJob(job, snapshotFor(m_clip, red, bottom, plainMode), recorder.outlet());
    done = true;
    user.join();

    QCOMPARE(failure, QStringLiteral("cancelled"));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(jobtest::folderEntries(Workspace::newVideoName()).isEmpty());
    QVERIFY(!recorder.progress().contains(QStringLiteral("100")));
}

QTEST_GUILESS_MAIN(TestBurnInJob)
#include "tst_burninjob.moc"
