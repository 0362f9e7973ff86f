/*
 * Builds small media files by running ffmpeg on generated pictures, tones and spoken text, and
 * reads finished files back as plain values for tests to compare. make() picks one maker per kind;
 * each maker strings together an argument list, starting with quiet(), and hands it to ffmpeg(),
 * which alone decides success and prints the program's output on failure. Makers that need several
 * steps keep their intermediate files beside the target, named after it with an extra suffix. On
 * the reading side, streamsOf() turns ffprobe's JSON into Stream records, and describe() folds
 * those into one comparable line.
 */
#include "realworld.h"

#include "fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace realworld {

namespace {

// These come first in each argument list built here. Without -y an existing target would make
// ffmpeg give up, as -nostdin leaves it nobody to ask.
QStringList quiet()
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
            QStringLiteral("error"), QStringLiteral("-y")};
}

QString number(double value)
{
    return QString::number(value, 'f', 3);
}

// Adds one lavfi input. ffmpeg numbers inputs in the order they are added, so where this stands in
// a list decides the index that -map and filter labels must use. At 25 frames a second, 2 seconds
// give 50 frames.
QStringList pattern(const QString &size, double seconds)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size, number(seconds))};
}

// Also one whole input, ending by itself after the given time. The makers put it after pattern(),
// which makes the picture input 0 and the sound input 1.
QStringList tone(double seconds, int frequency = 440)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(number(seconds))};
}

// Searches the printed encoder table. The spaces around the name make it match a whole column
// only: "libx264" is not found in "libx264rgb". If ffmpeg cannot be started, the encoder counts as
// missing.
bool hasEncoder(const QString &name)
{
    const testsupport::ProgramResult listed =
        testsupport::runProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
    return listed.started && listed.output.contains(" " + name.toUtf8() + " ");
}

bool makeHevc10(const QString &path, double seconds)
{
    QStringList arguments = quiet() << pattern(QStringLiteral("160x120"), seconds) << tone(seconds);
    // x265 writes its own log, which ffmpeg's -loglevel does not govern, so it is quietened
    // separately; otherwise its messages would mix into the captured output. The hvc1 tag is the
    // one Apple's players look for in an MP4.
    if (hasEncoder(QStringLiteral("libx265")))
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-x265-params")
                  << QStringLiteral("log-level=error") << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    else // the same fault: a 10-bit picture that most players refuse
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-profile:v")
                  << QStringLiteral("high10");
    // Shared by both encoders: the pixel format is what makes the picture 10-bit, and high10 above
    // is the H.264 profile that allows it.
    arguments << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p10le") << QStringLiteral("-c:a") << QStringLiteral("aac") << path;
    return ffmpeg(arguments);
}

// VP9 takes odd sizes, while libx264 refuses them with yuv420p, so this picture could not be made
// with the encoder used elsewhere. The container follows from the extension of path.
bool makeOddSize(const QString &path, double seconds)
{
    return ffmpeg(quiet() << pattern(QStringLiteral("161x121"), seconds) << tone(seconds) << QStringLiteral("-c:v")
                          << QStringLiteral("libvpx-vp9") << QStringLiteral("-deadline") << QStringLiteral("realtime")
                          << QStringLiteral("-cpu-used") << QStringLiteral("8") << QStringLiteral("-pix_fmt")
                          << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("libopus") << path);
}

// Needs three inputs: 0 is the picture, 1 the silence, 2 the speech. The order of the -map options
// then fixes the order of the output tracks, which the a:0 and a:1 options refer to.
bool makeTwoTracks(const QString &path, double seconds)
{
    const QString speech = path + QStringLiteral(".speech.wav");
    if (!testsupport::makeSpeechWav(speech, QStringLiteral("Hello everyone, this is the English track.")))
        return false;
    // Both sound tracks are endless, the silence by nature and the speech through apad, so -t is
    // what ends the file. Speech starts after 500 ms; with 3 seconds asked for, anything spoken
    // beyond the first 2.5 is cut off. The dispositions are set explicitly so that the default
    // flag sits on the second track, not the first.
    const bool made = ffmpeg(
        quiet() << pattern(QStringLiteral("160x120"), seconds) << QStringLiteral("-f") << QStringLiteral("lavfi")
                << QStringLiteral("-i") << QStringLiteral("anullsrc=channel_layout=stereo:sample_rate=44100")
                << QStringLiteral("-i") << speech << QStringLiteral("-filter_complex")
                << QStringLiteral("[2:a]adelay=500:all=1,apad[speech]") << QStringLiteral("-map")
                << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a") << QStringLiteral("-map")
                << QStringLiteral("[speech]") << QStringLiteral("-t") << number(seconds) << QStringLiteral("-c:v")
                << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
                << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a:0")
                << QStringLiteral("aac") << QStringLiteral("-c:a:1") << QStringLiteral("libmp3lame")
                << QStringLiteral("-metadata:s:a:0") << QStringLiteral("language=chi")
                << QStringLiteral("-metadata:s:a:1") << QStringLiteral("language=eng")
                << QStringLiteral("-disposition:a:0") << QStringLiteral("0") << QStringLiteral("-disposition:a:1")
                << QStringLiteral("default") << path);
    QFile::remove(speech);
    return made;
}

