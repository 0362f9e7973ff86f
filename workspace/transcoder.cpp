#include "transcoder.h"

#include "ffmpeglog.h"
#include "workspace.h"

#include <QFile>
#include <QFileInfo>


namespace {

// ffmpeg keeps to its errors: they go to a log, and the first one is what a
// failure says. Without -nostats it would still print its statistics.
QStringList errorsOnly()
{
    return {QStringLiteral("-nostats"), QStringLiteral("-loglevel"), QStringLiteral("error")};
}

bool isOdd(int size)
{
    return size <= 0 || size % 2 != 0;
}

// A short still frame is held until the longest stream ends; shorter gaps
// than this are the usual few frames between sound and picture.
constexpr double stillFrameGap = 0.1;

} // namespace

QStringList extractwavArguments(const QString &video, const QString &wav, const ExtractionOptions &options)
{
    QStringList arguments = errorsOnly();
    arguments << QStringLiteral("-i") << video;
    if (options.audioStream >= 0)
        arguments << QStringLiteral("-map") << QStringLiteral("0:%1").arg(options.audioStream);
    // loudnorm lifts a quiet recording to a common loudness, so that the
    // voice detector hears speech recorded from the back of a room.
    arguments << QStringLiteral("-af")
              << (options.normalizeLoudness ? QStringLiteral("atempo=1.00,loudnorm") : QStringLiteral("atempo=1.00"))
              << QStringLiteral("-ar") << QStringLiteral("16000")
              << QStringLiteral("-ac") << QStringLiteral("1")
              << QStringLiteral("-vn") << wav;
    return arguments;
}

QStringList burninArguments(const QString &video, const MediaInfo &media, const QString &output,
                            const EncodeChoice &encode)
{
    // -y: the burned-in videos of earlier runs are kept, and a new burn-in of
    // the same video must replace its older result rather than stop at it.
    // -progress: ffmpeg reports how far it got on its standard output, which
    // the transcoder reads.
    QStringList arguments{QStringLiteral("-y")};
    arguments << errorsOnly() << QStringLiteral("-progress") << QStringLiteral("pipe:1")
              << QStringLiteral("-i") << video;

    // The picture: the first video stream that is not a cover picture.
    arguments << QStringLiteral("-map")
              << (media.video ? QStringLiteral("0:%1").arg(media.video->stream) : QStringLiteral("0:V:0"));
    for (const AudioTrack &track : media.audio)
        arguments << QStringLiteral("-map") << QStringLiteral("0:%1").arg(track.stream);

    // 8-bit 4:2:0 before anything is drawn: what phones, browsers and TVs
    // play, whatever the source (10-bit HEVC, RGB, 4:4:4).
    QStringList filters{QStringLiteral("format=yuv420p")};
    if (media.video && media.video->end && media.end && *media.end - *media.video->end > stillFrameGap)
        filters << QStringLiteral("tpad=stop_mode=clone:stop_duration=%1")
                       .arg(QString::number(*media.end - *media.video->end, 'f', 3));
    filters << QStringLiteral("ass=f-final.ass");
    // libx264 takes even sizes only: one more pixel, the picture unscaled.
    if (!media.video || isOdd(media.video->width) || isOdd(media.video->height))
        filters << QStringLiteral("pad=ceil(iw/2)*2:ceil(ih/2)*2");
    arguments << QStringLiteral("-vf") << filters.join(QLatin1Char(','))
              << QStringLiteral("-c:v") << QStringLiteral("libx264");
    if (!encode.preset.isEmpty())
        arguments << QStringLiteral("-preset") << encode.preset;
    if (encode.bitrate) {
        // An average with a ceiling: the size follows the rate, and no
        // stretch of the video is starved or bloated beyond two seconds' worth.
        const QString rate = QString::number(*encode.bitrate);
        arguments << QStringLiteral("-b:v") << rate << QStringLiteral("-maxrate") << rate
                  << QStringLiteral("-bufsize") << QString::number(*encode.bitrate * 2);
    } else if (encode.crf) {
        arguments << QStringLiteral("-crf") << QString::number(*encode.crf);
    }

    // MP4 holds AAC as it is; anything else becomes AAC. The streams keep
    // their language tags and default flags (ffmpeg copies them).
    for (qsizetype k = 0; k < media.audio.size(); ++k)
        arguments << QStringLiteral("-c:a:%1").arg(k)
                  << (media.audio.at(k).codec == QLatin1String("aac") ? QStringLiteral("copy") : QStringLiteral("aac"));
    arguments << QStringLiteral("-f") << QStringLiteral("mp4") << output;
    return arguments;
}

