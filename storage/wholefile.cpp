/*
 * Replaces a file in one step by building the new content under a temporary name in the same
 * folder and renaming it over the target. write() drives the helpers: openbeside creates the
 * temporary file, writeall fills it, and fail turns an errno value into the exception. The helpers
 * report through their return value and errno, so errno has to be read before another system call
 * changes it. copy() loads its source into memory and hands the bytes to write().
 */
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

namespace {

[[noreturn]] void fail(const QString &path, int error)
{
    throw FileWriteError(QStringLiteral("cannot write %1: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                             .toStdString());
}

// Opens a new file with a name of its own beside `path`.
int openbeside(const QString &path, mode_t mode, QByteArray &temporary)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
                                      + QString::number(QRandomGenerator::global()->generate(), 36)
                                      + QStringLiteral(".tmp"));
        // O_EXCL makes the open fail with EEXIST when the name is taken, so another file is never
        // overwritten; that one error leads to a new random name, any other goes to the caller.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeall(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the message.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        written += n;
    }
    return true;
}

} // namespace

void write(const QString &path, const QByteArray &bytes, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat existing {};
    const bool replacing = ::stat(native.constData(), &existing) == 0 && S_ISREG(existing.st_mode);

    QByteArray temporary;
    const int fd = openbeside(path, mode, temporary);
    if (fd < 0)
        fail(path, errno);
    // fchmod is needed because the mode given to open is cut by the umask. The fsync comes before
    // the rename, so that the new name does not reach the disk ahead of the data.
    bool ok = (!replacing || ::fchmod(fd, existing.st_mode & 07777) == 0) && writeall(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // The descriptor is closed even after a failure, but the first error is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), native.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        fail(path, error);
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so a folder that cannot be opened or flushed is not
    // reported as a failure.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void copy(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw FileWriteError(QStringLiteral("cannot read %1: %2").arg(from, source.errorString()).toStdString());
    const QByteArray bytes = source.readAll();
    // readAll returns whatever it got before a failure, so the error state is what tells a short
    // read from a complete one.
    if (source.error() != QFileDevice::NoError)
        throw FileWriteError(QStringLiteral("cannot read %1: %2").arg(from, source.errorString()).toStdString());
    write(to, bytes);
}

} // namespace WholeFile
