// Files as users bring them, each made by ffmpeg here (10-bit HEVC, an odd
// frame size, two audio tracks with their languages, an MP3 with cover art,
// a still image under long sound, a truncated MP4, files that are no video at
// all, quiet speech), through both jobs as the window runs them: what the
// burned video holds (ffprobe and a decoded frame), what the generation
// recognised, and each message word for word.

#include "burninjob.h"
#include "generationjob.h"
#include "jobharness.h"
#include "realworld.h"

#include "fixtures.h"
#include "jobnotices.h"
#include "transcoder.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <utility>
#include <unistd.h>

using realworld::Kind;

// The data tables hand their cells over as QVariant, so a column of type Kind needs this
// declaration; it stands at global scope, ahead of the first addColumn<Kind> and QFETCH.
Q_DECLARE_METATYPE(realworld::Kind)

namespace {

// Length asked of each fixture made in the loop of initTestCase. Other figures depend on it: the
// moments looked at (up to 3.5 s) must lie before the end, and the notice about the truncated file
// is matched against "4.0 s".
constexpr double kSeconds = 4;

// The row runs to 10 s, well past the end of the 4 s fixtures, so the subtitle is on screen at
// whichever moment a test picks.
const SubtitleRows subtitleRows = {
    {QStringLiteral("00:00:00.00"), QStringLiteral("00:00:10.00"), QStringLiteral("字幕测试")},
};

using jobtest::failureOf;
using jobtest::isGold;

ControlSnapshot burnSnapshot(const QString &video, const SubtitleRows &rows = subtitleRows)
{
    // The subtitle is gold so that isGold can find it in a decoded frame.
    return jobtest::goldSnapshot(video, rows, QStringLiteral("WenQuanYi Zen Hei"), 50);
}

ControlSnapshot generationSnapshot(const QString &video)
{
    // The table starts out empty: any rows the recorder sees were made by the job and not handed
    // in here.
    ControlSnapshot snapshot = burnSnapshot(video, {});
    snapshot.ifkaraok = QStringLiteral("卡拉OK模式");
    return snapshot;
}

// Recognition without keys: the speech is found, its texts stay empty.
RecognitionSetup noRecognition()
{
    return {};
}

} // namespace

// The fixtures are made once and shared, so a test must leave them as they are; whatever a job
// writes goes into the WorkDir that each test makes for itself before it starts the job.
class TestRealWorld : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the first data function, which is why the data functions may
    // already use the fixture paths. If a check fails in here, the tests are not run.
    void initTestCase();

    void burnedVideoPlaysEverywhere_data();
    void burnedVideoPlaysEverywhere();
    void refusedBeforeFfmpegRuns_data();
    void refusedBeforeFfmpegRuns();
    void generationTakesTheChosenTrack_data();
    void generationTakesTheChosenTrack();
    void quietSpeechNeedsNormalizing_data();
    void quietSpeechNeedsNormalizing();
    void generationSaysTheInputIsDamaged();

private:
    // A kind that was not made gives an empty path, which the jobs would refuse as "no video
    // chosen"; a new Kind therefore has to be added to the list in initTestCase first.
    QString fixture(Kind kind) const { return m_files.value(int(kind)); }
    // A stand-in ffmpeg that leaves a mark, then runs the real one.
    QString markingFfmpeg(const testsupport::WorkDir &dir) const;

    // Owns the files behind all the paths below and deletes them when the test object goes.
    QTemporaryDir m_fixtures;
    QMap<int, QString> m_files;
    QString m_soundless;
    QString m_text;
    QString m_empty;
    QString m_folder;
    QString m_locked;
    QString m_quiet;
    QString m_silent;
};

