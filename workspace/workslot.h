#pragma once

#include <QString>
#include <memory>

// Several windows may work in one working folder (the installed program
// always uses the same one). Each claims a slot for as long as it runs: the
// first takes the folder itself, every later one a private folder of its own
// inside it, .windows/<n>, for its job folders and recovery file. A slot is
// held by a lock on a file in it, which the system drops when the process
// ends however it ends, so a slot whose window died is free again.
class WorkSlot {
public:
    // Claims the lowest free slot of `workFolder` (an existing folder).
    // Returns null, with the reason in `why`, when no slot can be made.
    static std::unique_ptr<WorkSlot> claim(const QString &workFolder, QString *why = nullptr);
    ~WorkSlot();
    WorkSlot(const WorkSlot &) = delete;
    WorkSlot &operator=(const WorkSlot &) = delete;

    int number() const { return m_number; } // 0 for the folder itself
    QString workFolder() const { return m_workFolder; }
    // Where this window's job folders and recovery file go.
    QString base() const { return m_base; }

    // Makes this slot the working folders' base: job folders in base(), the
    // burned videos in the shared 新视频, partial outputs marked as its own.
    void apply() const;

    // Whether a running process holds the slot whose base is `base`.
    static bool held(const QString &workFolder, int number);

private:
    WorkSlot(int number, QString workFolder, QString base, int lock);

    int m_number;
    QString m_workFolder;
    QString m_base;
    int m_lock;
};
