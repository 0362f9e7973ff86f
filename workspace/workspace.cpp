#include "workspace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

// A folder's identity on the file system: device, inode and, where the file
// system keeps it, the birth time. A folder of the same name made later by
// someone else has another, even when it reuses the inode.
QByteArray identityOf(const QString &path)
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
    QSaveFile file(ownershipRecordPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw WorkspaceError(QStringLiteral("cannot record the working folders in \"%1\": %2")
                                 .arg(ownershipRecordPath(), file.errorString())
                                 .toStdString());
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
    owned.insert(name, identityOf(path));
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
        const QByteArray identity = identityOf(path);
        if (!identity.isEmpty() && (owned.value(name) == identity || isEmptyFolder(path)))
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
    createFolder(path);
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
