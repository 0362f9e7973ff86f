// What ffprobe tells about a file, read once: the streams the burn-in maps
// and how it maps them, the audio track a generation takes, the refusals of
// files that cannot be videos, and the one line of ffmpeg's log that says
// what went wrong.

#include "ffmpeglog.h"
#include "fixtures.h"
#include "mediainfo.h"
#include "muxarguments.h"
#include "transcoder.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// JSON written with single quotes, for readability.
QByteArray json(const QByteArray &quoted)
{
    // The copy is there because replace works in place and the argument is const. Every single
    // quote is turned, so no value in these reports can hold an apostrophe.
    return QByteArray(quoted).replace('\'', '"');
}

// The extra text is spliced in just before the closing brace, so it has to start with its own
// comma. The index is the stream's place in the file, the number that "-map 0:N" names later, so
// it should match the stream's position in the list given to report().
QByteArray stream(int index, const char *type, const char *codec, const char *extra = "")
{
    // The conversion runs over the joined text, so extra may use single quotes too: stream(1,
    // "audio", "opus") gives {"index":1,"codec_type":"audio","codec_name":"opus"}.
    return json(QByteArray("{'index':") + QByteArray::number(index) + ",'codec_type':'" + type + "','codec_name':'"
                + codec + "'" + extra + '}');
}

// The streams arrive already converted and pass through json() a second time, which changes
// nothing since no single quote is left in them. The duration here is the container's, apart from
// the durations inside the streams.
QByteArray report(const QList<QByteArray> &streams, const char *duration = "4.000000")
{
    QByteArray joined;
    // The comma goes before each stream but the first, so an empty list still gives a valid empty
    // array.
    for (const QByteArray &one : streams)
        joined += (joined.isEmpty() ? "" : ",") + one;
    return json("{'programs':[],'streams':[" + joined + "],'format':{'duration':'" + duration + "'}}");
}

// Both sides are even, so rows built on this stream expect no pad filter. Its length equals that
// of the two sounds below, so no frame is held either.
const QByteArray video160 = stream(0, "video", "h264",
                                   ",'width':160,'height':120,'start_time':'0.000000','duration':'4.000000',"
                                   "'disposition':{'default':1,'attached_pic':0}");
const QByteArray aacChi = stream(1, "audio", "aac",
                                 ",'start_time':'0.000000','duration':'4.000000',"
                                 "'disposition':{'default':0,'attached_pic':0},'tags':{'language':'chi'}");
// The default flag sits on the second sound and not on the first, so a choice by flag and a choice
// by position give different answers.
const QByteArray mp3Eng = stream(2, "audio", "mp3",
                                 ",'start_time':'0.000000','duration':'4.000000',"
                                 "'disposition':{'default':1,'attached_pic':0},'tags':{'language':'eng'}");

// Splits at every space, so an argument that holds a space itself must be written as its own list
// entry, and a doubled space would add an empty argument.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

} // namespace

// addColumn and QFETCH carry the choice through QVariant, which needs the type declared as a
// metatype before its first use as a column.
Q_DECLARE_METATYPE(EncodeChoice)

class TestMediaInfo : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs the private slots as tests in the order declared. A slot ending in _data is not
    // a test itself: it fills the table for the slot of the same name, which then runs once per
    // row.
    void burninArgumentsFollowTheStreams_data();
    void burninArgumentsFollowTheStreams();
    void burninArgumentsTakeTheEncoderChoice_data();
    void burninArgumentsTakeTheEncoderChoice();
    void videoBitRates_data();
    void videoBitRates();
    void muxArgumentsCopyEveryStream_data();
    void muxArgumentsCopyEveryStream();
    void extractionArguments_data();
    void extractionArguments();
    void tracksAreChosen_data();
    void tracksAreChosen();
    void reportsThatDoNotRead();
    void filesThatCannotBeVideos_data();
    void filesThatCannotBeVideos();
    void firstErrorOfALog_data();
    void firstErrorOfALog();
};

