// 封装字幕 end to end over the real ffmpeg: files of the shapes users bring
// (10-bit, an odd size in WebM, two audio tracks with their languages) get
// the table's rows as a subtitle track, every stream copied packet for
// packet, the styled document and its font in a Matroska file, plain text in
// an MP4; what players draw from the track; and every refusal, failure and
// cancel leaving an earlier result as it was.

#include "muxjob.h"
#include "jobharness.h"
#include "realworld.h"

#include "assdocument.h"
#include "burninjob.h"
#include "fixtures.h"
#include "transcoder.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>
#include <utility>

using realworld::Kind;

// QFETCH and addColumn keep a Kind in a QVariant, so the type has to be declared to Qt here, at
// global scope and ahead of the tests that use it.
Q_DECLARE_METATYPE(realworld::Kind)

namespace {

// The clip must outlast the rows: the last one ends at 3.5 s and the drawing check samples 3.8 s
// as a moment with no text. Shortening the clip or moving the rows means changing those sample
// times too.
constexpr double kSeconds = 4;
const QString fontFolder = QStringLiteral("/usr/share/fonts/truetype/dejavu");

// The first row lasts from 0.5 to 2.0 s and is the one sampled at 1.2 s. The second starts exactly
// where it ends and holds a comma and braces, which have a meaning of their own in an ASS file and
// must come back as text.
const SubtitleRows rows = {
    {QStringLiteral("00:00:00.50"), QStringLiteral("00:00:02.00"), QStringLiteral("WWW MMM")},
    {QStringLiteral("00:00:02.00"), QStringLiteral("00:00:03.50"), QStringLiteral("第二行, {括号}")},
};

using jobtest::failureOf;
using jobtest::isGold;

// The font name is also the base name of the file expected in fontFolder, DejaVuSans.ttf; the
// attachment checks depend on the two agreeing.
ControlSnapshot snapshotFor(const QString &video, const SubtitleRows &table = rows)
{
    return jobtest::goldSnapshot(video, table, QStringLiteral("DejaVuSans"), 40);
}

// ffprobe's words about a file's subtitle and attachment streams.
struct Extra {
    QString subtitleCodec;
    QString subtitleLanguage;
    bool subtitleDefault = false;
    int subtitles = 0;
    QStringList attachments; // "filename mimetype"
};

// With several subtitle streams the codec, language and flag are those of the last one, so they
// mean something only once `subtitles` is checked to be 1. A file that ffprobe cannot read gives
// an Extra with no streams at all.
Extra extrasOf(const QString &file)
{
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                    QStringLiteral("stream=codec_type,codec_name:stream_disposition=default"
                                                   ":stream_tags=language,filename,mimetype"),
                                    QStringLiteral("-of"), QStringLiteral("json"), file});
    Extra extra;
    // Parsing starts at the first brace, so text printed ahead of the JSON does no harm. With no
    // brace the whole output is parsed, which yields an empty document and no streams.
    const QByteArray json = result.output.mid(result.output.indexOf('{'));
    for (const QJsonValue &value : QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QJsonObject tags = stream.value(QStringLiteral("tags")).toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("subtitle")) {
            ++extra.subtitles;
            extra.subtitleCodec = stream.value(QStringLiteral("codec_name")).toString();
            extra.subtitleLanguage = tags.value(QStringLiteral("language")).toString();
            // ffprobe writes a disposition as the number 0 or 1, not as a JSON boolean, hence
            // toInt().
            extra.subtitleDefault = stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("default")).toInt() == 1;
        } else if (type == QLatin1String("attachment")) {
            extra.attachments << tags.value(QStringLiteral("filename")).toString() + QLatin1Char(' ')
                    + tags.value(QStringLiteral("mimetype")).toString();
        }
    }
    return extra;
}