void TestRealWorld::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    const QList<QPair<Kind, QString>> kinds = {
        {Kind::Hevc10, QStringLiteral("phone.mp4")},        {Kind::OddSize, QStringLiteral("screen.webm")},
        {Kind::TwoTracks, QStringLiteral("bilingual.mp4")}, {Kind::CoverArtMp3, QStringLiteral("song.mp3")},
        {Kind::StillImage, QStringLiteral("still.mp4")},    {Kind::Truncated, QStringLiteral("broken.mp4")},
    };
    for (const auto &[kind, name] : kinds) {
        const QString path = m_fixtures.filePath(name);
        QVERIFY2(realworld::make(kind, path, kSeconds), qPrintable(name));
        // Keyed by the same int(kind) that fixture() looks up.
        m_files.insert(int(kind), path);
    }
    m_soundless = m_fixtures.filePath(QStringLiteral("soundless.mp4"));
    QVERIFY(testsupport::makeTestVideo(m_soundless, 2, false));
    m_text = m_fixtures.filePath(QStringLiteral("notes.mp4"));
    QVERIFY(testsupport::writeAll(m_text, "this is a text file, not a video\n"));
    m_empty = m_fixtures.filePath(QStringLiteral("empty.mp4"));
    QVERIFY(testsupport::writeAll(m_empty, QByteArray()));
    // A directory with a video's name: the extension alone must not get it past the checks.
    m_folder = m_fixtures.filePath(QStringLiteral("folder.mp4"));
    QVERIFY(QDir().mkpath(m_folder));
    m_locked = m_fixtures.filePath(QStringLiteral("locked.mp4"));
    // Has to come after the loop above, since fixture() reads the map filled there. A copy is
    // locked, so that the HEVC file itself stays readable for the other tests.
    QVERIFY(QFile::copy(fixture(Kind::Hevc10), m_locked));
    // An empty permission set clears every bit, the owner's too. The file can still be deleted
    // with its folder, because on Unix that depends on the folder's permissions.
    QVERIFY(QFile::setPermissions(m_locked, QFileDevice::Permissions()));
    m_quiet = m_fixtures.filePath(QStringLiteral("lecture.mp4"));
    QVERIFY(realworld::makeSpeechVideo(m_quiet, QStringLiteral("Good morning. Today we talk about subtitles."), 1.0,
                                       -40));
    m_silent = m_fixtures.filePath(QStringLiteral("silence.mp4"));
    QVERIFY(jobtest::makeSilentVideo(m_silent, 3));
}

QString TestRealWorld::markingFfmpeg(const testsupport::WorkDir &dir) const
{
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    const QString mark = dir.filePath(QStringLiteral("ffmpeg-ran"));
    // The mark is made before ffmpeg starts, so even a run that fails at once leaves it. "$@"
    // passes each argument on unsplit, spaces included, and exec puts ffmpeg in the shell's place,
    // so signals and the exit status are ffmpeg's own.
    return jobtest::writeFakeFfmpeg(program, "touch '" + mark.toUtf8() + "'\nexec ffmpeg \"$@\"") ? program : QString();
}

void TestRealWorld::burnedVideoPlaysEverywhere_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("width");  // of the burned picture
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("at");  // where the subtitle is looked for, seconds

    QTest::newRow("10-bit HEVC") << Kind::Hevc10 << 160 << 120 << 1.5;
    // Both expected sides are even because 4:2:0 halves the colour planes: 162x122 gives planes of
    // 81x61.
    QTest::newRow("odd frame size") << Kind::OddSize << 162 << 122 << 1.5;
    QTest::newRow("two audio tracks") << Kind::TwoTracks << 160 << 120 << 1.5;
    // Long after the only frame: the frame is held and the subtitle drawn.
    QTest::newRow("still image under long sound") << Kind::StillImage << 160 << 120 << 3.5;
    // Early on purpose: the part that survives is only required to last longer than 0.5 s.
    QTest::newRow("truncated") << Kind::Truncated << 160 << 120 << 0.5;
}