void TestMediaInfo::burninArgumentsFollowTheStreams_data()
{
    // The column names and types must match the QFETCH lines of the test, because the lookup is by
    // name at run time and a mismatch fails there, not when compiling.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected"); // after "-y -nostats -loglevel error -progress pipe:1 -i in.mkv"

    QTest::newRow("one even video, its AAC copied")
        << report({video160, aacChi})
        << words("-map 0:0 -map 0:1 -vf format=yuv420p,ass=f-final.ass -c:v libx264 -c:a:0 copy");
    // Two ways of counting meet here: -map takes the index in the input file, while -c:a:N counts
    // the sounds of the output from 0. So input stream 2 becomes a:1.
    QTest::newRow("two audio tracks in order: AAC copied, MP3 made AAC")
        << report({video160, aacChi, mp3Eng})
        << words("-map 0:0 -map 0:1 -map 0:2 -vf format=yuv420p,ass=f-final.ass -c:v libx264 -c:a:0 copy -c:a:1 aac");
    // yuv420p with libx264 needs even sides: ceil(161/2)*2 is 162 and ceil(121/2)*2 is 122. The
    // pad comes last in the chain, so the subtitles are laid out on the picture's own size.
    QTest::newRow("odd size padded by a pixel")
        << report({stream(0, "video", "vp9", ",'width':161,'height':121,'duration':'4.0'"),
                   stream(1, "audio", "opus")})
        << words("-map 0:0 -map 0:1 -vf format=yuv420p,ass=f-final.ass,pad=ceil(iw/2)*2:ceil(ih/2)*2 -c:v libx264 "
                 "-c:a:0 aac");
    // The picture is stream 0 and its sides are even, so only the attached_pic flag tells it
    // apart. The expected maps start at 0:1 and leave it out altogether.
    QTest::newRow("a cover picture is never the video")
        << report({stream(0, "video", "mjpeg", ",'width':64,'height':64,'disposition':{'attached_pic':1}"),
                   stream(1, "video", "h264", ",'width':320,'height':240"), stream(2, "audio", "aac")})
        << words("-map 0:1 -map 0:2 -vf format=yuv420p,ass=f-final.ass -c:v libx264 -c:a:0 copy");
    // The hold is the sound's end less the picture's: 36.000 - 0.040 = 35.960 seconds. tpad has to
    // stand before ass, or the subtitles would be drawn only on the one real frame and then frozen
    // with it.
    QTest::newRow("a still frame held until the sound ends")
        << report({stream(0, "video", "h264", ",'width':160,'height':120,'start_time':'0.0','duration':'0.040000'"),
                   stream(1, "audio", "aac", ",'start_time':'0.0','duration':'36.000000'")},
                  "36.000000")
        << words("-map 0:0 -map 0:1 -vf format=yuv420p,tpad=stop_mode=clone:stop_duration=35.960,ass=f-final.ass "
                 "-c:v libx264 -c:a:0 copy");
    // These streams have no duration field, so the length must come from the DURATION tag in
    // hours, minutes and seconds: 3.000 - 0.500 = 2.500 seconds to hold.
    QTest::newRow("Matroska keeps lengths as tags")
        << report({stream(0, "video", "hevc", ",'width':160,'height':120,'tags':{'DURATION':'00:00:00.500000000'}"),
                   stream(1, "audio", "aac", ",'tags':{'DURATION':'00:00:03.000000000'}")},
                  "3.000000")
        << words("-map 0:0 -map 0:1 -vf format=yuv420p,tpad=stop_mode=clone:stop_duration=2.500,ass=f-final.ass "
                 "-c:v libx264 -c:a:0 copy");
    // The gap is 4.000 - 3.960 = 0.040 seconds, about one frame, and must not bring in tpad.
    QTest::newRow("a few frames' difference is no still frame")
        << report({stream(0, "video", "h264", ",'width':160,'height':120,'duration':'3.960'"),
                   stream(1, "audio", "aac", ",'duration':'4.000'")})
        << words("-map 0:0 -map 0:1 -vf format=yuv420p,ass=f-final.ass -c:v libx264 -c:a:0 copy");
    // The empty text stands for a default MediaInfo. A capital V in the map leaves out attached
    // pictures, which ffmpeg then has to sort out itself, and the pad is expected because the size
    // is unknown. Sides that are even already pass through it unchanged.
    QTest::newRow("nothing known: the first real video, padded if need be")
        << QByteArray() << words("-map 0:V:0 -vf format=yuv420p,ass=f-final.ass,pad=ceil(iw/2)*2:ceil(ih/2)*2 -c:v libx264");
}