// The subtitle track as ffmpeg reads it back, in `format` (ass, srt).
QString subtitleTrack(const QString &file, const QString &format)
{
    // The exit code is not looked at: after a failed run the text lacks the expected lines, and
    // the callers print whatever came back.
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                   QStringLiteral("-map"), QStringLiteral("0:s:0"), QStringLiteral("-f"), format,
                                   QStringLiteral("-")});
    return QString::fromUtf8(result.output);
}

// A frame of the file at `second`, with its own subtitle track drawn as a
// player draws it (libass, with the fonts attached to the file) or without.
QImage drawnAt(const QString &file, double second, const QString &png, bool subtitles = true)
{
    // Callers reuse one picture name for several moments. Without the removal, a run that fails
    // would hand back the frame of the call before.
    QFile::remove(png);
    const QFileInfo info(file);
    testsupport::ProgramResult result;
    const QString previous = QDir::currentPath();
    // The subtitles filter parses its argument by the filter graph's own syntax, where characters
    // of a long path could need escaping. Running in the file's folder lets the bare name serve,
    // so that name must itself be free of such characters, and `png` must be absolute. The current
    // folder belongs to the whole process and is put back below.
    QDir::setCurrent(info.absolutePath());
    // -ss stands after the input, so ffmpeg decodes from the start and drops frames up to
    // `second`, and the filter sees the file's real times. Placed before -i it would restart the
    // times near zero and draw the rows of another moment.
    result = testsupport::runProgram(
        QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), info.fileName(),
                                   QStringLiteral("-vf"),
                                   subtitles ? QStringLiteral("subtitles=") + info.fileName() : QStringLiteral("null"),
                                   QStringLiteral("-ss"), QString::number(second), QStringLiteral("-frames:v"),
                                   QStringLiteral("1"), png});
    QDir::setCurrent(previous);
    if (!result.started || result.exitCode != 0)
        qWarning("%s", result.output.constData());
    // A picture that was not written loads as a null image. The common pixel format lets two
    // frames be compared colour by colour.
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}


} // namespace

// The source clips are made once and shared, and each test writes its results to a WorkDir of its
// own, so no test may change a fixture. QtTest runs initTestCase first and each _data function
// before the test it feeds.
class TestMuxJob : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void streamsAreCopiedWithTheSubtitles_data();
    void streamsAreCopiedWithTheSubtitles();
    void theLanguageComesFromTheSettings();
    void refusedBeforeFfmpegRuns_data();
    void refusedBeforeFfmpegRuns();
    void aFailedMuxKeepsTheEarlierFile();
    void cancelKeepsTheEarlierFile();
    void fontFiles();

private:
    // A kind that initTestCase did not make gives an empty path, so a new kind has to be added to
    // the list there before a test can ask for it.
    QString fixture(Kind kind) const { return m_files.value(int(kind)); }

    QTemporaryDir m_fixtures;
    QMap<int, QString> m_files;
};

void TestMuxJob::initTestCase()
{
    // A failure in initTestCase makes QtTest skip the remaining tests, so they can rely on every
    // fixture being present.
    QVERIFY(m_fixtures.isValid());
    const QList<QPair<Kind, const char *>> kinds = {
        {Kind::Hevc10, "ten-bit.mp4"}, {Kind::OddSize, "odd.webm"}, {Kind::TwoTracks, "two tracks.mkv"}};
    for (const auto &[kind, name] : kinds) {
        const QString path = m_fixtures.filePath(QString::fromUtf8(name));
        QVERIFY2(realworld::make(kind, path, kSeconds), name);
        m_files.insert(int(kind), path);
    }
}

void TestMuxJob::streamsAreCopiedWithTheSubtitles_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("suffix");
    // Three kinds times two suffixes make six rows, named like "odd size, mp4"; the WebM source is
    // thus also put into an MP4.
    for (const auto &[kind, name] : QList<QPair<Kind, const char *>>{
             {Kind::Hevc10, "10-bit"}, {Kind::OddSize, "odd size"}, {Kind::TwoTracks, "two audio tracks"}})
        for (const char *suffix : {"mkv", "mp4"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(name), QString::fromUtf8(suffix))))
                << kind << QString::fromUtf8(suffix);
}