// Burns one fixture, then compares the result with its source in turn: the streams, the copied
// audio packets, the length and the notices, and last a decoded frame. The expected values are
// mostly derived from the source's own streams, so a changed fixture needs few changes here.
void TestRealWorld::burnedVideoPlaysEverywhere()
{
    QFETCH(Kind, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, at);
    testsupport::WorkDir dir;
    const QString source = fixture(kind);

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::briefPauseOnPoll());
    BurnInJob job(transcoder, waits.sleeper());
    const QString failure = failureOf([&] { job.mergeva(burnSnapshot(source), recorder.outlet()); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString output = Workspace::ffvideopath(source);
    // Exactly one entry: the finished video under its expected name, with no partial file beside
    // it.
    QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList{QFileInfo(output).fileName()});
    QCOMPARE(recorder.progress().last(), QStringLiteral("100"));

    // 8-bit 4:2:0 H.264 at an even size, and every audio track in order with
    // its language and default flag; AAC copied as it was.
    const QList<realworld::Stream> before = realworld::streamsOf(source);
    const QList<realworld::Stream> after = realworld::streamsOf(output);
    QString expected = QStringLiteral("video h264 yuv420p %1x%2").arg(width).arg(height);
    // Where no audio track is flagged, MP4 flags the first.
    bool flagged = false;
    // The whole list is scanned before any expectation is built, because a flag on a later track
    // matters to the first one. In the two-track file the second is flagged, so the first must
    // stay without a flag.
    for (const realworld::Stream &stream : before)
        flagged = flagged || (stream.type == QLatin1String("audio") && stream.isDefault);
    for (const realworld::Stream &stream : before) {
        if (stream.type != QLatin1String("audio"))
            continue;
        // Starts from the source's stream, so whatever describe() prints besides the codec and the
        // flag has to come through unchanged.
        realworld::Stream made = stream;
        made.codec = QStringLiteral("aac");
        // With no flag in the source, the first track finds flagged false, becomes the default and
        // sets flagged to true; the second then finds true and stays as it was. If the source has
        // a flag, flagged is true from the start and each track keeps its own setting.
        made.isDefault = made.isDefault || !std::exchange(flagged, true);
        expected += QStringLiteral(" | ") + realworld::describe({made});
    }
    // One string for all streams, so a missing, additional or reordered track fails as well as a
    // wrong property.
    QCOMPARE(realworld::describe(after), expected);
    QCOMPARE(after.first().profile, QStringLiteral("High"));
    int audio = 0;
    for (const realworld::Stream &stream : before) {
        if (stream.type != QLatin1String("audio"))
            continue;
        // 0:a:N counts audio streams alone, from 0. The counter moves on for each audio track,
        // also for those that are not AAC, or the later hashes would compare the wrong tracks. One
        // index serves both files because the order was checked above.
        const QString track = QStringLiteral("0:a:%1").arg(audio++);
        if (stream.codec == QLatin1String("aac"))
            QCOMPARE(realworld::packetHash(output, track), realworld::packetHash(source, track));
    }
    // A damaged source keeps its damaged last packets where they are copied.
    if (kind != Kind::Truncated)
        QCOMPARE(jobtest::decodeProblems(output), QString());

    // As long as the source; a damaged source is kept and said.
    const double sourceLength = realworld::durationOf(source);
    const double outputLength = realworld::durationOf(output);
    const QString lengths = QStringLiteral("%1 s from %2 s").arg(outputLength).arg(sourceLength);
    if (kind == Kind::Truncated) {
        // Bounds on both sides: something playable was kept, yet clearly less than the source
        // claims. For a claimed 4 s the result must lie between 0.5 and 3 s.
        QVERIFY2(outputLength > 0.5 && outputLength < sourceLength - 1, qPrintable(lengths));
        QCOMPARE(recorder.notices().size(), 1);
        // The stream number, the offset and the length reached may vary and are matched as
        // patterns; the rest is fixed, and the anchors allow nothing before or after it.
        static const QRegularExpression said(
            QStringLiteral("^视频文件可能已损坏，结果已保留：ffmpeg: stream [0-9]+, offset 0x[0-9a-f]+: partial file; "
                           "the burned video lasts [0-9]+\\.[0-9] s of the source's 4\\.0 s$"));
        QVERIFY2(said.match(recorder.notices().first()).hasMatch(), qPrintable(recorder.notices().first()));
    } else {
        QVERIFY2(std::abs(outputLength - sourceLength) < 0.1, qPrintable(lengths));
        QCOMPARE(recorder.notices(), QStringList());
    }

    // The subtitle in gold on the picture, which is otherwise the source's.
    const QImage original = jobtest::frameAt(source, kind == Kind::StillImage ? 0 : at, dir.filePath(QStringLiteral("a.png")));
    const QImage burned = jobtest::frameAt(output, at, dir.filePath(QStringLiteral("b.png")));
    // Checked first, since the pixel loops below need two decoded frames.
    QVERIFY(!original.isNull() && !burned.isNull());
    QCOMPARE(burned.size(), QSize(width, height));
    // Gold where the source was not: the subtitle, at the bottom. (A lossy
    // source and its re-encoding differ a little everywhere else.)
    int goldTop = 0;
    int goldBottom = 0;
    // Runs over the source frame's size: where the burned picture is larger, the pixels past the
    // source's edge have nothing to be compared with and are not counted.
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            if (isGold(burned.pixel(x, y)) && !isGold(original.pixel(x, y)))
                ++(y < original.height() / 2 ? goldTop : goldBottom);
    const QString figures = QStringLiteral("new gold: %1 top, %2 bottom").arg(goldTop).arg(goldBottom);
    // Allows some stray gold in the upper half, but less than a fifth of that below. With 60
    // pixels at the bottom, 11 at the top pass (55 < 60) and 12 do not.
    QVERIFY2(goldBottom >= 60 && goldTop * 5 < goldBottom, qPrintable(figures));
    // No child process may remain on the transcoder's list, and no working file in the folder
    // checked next.
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
    QVERIFY(jobtest::folderEntries(Workspace::newDirName()).isEmpty());
}

