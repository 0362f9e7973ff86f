/*
 * Picks a reader or writer for a subtitle file by its suffix and hands the work on. An import from
 * disk checks the suffix, loads the bytes and then takes the same path as bytes already in memory,
 * where the finished rows are searched for reversed times. Export accepts fewer suffixes than
 * import: .ssa can be read but not written.
 */
#include "subtitlefile.h"

#include "assimport.h"
#include "documenttext.h"
#include "subrip.h"
#include "subtitleserror.h"
#include "wholefile.h"

#include <QFileInfo>

namespace {

QString suffixOf(const QString &path)
{
    // Only the part after the last dot counts: talk.zh.SRT gives "srt", and a name with no dot
    // gives an empty suffix, which is refused.
    return QFileInfo(path).suffix().toLower();
}

bool isSubRip(const QString &path)
{
    return suffixOf(path) == QLatin1String("srt");
}

bool isAss(const QString &path)
{
    return suffixOf(path) == QLatin1String("ass") || suffixOf(path) == QLatin1String("ssa");
}

[[noreturn]] void refuseKind(const QString &name)
{
    throw SubtitlesError(QStringLiteral("cannot import %1: only SubRip (.srt) and ASS/SSA (.ass, .ssa) subtitle files are read")
                             .arg(name));
}

} // namespace

SubtitleImport importSubtitleBytes(const QByteArray &bytes, const QString &name)
{
    SubtitleImport result;
    if (isSubRip(name))
        result = SubRip::read(bytes, name);
    else if (isAss(name))
        result = AssImport::read(bytes, name);
    else
        refuseKind(name);
    // Done here once for both readers, on the finished rows, because the result holds indexes into
    // them.
    result.reversedRows = reversedRows(result.rows);
    return result;
}

SubtitleImport importSubtitleFile(const QString &path)
{
    // The suffix first: a file of another kind is not even opened.
    if (!isSubRip(path) && !isAss(path))
        refuseKind(path);
    return importSubtitleBytes(DocumentText::readfile(path), path);
}

SubtitleRows readSubtitleFile(const QString &path)
{
    return importSubtitleFile(path).rows;
}

QStringList writeSubtitleFile(const QString &path, const SubtitleRows &rows, const SubtitleStyle &style)
{
    QStringList leftOut;
    const QString suffix = suffixOf(path);
    if (suffix == QLatin1String("srt")) {
        SubRip::writefile(path, rows, &leftOut);
        return leftOut;
    }
    if (suffix != QLatin1String("ass"))
        throw SubtitlesError(QStringLiteral("cannot write %1: subtitles are written as SubRip (.srt) or ASS (.ass)").arg(path));
    // A failed write is rethrown with its message kept, so that callers need to catch only
    // SubtitlesError for it.
    try {
        WholeFile::write(path, AssDocument::styleddocument(style, rows, &leftOut).toUtf8());
    } catch (const FileWriteError &error) {
        throw SubtitlesError(QString::fromUtf8(error.what()));
    }
    return leftOut;
}
