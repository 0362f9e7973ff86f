#include "transcoder.h"

#include "workspace.h"

#include <QFile>
#include <QFileInfo>


QStringList extractwavArguments(const QString &video, const QString &wav)
{
    return {QStringLiteral("-i"), video,
            QStringLiteral("-af"), QStringLiteral("atempo=1.00"),
            QStringLiteral("-ar"), QStringLiteral("16000"),
            QStringLiteral("-ac"), QStringLiteral("1"),
            QStringLiteral("-vn"), wav};
}

QStringList burninArguments(const QString &video, const QString &output)
{
    // -y: the burned-in videos of earlier runs are kept, and a new burn-in of
    // the same video must replace its older result rather than stop at it.
    // -progress: ffmpeg reports how far it got on its standard output, which
    // the transcoder reads.
    return {QStringLiteral("-y"),
            QStringLiteral("-progress"), QStringLiteral("pipe:1"),
            QStringLiteral("-i"), video,
            QStringLiteral("-vf"), QStringLiteral("ass=f-final.ass"),
            QStringLiteral("-f"), QStringLiteral("mp4"),
            output};
}

Transcoder::Transcoder(QString program)
    : m_program(std::move(program))
{
}

void Transcoder::extractwav(const QString &video, const QString &wav, const std::stop_token &stop)
{
    const bool wavExisted = QFileInfo::exists(wav);
    const ChildStatus status = run(m_program, extractwavArguments(video, wav), QString(), nullptr, stop);

    if (status.succeeded())
        return;
    if (!wavExisted)
        QFile::remove(wav);
    throw TranscoderError(QStringLiteral("cannot extract the sound track of \"%1\" into \"%2\": %3 %4")
                              .arg(video, wav, m_program, status.message)
                              .toStdString());
}

ChildHandle Transcoder::startburnin(const QString &video, const QString &output, const std::stop_token &stop)
{
    if (Workspace::samefile(video, output)) {
        return notstarted(QStringLiteral("not started: the output \"%1\" is the input video").arg(output));
    }
    // ffmpeg reads the styled document by its bare name from the working
    // folders' base.
    return start(m_program, burninArguments(video, output), ChildOptions{Workspace::ospath(), true}, stop);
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

std::optional<double> Transcoder::probeduration(const QString &video)
{
    QByteArray output;
    const ChildStatus status = run(probeprogram(),
                                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                         QStringLiteral("format=duration"), QStringLiteral("-of"),
                                         QStringLiteral("default=noprint_wrappers=1:nokey=1"), video},
                                        QString(), &output);
    bool ok = false;
    const double seconds = output.trimmed().toDouble(&ok);
    if (!status.succeeded() || !ok || !(seconds > 0))
        return std::nullopt;
    return seconds;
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

ChildStatus Transcoder::renderframe(const QString &video, double seconds, const QString &workdir, const QString &png)
{
    return run(m_program, renderframeArguments(video, seconds, png), workdir);
}