void TestMediaInfo::burninArgumentsFollowTheStreams()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    // Empty text never reaches parseprobe; it selects the record of a file nobody has probed. The
    // local json hides the helper function of that name here.
    const MediaInfo media = json.isEmpty() ? MediaInfo() : parseprobe(json);
    // The whole list is compared, so an extra, missing or moved argument fails the row. The output
    // name ends in .part, from which ffmpeg cannot guess a container, hence the explicit -f mp4.
    QCOMPARE(burninArguments(QStringLiteral("in.mkv"), media, QStringLiteral("out.mp4.part")),
             words("-y -nostats -loglevel error -progress pipe:1 -i in.mkv") + expected
                 + words("-f mp4 out.mp4.part"));
}

void TestMediaInfo::burninArgumentsTakeTheEncoderChoice_data()
{
    QTest::addColumn<EncodeChoice>("encode");
    QTest::addColumn<QStringList>("added"); // right after -c:v libx264

    QTest::newRow("nothing chosen: nothing added") << EncodeChoice{} << QStringList();
    QTest::newRow("a quality") << EncodeChoice{18, QString(), std::nullopt} << words("-crf 18");
    QTest::newRow("a speed") << EncodeChoice{std::nullopt, QStringLiteral("veryfast"), std::nullopt}
                             << words("-preset veryfast");
    // A quality of 0 is a real value and must still be passed on. Only an absent optional means
    // that none was chosen, so a plain test for non-zero would lose it.
    QTest::newRow("both") << EncodeChoice{0, QStringLiteral("ultrafast"), std::nullopt}
                          << words("-preset ultrafast -crf 0");
    // With a rate set, the quality of 30 must vanish from the arguments while the speed stays. The
    // buffer is twice the rate: 2 * 1500000 = 3000000.
    QTest::newRow("a rate, capped with a buffer, over a quality")
        << EncodeChoice{30, QStringLiteral("slow"), 1500000} << words("-preset slow -b:v 1500000 -maxrate 1500000 -bufsize 3000000");
}

void TestMediaInfo::burninArgumentsTakeTheEncoderChoice()
{
    QFETCH(EncodeChoice, encode);
    QFETCH(QStringList, added);
    // Two sounds with different treatment make sure the encoder's options land between the video
    // codec and both audio codecs.
    const MediaInfo media = parseprobe(report({video160, aacChi, mp3Eng}));
    QCOMPARE(burninArguments(QStringLiteral("in.mkv"), media, QStringLiteral("out.mp4.part"), encode),
             words("-y -nostats -loglevel error -progress pipe:1 -i in.mkv -map 0:0 -map 0:1 -map 0:2 "
                   "-vf format=yuv420p,ass=f-final.ass -c:v libx264")
                 + added + words("-c:a:0 copy -c:a:1 aac -f mp4 out.mp4.part"));
}