void TestMuxJob::streamsAreCopiedWithTheSubtitles()
{
    QFETCH(Kind, kind);
    QFETCH(QString, suffix);
    testsupport::WorkDir dir;
    const QString source = fixture(kind);
    // The name has a space and Chinese characters, and the file gets a folder to itself, so that
    // the listing below can demand exactly one entry.
    const QString output = dir.filePath(QStringLiteral("out/新 视频.") + suffix);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));

    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    MuxResult result;
    const QString failure = failureOf([&] {
        result = MuxJob(transcoder, MuxSetup{fontFolder, QStringLiteral("chi")})
                     .mux(snapshotFor(source), output, recorder.outlet());
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(recorder.progress().first(), QStringLiteral("0"));
    QCOMPARE(recorder.progress().last(), QStringLiteral("100"));
    // The status line says what is done: no encoding here.
    for (const QString &status : recorder.statuses())
        QVERIFY2(status.isEmpty() || status.startsWith(QStringLiteral("封装 ")), qPrintable(status));
    // A partial file left beside the result would show up here as a second entry.
    QCOMPARE(jobtest::folderEntries(dir.filePath(QStringLiteral("out"))), QStringList{QFileInfo(output).fileName()});
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));

    // Every video and audio track as it was: codec, pixel format, size,
    // language and flag, and packet for packet the same bytes.
    QList<realworld::Stream> before = realworld::streamsOf(source);
    QList<realworld::Stream> after = realworld::streamsOf(output);
    QList<realworld::Stream> copied;
    // The subtitle and attachment streams added by the mux are left out, in order to compare like
    // with like. `before` is not filtered, so the fixtures may hold nothing but video and audio.
    for (const realworld::Stream &stream : after)
        if (stream.type == QLatin1String("video") || stream.type == QLatin1String("audio"))
            copied << stream;
    // Where no audio track is flagged, MP4 flags the first.
    bool flagged = suffix == QLatin1String("mkv");
    // One flagged audio track in the source is enough to keep its flags as the expectation for MP4
    // as well.
    for (const realworld::Stream &stream : before)
        flagged = flagged || (stream.type == QLatin1String("audio") && stream.isDefault);
    // `before` turns from what the source has into what the output should have. The profile is
    // blanked here and in `copied`, which takes it out of the comparison.
    for (realworld::Stream &stream : before) {
        stream.profile.clear();
        // exchange() returns the old value and leaves true behind, so at most one track is
        // changed. Two unflagged audio tracks going to MP4: the first sees false and becomes the
        // default, the second sees true and stays as it is.
        if (stream.type == QLatin1String("audio") && !std::exchange(flagged, true))
            stream.isDefault = true;
    }
    for (realworld::Stream &stream : copied)
        stream.profile.clear();
    QCOMPARE(realworld::describe(copied), realworld::describe(before));
    int audio = 0;
    for (const realworld::Stream &stream : before) {
        // Audio tracks are counted apart from video: 0:a:0, then 0:a:1. Every video stream maps to
        // 0:v:0, which holds as long as a fixture has a single video track.
        const QString track = stream.type == QLatin1String("video") ? QStringLiteral("0:v:0")
                                                                    : QStringLiteral("0:a:%1").arg(audio++);
        const QString hash = realworld::packetHash(source, track);
        // Two hashes that both failed would be equal, so an empty one must not reach the
        // comparison.
        QVERIFY(!hash.isEmpty());
        QCOMPARE(realworld::packetHash(output, track), hash);
    }
    // Containers round times differently, so the lengths may differ by a fraction of a second.
    QVERIFY(std::abs(realworld::durationOf(output) - realworld::durationOf(source)) < 0.2);

    // The subtitle track: the default one, in Chinese.
    const Extra extra = extrasOf(output);
    QCOMPARE(extra.subtitles, 1);
    QCOMPARE(extra.subtitleLanguage, QStringLiteral("chi"));
    QVERIFY(extra.subtitleDefault);
    if (suffix == QLatin1String("mkv")) {
        // The styled document with its font, so that players draw the same
        // style: gold at the bottom while the first row lasts.
        QCOMPARE(extra.subtitleCodec, QStringLiteral("ass"));
        QCOMPARE(extra.attachments, QStringList{QStringLiteral("DejaVuSans.ttf application/x-truetype-font")});
        QCOMPARE(result.font, fontFolder + QStringLiteral("/DejaVuSans.ttf"));
        QCOMPARE(recorder.notices(), QStringList());
        const QString track = subtitleTrack(output, QStringLiteral("ass"));
        // Index 8 is the ninth line of the header, the one holding the style. A line added to or
        // removed from the header text above it shifts this number.
        const QString style = AssDocument::headertext(burninstyle(snapshotFor(source))).split(QLatin1Char('\n')).at(8);
        QVERIFY2(track.contains(style), qPrintable(track));
        // The braces come back with backslashes, since bare ones would open an override block and
        // vanish from the picture. The comma needs none, because the text is the last field of its
        // line.
        QVERIFY2(track.contains(QStringLiteral("第二行, \\{括号\\}")), qPrintable(track));
        // The same frame is taken with and without the track, so a changed pixel comes from the
        // subtitles and not from the video behind them.
        const auto drawn = [&](double second) {
            const QImage plain = drawnAt(output, second, dir.filePath(QStringLiteral("plain.png")), false);
            const QImage shown = drawnAt(output, second, dir.filePath(QStringLiteral("shown.png")));
            return jobtest::compareFrames(plain, shown, isGold);
        };
        // 1.2 s lies inside the first row, and 3.8 s lies after the last row's end at 3.5 s but
        // before the clip's end at 4 s.
        const jobtest::FrameDifference during = drawn(1.2);
        const jobtest::FrameDifference after = drawn(3.8);
        const QString figures = QStringLiteral("while the row lasts %1 changed (%2 top, %3 bottom), %4 gold; after: %5")
                                    .arg(during.changed)
                                    .arg(during.changedTop)
                                    .arg(during.changedBottom)
                                    .arg(during.matching)
                                    .arg(after.changed);
        // The change must sit mostly at the bottom: with 500 pixels changed there, fewer than 100
        // may change at the top. If nothing was drawn, 0 < 0 is false and the check fails too.
        // After the rows not one pixel may differ.
        QVERIFY2(during.matching >= 40 && during.changedTop * 5 < during.changedBottom && after.changed == 0,
                 qPrintable(figures));
    } else {
        // Plain text, and the user hears that the style was dropped.
        QCOMPARE(extra.subtitleCodec, QStringLiteral("mov_text"));
        QCOMPARE(extra.attachments, QStringList());
        QCOMPARE(recorder.notices(), QStringList{QStringLiteral("MP4 keeps plain text: the style was dropped (a .mkv file keeps it)")});
        const QString track = subtitleTrack(output, QStringLiteral("srt"));
        // SRT writes milliseconds after a comma, so the table's 00:00:00.50 reads back as
        // 00:00:00,500.
        QVERIFY2(track.contains(QStringLiteral("00:00:00,500 --> 00:00:02,000\nWWW MMM")), qPrintable(track));
        // Here the braces must return without the backslashes they carry in the ASS track.
        QVERIFY2(track.contains(QStringLiteral("第二行, {括号}")), qPrintable(track));
    }
}