// The picture is stored as a video stream flagged attached_pic, so streamsOf() reports a "video"
// entry with coverArt set although nothing plays.
bool makeCoverArtMp3(const QString &path, double seconds)
{
    const QString cover = path + QStringLiteral(".cover.png");
    const QString speech = path + QStringLiteral(".speech.wav");
    // Each step runs only if the one before it succeeded. The removals below run either way;
    // removing a file that was not created merely returns false.
    const bool made = ffmpeg(quiet() << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                                     << QStringLiteral("color=c=red:size=64x64") << QStringLiteral("-frames:v")
                                     << QStringLiteral("1") << cover)
        && testsupport::makeSpeechWav(speech, QStringLiteral("Hello everyone, this is a song with a cover."))
        && ffmpeg(quiet() << QStringLiteral("-i") << speech << QStringLiteral("-i") << cover
                          << QStringLiteral("-af") << QStringLiteral("adelay=500:all=1,apad") << QStringLiteral("-t")
                          << number(seconds) << QStringLiteral("-map")
                          << QStringLiteral("0:a") << QStringLiteral("-map") << QStringLiteral("1:v")
                          << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-c:v")
                          << QStringLiteral("copy") << QStringLiteral("-disposition:v") << QStringLiteral("attached_pic")
                          << QStringLiteral("-id3v2_version") << QStringLiteral("3") << path);
    QFile::remove(cover);
    QFile::remove(speech);
    return made;
}

// Picture and sound are encoded apart and then joined with -c copy, so the picture stays a single
// frame, 1/25 s at this rate, while the sound lasts for the full time.
bool makeStillImage(const QString &path, double seconds)
{
    const QString frame = path + QStringLiteral(".frame.mp4");
    const QString sound = path + QStringLiteral(".sound.m4a");
    const bool made =
        ffmpeg(quiet() << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                       << QStringLiteral("testsrc=size=160x120:rate=25") << QStringLiteral("-frames:v")
                       << QStringLiteral("1") << QStringLiteral("-c:v") << QStringLiteral("libx264")
                       << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << frame)
        && ffmpeg(quiet() << tone(seconds) << QStringLiteral("-c:a") << QStringLiteral("aac") << sound)
        && ffmpeg(quiet() << QStringLiteral("-i") << frame << QStringLiteral("-i") << sound << QStringLiteral("-map")
                          << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a")
                          << QStringLiteral("-c") << QStringLiteral("copy") << path);
    QFile::remove(frame);
    QFile::remove(sound);
    return made;
}

bool makeTruncated(const QString &path, double seconds)
{
    // The fixed .mp4 suffix selects the container here, whatever extension path has.
    const QString whole = path + QStringLiteral(".whole.mp4");
    // The index in front: the cut keeps the stated length and loses data.
    if (!ffmpeg(quiet() << pattern(QStringLiteral("160x120"), seconds) << tone(seconds) << QStringLiteral("-c:v")
                        << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
                        << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-c:a")
                        << QStringLiteral("aac") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
                        << whole))
        return false;
    // Integer division: 1001 bytes leave the first 500. An empty read counts as a failure, so no
    // empty file is passed off as a truncated one.
    const QByteArray bytes = testsupport::readAll(whole);
    QFile::remove(whole);
    return !bytes.isEmpty() && testsupport::writeAll(path, bytes.left(bytes.size() / 2));
}

} // namespace

// Passes the arguments on as given, so callers put quiet() in front themselves. Success needs both
// a started program and exit status 0.
bool ffmpeg(const QStringList &arguments)
{
    const testsupport::ProgramResult result = testsupport::runProgram(QStringLiteral("ffmpeg"), arguments);
    if (result.started && result.exitCode == 0)
        return true;
    qWarning("ffmpeg %s failed (exit %d): %s", qPrintable(arguments.join(QLatin1Char(' '))), result.exitCode,
             result.output.constData());
    return false;
}

