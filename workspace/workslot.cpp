/*
 * Finds a free base folder by trying numbered lock files in order and keeping the first lock it
 * gets. The object claim returns owns that descriptor, and its destructor closes it, which frees
 * the slot. Claiming alone changes no paths: apply must follow to point Workspace at the slot.
 */
#include "workslot.h"

#include "workspace.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Far more windows than anyone opens; the bound only keeps a broken folder
// from being searched forever.
constexpr int kMostSlots = 64;

// With /w as the folder, number 0 gives /w itself and number 2 gives /w/.windows/2.
QString slotBase(const QString &workFolder, int number)
{
    return number == 0 ? workFolder : workFolder + QStringLiteral("/.windows/") + QString::number(number);
}

QString lockPath(const QString &base)
{
    return base + QStringLiteral("/.orvendel-window.lock");
}

// The lock, held while the descriptor stays open; -1 when another process
// holds it, -2 when the file cannot be opened.
int trylock(const QString &base)
{
    // O_CLOEXEC keeps programs started later from inheriting the descriptor, which would hold the
    // lock after this window has ended.
    const int fd = ::open(QFile::encodeName(lockPath(base)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -2;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

WorkSlot::WorkSlot(int number, QString workFolder, QString base, int lock)
    : m_number(number)
    , m_workFolder(std::move(workFolder))
    , m_base(std::move(base))
    , m_lock(lock)
{
}

WorkSlot::~WorkSlot()
{
    ::close(m_lock);
}

std::unique_ptr<WorkSlot> WorkSlot::claim(const QString &workFolder, QString *why)
{
    const QString folder = QDir(workFolder).absolutePath();
    for (int number = 0; number < kMostSlots; ++number) {
        const QString base = slotBase(folder, number);
        if (number > 0 && !QDir().mkpath(base)) {
            if (why)
                *why = QStringLiteral("cannot create %1").arg(base);
            return nullptr;
        }
        const int lock = trylock(base);
        if (lock >= 0)
            return std::unique_ptr<WorkSlot>(new WorkSlot(number, folder, base, lock));
        // A held slot (-1) moves on to the next number; a failed open ends the search.
        if (lock == -2) {
            if (why)
                *why = QStringLiteral("cannot open %1: %2").arg(lockPath(base), QString::fromLocal8Bit(std::strerror(errno)));
            return nullptr;
        }
    }
    if (why)
        *why = QStringLiteral("%1 windows are already working in %2").arg(kMostSlots).arg(folder);
    return nullptr;
}

void WorkSlot::apply() const
{
    Workspace::setBase(m_base);
    // Slot 0 passes empty texts, which restore the defaults; slot 2 marks its partial files with
    // ".2".
    Workspace::setVideoFolder(m_number == 0 ? QString() : m_workFolder + QStringLiteral("/新视频"));
    Workspace::setPartialMark(m_number == 0 ? QString() : QStringLiteral(".%1").arg(m_number));
}

bool WorkSlot::held(const QString &workFolder, int number)
{
    const QString base = slotBase(QDir(workFolder).absolutePath(), number);
    // Without O_CREAT, asking about a slot that was never claimed leaves no file behind and
    // answers false.
    const int fd = ::open(QFile::encodeName(lockPath(base)).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock belongs to the open file, not the process, so a slot held by this same process also
    // counts as held.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // drops the lock just taken, if any
    return !free;
}