void TestMediaInfo::videoBitRates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("rate"); // -1: none

    // Every stream made here is called h264, even a sound; in these rows the type and the rate are
    // what count. The rate is written as a string, as ffprobe does.
    const auto withRate = [](int index, const char *type, const char *rate, const char *extra = "") {
        return stream(index, type, "h264", (QByteArray(",'bit_rate':'") + rate + "'" + extra).constData());
    };
    // Adds the rate to the format object by replacing its text, closing brace included, so a
    // stream's duration followed by a comma is left alone. It depends on the exact spelling of
    // report()'s default duration: if that changed, nothing would be replaced and the rate would
    // silently be absent.
    const auto formatRate = [](const QList<QByteArray> &streams, const char *rate) {
        QByteArray text = report(streams);
        return text.replace("\"duration\":\"4.000000\"}", QByteArray("\"duration\":\"4.000000\",\"bit_rate\":\"") + rate + "\"}");
    };
    // The stream's own figure wins over the subtraction, which would give 1000000 - 64000 =
    // 936000.
    QTest::newRow("the video's own") << formatRate({withRate(0, "video", "900000"), withRate(1, "audio", "64000")}, "1000000")
                                     << qint64(900000);
    QTest::newRow("mkvmerge's BPS tag")
        << report({stream(0, "video", "h264", ",'tags':{'BPS':'750000'}")}) << qint64(750000);
    // Both sounds are taken off: 1000000 - 96000 - 64000 = 840000.
    QTest::newRow("the file's less its sound")
        << formatRate({stream(0, "video", "vp9"), withRate(1, "audio", "96000"), withRate(2, "audio", "64000")}, "1000000")
        << qint64(840000);
    // The assumed sound rate is taken off the total: 1000000 - 128000 = 872000.
    QTest::newRow("a sound of unknown rate counts 128 kb/s")
        << formatRate({stream(0, "video", "vp9"), stream(1, "audio", "opus")}, "1000000") << qint64(872000);
    // The subtraction alone would give 100000 - 128000 = -28000, so the floor of 100000 / 10 =
    // 10000 takes over.
    QTest::newRow("never below a tenth of the file's")
        << formatRate({stream(0, "video", "vp9"), stream(1, "audio", "opus")}, "100000") << qint64(10000);
    QTest::newRow("nothing told") << report({stream(0, "video", "vp9"), stream(1, "audio", "opus")}) << qint64(-1);
    // The file's rate is known here, yet without a video stream there is nothing to give it to.
    QTest::newRow("no video") << formatRate({withRate(0, "audio", "64000")}, "64000") << qint64(-1);
}

void TestMediaInfo::videoBitRates()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, rate);
    const std::optional<qint64> found = videobitrate(parseprobe(json));
    QCOMPARE(found.value_or(-1), rate);
}

void TestMediaInfo::muxArgumentsCopyEveryStream_data()
{
    // The format travels as an int because MuxFormat is not declared as a metatype here; the test
    // casts it back.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QStringList>("expected"); // after the two inputs

    // 0:V takes the real video and leaves out cover pictures. The question mark in 0:a? keeps
    // ffmpeg from failing on a video without sound. 1:0 is the subtitle file, which is the second
    // input.
    const QStringList tail = words("-map 0:V -map 0:a? -map 1:0 -c copy");
    // The font's path holds a space, so the first two arguments are spelled out as a list instead
    // of going through words(). The metadata option addresses attachment 0, the font itself.
    QTest::newRow("Matroska with its font")
        << int(MuxFormat::Matroska) << QStringLiteral("/fonts/Noto Sans.ttf")
        << QStringList{QStringLiteral("-attach"), QStringLiteral("/fonts/Noto Sans.ttf")}
               + words("-metadata:s:t:0 mimetype=application/x-truetype-font") + tail
               + words("-c:s copy -metadata:s:s:0 language=chi -disposition:s:0 default -f matroska out.part");
    // Only the file's extension differs in kind from the row before, and it changes the MIME type
    // given to the attachment.
    QTest::newRow("Matroska with an OpenType font")
        << int(MuxFormat::Matroska) << QStringLiteral("/f/a.otf")
        << words("-attach /f/a.otf -metadata:s:t:0 mimetype=application/vnd.ms-opentype") + tail
               + words("-c:s copy -metadata:s:s:0 language=chi -disposition:s:0 default -f matroska out.part");
    QTest::newRow("Matroska without a font file")
        << int(MuxFormat::Matroska) << QString()
        << tail + words("-c:s copy -metadata:s:s:0 language=chi -disposition:s:0 default -f matroska out.part");
    // A font is handed in on purpose and must leave no trace in the arguments. The subtitles are
    // converted to mov_text, while -c copy still holds for the other streams.
    QTest::newRow("MP4: plain text, no font")
        << int(MuxFormat::Mp4) << QStringLiteral("/f/a.ttf")
        << tail + words("-c:s mov_text -metadata:s:s:0 language=chi -disposition:s:0 default -f mp4 out.part");
}

