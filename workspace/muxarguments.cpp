#include "muxarguments.h"

#include <QFileInfo>

QString fontmimetype(const QString &font)
{
    const QString suffix = QFileInfo(font).suffix().toLower();
    if (suffix == QLatin1String("otf"))
        return QStringLiteral("application/vnd.ms-opentype");
    if (suffix == QLatin1String("ttc"))
        return QStringLiteral("font/collection");
    return QStringLiteral("application/x-truetype-font");
}

QStringList muxArguments(const QString &video, const MuxTrack &track, MuxFormat format, const QString &output)
{
    // As the burn-in: errors only, to the log; the report on the standard
    // output; an older partial file replaced.
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-nostats"), QStringLiteral("-loglevel"),
                          QStringLiteral("error"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                          QStringLiteral("-i"), video, QStringLiteral("-i"), track.subtitles};
    const bool matroska = format == MuxFormat::Matroska;
    if (matroska && !track.font.isEmpty())
        arguments << QStringLiteral("-attach") << track.font << QStringLiteral("-metadata:s:t:0")
                  << QStringLiteral("mimetype=%1").arg(fontmimetype(track.font));
    // 0:V is every video stream but attached pictures; the source's own
    // subtitle and data tracks stay out, so the new track is the one shown.
    arguments << QStringLiteral("-map") << QStringLiteral("0:V") << QStringLiteral("-map") << QStringLiteral("0:a?")
              << QStringLiteral("-map") << QStringLiteral("1:0")
              << QStringLiteral("-c") << QStringLiteral("copy")
              << QStringLiteral("-c:s") << (matroska ? QStringLiteral("copy") : QStringLiteral("mov_text"))
              << QStringLiteral("-metadata:s:s:0") << QStringLiteral("language=%1").arg(track.language)
              << QStringLiteral("-disposition:s:0") << QStringLiteral("default")
              << QStringLiteral("-f") << (matroska ? QStringLiteral("matroska") : QStringLiteral("mp4")) << output;
    return arguments;
}