bool make(Kind kind, const QString &path, double seconds)
{
    switch (kind) {
    case Kind::Hevc10:
        return makeHevc10(path, seconds);
    case Kind::OddSize:
        return makeOddSize(path, seconds);
    case Kind::TwoTracks:
        return makeTwoTracks(path, seconds);
    case Kind::CoverArtMp3:
        return makeCoverArtMp3(path, seconds);
    case Kind::StillImage:
        return makeStillImage(path, seconds);
    case Kind::Truncated:
        return makeTruncated(path, seconds);
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new kind is not handled.
    return false;
}

bool makeSpeechVideo(const QString &path, const QString &text, double lead, double decibels)
{
    const QString speech = path + QStringLiteral(".speech.wav");
    if (!testsupport::makeSpeechWav(speech, text))
        return false;
    // adelay takes whole milliseconds and pad_dur seconds: a lead of 1.5 gives adelay=1500 and
    // pad_dur=1.500.
    QString graph = QStringLiteral("[1:a]adelay=%1:all=1,apad=pad_dur=%2").arg(qRound(lead * 1000)).arg(number(lead));
    // Only attenuates: -20 appends volume=-20.000dB, while zero or a positive value leaves the
    // level alone.
    if (decibels < 0)
        graph += QStringLiteral(",volume=%1dB").arg(number(decibels));
    // The test pattern has no duration here, so -shortest ends the video with the sound: lead,
    // speech, lead.
    const bool made = ffmpeg(quiet() << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                                     << QStringLiteral("testsrc=size=160x120:rate=25") << QStringLiteral("-i") << speech
                                     << QStringLiteral("-filter_complex") << graph + QStringLiteral("[a]")
                                     << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map")
                                     << QStringLiteral("[a]") << QStringLiteral("-shortest") << QStringLiteral("-c:v")
                                     << QStringLiteral("libx264") << QStringLiteral("-preset")
                                     << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt")
                                     << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac")
                                     << path);
    QFile::remove(speech);
    return made;
}

// Keeps ffprobe's order of streams. An empty list means that ffprobe failed or reported no
// streams.
QList<Stream> streamsOf(const QString &file)
{
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_type,codec_name,pix_fmt,profile,width,height"
                        ":stream_disposition=default,attached_pic:stream_tags=language"),
         QStringLiteral("-of"), QStringLiteral("json"), file});
    QList<Stream> streams;
    if (!result.started || result.exitCode != 0)
        return streams;
    // ffprobe's errors, if any, come before its report.
    const QByteArray json = result.output.mid(result.output.indexOf('{'));
    // Absent keys are no error in Qt's JSON classes: they read as an empty string, 0 or an empty
    // object. An audio stream therefore ends up with no pixel format and a size of 0x0.
    for (const QJsonValue &value : QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray()) {
        const QJsonObject object = value.toObject();
        Stream stream;
        stream.type = object.value(QStringLiteral("codec_type")).toString();
        stream.codec = object.value(QStringLiteral("codec_name")).toString();
        stream.pixelFormat = object.value(QStringLiteral("pix_fmt")).toString();
        stream.profile = object.value(QStringLiteral("profile")).toString();
        stream.language = object.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString();
        stream.width = object.value(QStringLiteral("width")).toInt();
        stream.height = object.value(QStringLiteral("height")).toInt();
        const QJsonObject disposition = object.value(QStringLiteral("disposition")).toObject();
        stream.isDefault = disposition.value(QStringLiteral("default")).toInt() == 1;
        stream.coverArt = disposition.value(QStringLiteral("attached_pic")).toInt() == 1;
        streams << stream;
    }
    return streams;
}

// The output options strip section marks and key, leaving a bare number such as "5.000000". Any
// other text, such as "N/A", fails the conversion and gives -1.
double durationOf(const QString &file)
{
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                    QStringLiteral("format=duration"), QStringLiteral("-of"),
                                    QStringLiteral("default=noprint_wrappers=1:nokey=1"), file});
    bool ok = false;
    const double seconds = result.output.trimmed().toDouble(&ok);
    return result.started && result.exitCode == 0 && ok ? seconds : -1;
}

// Copies the chosen stream into ffmpeg's md5 muxer, so the encoded packets are hashed without
// decoding.
QString packetHash(const QString &file, const QString &stream)
{
    const testsupport::ProgramResult result = testsupport::runProgram(
        QStringLiteral("ffmpeg"), quiet() << QStringLiteral("-i") << file << QStringLiteral("-map") << stream
                                          << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-f")
                                          << QStringLiteral("md5") << QStringLiteral("-"));
    // Only the sum: a damaged file's complaints come on the same stream.
    const qsizetype at = result.output.lastIndexOf("MD5=");
    // The result keeps its "MD5=" prefix. Failure gives an empty string, and two failures compare
    // equal, so a comparison should also check that one side is not empty.
    return result.started && result.exitCode == 0 && at >= 0 ? QString::fromUtf8(result.output.mid(at).trimmed())
                                                            : QString();
}

QString describe(const QList<Stream> &streams)
{
    QStringList parts;
    for (const Stream &stream : streams) {
        QStringList words{stream.type, stream.codec};
        if (stream.type == QLatin1String("video"))
            words << stream.pixelFormat << QStringLiteral("%1x%2").arg(stream.width).arg(stream.height);
        // "und" is the code for an undetermined language, so it is treated like a missing tag.
        if (!stream.language.isEmpty() && stream.language != QLatin1String("und"))
            words << stream.language;
        // The flag is shown for audio only; on a video stream it is left out, so it does not
        // affect comparisons.
        if (stream.type == QLatin1String("audio") && stream.isDefault)
            words << QStringLiteral("default");
        if (stream.coverArt)
            words << QStringLiteral("cover");
        parts << words.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace realworld
