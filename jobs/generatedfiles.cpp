/*
 * Derives the subtitle paths of a video and decides from file times whether they need making
 * again. Both the paths and the check work on names alone; no subtitle is opened.
 */
#include "generatedfiles.h"

#include "workspace.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

// Uses Qt's own file name encoding, so that names outside ASCII reach the same file as through
// QFile.
std::filesystem::path fspath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

QStringList GeneratedFiles::all() const
{
    QStringList paths;
    for (const QString &path : {srt, ass})
        if (!path.isEmpty())
            paths << path;
    return paths;
}

GeneratedFiles generatedfiles(const QString &video, const QString &folder, bool srt, bool ass)
{
    const QString where = folder.isEmpty() ? QFileInfo(video).absolutePath() : folder;
    const QString stem = where + QLatin1Char('/') + Workspace::stem(video);
    GeneratedFiles files;
    if (srt)
        files.srt = stem + QStringLiteral(".srt");
    if (ass)
        files.ass = stem + QStringLiteral(".ass");
    return files;
}

bool outputsuptodate(const QStringList &outputs, const QString &video)
{
    if (outputs.isEmpty())
        return false;
    // To the nanosecond where the file system keeps it: a video copied in
    // just after its subtitles were written still counts as newer.
    std::error_code error;
    const auto changed = std::filesystem::last_write_time(fspath(video), error);
    if (error)
        return false;
    // One missing, unreadable or older output is enough to have the whole set made again.
    for (const QString &output : outputs) {
        const auto path = fspath(output);
        if (!std::filesystem::is_regular_file(path, error) || error)
            return false;
        const auto written = std::filesystem::last_write_time(path, error);
        // Equal times count as out of date: on a file system with coarse times, the video may have
        // changed after the subtitle within the same tick.
        if (error || written <= changed)
            return false;
    }
    return true;
}
