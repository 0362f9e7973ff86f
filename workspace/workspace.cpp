#include "workspace.h"

#include "wholefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QMap>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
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

QString &baseOverride()
{
    static QString base;
    return base;
}

QString &videoFolderOverride()
{
    static QString folder;
    return folder;
}

QString &partialMarkSet()
{
    static QString mark;
    return mark;
}

// What marks a folder as one this program made: a file inside it holding a
// random id that the record holds too. It survives a reboot, a new device
// number and a copy of the whole working folder; a folder of the same name
// made by someone else has no such file.
QByteArray markerOf(const QString &path)
{
    if (!isRealFolder(path))
        return {};
    QFile marker(path + QLatin1Char('/') + folderMarkerName());
    if (!marker.open(QIODevice::ReadOnly))
        return {};
    return marker.read(64).trimmed();
}

QByteArray newMarker(const QString &path)
{
    const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    try {
        WholeFile::write(path + QLatin1Char('/') + folderMarkerName(), id + '\n');
    } catch (const FileWriteError &error) {
        throw WorkspaceError(error.what());
    }
    return id;
}

// How records of earlier versions named a folder: device, inode and birth
// time. Such a folder is recognised once more and then marked.
QByteArray legacyIdentityOf(const QString &path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0
        || !S_ISDIR(info.stx_mode))
        return {};
    QByteArray identity = QByteArray::number(info.stx_dev_major) + ':' + QByteArray::number(info.stx_dev_minor) + ':'
        + QByteArray::number(quint64(info.stx_ino));
    if (info.stx_mask & STATX_BTIME)
        identity += ':' + QByteArray::number(qint64(info.stx_btime.tv_sec)) + '.'
            + QByteArray::number(info.stx_btime.tv_nsec);
    return identity;
}

bool recordedAsOurs(const QString &path, const QByteArray &recorded)
{
    if (recorded.isEmpty())
        return false;
    const QByteArray marker = markerOf(path);
    return (!marker.isEmpty() && marker == recorded) || legacyIdentityOf(path) == recorded;
}

// The record: one "name<TAB>identity" line per folder this program made.
QMap<QString, QByteArray> readOwnership()
{
    QMap<QString, QByteArray> owned;
    QFile file(ownershipRecordPath());
    if (!file.open(QIODevice::ReadOnly))
        return owned;
    for (const QByteArray &line : file.read(64 * 1024).split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            owned.insert(QString::fromUtf8(line.left(tab)), line.mid(tab + 1));
    }
    return owned;
}

void writeOwnership(const QMap<QString, QByteArray> &owned)
{
    QByteArray text;
    for (auto it = owned.cbegin(); it != owned.cend(); ++it)
        text += it.key().toUtf8() + '\t' + it.value() + '\n';
    try {
        WholeFile::write(ownershipRecordPath(), text);
    } catch (const FileWriteError &error) {
        throw WorkspaceError(QStringLiteral("cannot record the working folders: %1")
                                 .arg(QString::fromUtf8(error.what()))
                                 .toStdString());
    }
}

bool isEmptyFolder(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// Single-level creation: the base folder itself must exist.
void createFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return;
    const int error = errno;
    throw WorkspaceError(QStringLiteral("cannot create the working folder \"%1\": %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                             .toStdString());
}

// Empties one of the program's own folders and records the new one.
void emptyFolder(const QString &name, QMap<QString, QByteArray> &owned)
{
    const QString path = ospath() + QLatin1Char('/') + name;
    if (entryExists(path))
        removedir(path);
    createFolder(path);
    owned.insert(name, newMarker(path));
    writeOwnership(owned);
}

// Nothing is deleted unless every folder to be emptied is the program's own
// (or empty, so that nothing can be lost).
void checkOwnership(const QStringList &names, const QMap<QString, QByteArray> &owned)
{
    for (const QString &name : names) {
        const QString path = ospath() + QLatin1Char('/') + name;
        if (!entryExists(path))
            continue;
        if (isRealFolder(path) && (recordedAsOurs(path, owned.value(name)) || isEmptyFolder(path)))
            continue;
        throw WorkspaceError(QStringLiteral("\"%1\" was not made by this program as its working folder; it is kept as "
                                            "it is, with everything in it. Start the program in a folder of its own.")
                                 .arg(path)
                                 .toStdString());
    }
}

// The videos in it are the results of earlier burn-ins and are kept.
void keepFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    try {
        createFolder(path);
    } catch (const WorkspaceError &) {
        // Another window of the program, sharing this folder, made it
        // meanwhile: that is the folder wanted.
        if (QFileInfo(path).isDir())
            return;
        throw;
    }
}

} // namespace

QString ospath()
{
    const QString &base = baseOverride();
    return QDir::fromNativeSeparators(base.isEmpty() ? QDir::currentPath() : base);
}

void setBase(const QString &folder)
{
    baseOverride() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

void setVideoFolder(const QString &folder)
{
    videoFolderOverride() = folder.isEmpty() ? QString() : QDir::fromNativeSeparators(QDir(folder).absolutePath());
}

void setPartialMark(const QString &mark)
{
    partialMarkSet() = mark;
}

QString partialMark()
{
    return partialMarkSet();
}

namespace {

// The path with its folder resolved (links, "..") as far as it exists.
QString resolved(const QString &path)
{
    const QFileInfo info(QDir::fromNativeSeparators(path));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

bool inside(const QString &path, const QString &folder)
{
    const QString root = resolved(folder);
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

bool samefile(const QString &a, const QString &b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(nativePath(a), nativePath(b), error);
    return !error && same;
}

bool isWorkingPath(const QString &path)
{
    const QString target = resolved(path);
    const QString shared = QFileInfo(newVideoName()).absolutePath();
    for (const QString &folder : {newDirName(), newWavName(), newAssName(), newVideoName(),
                                  ospath() + QStringLiteral("/.windows"), shared + QStringLiteral("/.windows")})
        if (inside(target, folder))
            return true;
    const QString name = QFileInfo(target).fileName();
    const QString folder = QFileInfo(target).absolutePath();
    return (folder == resolved(ospath()) || folder == resolved(shared))
        && (name == QLatin1String("f-final.ass") || name.startsWith(QLatin1String(".orvendel")));
}

QString folderMarkerName()
{
    return QStringLiteral(".orvendel-workfolder");
}

QString ownershipRecordPath()
{
    return ospath() + QStringLiteral("/.orvendel-workfolders");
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
    if (!videoFolderOverride().isEmpty())
        return videoFolderOverride();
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

QString ffmpegLogPath()
{
    return newDirName() + QStringLiteral("/ffmpeg.log");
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
    const QString cache = QStringLiteral("cache");
    const QString wavcache = QStringLiteral("wavcache");
    const QString subtitles = QStringLiteral("字幕");
    QMap<QString, QByteArray> owned = readOwnership();
    checkOwnership({cache, wavcache, subtitles}, owned);
    emptyFolder(cache, owned);
    emptyFolder(wavcache, owned);
    keepFolder(newVideoName());
    emptyFolder(subtitles, owned);
}

} // namespace Workspace