void TestMuxJob::theLanguageComesFromTheSettings()
{
    testsupport::WorkDir dir;
    Transcoder transcoder;
    jobtest::OutletRecorder recorder;
    // "eng" differs from the "chi" of the other tests, so a language fixed in the job would be
    // caught. The folder that does not exist shows that a missing font costs a notice, not the
    // mux.
    const MuxSetup setup = muxsetup(Settings::parse("subtitle_language=eng\nfont_directory=/nowhere\n",
                                                    QStringLiteral("s.ini")));
    const QString output = dir.filePath(QStringLiteral("out.mkv"));
    const QString failure =
        failureOf([&] { MuxJob(transcoder, setup).mux(snapshotFor(fixture(Kind::Hevc10)), output, recorder.outlet()); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const Extra extra = extrasOf(output);
    QCOMPARE(extra.subtitleLanguage, QStringLiteral("eng"));
    // No font file to attach: said, and the rest done.
    QCOMPARE(extra.attachments, QStringList());
    QCOMPARE(recorder.notices(),
             QStringList{QStringLiteral("no font file for DejaVuSans in /nowhere: none attached, players draw it with "
                                        "a font of their own")});
}

void TestMuxJob::refusedBeforeFfmpegRuns_data()
{
    QTest::addColumn<SubtitleRows>("table");
    QTest::addColumn<QString>("video"); // "" : the 10-bit fixture
    QTest::addColumn<QString>("output"); // relative to the work folder
    QTest::addColumn<QString>("said");   // the start of the message

    // Text of blanks alone counts as no text.
    QTest::newRow("no text") << SubtitleRows{{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("  ")}}
                             << QString() << QStringLiteral("out.mkv") << QStringLiteral("the subtitles hold no text");
    // The first row is sound and the second is not: the message counts rows from 1, so it has to
    // say row 2.
    QTest::newRow("a time that does not read")
        << SubtitleRows{{QStringLiteral("00:00:00.00"), QStringLiteral("00:00:01.00"), QStringLiteral("a")},
                        {QStringLiteral("00:0x:01.00"), QStringLiteral("00:00:02.00"), QStringLiteral("b")}}
        << QString() << QStringLiteral("out.mkv") << QStringLiteral("row 2 of the table");
    QTest::newRow("a row that ends before it starts")
        << SubtitleRows{{QStringLiteral("00:00:03.00"), QStringLiteral("00:00:01.00"), QStringLiteral("a")}}
        << QString() << QStringLiteral("out.mp4") << QStringLiteral("row 1 of the table: the end time");
    // `said` is empty here and in the next row, which any message satisfies; their wording is
    // checked by name in the test body.
    QTest::newRow("another kind of file") << rows << QString() << QStringLiteral("out.avi") << QStringLiteral("");
    QTest::newRow("over the video itself") << rows << QStringLiteral("in.mkv") << QStringLiteral("in.mkv")
                                           << QString();
    QTest::newRow("no video track") << rows << QStringLiteral("sound.m4a") << QStringLiteral("out.mkv")
                                    << QStringLiteral("no video track");
}

// Nothing is written, nothing runs, an earlier output stays as it was.
void TestMuxJob::refusedBeforeFfmpegRuns()
{
    QFETCH(SubtitleRows, table);
    QFETCH(QString, video);
    QFETCH(QString, output);
    QFETCH(QString, said);
    testsupport::WorkDir dir;
    QString source = fixture(Kind::Hevc10);
    if (video == QLatin1String("in.mkv")) {
        source = dir.filePath(video);
        // Source and target are the same path in this case, so a copy is used and the shared
        // fixture cannot be overwritten.
        QVERIFY(QFile::copy(fixture(Kind::TwoTracks), source));
    } else if (!video.isEmpty()) {
        source = dir.filePath(video);
        // A one-second tone gives a file that ffmpeg reads well but that has no video.
        QVERIFY(realworld::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=d=1"), source}));
    }
    const QString target = dir.filePath(output);
    // When the output is the video itself it exists already and must stay a real video, or the
    // refusal would come from an unreadable input instead.
    if (!QFileInfo::exists(target))
        QVERIFY(testsupport::writeAll(target, "earlier"));
    const QByteArray before = testsupport::readAll(target);
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    QVERIFY(jobtest::writeFakeFfmpeg(program, "touch '" + dir.filePath(QStringLiteral("ran")).toUtf8() + "'"));
    Transcoder transcoder(program);
    jobtest::OutletRecorder recorder;
    const QString failure = failureOf(
        [&] { MuxJob(transcoder, MuxSetup{fontFolder, QStringLiteral("chi")}).mux(snapshotFor(source, table), target, recorder.outlet()); });
    QVERIFY2(!failure.isEmpty() && failure.contains(said), qPrintable(failure));
    // The refusal of an unknown suffix has to name one that works.
    if (output == QLatin1String("out.avi"))
        QVERIFY2(failure.contains(QStringLiteral(".mkv")), qPrintable(failure));
    if (video == QLatin1String("in.mkv"))
        QVERIFY2(failure.contains(QStringLiteral("never written over")), qPrintable(failure));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("ran"))));
    QCOMPARE(testsupport::readAll(target), before);
    QVERIFY(!QFileInfo::exists(partialPath(target)));
    // 100 stands for a finished job, so a refused one must never report it.
    QVERIFY(!recorder.progress().contains(QStringLiteral("100")));
}

