#include "subtitlefile.h"

#include "assimport.h"
#include "subrip.h"
#include "subtitleserror.h"

#include <QFileInfo>

SubtitleRows readSubtitleFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("srt"))
        return SubRip::readfile(path);
    if (suffix == QLatin1String("ass") || suffix == QLatin1String("ssa"))
        return AssImport::readfile(path);
    throw SubtitlesError(QStringLiteral("cannot import %1: only SubRip (.srt) and ASS/SSA (.ass, .ssa) subtitle files are read")
                             .arg(path));
}