void TestMediaInfo::muxArgumentsCopyEveryStream()
{
    QFETCH(int, format);
    QFETCH(QString, font);
    QFETCH(QStringList, expected);
    const MuxTrack track{QStringLiteral("字幕/f-final.ass"), font, QStringLiteral("chi")};
    // The space in the input name and the Chinese folder name must come through unchanged, each
    // path as one argument with no quoting added.
    QCOMPARE(muxArguments(QStringLiteral("in put.mp4"), track, MuxFormat(format), QStringLiteral("out.part")),
             QStringList({QStringLiteral("-y"), QStringLiteral("-nostats"), QStringLiteral("-loglevel"),
                          QStringLiteral("error"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                          QStringLiteral("-i"), QStringLiteral("in put.mp4"), QStringLiteral("-i"),
                          QStringLiteral("字幕/f-final.ass")})
                 + expected);
}

void TestMediaInfo::extractionArguments_data()
{
    QTest::addColumn<int>("stream");
    QTest::addColumn<bool>("normalize");
    QTest::addColumn<QStringList>("expected");

    // A stream of -1 means no -map at all, which leaves the pick of the sound to ffmpeg.
    QTest::newRow("as ffmpeg chooses") << -1 << false
                                       << words("-nostats -loglevel error -i v.mp4 -af atempo=1.00 -ar 16000 -ac 1 -vn "
                                                "t.wav");
    QTest::newRow("a chosen track") << 2 << false
                                    << words("-nostats -loglevel error -i v.mp4 -map 0:2 -af atempo=1.00 -ar 16000 "
                                             "-ac 1 -vn t.wav");
    // Both filters share one -af, joined by a comma, because ffmpeg would let a second -af for the
    // same output replace the first.
    QTest::newRow("loudness evened out") << -1 << true
                                         << words("-nostats -loglevel error -i v.mp4 -af atempo=1.00,loudnorm -ar 16000 "
                                                  "-ac 1 -vn t.wav");
}

void TestMediaInfo::extractionArguments()
{
    QFETCH(int, stream);
    QFETCH(bool, normalize);
    QFETCH(QStringList, expected);
    QCOMPARE(extractwavArguments(QStringLiteral("v.mp4"), QStringLiteral("t.wav"), ExtractionOptions{stream, normalize}),
             expected);
}

void TestMediaInfo::tracksAreChosen_data()
{
    QTest::addColumn<QByteArray>("json");
    // 0 leaves the choice to the code; from 1 on it counts the audio tracks. The stream column is
    // the index in the file, which is a different count.
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("stream"); // -1: refused
    QTest::addColumn<QString>("said");

    const QByteArray twoTracks = report({video160, aacChi, mp3Eng});
    QTest::newRow("the default-flagged track") << twoTracks << 0 << 2 << QStringLiteral("audio track 2 of 2 (eng)");
    QTest::newRow("the first, chosen") << twoTracks << 1 << 1 << QStringLiteral("audio track 1 of 2 (chi)");
    QTest::newRow("none flagged: the first")
        << report({video160, stream(1, "audio", "aac"), stream(2, "audio", "aac")}) << 0 << 1
        << QStringLiteral("audio track 1 of 2");
    // The file has three streams but only two sounds, so 3 is out of range: the choice counts
    // audio tracks and not streams.
    QTest::newRow("no such track") << twoTracks << 3 << -1
                                   << QStringLiteral("no audio track 3: the video has 2 audio tracks");
    QTest::newRow("one track only") << report({video160, aacChi}) << 2 << -1
                                    << QStringLiteral("no audio track 2: the video has one audio track");
    QTest::newRow("no sound") << report({video160}) << 0 << -1
                              << QStringLiteral("no sound track: nothing to make subtitles from");
}

void TestMediaInfo::tracksAreChosen()
{
    QFETCH(QByteArray, json);
    QFETCH(int, chosen);
    QFETCH(int, stream);
    QFETCH(QString, said);
    const MediaInfo media = parseprobe(json);
    if (stream < 0) {
        // The macro checks only the type of the exception, so the call is made again below to read
        // its message.
        QVERIFY_EXCEPTION_THROWN(soundtrack(media, chosen), MediaError);
        try {
            soundtrack(media, chosen);
        } catch (const MediaError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), said);
        }
        // The checks that follow need a track, and for a refused choice soundtrack would throw
        // again outside any try.
        return;
    }
    const AudioTrack &track = soundtrack(media, chosen);
    QCOMPARE(track.stream, stream);
    QCOMPARE(tracktext(media, track), said);
    QCOMPARE(videotrack(media).stream, 0);
}