void TestRealWorld::refusedBeforeFfmpegRuns_data()
{
    QTest::addColumn<bool>("burn");
    QTest::addColumn<QString>("video");
    QTest::addColumn<SubtitleRows>("rows");
    QTest::addColumn<int>("track");
    QTest::addColumn<QString>("message");

    // Puts a path in the double quotes that the messages use.
    const auto quoted = [](const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); };
    // The file checks are expected to read the same from both jobs, so those rows are written once
    // and added for each; only the rows in the branch at the end belong to one job.
    for (const bool burn : {true, false}) {
        const char *job = burn ? "burn-in: " : "generation: ";
        // The job's name goes in front of the row's to keep the two sets of names apart. Rows and
        // track come last with defaults, as few cases change them.
        const auto row = [&](const char *name, const QString &video, const QString &message,
                             const SubtitleRows &rows = subtitleRows, int track = 0) {
            QTest::newRow(qPrintable(QString::fromUtf8(job) + QString::fromUtf8(name)))
                << burn << video << rows << track << message;
        };
        row("no video chosen", QString(), QStringLiteral("no video chosen"));
        // This name is never created in initTestCase.
        row("missing", m_fixtures.filePath(QStringLiteral("gone.mp4")),
            quoted(m_fixtures.filePath(QStringLiteral("gone.mp4"))) + QStringLiteral(" does not exist"));
        row("folder named like a video", m_folder, quoted(m_folder) + QStringLiteral(" is a folder, not a video file"));
        row("empty file", m_empty, quoted(m_empty) + QStringLiteral(" is empty"));
        row("text file", m_text, quoted(m_text) + QStringLiteral(" is not a video or audio file"));
        row("unreadable", m_locked, QStringLiteral("cannot read %1: permission denied").arg(quoted(m_locked)));
        if (burn) {
            row("audio only, with cover art", fixture(Kind::CoverArtMp3),
                QStringLiteral("no video track: nothing to burn the subtitles into"));
            // One text is a blank and the other a null string: neither counts as text, though the
            // table has rows.
            row("no row with text", fixture(Kind::Hevc10),
                QStringLiteral("the subtitles hold no text: nothing to burn into the video"),
                {{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral(" ")},
                 {QStringLiteral("00:00:01.00"), QStringLiteral("00:00:02.00"), QString()}});
            row("empty table", fixture(Kind::Hevc10),
                QStringLiteral("the subtitles hold no text: nothing to burn into the video"), {});
        } else {
            row("no sound track", m_soundless, QStringLiteral("no sound track: nothing to make subtitles from"));
            // Track numbers count from 1, so 3 is the first one past the two that exist. The empty
            // rows only fill the place before the track; the generation's snapshot does not use
            // them.
            row("no such audio track", fixture(Kind::TwoTracks),
                QStringLiteral("no audio track 3: the video has 2 audio tracks"), {}, 3);
        }
    }
}

