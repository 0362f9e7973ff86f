#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A small file system of its own (a tmpfs mounted on a fresh folder), that
// fill() makes full: writes there fail as on a full disk. Mounting needs
// root, which the test machines and CI have; isValid() says whether it
// worked, whyNot() why not. Unmounted when the object goes.
class FullDisk {
public:
    explicit FullDisk(int kilobytes = 256);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isValid() const { return m_mounted; }
    QString whyNot() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes every free block with a filler file; true when the disk is full.
    bool fill();
    // Gives the blocks back.
    void release();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

} // namespace testsupport