// ffmpeg that fails half way, or writes a file without the subtitle track:
// the earlier file stays, no partial file is left, the message names it.
void TestMuxJob::aFailedMuxKeepsTheEarlierFile()
{
    testsupport::WorkDir dir;
    const QString output = dir.filePath(QStringLiteral("out.mkv"));
    // The first script writes a few bytes and exits with 1. The second exits cleanly but maps only
    // the video, so the job must find the loss by examining the result: 0 of the 2 audio tracks
    // and no subtitles. "$8" has to be the source file, which ties this script to the order of the
    // arguments the job passes.
    for (const QByteArray &body : {QByteArray("printf half > \"$out\"\necho 'Error: disk on fire' >&2\nexit 1"),
                                   QByteArray("exec ffmpeg -v error -y -i \"$8\" -map 0:V -c copy -f matroska \"$out\"")}) {
        // Written anew on each pass, so that the second script too starts with an earlier file to
        // protect.
        QVERIFY(testsupport::writeAll(output, "earlier"));
        const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
        QVERIFY(jobtest::writeFakeFfmpeg(program, body));
        Transcoder transcoder(program);
        jobtest::OutletRecorder recorder;
        const QString failure = failureOf([&] {
            MuxJob(transcoder, MuxSetup{fontFolder, QStringLiteral("chi")})
                .mux(snapshotFor(fixture(Kind::TwoTracks)), output, recorder.outlet());
        });
        // The script's first word tells which message to expect: ffmpeg's own error line, or the
        // count of missing tracks.
        QVERIFY2(failure.contains(body.startsWith("printf") ? QStringLiteral("disk on fire")
                                                            : QStringLiteral("0 of 2 audio tracks, 0 subtitle tracks")),
                 qPrintable(failure));
        QCOMPARE(testsupport::readAll(output), QByteArray("earlier"));
        QCOMPARE(jobtest::folderEntries(dir.path()).filter(QStringLiteral(".part")), QStringList());
    }
}