void TestRealWorld::refusedBeforeFfmpegRuns()
{
    QFETCH(bool, burn);
    QFETCH(QString, video);
    QFETCH(SubtitleRows, rows);
    QFETCH(int, track);
    QFETCH(QString, message);
    if (video == m_locked && ::geteuid() == 0)
        QSKIP("root reads any file; tst_cliburn runs this case without that privilege");
    testsupport::WorkDir dir;
    const QString program = markingFfmpeg(dir);
    QVERIFY(!program.isEmpty());

    Transcoder transcoder(program);
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits(jobtest::briefPauseOnPoll());
    QString failure;
    if (burn) {
        BurnInJob job(transcoder, waits.sleeper());
        failure = failureOf([&] { job.mergeva(burnSnapshot(video, rows), recorder.outlet()); });
        // The burn-in gets as far as 20 before it refuses, and must report nothing after that. The
        // inner parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(recorder.progress(), (QStringList{QStringLiteral("0"), QStringLiteral("20")}));
        QCOMPARE(jobtest::folderEntries(Workspace::newVideoName()), QStringList());
        QVERIFY(!QFileInfo::exists(Workspace::styledAssCopyPath()));
    } else {
        GenerationJob job(transcoder, noRecognition(), waits.sleeper(), SoundChoice{track, false});
        failure = failureOf([&] { job.producttextmain(generationSnapshot(video), recorder.outlet()); });
        // The journal holds progress, rows and notices in one sequence, so this also shows that no
        // rows and no notice were sent.
        QCOMPARE(recorder.journal(), QStringList{QStringLiteral("progress 10")});
        QVERIFY(jobtest::folderEntries(Workspace::newDirName()).isEmpty());
    }
    QCOMPARE(failure, message);
    QVERIFY2(!QFileInfo::exists(dir.filePath(QStringLiteral("ffmpeg-ran"))), "ffmpeg ran");
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

// Track 0 leaves the choice to the file's default flag; 1 and up name a track. As one of the two
// tracks is silent, whether speech was found shows which track was really read, independently of
// the name reported.
void TestRealWorld::generationTakesTheChosenTrack_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("track");
    QTest::addColumn<bool>("speech");
    QTest::addColumn<QString>("named");

    // The silent Chinese track comes first; the spoken English one is flagged.
    QTest::newRow("the default-flagged track") << Kind::TwoTracks << 0 << true << QStringLiteral("audio track 2 of 2 (eng)");
    QTest::newRow("the first track, chosen") << Kind::TwoTracks << 1 << false << QStringLiteral("audio track 1 of 2 (chi)");
    QTest::newRow("the second track, chosen") << Kind::TwoTracks << 2 << true << QStringLiteral("audio track 2 of 2 (eng)");
    // One track: nothing to say about which.
    QTest::newRow("an MP3 with cover art") << Kind::CoverArtMp3 << 0 << true << QString();
}