Transcoder::Transcoder(QString program)
    : m_program(std::move(program))
{
}

QString Transcoder::extractwav(const QString &video, const QString &wav, const ExtractionOptions &options,
                               const std::stop_token &stop)
{
    const bool wavExisted = QFileInfo::exists(wav);
    const QString log = wav + QStringLiteral(".log");
    QFile::remove(log);
    const ChildStatus status =
        run(m_program, extractwavArguments(video, wav, options), ChildOptions{QString(), false, log}, nullptr, stop);
    const QByteArray said = FfmpegLog::readlog(log);
    QFile::remove(log);

    if (status.succeeded())
        return FfmpegLog::firstdamage(said);
    if (!wavExisted)
        QFile::remove(wav);
    // The working file is ours, not the user's: its bare name is enough.
    QString reason = status.normalExit ? FfmpegLog::firsterror(said) : QString();
    reason.replace(wav, QFileInfo(wav).fileName());
    if (reason.isEmpty())
        reason = m_program + QLatin1Char(' ') + status.message;
    throw TranscoderError(QStringLiteral("cannot extract the sound track of \"%1\": %2").arg(video, reason).toStdString());
}

ChildHandle Transcoder::startburnin(const QString &video, const MediaInfo &media, const QString &output,
                                   const QString &errorLog, const std::stop_token &stop, const EncodeChoice &encode)
{
    if (Workspace::samefile(video, output)) {
        return notstarted(QStringLiteral("not started: the output \"%1\" is the input video").arg(output));
    }
    // ffmpeg reads the styled document by its bare name from the working
    // folders' base.
    return start(m_program, burninArguments(video, media, output, encode),
                 ChildOptions{Workspace::ospath(), true, errorLog}, stop);
}

ChildHandle Transcoder::startmux(const QStringList &arguments, const QString &errorLog, const std::stop_token &stop)
{
    return start(m_program, arguments, ChildOptions{QString(), true, errorLog}, stop);
}

QString Transcoder::probeprogram() const
{
    // ffprobe comes with ffmpeg: beside it when ffmpeg is named by a path.
    const QFileInfo ffmpeg(m_program);
    if (m_program.contains(QLatin1Char('/'))) {
        const QString beside = ffmpeg.absolutePath() + QStringLiteral("/ffprobe");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStringLiteral("ffprobe");
}

MediaInfo Transcoder::probemedia(const QString &video, const std::stop_token &stop)
{
    checkreadable(video);
    QByteArray output;
    // What ffprobe says about a file it cannot read adds nothing to ours.
    const ChildStatus status =
        run(probeprogram(), probeArguments(video), ChildOptions{QString(), false, QStringLiteral("/dev/null")}, &output,
            stop);
    if (!status.started || !status.normalExit)
        throw TranscoderError(QStringLiteral("cannot learn what \"%1\" holds: %2 %3")
                                  .arg(video, probeprogram(), status.message)
                                  .toStdString());
    const QString notMedia = QStringLiteral("\"%1\" is not a video or audio file").arg(video);
    if (status.exitCode != 0)
        throw MediaError(notMedia);
    MediaInfo media;
    try {
        media = parseprobe(output);
    } catch (const MediaError &) {
        throw MediaError(notMedia);
    }
    if (media.audio.isEmpty() && !media.video)
        throw MediaError(notMedia);
    return media;
}

QStringList renderframeArguments(const QString &video, double seconds, const QString &png)
{
    // The seek before the input is the fast one; -copyts keeps the frame at
    // its own time, so that the subtitles drawn are those of that moment.
    return {QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-y"),
            QStringLiteral("-ss"), QString::number(seconds, 'f', 3),
            QStringLiteral("-copyts"),
            QStringLiteral("-i"), video,
            QStringLiteral("-vf"), QStringLiteral("ass=f-final.ass"),
            QStringLiteral("-frames:v"), QStringLiteral("1"),
            QStringLiteral("-an"),
            QStringLiteral("-f"), QStringLiteral("image2"),
            QStringLiteral("-c:v"), QStringLiteral("png"),
            png};
}

ChildStatus Transcoder::renderframe(const QString &video, double seconds, const QString &workdir, const QString &png,
                                    const std::stop_token &stop)
{
    return run(m_program, renderframeArguments(video, seconds, png), ChildOptions{workdir, false, QString()}, nullptr,
               stop);
}