void TestMuxJob::cancelKeepsTheEarlierFile()
{
    testsupport::WorkDir dir;
    const QString output = dir.filePath(QStringLiteral("out.mkv"));
    QVERIFY(testsupport::writeAll(output, "earlier"));
    const QString program = dir.filePath(QStringLiteral("fake-ffmpeg"));
    // exec puts sleep in the shell's place, so stopping the child ends the sleep itself instead of
    // leaving it running for ten minutes.
    QVERIFY(jobtest::writeFakeFfmpeg(program, "printf partial > \"$out\"\nexec sleep 600"));
    Transcoder transcoder(program);
    // A failed check returns from the function early; the guard still stops the child then.
    // Declared after the transcoder, it runs before the transcoder is destroyed.
    const auto stopStandIn = qScopeGuard([&transcoder] { transcoder.stopchildren(); });
    jobtest::OutletRecorder recorder;
    const QString partial = partialPath(output);
    std::atomic<bool> done = false;
    std::thread user([&] {
        // Cancelling waits until the partial file has bytes, so it strikes a mux that is under
        // way. QFileInfo caches what it reads, hence a new one on each turn; a missing file has
        // size 0. `done` ends the wait if the job stops before writing.
        while (!done && QFileInfo(partial).size() == 0)
            QThread::msleep(5);
        recorder.cancel();
    });
    const QString failure = failureOf([&] {
        MuxJob(transcoder, MuxSetup{fontFolder, QStringLiteral("chi")})
            .mux(snapshotFor(fixture(Kind::Hevc10)), output, recorder.outlet());
    });
    // Set before join(), or the thread could wait forever for a partial file that never came. No
    // check may return between the thread's start and join(), since destroying a joinable
    // std::thread terminates the program.
    done = true;
    user.join();
    QCOMPARE(failure, QStringLiteral("cancelled"));
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
    QVERIFY(!QFileInfo::exists(partial));
    QCOMPARE(testsupport::readAll(output), QByteArray("earlier"));
    QVERIFY(!recorder.progress().contains(QStringLiteral("100")));
}