void TestMediaInfo::reportsThatDoNotRead()
{
    QVERIFY_EXCEPTION_THROWN(parseprobe("this is no report"), MediaError);
    // Valid JSON, but an array at the top where a report has an object.
    QVERIFY_EXCEPTION_THROWN(parseprobe("[1,2]"), MediaError);
    // A report of nothing known is an empty record; an audio file has no video.
    const MediaInfo empty = parseprobe("{}");
    QVERIFY(empty.audio.isEmpty() && !empty.video && !empty.duration && !empty.end);
    // An MP3 with a cover has a stream of type video. It has to be noted as cover art and still
    // not count as a video track.
    const MediaInfo song = parseprobe(report(
        {stream(0, "audio", "mp3"), stream(1, "video", "mjpeg", ",'disposition':{'attached_pic':1}")}));
    QVERIFY(song.coverArt);
    try {
        videotrack(song);
        QFAIL("a cover picture was taken for a video");
    } catch (const MediaError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("no video track: nothing to burn the subtitles into"));
    }
}

void TestMediaInfo::filesThatCannotBeVideos_data()
{
    QTest::addColumn<QString>("name");  // made in the test's folder
    QTest::addColumn<QString>("message"); // %1: the path

    QTest::newRow("nothing there") << QStringLiteral("gone.mp4") << QStringLiteral("\"%1\" does not exist");
    // Here a parent of the path is a plain file, for which the system reports another error
    // (ENOTDIR) than for a missing name (ENOENT). Both must read the same to the user.
    QTest::newRow("under a file") << QStringLiteral("text.mp4/inside.mp4") << QStringLiteral("\"%1\" does not exist");
    QTest::newRow("a folder") << QStringLiteral("folder.mp4") << QStringLiteral("\"%1\" is a folder, not a video file");
    QTest::newRow("empty") << QStringLiteral("empty.mp4") << QStringLiteral("\"%1\" is empty");
    QTest::newRow("text") << QStringLiteral("text.mp4") << QStringLiteral("\"%1\" is not a video or audio file");
    // Opening a pipe that nobody writes to blocks the reader, so the refusal has to come without
    // waiting for data, or the test would hang.
    QTest::newRow("a named pipe") << QStringLiteral("pipe.mp4") << QStringLiteral("\"%1\" is not a video or audio file");
    QTest::newRow("unreadable") << QStringLiteral("locked.mp4") << QStringLiteral("cannot read \"%1\": permission denied");
}

