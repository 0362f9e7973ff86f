/*
 * Gives a test a small tmpfs of its own and uses up its space with a filler file. The constructor
 * mounts it over a temporary folder and records either success or the reason for failure. fill()
 * and release() build the same filler path, so one deletes what the other wrote.
 */
#include "fulldisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

namespace {

const char *const fillerName = ".filler";

} // namespace

FullDisk::FullDisk(int kilobytes)
{
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_why = QStringLiteral("cannot mount a tmpfs (root is needed): %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

FullDisk::~FullDisk()
{
    // The unmount comes before m_dir removes the folder, and MNT_DETACH lets it succeed while
    // files there are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

// Needs a successful mount, since otherwise the path is not on the tmpfs.
bool FullDisk::fill()
{
    const QByteArray filler = QFile::encodeName(filePath(QString::fromLatin1(fillerName)));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    // The last partial block too, byte by byte.
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
    struct statvfs info {};
    return ::statvfs(QFile::encodeName(path()).constData(), &info) == 0 && info.f_bavail == 0;
}

void FullDisk::release()
{
    QFile::remove(filePath(QString::fromLatin1(fillerName)));
}

} // namespace testsupport
