#include "workspace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>

namespace Workspace {

namespace {

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The kind of the entry itself, links not followed.
std::filesystem::file_type entryKind(const QString &path)
{
    std::error_code error;
    return std::filesystem::symlink_status(nativePath(path), error).type();
}

bool isRealFolder(const QString &path)
{
    return entryKind(path) == std::filesystem::file_type::directory;
}

bool entryExists(const QString &path)
{
    const auto kind = entryKind(path);
    return kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::none;
}

// Single-level creation: the current directory itself must exist.
void createFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return;
    const int error = errno;
    throw WorkspaceError(QStringLiteral("cannot create the working folder \"%1\": %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                             .toStdString());
}

void emptyFolder(const QString &path)
{
    if (entryExists(path))
        removedir(path);
    createFolder(path);
}

// The videos in it are the results of earlier burn-ins and are kept.
void keepFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    createFolder(path);
}

} // namespace

QString ospath()
{
    return QDir::fromNativeSeparators(QDir::currentPath());
}

QString newDirName()
{
    return ospath() + QStringLiteral("/cache");
}

QString newWavName()
{
    return ospath() + QStringLiteral("/wavcache");
}

QString newVideoName()
{
    return ospath() + QStringLiteral("/新视频");
}

QString newAssName()
{
    return ospath() + QStringLiteral("/字幕");
}

QString stem(const QString &path)
{
    const QString name = QFileInfo(QDir::fromNativeSeparators(path)).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name;
    // Only leading dots: a hidden name without a suffix.
    bool onlyDotsBefore = true;
    for (int i = 0; i < dot; ++i)
        onlyDotsBefore = onlyDotsBefore && name.at(i) == QLatin1Char('.');
    return onlyDotsBefore ? name : name.left(dot);
}

QString wavname(const QString &video)
{
    return newDirName() + QLatin1Char('/') + stem(video) + QStringLiteral(".wav");
}

QString ffvideopath(const QString &video)
{
    return newVideoName() + QLatin1Char('/') + stem(video) + QStringLiteral(".mp4");
}

QString timestampsPath()
{
    return newDirName() + QStringLiteral("/test.txt");
}

QString finalAssPath()
{
    return newAssName() + QStringLiteral("/final.ass");
}

QString styledAssPath()
{
    return newAssName() + QStringLiteral("/f-final.ass");
}

QString styledAssCopyPath()
{
    return ospath() + QStringLiteral("/f-final.ass");
}

void removefile(const QString &path)
{
    // QFile::remove refuses folders, which is what we want here.
    if (!path.isEmpty() && QFile::remove(path))
        return;
    const QByteArray line = "not found" + path.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void removedir(const QString &path)
{
    if (path.isEmpty() || !isRealFolder(path))
        return;
    if (QDir(path).removeRecursively())
        return;
    // The kind may have changed in between; a link must never be followed.
    if (!isRealFolder(path))
        return;
    std::error_code ignored;
    std::filesystem::remove_all(nativePath(path), ignored);
}

void resetworkspace()
{
    emptyFolder(newDirName());
    emptyFolder(newWavName());
    keepFolder(newVideoName());
    emptyFolder(newAssName());
}

} // namespace Workspace