void TestMediaInfo::filesThatCannotBeVideos()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // File permissions do not hold root back, so the locked file would be readable and the
    // expected message could not appear.
    if (name == QLatin1String("locked.mp4") && ::geteuid() == 0)
        QSKIP("root reads any file; tst_cliburn runs this case without that privilege");
    // The files below are made by relative names but probed through dir.filePath, so this object
    // must come first and live to the end of the test. Each row makes the full set of files anew.
    testsupport::WorkDir dir;
    QVERIFY(QDir().mkpath(QStringLiteral("folder.mp4")));
    QVERIFY(testsupport::writeAll(QStringLiteral("empty.mp4"), QByteArray()));
    QVERIFY(testsupport::writeAll(QStringLiteral("text.mp4"), "no video here\n"));
    QVERIFY(testsupport::writeAll(QStringLiteral("locked.mp4"), "a video of someone else's\n"));
    // An empty permission set takes away reading even from the owner, who is the user running the
    // test.
    QVERIFY(QFile::setPermissions(QStringLiteral("locked.mp4"), QFileDevice::Permissions()));
    QCOMPARE(::mkfifo("pipe.mp4", 0600), 0);
    const QString path = dir.filePath(name);

    Transcoder transcoder;
    try {
        transcoder.probemedia(path);
        QFAIL("accepted");
    } catch (const MediaError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message.arg(path));
    }
    // A refusal must leave no child process in the transcoder's list, whether or not one was
    // started to look at the file.
    QCOMPARE(transcoder.listedchildren(), std::size_t(0));
}

void TestMediaInfo::firstErrorOfALog_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("damage");

    // The first error wins over the more general one after it, and the bracketed prefix with its
    // address, which changes from run to run, is cut off.
    QTest::newRow("errors only") << QByteArray("[libx264 @ 0x55ced0aa280] width not divisible by 2 (639x359)\n"
                                               "Error initializing output stream 0:0 -- Error while opening encoder\n")
                                 << QStringLiteral("width not divisible by 2 (639x359)") << QString();
    // A bracketed prefix alone does not mark an error, since the libx264 and aac statistics carry
    // one too. The progress line ends in a carriage return and not a newline, so the totals follow
    // it on what a split at newlines would see as the same line.
    QTest::newRow("the error among the banner and the statistics")
        << QByteArray("ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\n"
                      "  built with gcc 12 (Debian 12.2.0-14+deb12u1)\n"
                      "  libavutil      57. 28.100 / 57. 28.100\n"
                      "libpostproc    56.  6.100 / 56.  6.100\n"
                      "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'talk.mp4':\n"
                      "    Stream #0:0[0x1](und): Video: h264\n"
                      "[mp3 @ 0x5561] Could not find tag for codec h264 in stream #1, codec not currently supported\n"
                      "frame=   96 fps=0.0 q=28.0 size=       0kB time=00:00:03.87 bitrate=   0.1kbits/s speed=7.37x\r"
                      "video:24kB audio:51kB subtitle:0kB other streams:0kB global headers:0kB\n"
                      "[libx264 @ 0x555ced0aa280] frame I:1     Avg QP:20.96  size:  2020\n"
                      "[aac @ 0x555ced0cbf80] Qavg: nan\n")
        << QStringLiteral("Could not find tag for codec h264 in stream #1, codec not currently supported") << QString();
    QTest::newRow("statistics alone say nothing")
        << QByteArray("[libx264 @ 0x555ced0aa280] kb/s:31.97\n[aac @ 0x555ced0cbf80] Qavg: 114.812\nlibpostproc    56.  "
                      "6.100 / 56.  6.100\n")
        << QString() << QString();
    // Damage is also an error, so both lookups give the same line, the first of the two.
    QTest::newRow("a damaged input")
        << QByteArray("[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5631ae4b1940] stream 0, offset 0xa21a: partial file\n"
                      "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5631ae4b1940] stream 1, offset 0xa2d5: partial file\n")
        << QStringLiteral("stream 0, offset 0xa21a: partial file") << QStringLiteral("stream 0, offset 0xa21a: partial file");
    QTest::newRow("nothing at all") << QByteArray() << QString() << QString();
}

void TestMediaInfo::firstErrorOfALog()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, error);
    QFETCH(QString, damage);
    QCOMPARE(FfmpegLog::firsterror(log), error);
    QCOMPARE(FfmpegLog::firstdamage(log), damage);
}

// The main function made here creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMediaInfo)
#include "tst_mediainfo.moc"