void TestMuxJob::fontFiles()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Every file holds the same four bytes that are no font at all, so the lookup can go by file
    // name alone.
    for (const char *name : {"simhei.ttf", "Noto Sans.otf", "arial.ttf", "SIMSUN.TTC", "readme.txt"})
        QVERIFY(testsupport::writeAll(folder.filePath(QString::fromUtf8(name)), "font"));
    QCOMPARE(fontfile(folder.path(), QStringLiteral("simhei")), folder.filePath(QStringLiteral("simhei.ttf")));
    QCOMPARE(fontfile(folder.path(), QStringLiteral("Noto Sans")), folder.filePath(QStringLiteral("Noto Sans.otf")));
    // Case is ignored in the match, but the path returned keeps the spelling on disk: "Arial"
    // finds arial.ttf.
    QCOMPARE(fontfile(folder.path(), QStringLiteral("Arial")), folder.filePath(QStringLiteral("arial.ttf")));
    // The name matches SIMSUN.TTC, yet a collection is not taken as a font file, and readme.txt is
    // turned down likewise. Both give an empty path, as does an empty folder name.
    QCOMPARE(fontfile(folder.path(), QStringLiteral("SIMSUN")), QString());
    QCOMPARE(fontfile(folder.path(), QStringLiteral("readme")), QString());
    QCOMPARE(fontfile(QString(), QStringLiteral("Arial")), QString());
    // Only the last suffix is replaced, so talk.final.mp4 becomes talk.final.mkv and not talk.mkv.
    QCOMPARE(muxvideopath(QStringLiteral("/v/talk.final.mp4")), Workspace::newVideoName() + QStringLiteral("/talk.final.mkv"));
    QCOMPARE(muxformat(QStringLiteral("a.MKV")), std::optional<MuxFormat>(MuxFormat::Matroska));
    QCOMPARE(muxformat(QStringLiteral("a.mp4")), std::optional<MuxFormat>(MuxFormat::Mp4));
    // A suffix that is neither Matroska nor MP4 gives no format, even for a container as close to
    // MP4 as this one.
    QCOMPARE(muxformat(QStringLiteral("a.mov")), std::optional<MuxFormat>());
}

// No window or display is needed: QImage works under the plain core application this macro
// creates.
QTEST_GUILESS_MAIN(TestMuxJob)
#include "tst_muxjob.moc"