void TestRealWorld::generationTakesTheChosenTrack()
{
    QFETCH(Kind, kind);
    QFETCH(int, track);
    QFETCH(bool, speech);
    QFETCH(QString, named);
    testsupport::WorkDir dir;

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits;
    GenerationJob job(transcoder, noRecognition(), waits.sleeper(), SoundChoice{track, false});
    GenerationResult result;
    const QString failure =
        failureOf([&] { result = job.producttextmain(generationSnapshot(fixture(kind)), recorder.outlet()); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QCOMPARE(result.speech, speech);
    QCOMPARE(result.track, named);
    QCOMPARE(recorder.progress().last(), QStringLiteral("100"));
    if (speech) {
        // One delivery of the table, and that table has rows; without recognition their texts are
        // empty, so only their presence is checked.
        QCOMPARE(recorder.rowsSent().size(), 1);
        QVERIFY(!recorder.rowsSent().first().isEmpty());
    } else {
        // Not even an empty table may be sent.
        QVERIFY(recorder.rowsSent().isEmpty());
        QCOMPARE(recorder.notices(), QStringList{nospeechnotice()});
    }
}

// The silent pair is the control: raising the level must not make speech out of nothing. The other
// pair uses one and the same quiet file, so only the normalize switch can account for the
// different outcome.
void TestRealWorld::quietSpeechNeedsNormalizing_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("normalize");
    QTest::addColumn<bool>("speech");

    QTest::newRow("silence") << true << false << false;
    QTest::newRow("silence, normalized") << true << true << false;
    QTest::newRow("speech at -40 dB") << false << false << false;
    QTest::newRow("speech at -40 dB, normalized") << false << true << true;
}

// No speech is no result: the table keeps its rows (none are sent), no
// document is written, and the bar says so.
void TestRealWorld::quietSpeechNeedsNormalizing()
{
    QFETCH(bool, silent);
    QFETCH(bool, normalize);
    QFETCH(bool, speech);
    testsupport::WorkDir dir;

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits;
    // Track 0 again leaves the choice of track to the file; only normalize differs between the
    // runs.
    GenerationJob job(transcoder, noRecognition(), waits.sleeper(), SoundChoice{0, normalize});
    GenerationResult result;
    const QString failure = failureOf(
        [&] { result = job.producttextmain(generationSnapshot(silent ? m_silent : m_quiet), recorder.outlet()); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QCOMPARE(result.speech, speech);
    if (speech) {
        QCOMPARE(recorder.rowsSent().size(), 1);
        QVERIFY(!recorder.rowsSent().first().isEmpty());
        QCOMPARE(jobtest::folderEntries(Workspace::newAssName()), QStringList{QStringLiteral("final.ass")});
    } else {
        // The complete sequence: the notice comes before the final 100, and no rows appear in
        // between.
        QCOMPARE(recorder.journal(), (QStringList{QStringLiteral("progress 10"), QStringLiteral("progress 20"),
                                                  QStringLiteral("notice"), QStringLiteral("progress 100")}));
        // Spelled out here rather than taken from nospeechnotice(), so that a change to the
        // wording is noticed.
        QCOMPARE(recorder.notices(), QStringList{QStringLiteral("未检测到语音")});
        QVERIFY(jobtest::folderEntries(Workspace::newAssName()).isEmpty());
        QVERIFY(jobtest::folderEntries(Workspace::newWavName()).isEmpty());
        // The job must end without a single pause through the sleeper it was given.
        QVERIFY(waits.waits().isEmpty());
    }
}

// A truncated source is no failure for the generation: the job must finish normally and report the
// damage as a notice.
void TestRealWorld::generationSaysTheInputIsDamaged()
{
    testsupport::WorkDir dir;
    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    jobtest::WaitLog waits;
    GenerationJob job(transcoder, noRecognition(), waits.sleeper());
    const QString failure =
        failureOf([&] { job.producttextmain(generationSnapshot(fixture(Kind::Truncated)), recorder.outlet()); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // Must precede the use of first() below, which is not allowed on an empty list; QVERIFY leaves
    // the function when it fails.
    QVERIFY(!recorder.notices().isEmpty());
    // Which of its complaints ffmpeg makes first depends on the packet it
    // reads first.
    static const QRegularExpression said(
        QStringLiteral("^视频文件可能已损坏，结果已保留：ffmpeg: (stream [0-9]+, offset 0x[0-9a-f]+: partial file|"
                       "Error while decoding stream #0:1: Invalid data found when processing input)$"));
    // Only the first notice is held to the pattern; others may follow it.
    QVERIFY2(said.match(recorder.notices().first()).hasMatch(), qPrintable(recorder.notices().first()));
    // No log named after the sound file may be left behind, even though ffmpeg complained.
    QVERIFY(!QFileInfo::exists(Workspace::wavname(fixture(Kind::Truncated)) + QStringLiteral(".log")));
}

// Starts a QCoreApplication only, so the tests need no display; QImage works without one.
QTEST_GUILESS_MAIN(TestRealWorld)
#include "tst_realworld.moc"
