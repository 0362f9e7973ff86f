/*
 * Picks one telling line out of a captured log instead of handing back the whole text. Both
 * searches cut the log into lines with linesOf, pass over what isChatter recognises and return the
 * first line left, stripped of its context prefix; firstdamage also requires a damage phrase. An
 * empty string means that no line qualified. The patterns are static, so they are built once and
 * then shared by later calls.
 */
#include "ffmpeglog.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

namespace FfmpegLog {

namespace {

// "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5631ae4b1940] " and "[aac @ 0x55...] ".
QString withoutContext(const QString &line)
{
    static const QRegularExpression context(QStringLiteral("^\\[[^\\]]* @ 0x[0-9a-fA-F]+\\] *"));
    return QString(line).remove(context).trimmed();
}

// The banner, the listing of streams and the statistics that ffmpeg writes
// when it is not told to keep to errors.
bool isChatter(const QString &line)
{
    static const QRegularExpression library(QStringLiteral("^lib[a-z]+ +[0-9]+\\. *[0-9]+\\.[0-9]+"));
    static const QRegularExpression encoderFigures(
        QStringLiteral("^(frame [IPB]:|mb [IPB] |consecutive B-frames|8x8 transform|coded y,|i16 |i8 |i4 |i8c |"
                       "Weighted P-Frames|ref [PB] L|kb/s:|Qavg:|using cpu capabilities|profile |264 - core|"
                       "using SAR|final ratefactor)"));
    // The emptiness test must come first, because front() may not be called on an empty string.
    if (line.isEmpty() || line.front().isSpace())
        return true;
    // Encoder figures follow a context prefix, as in "[libx264 @ 0x55d1] frame I:3", so they are
    // matched on the stripped text. The other openings are tested on the line as written:
    // stripping would remove "[out#" itself.
    const QString bare = withoutContext(line);
    for (const char *start : {"ffmpeg version", "ffprobe version", "Input #", "Output #", "Stream mapping",
                              "Press [q]", "frame=", "size=", "video:", "[out#"})
        if (line.startsWith(QLatin1String(start)))
            return true;
    return library.match(line).hasMatch() || encoderFigures.match(bare).hasMatch();
}

QList<QString> linesOf(const QByteArray &log)
{
    // "frame=1\rframe=2\n" becomes two lines and a last empty one. Leading spaces are kept, since
    // isChatter tells listings by their indentation.
    QList<QString> lines;
    // Statistics end in carriage returns rather than line ends.
    for (const QByteArray &piece : QByteArray(log).replace('\r', '\n').split('\n'))
        lines.append(QString::fromUtf8(piece).trimmed().isEmpty() ? QString() : QString::fromUtf8(piece));
    return lines;
}

} // namespace

QString firsterror(const QByteArray &log)
{
    for (const QString &line : linesOf(log)) {
        if (isChatter(line))
            continue;
        const QString bare = withoutContext(line);
        if (!bare.isEmpty())
            return bare;
    }
    return {};
}

QString firstdamage(const QByteArray &log)
{
    static const QRegularExpression damage(
        QStringLiteral("partial file|invalid data found|corrupt|error while decoding|truncat|"
                       "missing picture|concealing|invalid nal|no frame!|packet too small|moov atom not found|"
                       "error reading header|invalid frame size|decode_slice|end of file"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : linesOf(log))
        if (!isChatter(line) && damage.match(line).hasMatch())
            return withoutContext(line);
    return {};
}

QByteArray readlog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(256 * 1024);
}

} // namespace FfmpegLog
